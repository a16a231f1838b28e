// SimFlightData: the demo rows of the flight data model and the demo
// tables, and the creation of their application tables.
#include "sim/flight/data.h"

#include "sim/engine/app_table.h"
#include "sim/engine/calendar.h"
#include "sim/engine/text.h"
#include "sim/flight/customer.h"
#include "sim/flight/model.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Row = std::vector<std::pair<std::string, std::string>>;

// Carriers: id, name, currency, web site.
const struct {
  // All fields are text. seedFlights matches id against each connection's carrier and takes
  // currency from the matching entry for every booking and flight of that connection.
  const char *id, *name, *currency, *url;
} kCarriers[] = {
    {"AA", "American Airlines", "USD", "http://www.aa.com"},
    {"AZ", "Alitalia", "EUR", "http://www.alitalia.it"},
    {"JL", "Japan Airlines", "JPY", "http://www.jal.co.jp"},
    {"LH", "Lufthansa", "EUR", "http://www.lufthansa.com"},
    {"SQ", "Singapore Airlines", "SGD", "http://www.singaporeair.com"},
    {"UA", "United Airlines", "USD", "http://www.ual.com"},
};

// Connections: carrier, number, from (country, city, airport), to, flight
// time in minutes, departure, arrival, distance, unit, days later.
const struct {
  // Times are HHMMSS text. flightTime is parsed with atoi to set the price. Period marks an
  // arrival on a later day: AZ 0788 leaves at 120000 and lands at 085500, period "1".
  const char *carrier, *connection, *countryFrom, *cityFrom, *airportFrom, *countryTo, *cityTo,
      *airportTo, *flightTime, *departure, *arrival, *distance, *unit, *period;
} kConnections[] = {
    {"AA", "0017", "US", "NEW YORK", "JFK", "US", "SAN FRANCISCO", "SFO", "361", "110000", "140100", "2572", "MI", "0"},
    {"AA", "0064", "US", "SAN FRANCISCO", "SFO", "US", "NEW YORK", "JFK", "321", "090000", "172100", "2572", "MI", "0"},
    {"AZ", "0555", "IT", "ROME", "FCO", "DE", "FRANKFURT", "FRA", "125", "190000", "210500", "845", "MI", "0"},
    {"AZ", "0788", "IT", "ROME", "FCO", "JP", "TOKYO", "TYO", "775", "120000", "085500", "6130", "MI", "1"},
    {"JL", "0407", "JP", "TOKYO", "NRT", "DE", "FRANKFURT", "FRA", "725", "133000", "173500", "9100", "KM", "0"},
    {"JL", "0408", "DE", "FRANKFURT", "FRA", "JP", "TOKYO", "NRT", "675", "202500", "154000", "9100", "KM", "1"},
    {"LH", "0400", "DE", "FRANKFURT", "FRA", "US", "NEW YORK", "JFK", "444", "101000", "113400", "6162", "KM", "0"},
    {"LH", "0401", "US", "NEW YORK", "JFK", "DE", "FRANKFURT", "FRA", "435", "183000", "074500", "6162", "KM", "1"},
    {"LH", "2402", "DE", "FRANKFURT", "FRA", "DE", "BERLIN", "SXF", "65", "103000", "113500", "555", "KM", "0"},
    {"SQ", "0002", "SG", "SINGAPORE", "SIN", "US", "SAN FRANCISCO", "SFO", "1035", "170000", "192000", "8452", "MI", "0"},
    {"UA", "0941", "DE", "FRANKFURT", "FRA", "US", "SAN FRANCISCO", "SFO", "725", "143000", "170100", "5685", "KM", "0"},
};

using Plane = SimFlightPlane;

