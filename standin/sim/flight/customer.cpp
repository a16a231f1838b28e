// SimFlightCustomer: flight customers made from their numbers.
#include "sim/flight/customer.h"

#include "sim/engine/app_table.h"
#include "sim/engine/text.h"
#include "sim/flight/model.h"

#include <cstdlib>

namespace {

// Where customers live: country, city, region, a street, the leading
// digits of the postal code (two more follow), dialling prefix and language
// key.
const struct {
  const char *country, *city, *region, *street, *postcode, *phone, *language;
} kPlaces[] = {
    {"DE", "Frankfurt", "HE", "Zeil", "603", "+49 69", "D"},
    {"DE", "Berlin", "BE", "Unter den Linden", "101", "+49 30", "D"},
    {"US", "New York", "NY", "Park Avenue", "100", "+1 212", "E"},
    {"US", "San Francisco", "CA", "Market Street", "941", "+1 415", "E"},
    {"IT", "Rome", "RM", "Via del Corso", "001", "+39 06", "I"},
    {"JP", "Tokyo", "13", "Chuo-dori", "10000", "+81 3", "J"},
    {"SG", "Singapore", "", "Orchard Road", "0189", "+65", "E"},
};

const char *const kTrades[] = {"Travel", "Consulting", "Logistics", "Trading", "Engineering", "Media"};

std::string lower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string lastName(const std::string &name) { return name.substr(name.find(' ') + 1); }

// The passenger whose customer number is (SimFlightDemoCustomer backwards:
// 1143 is 7's inverse modulo 4000). Every fourth customer from the first is
// a business, as every fourth demo passenger.
uint64_t passengerOf(uint64_t number) { return (number % 4000 + 3999) * 1143 % 4000; }

using Fields = std::vector<std::pair<std::string, std::string>>;

// Where customer number lives: by its passenger, as the demo numbers all
// leave the same remainder by 7.
const auto &placeOf(uint64_t number) { return kPlaces[passengerOf(number) % 7]; }

// STREET to TELEPHONE of customer number; a business has a PO box.
Fields addressOf(uint64_t number, bool business) {
  const auto &place = placeOf(number);
  return {{"STREET", std::string(place.street) + " " + std::to_string(1 + number % 97)},
          {"POSTBOX", business ? SimDigits(number % 10000, 4) : ""},
          {"POSTCODE", place.postcode + SimDigits(number % 100, 2)},
          {"CITY", place.city},
          {"COUNTRY", place.country},
          {"REGION", place.region},
          {"TELEPHONE", std::string(place.phone) + " " + SimDigits(number * 7919 % 10000000, 7)}};
}

} // namespace

uint64_t SimFlightDemoCustomer(uint64_t passenger) { return 1 + passenger * 7 % 4000; }

SimFlightCustomer SimFlightCustomerOf(uint64_t number) {
  uint64_t p = passengerOf(number);
  bool business = p % 4 == 0;
  SimFlightCustomer c;
  c.type = business ? "B" : "P";
  c.passenger = SimFlightPassengerName(p);
  c.passengerForm = SimFlightPassengerForm(p);
  std::string trade = kTrades[number % 6];
  std::string name = business ? lastName(c.passenger) + " " + trade : c.passenger;
  c.fields = {{"ID", SimDigits(number, 8)},
              {"NAME", name},
              {"FORM", business ? "Company" : c.passengerForm}};
  Fields address = addressOf(number, business);
  c.fields.insert(c.fields.end(), address.begin(), address.end());
  std::string dotted = c.passenger;
  dotted[dotted.find(' ')] = '.';
  c.fields.insert(
      c.fields.end(),
      {{"CUSTTYPE", c.type},
       {"DISCOUNT", business ? SimDigits(number % 3 * 10 + 10, 3) : number % 5 == 0 ? "005" : "000"},
       {"LANGU", placeOf(number).language},
       {"EMAIL", business ? "info@" + lower(lastName(c.passenger) + "-" + trade) + ".example"
                          : lower(dotted) + "@example.com"},
       {"WEBUSER", business ? "" : SimUpper(name.substr(0, 1) + lastName(name)) + std::to_string(number)}});
  return c;
}

bool SimFlightAddCustomers(SimDb &db, const std::string &client, std::string *error) {
  SimAppTable scustom;
  if (!SimAppTableLoad(db, "SCUSTOM", "E", &scustom)) {
    *error = "application table SCUSTOM is not in the dictionary";
    return false;
  }
  // The numbers first, then the rows: no insert while the select runs.
  SimStatement missing(db, "SELECT DISTINCT b.\"MANDT\", b.\"CUSTOMID\" FROM \"SBOOK\" b "
                           "WHERE (?1 = '' OR b.\"MANDT\" = ?1) AND NOT EXISTS (SELECT 1 FROM "
                           "\"SCUSTOM\" c WHERE c.\"MANDT\" = b.\"MANDT\" AND c.\"ID\" = b.\"CUSTOMID\") "
                           "ORDER BY 1, 2");
  missing.Bind(1, client);
  std::vector<std::pair<std::string, std::string>> customers;
  while (missing.Row())
    customers.emplace_back(missing.Text(0), missing.Text(1));
  if (db.Failed()) {
    *error = db.FailureText();
    return false;
  }
  for (const auto &[mandt, id] : customers) {
    SimFlightCustomer c = SimFlightCustomerOf(std::strtoull(id.c_str(), nullptr, 10));
    c.fields.insert(c.fields.begin(), {"MANDT", mandt});
    if (!SimAppInsert(db, scustom, c.fields, error))
      return false;
  }
  return true;
}
