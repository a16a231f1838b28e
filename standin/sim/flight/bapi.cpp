// The flight BAPIs: BAPI_FLIGHT_GETLIST, BAPI_FLIGHT_GETDETAIL and
// BAPI_FLBOOKING_CREATEFROMDATA, with R/3's parameter names. Each reports in
// RETURN (BAPIRET2, message class BC_IBF, texts in the logon language):
// one row of type S or I on success, one row of type E naming the parameter
// and field at fault otherwise. As in R/3, a booking is not committed by the
// BAPI: it is work of the session (the flight's seats and payments count it
// at once, for that session only) until BAPI_TRANSACTION_COMMIT; a rejected
// booking, and a test run, change nothing.
#include "sim/engine/app_table.h"
#include "sim/engine/calendar.h"
#include "sim/engine/areas.h"
#include "sim/engine/call.h"
#include "sim/engine/luw.h"
#include "sim/engine/repository.h"
#include "sim/engine/text.h"
#include "sim/engine/value.h"
#include "sim/flight/model.h"

#include <cstdlib>
#include <string_view>

namespace {

// The messages of class BC_IBF. Below 900, R/3's numbers and texts: 010,
// 055 and 057 as SAP's documentation of CREATEFROMDATA's RETURN lists them
// (help.sap.com/doc/saphelp_snc70/7.0/en-US/7c/3ce3ba65ba11d395fe00a0c94260a5/
// content.htm), 000 and 008 as the flight BAPIs report success and a test
// run (stechno.net, function BAPI_FLBOOKING_CONFIRM). From 900 on, the
// system's own, for cases whose R/3 message is not known here; they keep
// clear of the numbers R/3 uses otherwise (001 errors occurred, 002 and 003
// authorizations, 006 technical error).
enum Message {
  kDone = 0,
  kTestRunDone = 8,
  kDateInvalid = 10,
  kNoFlight = 55,
  kFlightInPast = 57,
  kNoMatch = 901,
  kNoAirline = 902,
  kBadDateRow = 903,
  kBadClass = 906,
  kNoCustomer = 907,
  kNoPassenger = 908,
  kFullyBooked = 909,
  kNotSaved = 912,
  kCounterOrAgency = 914,
};

struct MessageText {
  Message number;
  const char *english;
  const char *german;
};

const MessageText kMessages[] = {
    {kDone, "Method was executed successfully", "Methode wurde erfolgreich ausgeführt"},
    {kTestRunDone, "Method executed in TestRun mode", "Methode im Testlauf ausgeführt"},
    {kDateInvalid, "Date &1 is invalid", "Datum &1 ist ungültig"},
    {kNoFlight, "Flight &1 does not exist", "Flug &1 existiert nicht"},
    {kFlightInPast, "Flight date &1 is in the past", "Flugdatum &1 liegt in der Vergangenheit"},
    {kNoMatch, "No flights match the selection", "Keine Flüge entsprechen der Auswahl"},
    {kNoAirline, "Airline &1 does not exist", "Fluggesellschaft &1 existiert nicht"},
    {kBadDateRow, "Row &1 of the date range is invalid: &2",
     "Zeile &1 des Datumsbereichs ist ungültig: &2"},
    {kBadClass, "Class &1 is invalid (Y, C or F)", "Klasse &1 ist ungültig (Y, C oder F)"},
    {kNoCustomer, "Enter a customer number", "Geben Sie eine Kundennummer ein"},
    {kNoPassenger, "Enter the name of the passenger", "Geben Sie den Namen des Passagiers ein"},
    {kFullyBooked, "Flight &1 &2 on &3 is fully booked in class &4",
     "Flug &1 &2 am &3 ist in Klasse &4 ausgebucht"},
    {kNotSaved, "Booking could not be saved: &1", "Buchung konnte nicht gesichert werden: &1"},
    {kCounterOrAgency, "Enter either a sales office or a travel agency",
     "Geben Sie entweder eine Verkaufsstelle oder ein Reisebüro an"},
};

struct Place {
  const char *parameter = "";
  int row = 0;
  const char *field = "";
};

// Appends one BAPIRET2 row to RETURN.
void addReturnRow(SimCall &call, char type, Message number, const std::vector<std::string> &values,
                  Place place = {}) {
  WireTable *table = SimCallTable(call, "RETURN");
  if (table == nullptr)
    return;
  std::string text;
  for (const MessageText &m : kMessages)
    if (m.number == number)
      text = SimLatin1(call.logon.language == "D" ? m.german : m.english);
  for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at)) {
    size_t n = at + 1 < text.size() ? static_cast<size_t>(text[at + 1] - '1') : 4;
    std::string value = n < values.size() ? values[n] : "";
    text.replace(at, 2, value);
    at += value.size();
  }
  char *row = SimTableAppend(*table);
  const WireLayout &l = table->layout;
  SimValueSetText(l, row, "TYPE", std::string(1, type));
  SimValueSetText(l, row, "ID", "BC_IBF");
  SimValueSetInt(l, row, "NUMBER", number);
  SimValueSetText(l, row, "MESSAGE", text);
  const char *names[] = {"MESSAGE_V1", "MESSAGE_V2", "MESSAGE_V3", "MESSAGE_V4"};
  for (size_t i = 0; i < values.size() && i < 4; ++i)
    SimValueSetText(l, row, names[i], values[i]);
  SimValueSetText(l, row, "PARAMETER", place.parameter);
  SimValueSetInt(l, row, "ROW", place.row);
  SimValueSetText(l, row, "FIELD", place.field);
  SimValueSetText(l, row, "SYSTEM", call.logon.sysid + "CLNT" + call.logon.client);
}