// Three flights per connection, on the 15th of the month before the
// system's date, of its month and of the month after, so that a booking
// has flights in the past and in the future to choose from (a system of
// 2025-02-01 flies on 2025-01-15, 02-15 and 03-15); every flight has a few
// bookings, and the last flight of LH 2402 is full (3 seats, all booked).
std::vector<std::string> flightDates(SimDb &db) {
  // The date is read as YYYYMMDD text.
  std::string today = SimDateToday(db);
  // Months are counted as year x 12 + month - 1, so stepping across a year needs no special case.
  // For today 20250101 this gives 24300, and m = 24299 becomes year 2024, month 24299 % 12 + 1 =
  // 12, which is 20241215.
  int64_t month = std::atoi(today.substr(0, 4).c_str()) * 12 + std::atoi(today.substr(4, 2).c_str()) - 1;
  std::vector<std::string> dates;
  for (int64_t m = month - 1; m <= month + 1; ++m)
    dates.push_back(SimDigits(static_cast<uint64_t>(m / 12), 4) +
                    SimDigits(static_cast<uint64_t>(m % 12 + 1), 2) + "15");
  return dates;
}

// Loads the table's dictionary entry again on each call, then inserts one row. Returns false with
// *error set if the table is unknown or the insert fails.
bool insert(SimDb &db, const char *table, const Row &row, std::string *error) {
  SimAppTable t;
  if (!SimAppTableLoad(db, table, "E", &t)) {
    *error = std::string("application table ") + table + " is not in the dictionary";
    return false;
  }
  return SimAppInsert(db, t, row, error);
}

