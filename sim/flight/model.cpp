// SimFlight: dictionary entries, demo data and shared rules of the flight
// data model.
#include "sim/flight/model.h"

#include "sim/engine/app_table.h"
#include "sim/engine/areas.h"
#include "sim/engine/dictionary.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t *y, int64_t *m, int64_t *d) {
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

bool SplitDate(std::string_view date, int64_t *y, int64_t *m, int64_t *d) {
  if (date.size() != 8)
    return false;
  for (char c : date)
    if (c < '0' || c > '9')
      return false;
  std::string text(date);
  *y = std::atoi(text.substr(0, 4).c_str());
  *m = std::atoi(text.substr(4, 2).c_str());
  *d = std::atoi(text.substr(6, 2).c_str());
  if (*y < 1 || *m < 1 || *m > 12 || *d < 1)
    return false;
  int64_t ny, nm, nd;
  CivilFromDays(DaysFromCivil(*y, *m, *d), &ny, &nm, &nd);
  return ny == *y && nm == *m && nd == *d;
}

using Row = std::vector<std::pair<std::string, std::string>>;

// Carriers: id, name, currency, web site.
const struct {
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

// Three flights per connection; every flight has a few bookings, and the
// last flight of LH 2402 is full (3 seats, all booked).
const char *const kFlightDates[] = {"20250115", "20250215", "20250315"};

std::string Digits(int64_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
  return text;
}

bool Insert(SimDb &db, const char *table, const Row &row, std::string *error) {
  SimAppTable t;
  if (!SimAppTableLoad(db, table, "E", &t)) {
    *error = std::string("application table ") + table + " is not in the dictionary";
    return false;
  }
  return SimAppInsert(db, t, row, error);
}

bool SeedFlights(SimDb &db, std::string *error) {
  for (const auto &c : kCarriers)
    if (!Insert(db, "SCARR",
                {{"MANDT", "800"}, {"CARRID", c.id}, {"CARRNAME", c.name}, {"CURRCODE", c.currency},
                 {"URL", c.url}},
                error))
      return false;
  int flight = 0, person = 0;
  for (const auto &c : kConnections) {
    if (!Insert(db, "SPFLI",
                {{"MANDT", "800"}, {"CARRID", c.carrier}, {"CONNID", c.connection},
                 {"COUNTRYFR", c.countryFrom}, {"CITYFROM", c.cityFrom},
                 {"AIRPFROM", c.airportFrom}, {"COUNTRYTO", c.countryTo}, {"CITYTO", c.cityTo},
                 {"AIRPTO", c.airportTo}, {"FLTIME", c.flightTime}, {"DEPTIME", c.departure},
                 {"ARRTIME", c.arrival}, {"DISTANCE", c.distance}, {"DISTID", c.unit},
                 {"FLTYPE", ""}, {"PERIOD", c.period}},
                error))
      return false;
    std::string currency;
    for (const auto &carrier : kCarriers)
      if (std::string(carrier.id) == c.carrier)
        currency = carrier.currency;
    for (const char *date : kFlightDates) {
      ++flight;
      bool full = std::string(c.carrier) == "LH" && std::string(c.connection) == "2402" &&
                  std::string(date) == kFlightDates[2];
      Plane plane = full ? Plane{"DHC-8-100", 3, 0, 0} : SimFlightPlanes()[flight % 4];
      int64_t price = 20000 + 1000 * std::atoi(c.flightTime) / 10 + 1337 * (flight % 7);
      int economy = full ? 3 : 2 + flight % 3, business = full ? 0 : flight % 2,
          first = full || plane.first == 0 ? 0 : (flight % 5 == 0);
      int64_t payments = 0;
      for (char cls : {'Y', 'C', 'F'}) {
        int n = cls == 'Y' ? economy : cls == 'C' ? business : first;
        for (int i = 0; i < n; ++i, ++person) {
          int64_t cost = price * SimFlightClassFactor(cls);
          payments += cost;
          std::string id = SimFlightNextBookingId(db, "800", c.carrier);
          std::string name = SimFlightPassengerName(static_cast<uint64_t>(person));
          if (!Insert(db, "SBOOK",
                      {{"MANDT", "800"}, {"CARRID", c.carrier}, {"CONNID", c.connection},
                       {"FLDATE", date}, {"BOOKID", id}, {"CUSTOMID", Digits(1 + person * 7 % 4000, 8)},
                       {"CUSTTYPE", person % 4 == 0 ? "B" : "P"}, {"SMOKER", ""},
                       {"LUGGWEIGHT", std::to_string(10 + person % 15) + ".5000"}, {"WUNIT", "KG"},
                       {"INVOICE", person % 3 == 0 ? "X" : ""}, {"CLASS", std::string(1, cls)},
                       {"FORCURAM", SimFlightAmount(cost)}, {"FORCURKEY", currency},
                       {"LOCCURAM", SimFlightAmount(cost)}, {"LOCCURKEY", currency},
                       {"ORDER_DATE", SimFlightAddDays(date, -(10 + person % 50))},
                       {"COUNTER", Digits(person % 9, 8)}, {"AGENCYNUM", Digits(100 + person % 6, 8)},
                       {"CANCELLED", ""}, {"RESERVED", ""}, {"PASSNAME", name},
                       {"PASSFORM", person % 2 == 0 ? "Mrs." : "Mr."},
                       {"PASSBIRTH", SimFlightAddDays("19600101", person * 397 % 16000)}},
                      error))
            return false;
        }
      }
      if (!Insert(db, "SFLIGHT",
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
bool SeedWide(SimDb &db, std::string *error) {
  for (int i = 1; i <= 12; ++i) {
    std::string n = std::to_string(i);
    bool negative = i % 3 == 0;
    if (!Insert(db, "ZWIDEDEMO",
                {{"MANDT", "800"}, {"ID", Digits(i, 6)}, {"TITLE", "Wide row " + n},
                 {"NOTE1", std::string(150 + i, static_cast<char>('a' + i)) + " end of note 1"},
                 {"AMOUNT", (negative ? "-" : "") + std::to_string(1000 * i) + "." + Digits(i * 7, 2)},
                 {"QUANTITY", std::to_string(i) + ".125"},
                 {"COUNTER", std::to_string(negative ? -i * 100000 : i * 100000)},
                 {"NOTE2", "Second note of row " + n + std::string(100, '.') + "|"},
                 {"VALID_FROM", SimFlightAddDays("20240101", i * 31)},
                 {"VALID_TIME", Digits(i * 10000 + i * 100 + i, 6)},
                 {"RATIO", std::to_string(i) + ".25E" + (negative ? "-3" : "2")},
                 {"SMALL", std::to_string(negative ? -i * 1000 : i * 1000)},
                 {"TINY", std::to_string(i * 20)},
                 {"CODE", "CAFE" + Digits(i, 4) + "BABE00FF"},
                 {"NOTE3", "Third note, beyond byte 512, of row " + n},
                 {"NUMBER", Digits(int64_t{i} * 123456789, 12)}},
                error))
      return false;
  }
  return true;
}

bool SeedLong(SimDb &db, std::string *error) {
  for (int i = 1; i <= 3; ++i)
    if (!Insert(db, "ZLONGDEMO",
                {{"MANDT", "800"}, {"ID", Digits(i, 4)},
                 {"LONGTEXT", "Long text " + std::to_string(i) + std::string(560, '-') + "end"},
                 {"SHORTTEXT", "Short " + std::to_string(i)}},
                error))
      return false;
  return true;
}

// Creates each application table that is missing; a new table gets its
// demo rows (the four flight tables together, with SCARR).
bool CreateTables(SimDb &db, std::string *error) {
  const struct {
    const char *name;
    bool (*seed)(SimDb &, std::string *);
  } kTables[] = {{"SCARR", SeedFlights}, {"SPFLI", nullptr},       {"SFLIGHT", nullptr},
                 {"SBOOK", nullptr},     {"ZWIDEDEMO", SeedWide}, {"ZLONGDEMO", SeedLong}};
  std::vector<bool (*)(SimDb &, std::string *)> seeds;
  for (const auto &t : kTables) {
    bool created = false;
    if (!SimAppTableCreate(db, t.name, &created, error))
      return false;
    if (created && t.seed != nullptr)
      seeds.push_back(t.seed);
  }
  for (auto seed : seeds)
    if (!seed(db, error))
      return false;
  return true;
}

using Fields = std::vector<SimFieldDef>;

// Fields every flight table starts with.
Fields Key(std::initializer_list<SimFieldDef> more) {
  Fields f = {{"MANDT", "CLNT", 3, 0, "Client", "Mandant", true},
              {"CARRID", "CHAR", 3, 0, "Airline code", "Kurzbezeichnung der Fluggesellschaft", true}};
  f.insert(f.end(), more);
  return f;
}

bool DefineTables(SimDb &db, std::string *error) {
  return SimDictionaryDefine(
             db, "SCARR", true,
             Key({{"CARRNAME", "CHAR", 20, 0, "Airline name", "Name der Fluggesellschaft"},
                  {"CURRCODE", "CUKY", 5, 0, "Local currency of the airline",
                   "Hauswährung der Fluggesellschaft"},
                  {"URL", "CHAR", 255, 0, "Airline web site", "Webseite der Fluggesellschaft"}}),
             error) &&
         SimDictionaryDefine(
             db, "SPFLI", true,
             Key({{"CONNID", "NUMC", 4, 0, "Flight connection number", "Flugverbindungsnummer", true},
                  {"COUNTRYFR", "CHAR", 3, 0, "Country of departure", "Abflugland"},
                  {"CITYFROM", "CHAR", 20, 0, "City of departure", "Abflugstadt"},
                  {"AIRPFROM", "CHAR", 3, 0, "Airport of departure", "Abflughafen"},
                  {"COUNTRYTO", "CHAR", 3, 0, "Country of arrival", "Ankunftsland"},
                  {"CITYTO", "CHAR", 20, 0, "City of arrival", "Ankunftsstadt"},
                  {"AIRPTO", "CHAR", 3, 0, "Airport of arrival", "Zielflughafen"},
                  {"FLTIME", "INT4", 10, 0, "Flight time in minutes", "Flugdauer in Minuten"},
                  {"DEPTIME", "TIMS", 6, 0, "Departure time", "Abflugzeit"},
                  {"ARRTIME", "TIMS", 6, 0, "Arrival time", "Ankunftszeit"},
                  {"DISTANCE", "QUAN", 9, 4, "Distance", "Entfernung"},
                  {"DISTID", "UNIT", 3, 0, "Unit of the distance", "Maßeinheit der Entfernung"},
                  {"FLTYPE", "CHAR", 1, 0, "Charter flight", "Charterflug"},
                  {"PERIOD", "INT1", 3, 0, "Arrival days later", "Ankunft Tage später"}}),
             error) &&
         SimDictionaryDefine(
             db, "SFLIGHT", true,
             Key({{"CONNID", "NUMC", 4, 0, "Flight connection number", "Flugverbindungsnummer", true},
                  {"FLDATE", "DATS", 8, 0, "Flight date", "Flugdatum", true},
                  {"PRICE", "CURR", 15, 2, "Airfare", "Flugpreis"},
                  {"CURRENCY", "CUKY", 5, 0, "Local currency of the airline",
                   "Hauswährung der Fluggesellschaft"},
                  {"PLANETYPE", "CHAR", 10, 0, "Aircraft type", "Flugzeugtyp"},
                  {"SEATSMAX", "INT4", 10, 0, "Maximum capacity in economy class",
                   "Maximale Belegung in der Economy-Klasse"},
                  {"SEATSOCC", "INT4", 10, 0, "Occupied seats in economy class",
                   "Belegte Plätze in der Economy-Klasse"},
                  {"PAYMENTSUM", "CURR", 17, 2, "Total of current bookings",
                   "Summe der aktuellen Buchungen"},
                  {"SEATSMAX_B", "INT4", 10, 0, "Maximum capacity in business class",
                   "Maximale Belegung in der Business-Klasse"},
                  {"SEATSOCC_B", "INT4", 10, 0, "Occupied seats in business class",
                   "Belegte Plätze in der Business-Klasse"},
                  {"SEATSMAX_F", "INT4", 10, 0, "Maximum capacity in first class",
                   "Maximale Belegung in der ersten Klasse"},
                  {"SEATSOCC_F", "INT4", 10, 0, "Occupied seats in first class",
                   "Belegte Plätze in der ersten Klasse"}}),
             error) &&
         SimDictionaryDefine(
             db, "SBOOK", true,
             Key({{"CONNID", "NUMC", 4, 0, "Flight connection number", "Flugverbindungsnummer", true},
                  {"FLDATE", "DATS", 8, 0, "Flight date", "Flugdatum", true},
                  {"BOOKID", "NUMC", 8, 0, "Booking number", "Buchungsnummer", true},
                  {"CUSTOMID", "NUMC", 8, 0, "Customer number", "Kundennummer"},
                  {"CUSTTYPE", "CHAR", 1, 0, "Customer type", "Kundentyp"},
                  {"SMOKER", "CHAR", 1, 0, "Smoker", "Raucher"},
                  {"LUGGWEIGHT", "QUAN", 8, 4, "Weight of luggage", "Gepäckgewicht"},
                  {"WUNIT", "UNIT", 3, 0, "Weight unit", "Gewichtseinheit"},
                  {"INVOICE", "CHAR", 1, 0, "Invoice flag", "Rechnungskennzeichen"},
                  {"CLASS", "CHAR", 1, 0, "Flight class", "Flugklasse"},
                  {"FORCURAM", "CURR", 15, 2, "Booking price in foreign currency",
                   "Buchungspreis in Fremdwährung"},
                  {"FORCURKEY", "CUKY", 5, 0, "Payment currency", "Zahlungswährung"},
                  {"LOCCURAM", "CURR", 15, 2, "Price of booking in local currency of airline",
                   "Buchungspreis in Hauswährung der Fluggesellschaft"},
                  {"LOCCURKEY", "CUKY", 5, 0, "Local currency of the airline",
                   "Hauswährung der Fluggesellschaft"},
                  {"ORDER_DATE", "DATS", 8, 0, "Booking date", "Buchungsdatum"},
                  {"COUNTER", "NUMC", 8, 0, "Sales office", "Verkaufsstelle"},
                  {"AGENCYNUM", "NUMC", 8, 0, "Travel agency number", "Reisebüronummer"},
                  {"CANCELLED", "CHAR", 1, 0, "Cancellation flag", "Stornokennzeichen"},
                  {"RESERVED", "CHAR", 1, 0, "Reservation flag", "Reservierungskennzeichen"},
                  {"PASSNAME", "CHAR", 25, 0, "Name of the passenger", "Name des Passagiers"},
                  {"PASSFORM", "CHAR", 15, 0, "Form of address", "Anrede"},
                  {"PASSBIRTH", "DATS", 8, 0, "Date of birth of the passenger",
                   "Geburtsdatum des Passagiers"}}),
             error) &&
         SimDictionaryDefine(
             db, "ZWIDEDEMO", true,
             {{"MANDT", "CLNT", 3, 0, "Client", "Mandant", true},
              {"ID", "NUMC", 6, 0, "Row number", "Zeilennummer", true},
              {"TITLE", "CHAR", 40, 0, "Title", "Titel"},
              {"NOTE1", "CHAR", 200, 0, "First note", "Erste Notiz"},
              {"AMOUNT", "CURR", 15, 2, "Amount", "Betrag"},
              {"QUANTITY", "QUAN", 13, 3, "Quantity", "Menge"},
              {"COUNTER", "INT4", 10, 0, "Counter", "Zähler"},
              {"NOTE2", "CHAR", 200, 0, "Second note", "Zweite Notiz"},
              {"VALID_FROM", "DATS", 8, 0, "Valid from", "Gültig ab"},
              {"VALID_TIME", "TIMS", 6, 0, "Time of day", "Uhrzeit"},
              {"RATIO", "FLTP", 16, 0, "Ratio", "Verhältnis"},
              {"SMALL", "INT2", 5, 0, "Small number", "Kleine Zahl"},
              {"TINY", "INT1", 3, 0, "Tiny number", "Winzige Zahl"},
              {"CODE", "RAW", 8, 0, "Code", "Code"},
              {"NOTE3", "CHAR", 100, 0, "Third note", "Dritte Notiz"},
              {"NUMBER", "NUMC", 12, 0, "Number", "Nummer"}},
             error) &&
         SimDictionaryDefine(
             db, "ZLONGDEMO", true,
             {{"MANDT", "CLNT", 3, 0, "Client", "Mandant", true},
              {"ID", "NUMC", 4, 0, "Row number", "Zeilennummer", true},
              {"LONGTEXT", "CHAR", 600, 0, "Text of 600 characters", "Text mit 600 Zeichen"},
              {"SHORTTEXT", "CHAR", 20, 0, "Short text", "Kurzer Text"}},
             error);
}

bool DefineBapiStructures(SimDb &db, std::string *error) {
  return SimDictionaryDefine(
             db, "BAPISFLDAT", false,
             {{"AIRLINEID", "CHAR", 3, 0, "Airline code", "Kurzbezeichnung der Fluggesellschaft"},
              {"AIRLINE", "CHAR", 20, 0, "Airline name", "Name der Fluggesellschaft"},
              {"CONNECTID", "NUMC", 4, 0, "Flight connection number", "Flugverbindungsnummer"},
              {"FLIGHTDATE", "DATS", 8, 0, "Flight date", "Flugdatum"},
              {"AIRPORTFR", "CHAR", 3, 0, "Airport of departure", "Abflughafen"},
              {"CITYFROM", "CHAR", 20, 0, "City of departure", "Abflugstadt"},
              {"AIRPORTTO", "CHAR", 3, 0, "Airport of arrival", "Zielflughafen"},
              {"CITYTO", "CHAR", 20, 0, "City of arrival", "Ankunftsstadt"},
              {"DEPTIME", "TIMS", 6, 0, "Departure time", "Abflugzeit"},
              {"ARRTIME", "TIMS", 6, 0, "Arrival time", "Ankunftszeit"},
              {"ARRDATE", "DATS", 8, 0, "Arrival date", "Ankunftsdatum"},
              {"PRICE", "DEC", 23, 4, "Airfare", "Flugpreis"},
              {"CURR", "CUKY", 5, 0, "Currency", "Währung"},
              {"CURR_ISO", "CHAR", 3, 0, "ISO code of the currency", "ISO-Code der Währung"}},
             error) &&
         SimDictionaryDefine(db, "BAPISFLDRA", false,
                             {{"SIGN", "CHAR", 1, 0, "I include, E exclude", "I ein-, E ausschließen"},
                              {"OPTION", "CHAR", 2, 0, "Comparison (EQ NE GT GE LT LE BT NB)",
                               "Vergleich (EQ NE GT GE LT LE BT NB)"},
                              {"LOW", "DATS", 8, 0, "Date or lower bound", "Datum oder Untergrenze"},
                              {"HIGH", "DATS", 8, 0, "Upper bound", "Obergrenze"}},
                             error) &&
         SimDictionaryDefine(
             db, "BAPISFLADD", false,
             {{"FLIGHTTIME", "INT4", 10, 0, "Flight time in minutes", "Flugdauer in Minuten"},
              {"DISTANCE", "QUAN", 9, 4, "Distance", "Entfernung"},
              {"UNIT", "UNIT", 3, 0, "Unit of the distance", "Maßeinheit der Entfernung"},
              {"UNIT_ISO", "CHAR", 3, 0, "ISO code of the unit", "ISO-Code der Maßeinheit"},
              {"PLANETYPE", "CHAR", 10, 0, "Aircraft type", "Flugzeugtyp"},
              {"FLIGHTTYPE", "CHAR", 1, 0, "Charter flight", "Charterflug"}},
             error) &&
         SimDictionaryDefine(
             db, "BAPISFAVAI", false,
             {{"ECONOMAX", "INT4", 10, 0, "Seats in economy class", "Plätze in der Economy-Klasse"},
              {"ECONOFREE", "INT4", 10, 0, "Free seats in economy class",
               "Freie Plätze in der Economy-Klasse"},
              {"BUSINMAX", "INT4", 10, 0, "Seats in business class", "Plätze in der Business-Klasse"},
              {"BUSINFREE", "INT4", 10, 0, "Free seats in business class",
               "Freie Plätze in der Business-Klasse"},
              {"FIRSTMAX", "INT4", 10, 0, "Seats in first class", "Plätze in der ersten Klasse"},
              {"FIRSTFREE", "INT4", 10, 0, "Free seats in first class",
               "Freie Plätze in der ersten Klasse"}},
             error) &&
         SimDictionaryDefine(
             db, "BAPISBONEW", false,
             {{"AIRLINEID", "CHAR", 3, 0, "Airline code", "Kurzbezeichnung der Fluggesellschaft"},
              {"CONNECTID", "NUMC", 4, 0, "Flight connection number", "Flugverbindungsnummer"},
              {"FLIGHTDATE", "DATS", 8, 0, "Flight date", "Flugdatum"},
              {"CUSTOMERID", "NUMC", 8, 0, "Customer number", "Kundennummer"},
              {"CLASS", "CHAR", 1, 0, "Flight class (Y, C, F)", "Flugklasse (Y, C, F)"},
              {"COUNTER", "NUMC", 8, 0, "Sales office", "Verkaufsstelle"},
              {"AGENCYNUM", "NUMC", 8, 0, "Travel agency number", "Reisebüronummer"},
              {"PASSNAME", "CHAR", 25, 0, "Name of the passenger", "Name des Passagiers"},
              {"PASSFORM", "CHAR", 15, 0, "Form of address", "Anrede"},
              {"PASSBIRTH", "DATS", 8, 0, "Date of birth of the passenger",
               "Geburtsdatum des Passagiers"}},
             error) &&
         SimDictionaryDefine(
             db, "BAPISBOPRI", false,
             {{"FORCURAM", "DEC", 23, 4, "Ticket price", "Ticketpreis"},
              {"FORCURKEY", "CUKY", 5, 0, "Currency", "Währung"},
              {"FORCURISO", "CHAR", 3, 0, "ISO code of the currency", "ISO-Code der Währung"}},
             error) &&
         SimDictionaryDefine(
             db, "BAPISBOKEY", false,
             {{"AIRLINEID", "CHAR", 3, 0, "Airline code", "Kurzbezeichnung der Fluggesellschaft"},
              {"BOOKINGID", "NUMC", 8, 0, "Booking number", "Buchungsnummer"}},
             error) &&
         SimDictionaryDefine(
             db, "BAPISFLAUX", false,
             {{"BAPIMAXROW", "INT4", 10, 0, "Maximum number of rows (0: all)",
               "Maximale Anzahl der Zeilen (0: alle)"},
              {"BAPITEST", "CHAR", 1, 0, "X: test run, change nothing",
               "X: Testlauf, nichts ändern"},
              {"RESERVONLY", "CHAR", 1, 0, "X: reserve only", "X: nur reservieren"}},
             error) &&
         SimDictionaryDefine(
             db, "BAPIRET2", false,
             {{"TYPE", "CHAR", 1, 0, "Message type: S, E, W, I, A", "Nachrichtentyp: S, E, W, I, A"},
              {"ID", "CHAR", 20, 0, "Message class", "Nachrichtenklasse"},
              {"NUMBER", "NUMC", 3, 0, "Message number", "Nachrichtennummer"},
              {"MESSAGE", "CHAR", 220, 0, "Message text", "Nachrichtentext"},
              {"LOG_NO", "CHAR", 20, 0, "Application log: log number",
               "Anwendungs-Log: Protokollnummer"},
              {"LOG_MSG_NO", "NUMC", 6, 0, "Application log: message number",
               "Anwendungs-Log: Nachrichtennummer"},
              {"MESSAGE_V1", "CHAR", 50, 0, "Message variable 1", "Nachrichtenvariable 1"},
              {"MESSAGE_V2", "CHAR", 50, 0, "Message variable 2", "Nachrichtenvariable 2"},
              {"MESSAGE_V3", "CHAR", 50, 0, "Message variable 3", "Nachrichtenvariable 3"},
              {"MESSAGE_V4", "CHAR", 50, 0, "Message variable 4", "Nachrichtenvariable 4"},
              {"PARAMETER", "CHAR", 32, 0, "Parameter name", "Parametername"},
              {"ROW", "INT4", 10, 0, "Row in the parameter", "Zeile im Parameter"},
              {"FIELD", "CHAR", 30, 0, "Field in the parameter", "Feld im Parameter"},
              {"SYSTEM", "CHAR", 10, 0, "Logical system of the message",
               "Logisches System der Nachricht"}},
             error);
}

} // namespace

std::string SimFlightAddDays(std::string_view date, int64_t days) {
  int64_t y, m, d;
  if (!SplitDate(date, &y, &m, &d))
    return std::string();
  CivilFromDays(DaysFromCivil(y, m, d) + days, &y, &m, &d);
  if (y < 1 || y > 9999)
    return std::string();
  return Digits(y, 4) + Digits(m, 2) + Digits(d, 2);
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
         Digits(static_cast<int64_t>(magnitude % 100), 2);
}

std::string SimFlightToday() {
  std::time_t now = std::time(nullptr);
  std::tm *utc = std::gmtime(&now);
  if (utc == nullptr)
    return "00000000";
  return Digits(utc->tm_year + 1900, 4) + Digits(utc->tm_mon + 1, 2) + Digits(utc->tm_mday, 2);
}

bool SimFlightDateValid(std::string_view date) {
  int64_t y, m, d;
  return SplitDate(date, &y, &m, &d);
}

int SimFlightClassFactor(char bookingClass) {
  return bookingClass == 'Y' ? 1 : bookingClass == 'C' ? 2 : bookingClass == 'F' ? 3 : 0;
}

std::string SimFlightNextBookingId(SimDb &db, const std::string &client,
                                   const std::string &airline) {
  SimStatement last(db, "SELECT MAX(\"BOOKID\") FROM \"SBOOK\" WHERE \"MANDT\" = ?1 AND \"CARRID\" = ?2");
  last.Bind(1, client).Bind(2, airline);
  int64_t number = last.Row() ? std::atoll(last.Text(0).c_str()) : 0;
  return number >= 99999999 ? std::string() : Digits(number + 1, 8);
}

bool SimFlightSeedDictionary(SimDb &db, bool, std::string *error) {
  return DefineTables(db, error) && DefineBapiStructures(db, error) && CreateTables(db, error);
}