// A field of a structured import as text ("" when missing).
std::string importField(SimCall &call, const char *parameter, const char *field) {
  WireValue *p = SimCallImport(call, parameter);
  return p != nullptr ? SimValueText(p->layout, p->bytes.data(), field) : std::string();
}

// A flight as message BC_IBF 055 names it: airline, connection and date.
std::string flightName(const std::string &airline, const std::string &connection,
                       const std::string &date) {
  return airline + " " + connection + " " + date;
}

// One flight with its connection and carrier, as the BAPIs read it.
constexpr const char *kFlightSelect =
    "SELECT f.\"CARRID\", c.\"CARRNAME\", f.\"CONNID\", f.\"FLDATE\", p.\"AIRPFROM\", "
    "p.\"CITYFROM\", p.\"AIRPTO\", p.\"CITYTO\", p.\"DEPTIME\", p.\"ARRTIME\", p.\"PERIOD\", "
    "f.\"PRICE\", f.\"CURRENCY\", p.\"FLTIME\", p.\"DISTANCE\", p.\"DISTID\", f.\"PLANETYPE\", "
    "p.\"FLTYPE\", f.\"SEATSMAX\", f.\"SEATSOCC\", f.\"SEATSMAX_B\", f.\"SEATSOCC_B\", "
    "f.\"SEATSMAX_F\", f.\"SEATSOCC_F\" "
    "FROM \"SFLIGHT\" f JOIN \"SPFLI\" p ON p.\"MANDT\" = f.\"MANDT\" AND p.\"CARRID\" = f.\"CARRID\" "
    "AND p.\"CONNID\" = f.\"CONNID\" JOIN \"SCARR\" c ON c.\"MANDT\" = f.\"MANDT\" "
    "AND c.\"CARRID\" = f.\"CARRID\" WHERE f.\"MANDT\" = ?1 ";

enum Column {
  kCarrier, kCarrierName, kConnection, kDate, kAirportFrom, kCityFrom, kAirportTo, kCityTo,
  kDeparture, kArrival, kPeriod, kPrice, kCurrency, kFlightTime, kDistance, kDistanceUnit,
  kPlaneType, kFlightType, kSeatsMax, kSeatsOcc, kSeatsMaxB, kSeatsOccB, kSeatsMaxF, kSeatsOccF
};

