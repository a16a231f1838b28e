// SimFlight: the shared rules of the flight data model.
#include "sim/flight/model.h"

#include "sim/engine/text.h"

#include <cstdlib>

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t *y, int64_t *m, int64_t *d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

bool splitDate(std::string_view date, int64_t *y, int64_t *m, int64_t *d) {
  if (date.size() != 8 || !SimAllDigits(date))
    return false;
  std::string text(date);
  *y = std::atoi(text.substr(0, 4).c_str());
  *m = std::atoi(text.substr(4, 2).c_str());
  *d = std::atoi(text.substr(6, 2).c_str());
  if (*y < 1 || *m < 1 || *m > 12 || *d < 1)
    return false;
  int64_t ny, nm, nd;
  civilFromDays(daysFromCivil(*y, *m, *d), &ny, &nm, &nd);
  return ny == *y && nm == *m && nd == *d;
}

} // namespace

std::string SimFlightAddDays(std::string_view date, int64_t days) {
  int64_t y, m, d;
  if (!splitDate(date, &y, &m, &d))
    return std::string();
  civilFromDays(daysFromCivil(y, m, d) + days, &y, &m, &d);
  if (y < 1 || y > 9999)
    return std::string();
  return SimDigits(y, 4) + SimDigits(m, 2) + SimDigits(d, 2);
}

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
  return std::string(kFirst[n % 12]) + " " + kLast[(n / 12 + n * 5 + 3) % 12];
}

std::string SimFlightAmount(int64_t cents) {
  uint64_t magnitude = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
         SimDigits(static_cast<int64_t>(magnitude % 100), 2);
}

std::string SimFlightToday() {
  std::string date, time;
  SimNow(&date, &time);
  return date;
}

bool SimFlightDateValid(std::string_view date) {
  int64_t y, m, d;
  return splitDate(date, &y, &m, &d);
}

int SimFlightClassFactor(char bookingClass) {
  return bookingClass == 'Y' ? 1 : bookingClass == 'C' ? 2 : bookingClass == 'F' ? 3 : 0;
}

int64_t SimFlightLastBookingId(SimDb &db, const std::string &client, const std::string &airline) {
  SimStatement last(db, "SELECT MAX(\"BOOKID\") FROM \"SBOOK\" WHERE \"MANDT\" = ?1 AND \"CARRID\" = ?2");
  last.Bind(1, client).Bind(2, airline);
  return last.Row() ? std::atoll(last.Text(0).c_str()) : 0;
}

std::string SimFlightNextBookingId(SimDb &db, const std::string &client,
                                   const std::string &airline) {
  int64_t number = SimFlightLastBookingId(db, client, airline);
  return number >= kSimFlightMaxBookingId ? std::string() : SimDigits(number + 1, 8);
}
