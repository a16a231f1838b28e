// SimFlight: the shared rules of the flight data model.
#include "sim/flight/model.h"

#include "sim/engine/text.h"

#include <cstdlib>

const std::vector<SimFlightPlane> &SimFlightPlanes() {
  static const std::vector<SimFlightPlane> planes = {
      {"747-400", 385, 31, 21}, {"A340-600", 330, 30, 20}, {"767-200", 260, 21, 11},
      {"A319", 120, 12, 0}};
  return planes;
}

std::string SimFlightPassengerName(uint64_t n) {
  static const char *const kFirst[] = {"Anna", "Ben",   "Clara", "David", "Eva",   "Felix",
                                       "Greta", "Hans", "Ida",   "Jakob", "Karin", "Lukas"};
  static const char *const kLast[] = {"Meier",  "Schmidt", "Smith",   "Rossi", "Tanaka", "Lee",
                                      "Miller", "Weber",   "Bianchi", "Sato",  "Brown",  "Koch"};
  // The last name is picked by a different formula from the first name, so the pairs vary. n = 0
  // gives "Anna Rossi"; n = 13 gives "Ben Sato".
  return std::string(kFirst[n % 12]) + " " + kLast[(n / 12 + n * 5 + 3) % 12];
}

// The first names alternate woman and man, and 12 is even, so the parity of n matches the parity
// of kFirst's index.
const char *SimFlightPassengerForm(uint64_t n) { return n % 2 == 0 ? "Mrs." : "Mr."; }

std::string SimFlightAmount(int64_t cents) {
  // The magnitude is negated as unsigned, so the most negative value converts as well. -5 becomes
  // "-0.05".
  uint64_t magnitude = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
         SimDigits(static_cast<int64_t>(magnitude % 100), 2);
}

int SimFlightClassFactor(char bookingClass) {
  return bookingClass == 'Y' ? 1 : bookingClass == 'C' ? 2 : bookingClass == 'F' ? 3 : 0;
}

int64_t SimFlightLastBookingId(SimDb &db, const std::string &client, const std::string &airline) {
  SimStatement last(db, "SELECT MAX(\"BOOKID\") FROM \"SBOOK\" WHERE \"MANDT\" = ?1 AND \"CARRID\" = ?2");
  last.Bind(1, client).Bind(2, airline);
  // BOOKID holds zero-padded 8-digit text, so MAX over text gives the same order as over numbers.
  return last.Row() ? std::atoll(last.Text(0).c_str()) : 0;
}

std::string SimFlightNextBookingId(SimDb &db, const std::string &client,
                                   const std::string &airline) {
  int64_t number = SimFlightLastBookingId(db, client, airline);
  // 99999999 leaves no next number; 41 gives "00000042".
  return number >= kSimFlightMaxBookingId ? std::string() : SimDigits(number + 1, 8);
}