// Writes a flight into a BAPISFLDAT value.
void flightData(const SimStatement &s, const WireLayout &l, char *value) {
  const struct {
    const char *field;
    Column column;
  } texts[] = {{"AIRLINEID", kCarrier},   {"AIRLINE", kCarrierName}, {"CONNECTID", kConnection},
               {"FLIGHTDATE", kDate},     {"AIRPORTFR", kAirportFrom}, {"CITYFROM", kCityFrom},
               {"AIRPORTTO", kAirportTo}, {"CITYTO", kCityTo},       {"DEPTIME", kDeparture},
               {"ARRTIME", kArrival},     {"CURR", kCurrency},       {"CURR_ISO", kCurrency}};
  for (const auto &t : texts)
    SimValueSetText(l, value, t.field, s.Text(t.column));
  SimValueSetText(l, value, "ARRDATE", SimDateAddDays(s.Text(kDate), s.Int(kPeriod)));
  SimValueSetInt(l, value, "PRICE", s.Int(kPrice) * 100); // hundredths to 4 decimals
}

bool dateRowValid(const std::string &sign, const std::string &option, const std::string &low,
                  const std::string &high, std::string *why, const char **field) {
  static const char *const kOptions[] = {"EQ", "NE", "GT", "GE", "LT", "LE", "BT", "NB"};
  bool known = false;
  for (const char *o : kOptions)
    known = known || option == o;
  if (sign != "I" && sign != "E") {
    *field = "SIGN";
    *why = "SIGN must be I or E";
  } else if (!known) {
    *field = "OPTION";
    *why = "OPTION " + option + " is unknown";
  } else if (!SimDateValid(low)) {
    *field = "LOW";
    *why = "LOW " + low + " is no date";
  } else if ((option == "BT" || option == "NB") && !SimDateValid(high)) {
    *field = "HIGH";
    *why = "HIGH " + high + " is no date";
  } else {
    return true;
  }
  return false;
}

struct DateRow {
  bool include;
  std::string option, low, high;
  bool matches(const std::string &date) const {
    if (option == "EQ")
      return date == low;
    if (option == "NE")
      return date != low;
    if (option == "GT")
      return date > low;
    if (option == "GE")
      return date >= low;
    if (option == "LT")
      return date < low;
    if (option == "LE")
      return date <= low;
    bool between = date >= low && date <= high;
    return option == "BT" ? between : !between;
  }
};

// A date passes a range table when some including row (or none exists)
// and no excluding row matches it.
bool inRange(const std::vector<DateRow> &rows, const std::string &date) {
  bool anyInclude = false, included = false;
  for (const DateRow &r : rows) {
    if (r.include) {
      anyInclude = true;
      included = included || r.matches(date);
    } else if (r.matches(date)) {
      return false;
    }
  }
  return !anyInclude || included;
}