// Writes carriers first, then each connection's SPFLI row, its bookings for each date and finally
// the SFLIGHT row. The flight row comes last because its occupancy and payment totals are summed
// from the bookings just written. The first failed insert stops the seeding.
bool seedFlights(SimDb &db, std::string *error) {
  for (const auto &c : kCarriers)
    if (!insert(db, "SCARR",
                {{"MANDT", "800"}, {"CARRID", c.id}, {"CARRNAME", c.name}, {"CURRCODE", c.currency},
                 {"URL", c.url}},
                error))
      return false;
  // Both counters run across all connections. flight takes the values 1 to 33 (11 connections x 3
  // dates) and drives the plane, price and seat mix. person numbers every demo booking, so no two
  // bookings share a passenger or customer.
  int flight = 0, person = 0;
  const std::vector<std::string> dates = flightDates(db);
  for (const auto &c : kConnections) {
    if (!insert(db, "SPFLI",
                {{"MANDT", "800"}, {"CARRID", c.carrier}, {"CONNID", c.connection},
                 {"COUNTRYFR", c.countryFrom}, {"CITYFROM", c.cityFrom},
                 {"AIRPFROM", c.airportFrom}, {"COUNTRYTO", c.countryTo}, {"CITYTO", c.cityTo},
                 {"AIRPTO", c.airportTo}, {"FLTIME", c.flightTime}, {"DEPTIME", c.departure},
                 {"ARRTIME", c.arrival}, {"DISTANCE", c.distance}, {"DISTID", c.unit},
                 {"FLTYPE", ""}, {"PERIOD", c.period}},
                error))
      return false;
    // Every carrier in kConnections appears in kCarriers, so currency is always set here.
    std::string currency;
    for (const auto &carrier : kCarriers)
      if (std::string(carrier.id) == c.carrier)
        currency = carrier.currency;
    for (const std::string &date : dates) {
      ++flight;
      // dates[2] is the month after the system's date.
      bool full = std::string(c.carrier) == "LH" && std::string(c.connection) == "2402" &&
                  date == dates[2];
      // The full flight gets a 3-seat plane with no business or first seats. Other flights take
      // planes in turn by flight % 4.
      Plane plane = full ? Plane{"DHC-8-100", 3, 0, 0} : SimFlightPlanes()[flight % 4];
      // For the first flight (AA 0017, 361 minutes): 20000 + 361000 / 10 + 1337 x 1 = 57437.
      int64_t price = 20000 + 1000 * std::atoi(c.flightTime) / 10 + 1337 * (flight % 7);
      // Economy gets 2 to 4 bookings, business 0 or 1, and first 1 only when the plane has first
      // seats and flight % 5 is 0. For flight 5 that gives 4, 1 and 1. The full flight has exactly
      // 3 economy bookings, which fills its 3 seats.
      int economy = full ? 3 : 2 + flight % 3, business = full ? 0 : flight % 2,
          first = full || plane.first == 0 ? 0 : (flight % 5 == 0);
      // PAYMENTSUM is the sum of this flight's booking costs in all classes.
      int64_t payments = 0;
      for (char cls : {'Y', 'C', 'F'}) {
        int n = cls == 'Y' ? economy : cls == 'C' ? business : first;
        for (int i = 0; i < n; ++i, ++person) {
          // Each class pays the flight price times SimFlightClassFactor for that class.
          int64_t cost = price * SimFlightClassFactor(cls);
          payments += cost;
          std::string id = SimFlightNextBookingId(db, "800", c.carrier);
          // Each demo passenger books as a customer of its own.
          uint64_t customerId = SimFlightDemoCustomer(static_cast<uint64_t>(person));
          // Person 0 gets customer 1 and person 1 gets customer 8. CUSTTYPE, PASSNAME and PASSFORM
          // all come from the customer, so they match the SCUSTOM row that seedCustomers adds
          // later from this CUSTOMID.
          SimFlightCustomer customer = SimFlightCustomerOf(customerId);
          // The other values vary with person. Luggage is 10.5 to 24.5 kg, every third booking is
          // invoiced, and the order date falls 10 to 59 days before the flight.
          if (!insert(db, "SBOOK",
                      {{"MANDT", "800"}, {"CARRID", c.carrier}, {"CONNID", c.connection},
                       {"FLDATE", date}, {"BOOKID", id}, {"CUSTOMID", SimDigits(customerId, 8)},
                       {"CUSTTYPE", customer.type}, {"SMOKER", ""},
                       {"LUGGWEIGHT", std::to_string(10 + person % 15) + ".5000"}, {"WUNIT", "KG"},
                       {"INVOICE", person % 3 == 0 ? "X" : ""}, {"CLASS", std::string(1, cls)},
                       {"FORCURAM", SimFlightAmount(cost)}, {"FORCURKEY", currency},
                       {"LOCCURAM", SimFlightAmount(cost)}, {"LOCCURKEY", currency},
                       {"ORDER_DATE", SimDateAddDays(date, -(10 + person % 50))},
                       {"COUNTER", SimDigits(person % 9, 8)}, {"AGENCYNUM", SimDigits(100 + person % 6, 8)},
                       {"CANCELLED", ""}, {"RESERVED", ""}, {"PASSNAME", customer.passenger},
                       {"PASSFORM", customer.passengerForm},
                       {"PASSBIRTH", SimDateAddDays("19600101", person * 397 % 16000)}},
                      error))
            return false;
        }
      }
      // SEATSOCC counts only the economy bookings. Business and first occupancy have their own
      // fields.
      if (!insert(db, "SFLIGHT",
                  {{"MANDT", "800"}, {"CARRID", c.carrier}, {"CONNID", c.connection},
                   {"FLDATE", date}, {"PRICE", SimFlightAmount(price)}, {"CURRENCY", currency},
                   {"PLANETYPE", plane.type}, {"SEATSMAX", std::to_string(plane.seats)},
                   {"SEATSOCC", std::to_string(economy)}, {"PAYMENTSUM", SimFlightAmount(payments)},
                   {"SEATSMAX_B", std::to_string(plane.business)},
                   {"SEATSOCC_B", std::to_string(business)},
                   {"SEATSMAX_F", std::to_string(plane.first)},
                   {"SEATSOCC_F", std::to_string(first)}},
                  error))
        return false;
    }
  }
  return true;
}