void flightGetList(SimCall &call) {
  SimCallEmptyTable(call, "RETURN");
  WireTable *list = SimCallEmptyTable(call, "FLIGHT_LIST");
  WireTable *ranges = SimCallTable(call, "DATE_RANGE");
  if (list == nullptr || ranges == nullptr)
    return;
  std::vector<DateRow> dates;
  for (uint32_t i = 0; i < ranges->rowCount; ++i) {
    const char *row = SimTableRow(*ranges, i);
    const WireLayout &l = ranges->layout;
    std::string sign = SimUpper(SimValueText(l, row, "SIGN"));
    std::string option = SimUpper(SimValueText(l, row, "OPTION"));
    std::string low = SimValueText(l, row, "LOW"), high = SimValueText(l, row, "HIGH");
    std::string why;
    const char *field = "";
    if (!dateRowValid(sign, option, low, high, &why, &field)) {
      addReturnRow(call, 'E', kBadDateRow, {std::to_string(i + 1), why},
                   {"DATE_RANGE", static_cast<int>(i + 1), field});
      return;
    }
    dates.push_back({sign == "I", option, low, high});
  }
  std::string airline = SimUpper(SimCallImportText(call, "AIRLINE"));
  if (!airline.empty()) {
    SimStatement carrier(*call.db, "SELECT 1 FROM \"SCARR\" WHERE \"MANDT\" = ?1 AND \"CARRID\" = ?2");
    carrier.Bind(1, call.logon.client).Bind(2, airline);
    if (!carrier.Row()) {
      addReturnRow(call, 'E', kNoAirline, {airline}, {"AIRLINE", 0, ""});
      return;
    }
  }
  int64_t maxRows = SimCallImportInt(call, "MAX_ROWS");
  // DESTINATION_FROM and DESTINATION_TO restrict by airport and city when
  // those fields are filled (cities without regard to case).
  std::string sql =
      std::string(kFlightSelect) +
      "AND (?2 = '' OR f.\"CARRID\" = ?2) "
      "AND (?3 = '' OR p.\"AIRPFROM\" = ?3) AND (?4 = '' OR UPPER(p.\"CITYFROM\") = ?4) "
      "AND (?5 = '' OR p.\"AIRPTO\" = ?5) AND (?6 = '' OR UPPER(p.\"CITYTO\") = ?6) "
      "ORDER BY f.\"CARRID\", f.\"CONNID\", f.\"FLDATE\"";
  SimStatement flights(*call.db, sql.c_str());
  flights.Bind(1, call.logon.client).Bind(2, airline);
  int index = 3;
  for (const char *destination : {"DESTINATION_FROM", "DESTINATION_TO"}) {
    flights.Bind(index++, SimUpper(importField(call, destination, "AIRPORTID")));
    flights.Bind(index++, SimUpper(importField(call, destination, "CITY")));
  }
  int64_t count = 0;
  while ((maxRows <= 0 || count < maxRows) && flights.Row()) {
    if (!inRange(dates, flights.Text(kDate)))
      continue;
    flightData(flights, list->layout, SimTableAppend(*list));
    ++count;
  }
  if (count == 0)
    addReturnRow(call, 'I', kNoMatch, {});
  else
    addReturnRow(call, 'S', kDone, {});
}

void flightGetDetail(SimCall &call) {
  SimCallEmptyTable(call, "RETURN");
  std::string airline = SimUpper(SimCallImportText(call, "AIRLINEID"));
  std::string connection = SimCallImportText(call, "CONNECTIONID");
  std::string date = SimCallImportText(call, "FLIGHTDATE");
  std::string sql = std::string(kFlightSelect) +
                    "AND f.\"CARRID\" = ?2 AND f.\"CONNID\" = ?3 AND f.\"FLDATE\" = ?4";
  SimStatement flight(*call.db, sql.c_str());
  flight.Bind(1, call.logon.client).Bind(2, airline).Bind(3, connection).Bind(4, date);
  if (!flight.Row()) {
    addReturnRow(call, 'E', kNoFlight, {flightName(airline, connection, date)}, {"AIRLINEID", 0, ""});
    return;
  }
  if (WireValue *data = SimCallExport(call, "FLIGHT_DATA"))
    flightData(flight, data->layout, &data->bytes[0]);
  SimCallSetExportInt(call, "ADDITIONAL_INFO", "FLIGHTTIME", flight.Int(kFlightTime));
  SimCallSetExportInt(call, "ADDITIONAL_INFO", "DISTANCE", flight.Int(kDistance));
  std::string unit = flight.Text(kDistanceUnit);
  SimCallSetExportText(call, "ADDITIONAL_INFO", "UNIT", unit);
  SimCallSetExportText(call, "ADDITIONAL_INFO", "UNIT_ISO",
                       unit == "KM" ? "KMT" : unit == "MI" ? "SMI" : unit);
  SimCallSetExportText(call, "ADDITIONAL_INFO", "PLANETYPE", flight.Text(kPlaneType));
  SimCallSetExportText(call, "ADDITIONAL_INFO", "FLIGHTTYPE", flight.Text(kFlightType));
  const struct {
    const char *max, *free;
    Column seats, occupied;
  } classes[] = {{"ECONOMAX", "ECONOFREE", kSeatsMax, kSeatsOcc},
                 {"BUSINMAX", "BUSINFREE", kSeatsMaxB, kSeatsOccB},
                 {"FIRSTMAX", "FIRSTFREE", kSeatsMaxF, kSeatsOccF}};
  for (const auto &c : classes) {
    SimCallSetExportInt(call, "AVAILIBILITY", c.max, flight.Int(c.seats));
    SimCallSetExportInt(call, "AVAILIBILITY", c.free, flight.Int(c.seats) - flight.Int(c.occupied));
  }
  addReturnRow(call, 'S', kDone, {});
}

// The new booking as BOOKING_DATA gives it.
struct Booking {
  std::string airline, connection, date, customer, bookingClass, counter, agency, name, form,
      birth;
};

// A blank CLASS books economy class, as R/3 does (SAP's documentation of
// BAPI_FLBOOKING_CREATEFROMDATA BOOKING_DATA, help.sap.com/saphelp_scm70/
// helpdata/ru/7c/3ce3ba65ba11d395fe00a0c94260a5/content.htm).
Booking readBooking(SimCall &call) {
  auto field = [&](const char *name) { return importField(call, "BOOKING_DATA", name); };
  std::string bookingClass = SimUpper(field("CLASS"));
  return {SimUpper(field("AIRLINEID")), field("CONNECTID"), field("FLIGHTDATE"),
          field("CUSTOMERID"),          bookingClass.empty() ? "Y" : bookingClass,
          field("COUNTER"),             field("AGENCYNUM"), field("PASSNAME"),
          field("PASSFORM"),            field("PASSBIRTH")};
}

// A NUMC field left initial: blank or all zeros.
bool initialNumber(const std::string &digits) {
  return digits.find_first_not_of('0') == std::string::npos;
}

// The seats and price of a booking's flight.
struct Seats {
  bool found = false;
  int64_t price = 0; // hundredths
  std::string currency;
  int64_t max[3] = {}, occupied[3] = {}; // economy, business, first
};

Seats readSeats(SimCall &call, const Booking &b) {
  SimStatement flight(*call.db,
                      "SELECT \"PRICE\", \"CURRENCY\", \"SEATSMAX\", \"SEATSOCC\", \"SEATSMAX_B\", "
                      "\"SEATSOCC_B\", \"SEATSMAX_F\", \"SEATSOCC_F\" FROM \"SFLIGHT\" WHERE "
                      "\"MANDT\" = ?1 AND \"CARRID\" = ?2 AND \"CONNID\" = ?3 AND \"FLDATE\" = ?4");
  flight.Bind(1, call.logon.client).Bind(2, b.airline).Bind(3, b.connection).Bind(4, b.date);
  Seats seats;
  if (!flight.Row())
    return seats;
  seats.found = true;
  seats.price = flight.Int(0);
  seats.currency = flight.Text(1);
  for (int i = 0; i < 3; ++i) {
    seats.max[i] = flight.Int(2 + 2 * i);
    seats.occupied[i] = flight.Int(3 + 2 * i);
  }
  return seats;
}

// Economy, business and first class: 0, 1, 2; -1 for any other text.
int classIndex(const std::string &bookingClass) {
  return bookingClass == "Y" ? 0 : bookingClass == "C" ? 1 : bookingClass == "F" ? 2 : -1;
}