// ZWIDEDEMO: twelve rows with a value of every type, negatives among them.
bool seedWide(SimDb &db, std::string *error) {
  // Rows 3, 6, 9 and 12 carry negative AMOUNT, COUNTER and SMALL values and a negative RATIO
  // exponent. For example, row 3 has AMOUNT "-3000.21".
  for (int i = 1; i <= 12; ++i) {
    std::string n = std::to_string(i);
    bool negative = i % 3 == 0;
    // NOTE1 repeats one letter 150 + i times, from 'b' in row 1 to 'm' in row 12.
    if (!insert(db, "ZWIDEDEMO",
                {{"MANDT", "800"}, {"ID", SimDigits(i, 6)}, {"TITLE", "Wide row " + n},
                 {"NOTE1", std::string(150 + i, static_cast<char>('a' + i)) + " end of note 1"},
                 {"AMOUNT", (negative ? "-" : "") + std::to_string(1000 * i) + "." + SimDigits(i * 7, 2)},
                 {"QUANTITY", std::to_string(i) + ".125"},
                 {"COUNTER", std::to_string(negative ? -i * 100000 : i * 100000)},
                 {"NOTE2", "Second note of row " + n + std::string(100, '.') + "|"},
                 {"VALID_FROM", SimDateAddDays("20240101", i * 31)},
                 {"VALID_TIME", SimDigits(i * 10000 + i * 100 + i, 6)},
                 {"RATIO", std::to_string(i) + ".25E" + (negative ? "-3" : "2")},
                 {"SMALL", std::to_string(negative ? -i * 1000 : i * 1000)},
                 {"TINY", std::to_string(i * 20)},
                 {"CODE", "CAFE" + SimDigits(i, 4) + "BABE00FF"},
                 {"NOTE3", "Third note, beyond byte 512, of row " + n},
                 {"NUMBER", SimDigits(int64_t{i} * 123456789, 12)}},
                error))
      return false;
  }
  return true;
}

bool seedLong(SimDb &db, std::string *error) {
  // Each LONGTEXT is over 570 characters: "Long text n", 560 dashes and "end".
  for (int i = 1; i <= 3; ++i)
    if (!insert(db, "ZLONGDEMO",
                {{"MANDT", "800"}, {"ID", SimDigits(i, 4)},
                 {"LONGTEXT", "Long text " + std::to_string(i) + std::string(560, '-') + "end"},
                 {"SHORTTEXT", "Short " + std::to_string(i)}},
                error))
      return false;
  return true;
}

// The customers of the bookings: of the demo bookings in a new system, of
// every booking in a file of an older build that gains the table.
bool seedCustomers(SimDb &db, std::string *error) { return SimFlightAddCustomers(db, "", error); }

} // namespace

// Creates each table in kTables order. A seed is kept only for a table this call actually created.
// Seeding starts only after every table exists, because seedFlights also fills SPFLI, SFLIGHT and
// SBOOK.
bool SimFlightCreateTables(SimDb &db, std::string *error) {
  const struct {
    const char *name;
    bool (*seed)(SimDb &, std::string *);
  } kTables[] = {{"SCARR", seedFlights},       {"SPFLI", nullptr},       {"SFLIGHT", nullptr},
                 {"SBOOK", nullptr},            {"SCUSTOM", seedCustomers}, {"ZWIDEDEMO", seedWide},
                 {"ZLONGDEMO", seedLong}};
  // Seeds run in table order, so that the customers follow the bookings.
  std::vector<bool (*)(SimDb &, std::string *)> seeds;
  for (const auto &t : kTables) {
    bool created = false;
    if (!SimAppTableCreate(db, t.name, &created, error))
      return false;
    // Flight data is seeded only when SCARR is new. If only SCUSTOM is new, seedCustomers adds
    // customers for the bookings already stored.
    if (created && t.seed != nullptr)
      seeds.push_back(t.seed);
  }
  // A failed seed returns at once. Rows from earlier seeds stay in place.
  for (auto seed : seeds)
    if (!seed(db, error))
      return false;
  return true;
}