// Checks the booking against its flight; fills the price (hundredths) and
// currency. false after a RETURN row of type E.
//
// R/3 books only flights of the system's date or later (SAP's tutorial
// "Create a Simple RFC Interface" of SAP Application Interface Framework,
// SAP's tutorials on GitHub: "Ensure that the flight date is in the future,
// or your requests will fail"), and a booking is made either at a
// sales office or at a travel agency: exactly one of COUNTER and AGENCYNUM
// (SAP's documentation of BOOKING_DATA, above).
bool checkBooking(SimCall &call, const Booking &b, int64_t *price, std::string *currency) {
  auto at = [](const char *field) { return Place{"BOOKING_DATA", 0, field}; };
  Seats seats = readSeats(call, b);
  int cls = classIndex(b.bookingClass);
  if (!SimDateValid(b.date)) {
    addReturnRow(call, 'E', kDateInvalid, {b.date}, at("FLIGHTDATE"));
  } else if (!seats.found) {
    addReturnRow(call, 'E', kNoFlight, {flightName(b.airline, b.connection, b.date)},
                 at("AIRLINEID"));
  } else if (b.date < SimDateToday(*call.db)) {
    addReturnRow(call, 'E', kFlightInPast, {b.date}, at("FLIGHTDATE"));
  } else if (cls < 0) {
    addReturnRow(call, 'E', kBadClass, {b.bookingClass}, at("CLASS"));
  } else if (initialNumber(b.customer)) {
    addReturnRow(call, 'E', kNoCustomer, {}, at("CUSTOMERID"));
  } else if (initialNumber(b.counter) == initialNumber(b.agency)) {
    addReturnRow(call, 'E', kCounterOrAgency, {},
                 at(initialNumber(b.counter) ? "AGENCYNUM" : "COUNTER"));
  } else if (b.name.empty()) {
    addReturnRow(call, 'E', kNoPassenger, {}, at("PASSNAME"));
  } else if (b.birth != "00000000" && !SimDateValid(b.birth)) {
    addReturnRow(call, 'E', kDateInvalid, {b.birth}, at("PASSBIRTH"));
  } else if (seats.occupied[cls] >= seats.max[cls]) {
    addReturnRow(call, 'E', kFullyBooked, {b.airline, b.connection, b.date, b.bookingClass},
                 at("CLASS"));
  } else {
    *price = seats.price * SimFlightClassFactor(b.bookingClass[0]);
    *currency = seats.currency;
    return true;
  }
  return false;
}

// Counting a booking on its flight, per class. The seat is counted only
// while one is free, so that a commit after another session took the last
// seat changes no row and fails.
const char *const kCountSeat[] = {
    "UPDATE \"SFLIGHT\" SET \"SEATSOCC\" = \"SEATSOCC\" + 1, \"PAYMENTSUM\" = \"PAYMENTSUM\" + ?5 "
    "WHERE \"MANDT\" = ?1 AND \"CARRID\" = ?2 AND \"CONNID\" = ?3 AND \"FLDATE\" = ?4 "
    "AND \"SEATSOCC\" < \"SEATSMAX\"",
    "UPDATE \"SFLIGHT\" SET \"SEATSOCC_B\" = \"SEATSOCC_B\" + 1, \"PAYMENTSUM\" = \"PAYMENTSUM\" + ?5 "
    "WHERE \"MANDT\" = ?1 AND \"CARRID\" = ?2 AND \"CONNID\" = ?3 AND \"FLDATE\" = ?4 "
    "AND \"SEATSOCC_B\" < \"SEATSMAX_B\"",
    "UPDATE \"SFLIGHT\" SET \"SEATSOCC_F\" = \"SEATSOCC_F\" + 1, \"PAYMENTSUM\" = \"PAYMENTSUM\" + ?5 "
    "WHERE \"MANDT\" = ?1 AND \"CARRID\" = ?2 AND \"CONNID\" = ?3 AND \"FLDATE\" = ?4 "
    "AND \"SEATSOCC_F\" < \"SEATSMAX_F\""};

// Draws the booking number: above every booking the call sees and every
// number the system handed out before, committed or not.
std::string drawBookingId(SimCall &call, const Booking &b) {
  int64_t highest = SimFlightLastBookingId(*call.db, call.logon.client, b.airline);
  int64_t number =
      SimCallDrawNumber(call, "SBOOKID " + call.logon.client + " " + b.airline, highest);
  return number > kSimFlightMaxBookingId ? std::string() : SimDigits(number, 8);
}

// Counts the booking on its flight and writes it, as work of the session
// that commits it later (engine/luw.h); the booking number, or "" with *why
// set (nothing of the booking is kept then).
std::string saveBooking(SimCall &call, const Booking &b, int64_t price, const std::string &currency,
                        bool reserveOnly, std::string *why) {
  std::string id = drawBookingId(call, b);
  if (id.empty()) {
    *why = "no booking number left for " + b.airline;
    return id;
  }
  SimAppTable sbook;
  SimLuwWrite insert;
  if (!SimAppTableLoad(*call.db, "SBOOK", "E", &sbook)) {
    *why = "SBOOK is not available";
    return std::string();
  }
  if (!SimAppInsertStatement(
          sbook,
          {{"MANDT", call.logon.client}, {"CARRID", b.airline}, {"CONNID", b.connection},
           {"FLDATE", b.date}, {"BOOKID", id}, {"CUSTOMID", b.customer}, {"CUSTTYPE", "P"},
           {"WUNIT", "KG"}, {"CLASS", b.bookingClass}, {"FORCURAM", SimFlightAmount(price)},
           {"FORCURKEY", currency}, {"LOCCURAM", SimFlightAmount(price)}, {"LOCCURKEY", currency},
           {"ORDER_DATE", SimDateToday(*call.db)}, {"COUNTER", b.counter}, {"AGENCYNUM", b.agency},
           {"RESERVED", reserveOnly ? "X" : ""}, {"PASSNAME", b.name}, {"PASSFORM", b.form},
           {"PASSBIRTH", b.birth}},
          &insert.sql, &insert.values, why))
    return std::string();
  SimLuwWrite count;
  count.sql = kCountSeat[classIndex(b.bookingClass)];
  count.values = {SimSqlValue::Text(call.logon.client), SimSqlValue::Text(b.airline),
                  SimSqlValue::Text(b.connection), SimSqlValue::Text(b.date),
                  SimSqlValue::Integer(price)};
  std::vector<SimLuwWrite> writes;
  writes.push_back(std::move(count));
  writes.push_back(std::move(insert));
  size_t failedAt = 0;
  if (!SimCallWrite(call, std::move(writes), &failedAt)) {
    *why = failedAt == 0 ? "the flight is fully booked"
                         : "booking " + b.airline + " " + id + " exists already";
    return std::string();
  }
  return id;
}

void bookingCreate(SimCall &call) {
  SimCallEmptyTable(call, "RETURN");
  Booking b = readBooking(call);
  int64_t price = 0;
  std::string currency;
  if (!checkBooking(call, b, &price, &currency))
    return;
  SimCallSetExportText(call, "AIRLINEID", "", b.airline);
  // The price in 4 decimals; TAX stays 0, the tax not being known here.
  SimCallSetExportInt(call, "TICKET_PRICE", "PRICE", price * 100);
  SimCallSetExportText(call, "TICKET_PRICE", "CURR", currency);
  SimCallSetExportText(call, "TICKET_PRICE", "CURR_ISO", currency);
  if (SimCallImportText(call, "TEST_RUN") == "X") {
    addReturnRow(call, 'I', kTestRunDone, {});
    return;
  }
  std::string why;
  std::string id = saveBooking(call, b, price, currency,
                               SimCallImportText(call, "RESERVE_ONLY") == "X", &why);
  if (id.empty()) {
    SimCallSetExportText(call, "AIRLINEID", "", "");
    SimCallSetExportInt(call, "TICKET_PRICE", "PRICE", 0);
    addReturnRow(call, 'E', kNotSaved, {why}, {"BOOKING_DATA", 0, ""});
    return;
  }
  SimCallSetExportText(call, "BOOKINGNUMBER", "", id);
  addReturnRow(call, 'S', kDone, {});
}

} // namespace

void SimFlightAddFunctions(std::vector<SimFunctionDef> *defs) {
  // Parameters, their references and texts as R/3 has them (stechno.net,
  // function BAPI_FLIGHT_GETLIST).
  defs->push_back(
      {"BAPI_FLIGHT_GETLIST",
       flightGetList,
       {{'I', "AIRLINE", "BAPISFLKEY-AIRLINEID", nullptr, "Select airline",
         "Fluggesellschaft auswählen"},
        {'I', "DESTINATION_FROM", "BAPISFLDST", nullptr, "Select departure city",
         "Abflugort auswählen"},
        {'I', "DESTINATION_TO", "BAPISFLDST", nullptr, "Select destination", "Zielort auswählen"},
        {'I', "MAX_ROWS", "BAPISFLAUX-BAPIMAXROW", nullptr, "Maximum Number of Lines of Hits",
         "Maximale Anzahl der Trefferzeilen"},
        {'T', "DATE_RANGE", "BAPISFLDRA", nullptr, "Selection range for flight date",
         "Selektionsbereich für das Flugdatum"},
        {'T', "EXTENSION_IN", "BAPIPAREX", nullptr, "Import customer enhancements",
         "Kundenerweiterungen importieren"},
        {'T', "EXTENSION_OUT", "BAPIPAREX", nullptr, "Export customer enhancements",
         "Kundenerweiterungen exportieren"},
        {'T', "FLIGHT_LIST", "BAPISFLDAT", nullptr, "List of flights", "Liste der Flüge"},
        {'T', "RETURN", "BAPIRET2", nullptr, "Return Messages", "Rückmeldungen"}}});
  // Parameters, their references and texts as R/3 has them
  // (com/sun/jbi/sapbc/testutils/JUnitSAPRepository.java, Sun's
  // open-jbi-components: a JCo repository of BAPI_FLIGHT_GETDETAIL).
  defs->push_back(
      {"BAPI_FLIGHT_GETDETAIL",
       flightGetDetail,
       {{'I', "AIRLINEID", "BAPISFLKEY-AIRLINEID", nullptr, "Airline Code", "Fluggesellschaft"},
        {'I', "CONNECTIONID", "BAPISFLKEY-CONNECTID", nullptr, "Flight connection code",
         "Flugverbindungsnummer"},
        {'I', "FLIGHTDATE", "BAPISFLKEY-FLIGHTDATE", nullptr, "Departure date", "Flugdatum"},
        {'E', "FLIGHT_DATA", "BAPISFLDAT", nullptr, "Flight data", "Flugdaten"},
        {'E', "ADDITIONAL_INFO", "BAPISFLADD", nullptr, "Additional Data", "Zusatzdaten"},
        {'E', "AVAILIBILITY", "BAPISFLAVA", nullptr, "Availability", "Verfügbarkeit"},
        {'T', "EXTENSION_IN", "BAPIPAREX", nullptr, "Import customer enhancements",
         "Kundenerweiterungen importieren"},
        {'T', "EXTENSION_OUT", "BAPIPAREX", nullptr, "Export customer enhancements",
         "Kundenerweiterungen exportieren"},
        {'T', "RETURN", "BAPIRET2", nullptr, "Return Messages", "Rückmeldungen"}}});
  // Parameters, their references and texts as R/3 has them (stechno.net,
  // function BAPI_FLBOOKING_CREATEFROMDATA; SAP's tutorial "Create a Simple
  // RFC Interface" of SAP Application Interface Framework).
  defs->push_back(
      {"BAPI_FLBOOKING_CREATEFROMDATA",
       bookingCreate,
       {{'I', "RESERVE_ONLY", "BAPISBODAT-RESERVED", "SPACE", "Reservation only",
         "Nur reservieren"},
        {'I', "BOOKING_DATA", "BAPISBONEW", nullptr, "Booking Data", "Buchungsdaten"},
        {'I', "TEST_RUN", "BAPISFLAUX-TESTRUN", "SPACE", "Switch to simulation mode",
         "In den Simulationsmodus schalten"},
        {'E', "AIRLINEID", "BAPISBOKEY-AIRLINEID", nullptr, "Airline Code", "Fluggesellschaft"},
        {'E', "BOOKINGNUMBER", "BAPISBOKEY-BOOKINGID", nullptr, "Booking number",
         "Buchungsnummer"},
        {'E', "TICKET_PRICE", "BAPISBOPRI", nullptr, "Price", "Preis"},
        {'T', "EXTENSION_IN", "BAPIPAREX", nullptr, "Import customer enhancements",
         "Kundenerweiterungen importieren"},
        {'T', "RETURN", "BAPIRET2", nullptr, "Return Messages", "Rückmeldungen"}}});
}
