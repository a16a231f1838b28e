// The flight data model of the simulated system, through the operations of
// the RFC library: its dictionary, the three flight BAPIs with their RETURN
// rows on success and failure, a created booking read back and counted, a
// rejected one leaving nothing behind, and the booking generator.
#include "sim/engine/control.h"
#include "sim/engine/db.h"
#include "sim/flight/generate.h"
#include "tests/support/expected_usage.h"
#include "tests/support/process.h"
#include "tests/support/read_table_call.h"
#include "tests/support/server_process.h"
#include "tests/support/sim_file_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A structure as the system defines it, installed on this side.
struct Layout {
  // Filled once by Define over the first connection that asks for this name. It holds the
  // structure's total length and a row per field, with name, exid (type letter), offset, intlength
  // and decimals.
  TestDefinition definition;
  // Handle returned by InstallDefinition. It goes into the type slot of RfcParameter and RfcTable
  // entries, so the library knows how to lay out this structure's bytes on the call.
  RfcTypeHandle type = 0;
  // Searches the field rows by name, one after another. An unknown name records a non-fatal
  // failure and returns the first field, so the test goes on and reports further mismatches. Every
  // looked-up structure must have at least one field.
  const TestFieldRow &Field(const std::string &name) const {
    for (const TestFieldRow &f : definition.fields)
      if (f.name == name)
        return f;
    ADD_FAILURE() << "no field " << name;
    return definition.fields[0];
  }
};

// Caches one Layout per structure name in a function-level static that lives for the whole test
// process. The handle is used only on the first request for a name. Later calls, from any test or
// connection, get the cached definition and type unchanged.
const Layout &LayoutOf(RfcHandle handle, const std::string &name) {
  static std::map<std::string, std::unique_ptr<Layout>> layouts;
  // operator[] inserts an empty pointer for a name seen for the first time, so the null check
  // below tells a first request from a repeated one.
  std::unique_ptr<Layout> &l = layouts[name];
  if (!l) {
    // The Layout lives on the heap at an address that stays fixed for the rest of the process.
    // Value keeps a raw pointer to it.
    l = std::make_unique<Layout>();
    l->definition = Define(handle, false, name);
    // A failed definition is reported, but the layout is still cached and installed. Every later
    // use of that name then works with whatever Define returned.
    EXPECT_EQ(l->definition.result, kRfcOk) << name;
    l->type = InstallDefinition(name, l->definition);
  }
  return *l;
}

// One value of a structure: fields written and read as text.
struct Value {
  // Non-owning pointer into LayoutOf's static cache. It stays valid for the process's lifetime.
  const Layout *layout;
  // Raw image of one structure, laid out by the layout's offsets and lengths. Set writes it in
  // place, and it is passed by address as the send or receive buffer of a call.
  std::string bytes;
  // Starts from zero bytes of the structure's full length. Character fields are then blanked, and
  // N, D and T fields are filled with '0' characters. Every other type (P, I, F, X and the like)
  // stays binary zero, which is why an untouched integer such as ECONOMAX reads back as "0".
  explicit Value(const Layout &l) : layout(&l), bytes(l.definition.length, '\0') {
    for (const TestFieldRow &f : l.definition.fields)
      if (f.exid == "C")
        bytes.replace(f.offset, f.intlength, std::string(f.intlength, ' '));
      else if (f.exid == "N" || f.exid == "D" || f.exid == "T")
        bytes.replace(f.offset, f.intlength, std::string(f.intlength, '0'));
  }
  // Wraps a line already in the structure's format, such as a table row from TestTable::Line. Its
  // length is not checked against the layout.
  Value(const Layout &l, std::string line) : layout(&l), bytes(std::move(line)) {}
  // Characters, digits (N right-aligned) and dates only.
  Value &Set(const std::string &name, const std::string &text) {
    // An unknown name yields the first field, after the failure has been recorded.
    const TestFieldRow &f = layout->Field(name);
    // An N field is right-aligned by left-padding with '0' to its width: "4711" in an 8-digit
    // field becomes "00004711", as the read-back CUSTOMID shows. The text must not be longer than
    // the field, or the pad count wraps around. Every other type goes through Fixed to the field's
    // width.
    std::string v = f.exid == "N" ? std::string(f.intlength - text.size(), '0') + text
                                  : Fixed(text, f.intlength);
    bytes.replace(f.offset, f.intlength, v);
    // Returns the same Value so that calls chain, as Booking does with one Set per field.
    return *this;
  }
  std::string Text(const std::string &name) const {
    const TestFieldRow &f = layout->Field(name);
    // Copies just this field's bytes, so the decoders see an offset of 0.
    std::string raw = bytes.substr(f.offset, f.intlength);
    if (f.exid == "P")
      return PackedText(raw, f.decimals);
    if (f.exid == "I")
      return std::to_string(FieldInt(raw, 0));
    return FieldText(raw, 0, raw.size());
  }
};

// Collects everything one BAPI call produced. result stays -1 until RfcCallReceive answers.
struct Bapi {
  int result = -1;
  // RETURN rows in BAPIRET2 format, in table order.
  std::vector<Value> returns;
  std::vector<Value> flights;
  // Exporting structures, keyed by their structure name (BAPISFLDAT, BAPISBOPRI and so on), not by
  // parameter name. Because std::map never moves its nodes, the call can write through pointers
  // taken to these values before further emplaces.
  std::map<std::string, Value> exports;
  // Scalar exports as text, such as AIRLINEID and BOOKINGNUMBER from Create.
  std::map<std::string, std::string> scalars;
};

// Reads the RETURN rows (and FLIGHT_LIST when present) after a call.
void ReadTables(RfcHandle handle, TestTable &returns, TestTable *flights, Bapi *out) {
  // Table lines are numbered from 1 up to Fill(). The RETURN rows are always read, whatever the
  // call returned.
  for (uint32_t i = 1; i <= returns.Fill(); ++i)
    out->returns.emplace_back(LayoutOf(handle, "BAPIRET2"), returns.Line(i));
  // The null check sits in the loop condition, so a call without FLIGHT_LIST adds no flights.
  for (uint32_t i = 1; flights != nullptr && i <= flights->Fill(); ++i)
    out->flights.emplace_back(LayoutOf(handle, "BAPISFLDAT"), flights->Line(i));
}

// One row of a selection range table: sign, option, low and high date. high may be empty for
// single-value options.
struct DateRow {
  const char *sign, *option, *low, *high;
};

// Sends AIRLINE padded to 3 characters and MAX_ROWS as a 4-byte integer. It fills DATE_RANGE from
// dates and receives FLIGHT_LIST and RETURN. In every entry of these arrays, the number after the
// name equals the name's length, and an empty {} entry ends each array.
Bapi GetList(RfcHandle handle, const std::string &airline, int32_t maxRows,
             const std::vector<DateRow> &dates = {}) {
  const Layout &ret = LayoutOf(handle, "BAPIRET2"), &flight = LayoutOf(handle, "BAPISFLDAT"),
               &range = LayoutOf(handle, "BAPISFLDRA");
  TestTable returns("RETURN", ret.definition.length), list("FLIGHT_LIST", flight.definition.length),
      ranges("DATE_RANGE", range.definition.length);
  for (const DateRow &d : dates)
    ranges.Append(Value(range).Set("SIGN", d.sign).Set("OPTION", d.option).Set("LOW", d.low).Set("HIGH", d.high).bytes);
  std::string carrier = Fixed(airline, 3);
  // The parameter points into carrier and maxRows, which must outlive the call. Both are locals of
  // this function.
  RfcParameter sending[] = {{"AIRLINE", 7, kRfcTypeChar, 3, &carrier[0]},
                            {"MAX_ROWS", 8, kRfcTypeInt, 4, &maxRows},
                            {}};
  // This BAPI is called with no exporting parameters here; its answer comes only through the
  // tables.
  RfcParameter receiving[] = {{}};
  RfcTable tables[] = {{"DATE_RANGE", 10, range.type, ItLeng(ranges.itab), ranges.itab, 0, 0},
                       {"FLIGHT_LIST", 11, flight.type, ItLeng(list.itab), list.itab, 0, 0},
                       {"RETURN", 6, ret.type, ItLeng(returns.itab), returns.itab, 0, 0},
                       {}};
  // The exception text is not inspected. Outcomes are judged by the result code and the RETURN
  // rows.
  char *exception = nullptr;
  Bapi out;
  out.result = RfcCallReceive(handle, "BAPI_FLIGHT_GETLIST", sending, receiving, tables, &exception);
  // Tables are read even when the call failed, so a failing call still yields whatever rows the
  // library left.
  ReadTables(handle, returns, &list, &out);
  return out;
}

Bapi GetDetail(RfcHandle handle, const std::string &airline, const std::string &connection,
               const std::string &date) {
  const Layout &ret = LayoutOf(handle, "BAPIRET2");
  TestTable returns("RETURN", ret.definition.length);
  // Only the airline is padded. connection and date are sent as given against declared lengths 4
  // and 8, so callers pass exactly "0400"-style and "20250115"-style texts.
  std::string a = Fixed(airline, 3), c = connection, d = date;
  Bapi out;
  // The three export buffers are created before the call, at their structures' full lengths. Their
  // initial values are what remains when the BAPI writes nothing, as the missing-flight check
  // relies on.
  for (const char *name : {"BAPISFLDAT", "BAPISFLADD", "BAPISFLAVA"})
    out.exports.emplace(name, Value(LayoutOf(handle, name)));
  Value &data = out.exports.at("BAPISFLDAT"), &more = out.exports.at("BAPISFLADD"),
        &seats = out.exports.at("BAPISFLAVA");
  RfcParameter sending[] = {{"AIRLINEID", 9, kRfcTypeChar, 3, &a[0]},
                            {"CONNECTIONID", 12, kRfcTypeNumText, 4, &c[0]},
                            {"FLIGHTDATE", 10, kRfcTypeDate, 8, &d[0]},
                            {}};
  // Each receive buffer is sized to its structure's length, so the library writes into the Value's
  // bytes in place.
  RfcParameter receiving[] = {
      {"FLIGHT_DATA", 11, data.layout->type, static_cast<uint32_t>(data.bytes.size()), &data.bytes[0]},
      {"ADDITIONAL_INFO", 15, more.layout->type, static_cast<uint32_t>(more.bytes.size()), &more.bytes[0]},
      {"AVAILIBILITY", 12, seats.layout->type, static_cast<uint32_t>(seats.bytes.size()), &seats.bytes[0]},
      {}};
  RfcTable tables[] = {{"RETURN", 6, ret.type, ItLeng(returns.itab), returns.itab, 0, 0}, {}};
  char *exception = nullptr;
  out.result = RfcCallReceive(handle, "BAPI_FLIGHT_GETDETAIL", sending, receiving, tables, &exception);
  ReadTables(handle, returns, nullptr, &out);
  return out;
}

Bapi Create(RfcHandle handle, const Value &booking, bool testRun = false, bool reserveOnly = false) {
  const Layout &ret = LayoutOf(handle, "BAPIRET2");
  TestTable returns("RETURN", ret.definition.length);
  // The copy of booking's bytes is what gets sent. The flags are "X" for true and a blank for
  // false.
  std::string in = booking.bytes, test = testRun ? "X" : " ", reserve = reserveOnly ? "X" : " ";
  // Prefilled with '#' so a value the call did not write would show. Rejected bookings are still
  // expected to come back with BOOKINGNUMBER "00000000".
  std::string airline(3, '#'), number(8, '#');
  Bapi out;
  // The price export starts from a fresh BAPISBOPRI value. A refusal leaves it there, and its
  // PRICE then reads "0.0000".
  out.exports.emplace("BAPISBOPRI", Value(LayoutOf(handle, "BAPISBOPRI")));
  Value &price = out.exports.at("BAPISBOPRI");
  RfcParameter sending[] = {
      {"BOOKING_DATA", 12, booking.layout->type, static_cast<uint32_t>(in.size()), &in[0]},
      {"TEST_RUN", 8, kRfcTypeChar, 1, &test[0]},
      {"RESERVE_ONLY", 12, kRfcTypeChar, 1, &reserve[0]},
      {}};
  RfcParameter receiving[] = {
      {"AIRLINEID", 9, kRfcTypeChar, 3, &airline[0]},
      {"BOOKINGNUMBER", 13, kRfcTypeNumText, 8, &number[0]},
      {"TICKET_PRICE", 12, price.layout->type, static_cast<uint32_t>(price.bytes.size()), &price.bytes[0]},
      {}};
  RfcTable tables[] = {{"RETURN", 6, ret.type, ItLeng(returns.itab), returns.itab, 0, 0}, {}};
  char *exception = nullptr;
  out.result = RfcCallReceive(handle, "BAPI_FLBOOKING_CREATEFROMDATA", sending, receiving, tables,
                              &exception);
  // The airline is trimmed through FieldText. The booking number is kept as the raw 8 characters.
  out.scalars["AIRLINEID"] = FieldText(airline, 0, 3);
  out.scalars["BOOKINGNUMBER"] = number;
  ReadTables(handle, returns, nullptr, &out);
  return out;
}

// TYPE, NUMBER, PARAMETER, ROW and FIELD of a RETURN row: "E 055 BOOKING_DATA 0 AIRLINEID".
std::string Brief(const Value &r) {
  // Joins five RETURN fields with single blanks. A success row with empty PARAMETER and FIELD and
  // ROW 0 gives "S 000  0 ", with a double blank and a trailing one.
  return r.Text("TYPE") + " " + r.Text("NUMBER") + " " + r.Text("PARAMETER") + " " + r.Text("ROW") +
         " " + r.Text("FIELD");
}

// Each test starts on a new simulated system, then opens one default connection. Layouts cached by
// LayoutOf stay across tests.
class SimFlight : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
    connection_ = std::make_unique<TestConnection>();
    // A zero handle means the connection failed. The test stops here, since every helper needs it.
    ASSERT_NE(Handle(), 0u);
  }
  RfcHandle Handle() const { return connection_->handle; }
  // A valid booking for customer 4711 through agency 105, with COUNTER left at its initial zeros.
  // Tests override single fields with Set to provoke one refusal each.
  Value Booking(const std::string &airline, const std::string &connection, const std::string &date,
                const std::string &bookingClass) {
    return Value(LayoutOf(Handle(), "BAPISBONEW"))
        .Set("AIRLINEID", airline)
        .Set("CONNECTID", connection)
        .Set("FLIGHTDATE", date)
        .Set("CUSTOMERID", "4711")
        .Set("CLASS", bookingClass)
        .Set("AGENCYNUM", "105")
        .Set("PASSNAME", "Test Passenger")
        .Set("PASSFORM", "Mrs.")
        .Set("PASSBIRTH", "19800229");
  }
  // Reads the one SFLIGHT row of a flight through AllRows, with the three values quoted into the
  // WHERE text as given. It expects exactly one match and returns an empty row when there is none.
  TextRow Flight(const std::string &airline, const std::string &connection, const std::string &date) {
    std::vector<TextRow> rows = AllRows(Handle(), "SFLIGHT",
                                        {"CARRID = '" + airline + "' AND CONNID = '" + connection +
                                         "' AND FLDATE = '" + date + "'"});
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? TextRow() : rows[0];
  }
  // Owned by the fixture and closed with it when the test ends.
  std::unique_ptr<TestConnection> connection_;
};

// Checks the dictionary the system reports for single fields: type letter, internal length and
// decimals. The lowercase letters b and s are type letters as the system reports them.
TEST_F(SimFlight, DictionaryOfTheFlightTables) {
  struct Case {
    const char *table, *field, *exid;
    int intlength, decimals;
  } cases[] = {
      {"SCARR", "MANDT", "C", 3, 0},     {"SCARR", "CURRCODE", "C", 5, 0},
      {"SPFLI", "CONNID", "N", 4, 0},    {"SPFLI", "FLTIME", "I", 4, 0},
      {"SPFLI", "DEPTIME", "T", 6, 0},   {"SPFLI", "DISTANCE", "P", 5, 4},
      {"SPFLI", "PERIOD", "b", 1, 0},    {"SFLIGHT", "FLDATE", "D", 8, 0},
      {"SFLIGHT", "PRICE", "P", 8, 2},   {"SFLIGHT", "SEATSMAX", "I", 4, 0},
      {"SFLIGHT", "PAYMENTSUM", "P", 9, 2}, {"SBOOK", "BOOKID", "N", 8, 0},
      {"SBOOK", "LUGGWEIGHT", "P", 5, 4}, {"SBOOK", "PASSNAME", "C", 25, 0},
      {"ZWIDEDEMO", "RATIO", "F", 8, 0}, {"ZWIDEDEMO", "CODE", "X", 8, 0},
      {"ZWIDEDEMO", "SMALL", "s", 2, 0},
      // SCUSTOM's types and lengths (leanx.eu/en/sap/table/scustom.html).
      {"SCUSTOM", "ID", "N", 8, 0},      {"SCUSTOM", "NAME", "C", 25, 0},
      {"SCUSTOM", "TELEPHONE", "C", 30, 0}, {"SCUSTOM", "DISCOUNT", "N", 3, 0},
      {"SCUSTOM", "LANGU", "C", 1, 0},   {"SCUSTOM", "EMAIL", "C", 40, 0},
  };
  // Each lookup goes through LayoutOf, so a structure is defined once and its later fields come
  // from the cache.
  for (const Case &k : cases) {
    const TestFieldRow &f = LayoutOf(Handle(), k.table).Field(k.field);
    std::string what = std::string(k.table) + "-" + k.field;
    EXPECT_EQ(f.exid, k.exid) << what;
    EXPECT_EQ(f.intlength, k.intlength) << what;
    EXPECT_EQ(f.decimals, k.decimals) << what;
  }
  EXPECT_EQ(LayoutOf(Handle(), "SBOOK").definition.fields.size(), 24u);
  EXPECT_EQ(LayoutOf(Handle(), "SCUSTOM").definition.length, 232); // 16 fields of characters
  EXPECT_EQ(LayoutOf(Handle(), "ZWIDEDEMO").definition.length, 624); // aligned; 613 bytes of fields
  // The logon language picks the field texts. A read with noData returns only field descriptions,
  // and PRICE's text is "Airfare" or "Flugpreis" by the logon's last letter.
  for (const char *logon : {"USER=DEMO PASSWD=welcome LANG=E", "USER=DEMO PASSWD=welcome LANG=D"}) {
    TestConnection c(logon);
    ReadRequest r;
    r.table = "SFLIGHT";
    r.fields = {"PRICE"};
    r.noData = true;
    EXPECT_EQ(ReadTable(c.handle, r).fields.at(0).text,
              std::string(logon).back() == 'E' ? "Airfare" : "Flugpreis");
  }
}

// Each case gives an airline, MAX_ROWS and range rows, and expects a flight count and one RETURN
// row. A lowercase "lh" still finds Lufthansa's 9 flights. MAX_ROWS 0 and -1 both mean no limit,
// and 2 cuts the list to 2.
TEST_F(SimFlight, GetListSelectsFlightsWithTheirReturnRow) {
  struct Case {
    const char *airline;
    int32_t maxRows;
    std::vector<DateRow> dates;
    size_t flights;
    const char *returned;
  } cases[] = {
      {"", 0, {}, 33, "S 000  0 "},
      {"lh", 0, {}, 9, "S 000  0 "},
      {"", 2, {}, 2, "S 000  0 "},
      {"", -1, {}, 33, "S 000  0 "},
      {"", 0, {{"I", "EQ", "20250215", ""}}, 11, "S 000  0 "},
      {"", 0, {{"I", "BT", "20250101", "20250228"}, {"E", "EQ", "20250115", ""}}, 11, "S 000  0 "},
      {"AA", 0, {{"E", "GE", "20250201", ""}}, 2, "S 000  0 "},
      {"", 0, {{"I", "GT", "20990101", ""}}, 0, "I 901  0 "},
      {"XX", 0, {}, 0, "E 902 AIRLINE 0 "},
      {"", 0, {{"I", "EQ", "20250215", ""}, {"Q", "EQ", "20250215", ""}}, 0, "E 903 DATE_RANGE 2 SIGN"},
      {"", 0, {{"I", "ZZ", "20250215", ""}}, 0, "E 903 DATE_RANGE 1 OPTION"},
      {"", 0, {{"I", "EQ", "20250230", ""}}, 0, "E 903 DATE_RANGE 1 LOW"},
      {"", 0, {{"I", "BT", "20250101", "2025"}}, 0, "E 903 DATE_RANGE 1 HIGH"},
  };
  // In the refusals, ROW is the 1-based index of the faulty DATE_RANGE row and FIELD names its
  // faulty column. For example, the second row's sign "Q" gives "E 903 DATE_RANGE 2 SIGN".
  for (const Case &k : cases) {
    Bapi list = GetList(Handle(), k.airline, k.maxRows, k.dates);
    std::string what = std::string("airline '") + k.airline + "', max " + std::to_string(k.maxRows) +
                       ", " + std::to_string(k.dates.size()) + " date rows";
    ASSERT_EQ(list.result, kRfcOk) << what;
    EXPECT_EQ(list.flights.size(), k.flights) << what;
    ASSERT_EQ(list.returns.size(), 1u) << what;
    EXPECT_EQ(Brief(list.returns[0]), k.returned) << what;
    // ID and SYSTEM are the same in every RETURN row, errors included.
    EXPECT_EQ(list.returns[0].Text("ID"), "BC_IBF");
    EXPECT_EQ(list.returns[0].Text("SYSTEM"), "SIMCLNT800");
    if (k.flights > 0) {
      EXPECT_EQ(list.returns[0].Text("MESSAGE"), "Method was executed successfully");
    }
  }
  // The unfiltered list is expected to start with AA 0017 on 20250115.
  Bapi all = GetList(Handle(), "", 0);
  const Value &first = all.flights.at(0);
  EXPECT_EQ(first.Text("AIRLINEID") + first.Text("CONNECTID") + first.Text("FLIGHTDATE"), "AA001720250115");
  EXPECT_EQ(first.Text("AIRLINE"), "American Airlines");
  EXPECT_EQ(first.Text("CITYFROM") + "-" + first.Text("CITYTO"), "NEW YORK-SAN FRANCISCO");
  EXPECT_EQ(first.Text("ARRDATE"), "20250115");
  // SFLIGHT's PRICE read by table has two decimals, while the BAPI structure's PRICE text has two
  // more zero digits. A price read as "422.94" is therefore expected as "422.9400".
  EXPECT_EQ(first.Text("PRICE"), Flight("AA", "0017", "20250115").at("PRICE") + "00");
  EXPECT_EQ(first.Text("CURR"), "USD");
  int nextDay = 0; // AZ 0788 lands a day later
  for (const Value &f : all.flights) {
    if (f.Text("AIRLINEID") == "AZ" && f.Text("CONNECTID") == "0788" && f.Text("FLIGHTDATE") == "20250315") {
      EXPECT_EQ(f.Text("ARRDATE"), "20250316");
      ++nextDay;
    }
  }
  EXPECT_EQ(nextDay, 1);
}

// Compares the three exports with the flight's SFLIGHT row.
TEST_F(SimFlight, GetDetailReportsTheFlightAndItsFreeSeats) {
  Bapi detail = GetDetail(Handle(), "LH", "0400", "20250115");
  ASSERT_EQ(detail.result, kRfcOk);
  ASSERT_EQ(detail.returns.size(), 1u);
  EXPECT_EQ(Brief(detail.returns[0]), "S 000  0 ");
  EXPECT_EQ(detail.returns[0].Text("MESSAGE"), "Method was executed successfully");
  TextRow row = Flight("LH", "0400", "20250115");
  const Value &data = detail.exports.at("BAPISFLDAT"), &more = detail.exports.at("BAPISFLADD"),
              &seats = detail.exports.at("BAPISFLAVA");
  EXPECT_EQ(data.Text("CITYFROM"), "FRANKFURT");
  EXPECT_EQ(data.Text("PRICE"), row.at("PRICE") + "00");
  EXPECT_EQ(more.Text("FLIGHTTIME"), "444");
  EXPECT_EQ(more.Text("DISTANCE"), "6162.0000");
  EXPECT_EQ(more.Text("UNIT") + " " + more.Text("UNIT_ISO"), "KM KMT");
  EXPECT_EQ(more.Text("PLANETYPE"), row.at("PLANETYPE"));
  // Maps each BAPISFLAVA field pair to the SFLIGHT columns of one class: economy, business and
  // first.
  const struct {
    const char *max, *free, *seatsMax, *seatsOcc;
  } classes[] = {{"ECONOMAX", "ECONOFREE", "SEATSMAX", "SEATSOCC"},
                 {"BUSINMAX", "BUSINFREE", "SEATSMAX_B", "SEATSOCC_B"},
                 {"FIRSTMAX", "FIRSTFREE", "SEATSMAX_F", "SEATSOCC_F"}};
  for (const auto &c : classes) {
    EXPECT_EQ(seats.Text(c.max), row.at(c.seatsMax));
    // Free seats are capacity minus occupied. With SEATSMAX 220 and SEATSOCC 195, ECONOFREE must
    // read "25".
    EXPECT_EQ(seats.Text(c.free), std::to_string(std::stoi(row.at(c.seatsMax)) - std::stoi(row.at(c.seatsOcc))));
  }

  // The flight exists on the 15th but not on the 16th.
  Bapi missing = GetDetail(Handle(), "LH", "0400", "20250116");
  ASSERT_EQ(missing.result, kRfcOk);
  ASSERT_EQ(missing.returns.size(), 1u);
  // E BC_IBF 055 "Flight &1 does not exist" (SAP's documentation of
  // BAPI_FLBOOKING_CREATEFROMDATA's RETURN, help.sap.com/doc/saphelp_snc70/
  // 7.0/en-US/7c/3ce3ba65ba11d395fe00a0c94260a5/content.htm).
  EXPECT_EQ(Brief(missing.returns[0]), "E 055 AIRLINEID 0 ");
  EXPECT_EQ(missing.returns[0].Text("MESSAGE"), "Flight LH 0400 20250116 does not exist");
  // The exports keep their initial values: a blank character field reads "" and a zero integer
  // reads "0".
  EXPECT_EQ(missing.exports.at("BAPISFLDAT").Text("AIRLINEID"), "");
  EXPECT_EQ(missing.exports.at("BAPISFLAVA").Text("ECONOMAX"), "0");
}

TEST_F(SimFlight, ACreatedBookingIsCountedAndReadBackInItsSession) {
  // Snapshot of the flight before booking, used to check seat counts and payment sum afterwards.
  TextRow flightBefore = Flight("LH", "0400", "20250215");
  // Finds the highest LH booking number. Comparing as strings works because every BOOKID is 8
  // zero-padded digits.
  std::vector<TextRow> lufthansa = AllRows(Handle(), "SBOOK", {"CARRID = 'LH'"});
  std::string last = "00000000";
  for (const TextRow &r : lufthansa)
    last = std::max(last, r.at("BOOKID"));
  // Turns last plus add back into 8 zero-padded digits. If last is "00000121", number(1) is
  // "00000122". last is captured by reference.
  auto number = [&](int add) {
    std::string digits = std::to_string(std::stoi(last) + add);
    return std::string(8 - digits.size(), '0') + digits;
  };
  std::string next = number(1);

  Bapi created = Create(Handle(), Booking("LH", "0400", "20250215", "C"));
  ASSERT_EQ(created.result, kRfcOk);
  ASSERT_EQ(created.returns.size(), 1u);
  // Success is S BC_IBF 000 "Method was executed successfully", as the
  // flight BAPIs report it (stechno.net, function BAPI_FLBOOKING_CONFIRM).
  EXPECT_EQ(Brief(created.returns[0]), "S 000  0 ");
  EXPECT_EQ(created.returns[0].Text("MESSAGE"), "Method was executed successfully");
  EXPECT_EQ(created.scalars["AIRLINEID"], "LH");
  EXPECT_EQ(created.scalars["BOOKINGNUMBER"], next);
  // Computed in cents to avoid comparing floats. For a flight price of "666.00", 66600 × 2 gives
  // 133200 cents, formatted as "1332.00".
  long price = std::lround(std::stod(flightBefore.at("PRICE")) * 100) * 2; // business: twice
  char expected[32];
  std::snprintf(expected, sizeof expected, "%ld.%02ld", price / 100, price % 100);
  EXPECT_EQ(created.exports.at("BAPISBOPRI").Text("PRICE"), std::string(expected) + "00");
  EXPECT_EQ(created.exports.at("BAPISBOPRI").Text("CURR"), "EUR");

  std::vector<TextRow> back =
      AllRows(Handle(), "SBOOK", {"CARRID = 'LH' AND BOOKID = '" + next + "'"});
  ASSERT_EQ(back.size(), 1u);
  const TextRow &b = back[0];
  EXPECT_EQ(b.at("CONNID") + " " + b.at("FLDATE") + " " + b.at("CLASS"), "0400 20250215 C");
  EXPECT_EQ(b.at("CUSTOMID") + " " + b.at("AGENCYNUM"), "00004711 00000105");
  EXPECT_EQ(b.at("PASSNAME") + ", " + b.at("PASSFORM") + ", " + b.at("PASSBIRTH"),
            "Test Passenger, Mrs., 19800229");
  // SBOOK stores the amount with two decimals, so it matches the formatted text without the extra
  // zeros.
  EXPECT_EQ(b.at("LOCCURAM"), expected);
  EXPECT_EQ(b.at("LOCCURKEY"), "EUR");
  // A normal booking leaves RESERVED blank, which reads as "".
  EXPECT_EQ(b.at("RESERVED"), "");
  // Only the length of the order date is checked, since its value is the day the booking was made.
  EXPECT_EQ(b.at("ORDER_DATE").size(), 8u);
  EXPECT_EQ(AllRows(Handle(), "SBOOK", {"CARRID = 'LH'"}).size(), lufthansa.size() + 1);

  TextRow flightAfter = Flight("LH", "0400", "20250215");
  // Class C counts in the business column only, and economy stays as it was.
  EXPECT_EQ(std::stoi(flightAfter.at("SEATSOCC_B")), std::stoi(flightBefore.at("SEATSOCC_B")) + 1);
  EXPECT_EQ(flightAfter.at("SEATSOCC"), flightBefore.at("SEATSOCC"));
  // The flight's payment sum grows by exactly the booking's price in cents.
  EXPECT_EQ(std::lround(std::stod(flightAfter.at("PAYMENTSUM")) * 100),
            std::lround(std::stod(flightBefore.at("PAYMENTSUM")) * 100) + price);

  // Reserved only, and the next number.
  Bapi reserved = Create(Handle(), Booking("LH", "0400", "20250215", "Y"), false, true);
  // The reserve-only booking takes the next number after the first booking, hence number(2).
  ASSERT_EQ(reserved.returns.size(), 1u);
  EXPECT_EQ(Brief(reserved.returns[0]), "S 000  0 ");
  next = number(2);
  EXPECT_EQ(reserved.scalars["BOOKINGNUMBER"], next);
  EXPECT_EQ(AllRows(Handle(), "SBOOK", {"CARRID = 'LH' AND BOOKID = '" + next + "'"})
                .at(0)
                .at("RESERVED"),
            "X");

  // No class: economy class, as R/3 books it (SAP's documentation of
  // BOOKING_DATA, help.sap.com/saphelp_scm70/helpdata/ru/7c/
  // 3ce3ba65ba11d395fe00a0c94260a5/content.htm).
  Bapi economy = Create(Handle(), Booking("LH", "0400", "20250215", ""));
  // The economy booking's number is not predicted here; its row is looked up by whatever number
  // came back.
  ASSERT_EQ(economy.returns.size(), 1u);
  EXPECT_EQ(Brief(economy.returns[0]), "S 000  0 ");
  EXPECT_EQ(AllRows(Handle(), "SBOOK",
                    {"CARRID = 'LH' AND BOOKID = '" + economy.scalars["BOOKINGNUMBER"] + "'"})
                .at(0)
                .at("CLASS"),
            "Y");
}

// Every refusal, and a test run: one RETURN row, and the tables as before.
TEST_F(SimFlight, ARejectedBookingOrATestRunChangesNothing) {
  // Full snapshots of both tables. After all cases they must compare equal row for row, so no
  // refusal or test run may leave a change.
  const std::vector<TextRow> bookings = AllRows(Handle(), "SBOOK");
  const std::vector<TextRow> flights = AllRows(Handle(), "SFLIGHT");
  struct Case {
    const char *what;
    // Each case holds its own Value, built through a chain of Set calls that overrides one field
    // of a valid booking.
    Value booking;
    bool testRun;
    const char *returned;
  } cases[] = {
      {"unknown flight", Booking("LH", "0400", "20250216", "Y"), false, "E 055 BOOKING_DATA 0 AIRLINEID"},
      {"unknown airline", Booking("XX", "0400", "20250215", "Y"), false, "E 055 BOOKING_DATA 0 AIRLINEID"},
      {"unknown class", Booking("LH", "0400", "20250215", "Z"), false, "E 906 BOOKING_DATA 0 CLASS"},
      // R/3 books no flight before the system's date (SAP's tutorial "Create
      // a Simple RFC Interface" of SAP Application Interface Framework);
      // the systems of the tests have the date 20250201.
      {"past flight", Booking("LH", "0400", "20250115", "Y"), false,
       "E 057 BOOKING_DATA 0 FLIGHTDATE"},
      {"past flight, test run", Booking("LH", "0400", "20250115", "Y"), true,
       "E 057 BOOKING_DATA 0 FLIGHTDATE"},
      // Exactly one of COUNTER and AGENCYNUM (SAP's documentation of
      // BOOKING_DATA, help.sap.com/saphelp_scm70/helpdata/ru/7c/
      // 3ce3ba65ba11d395fe00a0c94260a5/content.htm).
      {"counter and agency", Booking("LH", "0400", "20250215", "Y").Set("COUNTER", "3"), false,
       "E 914 BOOKING_DATA 0 COUNTER"},
      {"neither counter nor agency", Booking("LH", "0400", "20250215", "Y").Set("AGENCYNUM", "0"),
       false, "E 914 BOOKING_DATA 0 AGENCYNUM"},
      {"no customer", Booking("LH", "0400", "20250215", "Y").Set("CUSTOMERID", "0"), false,
       "E 907 BOOKING_DATA 0 CUSTOMERID"},
      {"no name", Booking("LH", "0400", "20250215", "Y").Set("PASSNAME", ""), false,
       "E 908 BOOKING_DATA 0 PASSNAME"},
      {"no such birthday", Booking("LH", "0400", "20250215", "Y").Set("PASSBIRTH", "19810229"), false,
       "E 010 BOOKING_DATA 0 PASSBIRTH"},
      {"full flight", Booking("LH", "2402", "20250315", "Y"), false, "E 909 BOOKING_DATA 0 CLASS"},
      {"no business seats", Booking("LH", "2402", "20250315", "C"), false, "E 909 BOOKING_DATA 0 CLASS"},
      // A date that is none: E BC_IBF 010 "Date &1 is invalid" (SAP's
      // documentation of CREATEFROMDATA's RETURN, above).
      {"no such flight date", Booking("LH", "0400", "20250230", "Y"), false,
       "E 010 BOOKING_DATA 0 FLIGHTDATE"},
      // A test run: I BC_IBF 008 "Method executed in TestRun mode"
      // (stechno.net, function BAPI_FLBOOKING_CONFIRM).
      {"test run", Booking("LH", "0400", "20250215", "F"), true, "I 008  0 "},
  };
  for (const Case &k : cases) {
    Bapi result = Create(Handle(), k.booking, k.testRun);
    ASSERT_EQ(result.result, kRfcOk) << k.what;
    ASSERT_EQ(result.returns.size(), 1u) << k.what;
    EXPECT_EQ(Brief(result.returns[0]), k.returned) << k.what;
    // Every case, including the successful test run, must return eight zeros as the booking
    // number, so no number is drawn.
    EXPECT_EQ(result.scalars["BOOKINGNUMBER"], "00000000") << k.what;
    // The price check is skipped only for a test run that succeeded, since that run may still
    // price the booking. A test run that fails is checked like any refusal.
    if (!k.testRun || k.returned[0] == 'E') {
      EXPECT_EQ(result.exports.at("BAPISBOPRI").Text("PRICE"), "0.0000") << k.what;
    }
  }
  EXPECT_TRUE(AllRows(Handle(), "SBOOK") == bookings);
  EXPECT_TRUE(AllRows(Handle(), "SFLIGHT") == flights);
  // Booked again only to read the message text, which names flight, date and class. Like every
  // refusal it leaves the tables unchanged.
  Bapi full = Create(Handle(), Booking("LH", "2402", "20250315", "Y"));
  EXPECT_EQ(full.returns.at(0).Text("MESSAGE"), "Flight LH 2402 on 20250315 is fully booked in class Y");
}

TEST_F(SimFlight, MessagesInTheLogonLanguage) {
  // A second connection logged on in German, beside the fixture's own.
  TestConnection german("USER=DEMO PASSWD=welcome LANG=D");
  Bapi missing = GetDetail(german.handle, "LH", "0400", "20250116");
  ASSERT_EQ(missing.returns.size(), 1u);
  EXPECT_EQ(missing.returns[0].Text("MESSAGE"), "Flug LH 0400 20250116 existiert nicht");
  // MESSAGE_V1 carries the flight key that is put into the message text.
  EXPECT_EQ(missing.returns[0].Text("MESSAGE_V1"), "LH 0400 20250116");
}

// Every flight counts its bookings: seats per class and the payments.
void ExpectFlightsCountTheirBookings(RfcHandle handle) {
  // The key is CARRID+CONNID+FLDATE. Under it, each class letter counts bookings, and "sum" holds
  // the amounts in cents.
  std::map<std::string, std::map<std::string, long>> counted; // flight -> class -> n, "sum"
  for (const TextRow &b : AllRows(handle, "SBOOK")) {
    auto &c = counted[b.at("CARRID") + b.at("CONNID") + b.at("FLDATE")];
    ++c[b.at("CLASS")];
    // Amounts are summed in integer cents, through rounding, so the totals compare exactly.
    c["sum"] += std::lround(std::stod(b.at("LOCCURAM")) * 100);
  }
  for (const TextRow &f : AllRows(handle, "SFLIGHT")) {
    std::string key = f.at("CARRID") + f.at("CONNID") + f.at("FLDATE");
    // operator[] gives a flight without bookings zero counts and a zero sum.
    auto &c = counted[key];
    EXPECT_EQ(std::stol(f.at("SEATSOCC")), c["Y"]) << key;
    EXPECT_EQ(std::stol(f.at("SEATSOCC_B")), c["C"]) << key;
    EXPECT_EQ(std::stol(f.at("SEATSOCC_F")), c["F"]) << key;
    EXPECT_EQ(std::lround(std::stod(f.at("PAYMENTSUM")) * 100), c["sum"]) << key;
    // Occupancy must also stay within each class's capacity.
    EXPECT_LE(std::stol(f.at("SEATSOCC")), std::stol(f.at("SEATSMAX"))) << key;
    EXPECT_LE(std::stol(f.at("SEATSOCC_B")), std::stol(f.at("SEATSMAX_B"))) << key;
    EXPECT_LE(std::stol(f.at("SEATSOCC_F")), std::stol(f.at("SEATSMAX_F"))) << key;
  }
}

TEST_F(SimFlight, DemoFlightsCountTheirBookings) { ExpectFlightsCountTheirBookings(Handle()); }

// Every booking's customer is in SCUSTOM (both read through RFC_READ_TABLE
// and joined here on client and number), and the booking has the
// customer's type (SBOOK-CUSTTYPE, B or P); a private customer flies
// itself: PASSNAME and PASSFORM are its NAME and FORM.
void ExpectBookingsHaveTheirCustomers(RfcHandle handle) {
  std::map<std::string, TextRow> customers;
  // Keyed by client plus customer number. The rows are moved out of the temporary vector, which
  // the range-for keeps alive until the loop ends.
  for (TextRow &c : AllRows(handle, "SCUSTOM"))
    customers[c.at("MANDT") + c.at("ID")] = std::move(c);
  std::vector<TextRow> bookings = AllRows(handle, "SBOOK");
  // An empty table would let every check below pass vacuously.
  ASSERT_FALSE(bookings.empty());
  size_t privateOnes = 0;
  for (const TextRow &b : bookings) {
    std::string what = b.at("CARRID") + " " + b.at("BOOKID") + " customer " + b.at("CUSTOMID");
    auto found = customers.find(b.at("MANDT") + b.at("CUSTOMID"));
    ASSERT_NE(found, customers.end()) << what;
    const TextRow &c = found->second;
    EXPECT_EQ(b.at("CUSTTYPE"), c.at("CUSTTYPE")) << what;
    // Only private customers ('P') must match passenger name and form. Every other type must be
    // 'B'.
    if (c.at("CUSTTYPE") == "P") {
      ++privateOnes;
      EXPECT_EQ(b.at("PASSNAME"), c.at("NAME")) << what;
      EXPECT_EQ(b.at("PASSFORM"), c.at("FORM")) << what;
    } else {
      EXPECT_EQ(c.at("CUSTTYPE"), "B") << what;
    }
  }
  // Both kinds of customer must occur among the bookings.
  EXPECT_GT(privateOnes, 0u);
  EXPECT_LT(privateOnes, bookings.size());
}

// The demo bookings' customers: one each, the first a business.
TEST_F(SimFlight, DemoBookingsHaveTheirCustomers) {
  ExpectBookingsHaveTheirCustomers(Handle());
  std::vector<TextRow> customers = AllRows(Handle(), "SCUSTOM");
  // Expected to equal the 121 demo bookings, one customer each.
  EXPECT_EQ(customers.size(), 121u);
  ASSERT_FALSE(customers.empty());
  const TextRow &first = customers[0];
  std::string row;
  for (const char *field : {"ID", "NAME", "FORM", "STREET", "POSTCODE", "CITY", "COUNTRY", "CUSTTYPE",
                            "DISCOUNT", "LANGU", "EMAIL"})
    row += first.at(field) + "|";
  EXPECT_EQ(row, "00000001|Rossi Consulting|Company|Zeil 2|60301|Frankfurt|DE|B|020|D|"
                 "info@rossi-consulting.example|");
}

// BAPI_TRANSACTION_COMMIT (with WAIT) or BAPI_TRANSACTION_ROLLBACK on the
// session of handle: the RETURN it answered.
Value Transaction(RfcHandle handle, const std::string &name) {
  // The RETURN buffer starts from a fresh BAPIRET2. If the call fails, the caller gets these
  // initial values back.
  Value answer(LayoutOf(handle, "BAPIRET2"));
  std::string wait = "X";
  // WAIT is sent only to the commit. For any other name, &sending[1] points at the terminating
  // entry, so the call sends no parameters.
  RfcParameter sending[] = {{"WAIT", 4, kRfcTypeChar, 1, &wait[0]}, {}};
  RfcParameter receiving[] = {
      {"RETURN", 6, answer.layout->type, static_cast<uint32_t>(answer.bytes.size()), &answer.bytes[0]},
      {}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  EXPECT_EQ(RfcCallReceive(handle, name.c_str(), name == "BAPI_TRANSACTION_COMMIT" ? sending : &sending[1],
                           receiving, tables, &exception),
            kRfcOk)
      << LastKey() << " " << LastMessage();
  // A blank TYPE, read as "", means the call reported nothing wrong.
  return answer;
}

// The logical unit of work, embedded and over TCP: BAPIs do not commit; a
// session sees its own uncommitted work and no other session does;
// BAPI_TRANSACTION_COMMIT keeps it, BAPI_TRANSACTION_ROLLBACK and the end of
// the session discard it (the interfaces: stechno.net, functions
// BAPI_TRANSACTION_COMMIT and BAPI_TRANSACTION_ROLLBACK).
class SimLuw : public ::testing::TestWithParam<bool> {
protected:
  // The parameter chooses the transport. True starts a vortel-sim server in the temporary
  // directory and adds its connection entries to the logon. False creates an embedded system in
  // this process.
  void SetUp() override {
    std::string error;
    if (GetParam()) {
      ASSERT_TRUE(server_.Start(BuildPath("bin/vortel-sim"), "", testing::TempDir(), &error)) << error;
      logon_ += " " + server_.ConnectionEntries();
    } else {
      ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
    }
  }
  // Each call opens a separate session with the same logon. A failed connection is reported but
  // still returned.
  std::unique_ptr<TestConnection> Connect() {
    auto c = std::make_unique<TestConnection>(logon_);
    EXPECT_NE(c->handle, 0u) << c->error.message;
    return c;
  }
  // Books through COUNTER 7 with AGENCYNUM left at its initial zeros, which satisfies the rule
  // that exactly one of the two is given.
  static Value Booking(RfcHandle handle, const std::string &date, const std::string &bookingClass) {
    return Value(LayoutOf(handle, "BAPISBONEW"))
        .Set("AIRLINEID", "LH")
        .Set("CONNECTID", "0400")
        .Set("FLIGHTDATE", date)
        .Set("CUSTOMERID", "4711")
        .Set("CLASS", bookingClass)
        .Set("COUNTER", "7")
        .Set("PASSNAME", "Work Passenger");
  }
  // Whether the session of handle sees booking number of LH.
  static bool Sees(RfcHandle handle, const std::string &number) {
    // True only when exactly one row with that number is visible to this session.
    return AllRows(handle, "SBOOK", {"CARRID = 'LH' AND BOOKID = '" + number + "'"}).size() == 1;
  }
  // Returns "?" unless exactly one row matched. std::stoi then throws on it, which fails the test.
  static std::string Occupied(RfcHandle handle, const std::string &date, const char *field) {
    std::vector<TextRow> rows =
        AllRows(handle, "SFLIGHT", {"CARRID = 'LH' AND CONNID = '0400' AND FLDATE = '" + date + "'"});
    return rows.size() == 1 ? rows[0].at(field) : "?";
  }

  ServerProcess server_;
  std::string logon_ = kDemoLogon;
};

TEST_P(SimLuw, UncommittedWorkIsSeenByItsSessionOnly) {
  // Two sessions on the same system.
  auto a = Connect(), b = Connect();
  const std::string seats = Occupied(a->handle, "20250215", "SEATSOCC");
  Bapi mine = Create(a->handle, Booking(a->handle, "20250215", "Y"));
  ASSERT_EQ(mine.returns.size(), 1u);
  ASSERT_EQ(mine.returns[0].Text("TYPE"), "S");
  const std::string number = mine.scalars["BOOKINGNUMBER"];
  EXPECT_TRUE(Sees(a->handle, number)) << "the session reads its own work";
  EXPECT_EQ(std::stoi(Occupied(a->handle, "20250215", "SEATSOCC")), std::stoi(seats) + 1);
  EXPECT_FALSE(Sees(b->handle, number)) << "no other session does";
  EXPECT_EQ(Occupied(b->handle, "20250215", "SEATSOCC"), seats);

  // Another session's booking on the same airline draws another number.
  Bapi theirs = Create(b->handle, Booking(b->handle, "20250215", "Y"));
  const std::string other = theirs.scalars["BOOKINGNUMBER"];
  // Numbers are drawn across sessions even for uncommitted work, so the two bookings do not share
  // a number.
  EXPECT_NE(other, number);
  EXPECT_FALSE(Sees(a->handle, other));

  // a's commit succeeds. b then sees both a's committed booking and its own uncommitted one, hence
  // two more seats.
  EXPECT_EQ(Transaction(a->handle, "BAPI_TRANSACTION_COMMIT").Text("TYPE"), "");
  EXPECT_TRUE(Sees(b->handle, number)) << "committed work is everyone's";
  EXPECT_TRUE(Sees(b->handle, other));
  EXPECT_EQ(std::stoi(Occupied(b->handle, "20250215", "SEATSOCC")), std::stoi(seats) + 2);

  // b ends its session (logoff) without a commit: its booking is gone.
  b.reset();
  // A fresh session sees only committed work: a's booking, one seat more than at the start.
  auto c = Connect();
  EXPECT_TRUE(Sees(c->handle, number));
  EXPECT_FALSE(Sees(c->handle, other));
  EXPECT_EQ(std::stoi(Occupied(c->handle, "20250215", "SEATSOCC")), std::stoi(seats) + 1);
  ExpectFlightsCountTheirBookings(c->handle);
}

TEST_P(SimLuw, RollbackDiscardsTheWorkAndACommitThenKeepsNothing) {
  // The snapshot is taken before booking, so the final comparison proves both the rollback and the
  // empty commit.
  auto a = Connect();
  const std::vector<TextRow> before = AllRows(a->handle, "SBOOK");
  Bapi booked = Create(a->handle, Booking(a->handle, "20250215", "C"));
  ASSERT_EQ(booked.returns.at(0).Text("TYPE"), "S");
  EXPECT_EQ(Transaction(a->handle, "BAPI_TRANSACTION_ROLLBACK").Text("TYPE"), "");
  // Only the rollback is checked at this point, before the commit.
  EXPECT_FALSE(Sees(a->handle, booked.scalars["BOOKINGNUMBER"]));
  // Committing after the rollback finds nothing pending and still answers with a blank TYPE.
  EXPECT_EQ(Transaction(a->handle, "BAPI_TRANSACTION_COMMIT").Text("TYPE"), "");
  EXPECT_TRUE(AllRows(a->handle, "SBOOK") == before);
}

// Two sessions book the last seats of a class; the one that commits second
// finds them taken: its commit reports E (S& 101) and keeps nothing.
TEST_P(SimLuw, ACommitThatNoLongerFitsReportsAnErrorAndKeepsNothing) {
  auto a = Connect(), b = Connect();
  // Free first-class seats on 20250315 are capacity minus occupied. With SEATSMAX_F 10 and
  // SEATSOCC_F 8, a books 2 seats and b books a third.
  const int free = std::stoi(AllRows(a->handle, "SFLIGHT",
                                     {"CARRID = 'LH' AND CONNID = '0400' AND FLDATE = '20250315'"})
                                 .at(0)
                                 .at("SEATSMAX_F")) -
                   std::stoi(Occupied(a->handle, "20250315", "SEATSOCC_F"));
  ASSERT_GT(free, 0);
  // Every one of a's bookings must succeed, one by one, until the class is full in a's view.
  for (int i = 0; i < free; ++i)
    ASSERT_EQ(Create(a->handle, Booking(a->handle, "20250315", "F")).returns.at(0).Text("TYPE"), "S");
  Bapi late = Create(b->handle, Booking(b->handle, "20250315", "F"));
  ASSERT_EQ(late.returns.at(0).Text("TYPE"), "S") << "b does not see a's work";
  EXPECT_EQ(Transaction(a->handle, "BAPI_TRANSACTION_COMMIT").Text("TYPE"), "");
  Value refused = Transaction(b->handle, "BAPI_TRANSACTION_COMMIT");
  // ID and NUMBER identify the refused posting, and the message text is checked only by its start.
  EXPECT_EQ(refused.Text("TYPE") + " " + refused.Text("ID") + " " + refused.Text("NUMBER"), "E S& 101");
  // rfind starting at position 0 returning 0 tests that MESSAGE begins with that text.
  EXPECT_EQ(refused.Text("MESSAGE").rfind("Posting could not be carried out", 0), 0u)
      << refused.Text("MESSAGE");
  EXPECT_FALSE(Sees(b->handle, late.scalars["BOOKINGNUMBER"]));
  // After the refusal, the class is exactly full, with a's bookings only.
  EXPECT_EQ(Occupied(b->handle, "20250315", "SEATSOCC_F"),
            AllRows(b->handle, "SFLIGHT", {"CARRID = 'LH' AND CONNID = '0400' AND FLDATE = '20250315'"})
                .at(0)
                .at("SEATSMAX_F"));
  ExpectFlightsCountTheirBookings(b->handle);
}

// A session whose partner is gone (a lost connection, a killed client)
// ends as a logoff does: its uncommitted work is discarded. The embedded
// transport drops a connection on request; the server ends a session whose
// socket closed through the same disconnect.
TEST_F(SimFlight, ALostConnectionDiscardsTheWork) {
  // A connection of its own, so the fixture's connection can check the result from outside.
  auto a = std::make_unique<TestConnection>();
  Bapi booked = Create(a->handle, Booking("LH", "0400", "20250215", "Y"));
  ASSERT_EQ(booked.returns.at(0).Text("TYPE"), "S");
  const std::string number = booked.scalars["BOOKINGNUMBER"];
  ASSERT_EQ(AllRows(a->handle, "SBOOK", {"CARRID = 'LH' AND BOOKID = '" + number + "'"}).size(), 1u);
  // The connection is dropped on the transport first, so its session ends through the disconnect
  // path before the object is destroyed.
  SimControlDropConnection(a->handle);
  a.reset();
  // Read through the fixture's session: the dropped session's uncommitted booking is gone, and the
  // counts still match.
  EXPECT_TRUE(AllRows(Handle(), "SBOOK", {"CARRID = 'LH' AND BOOKID = '" + number + "'"}).empty());
  ExpectFlightsCountTheirBookings(Handle());
}

// Runs each SimLuw test twice. The name suffix tells the server run ("Served") from the in-process
// one ("Embedded").
INSTANTIATE_TEST_SUITE_P(EmbeddedAndServed, SimLuw, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                           return info.param ? "Served" : "Embedded";
                         });

// Each test works on database files in its own directory and logs on to a file through SIMDB.
class SimGenerate : public ::testing::Test {
protected:
  std::string File(const std::string &name) { return dir_.File(name); }
  // Builds the logon that attaches a connection to the given database file.
  static std::string Logon(const std::string &file) {
    return "SIMDB=" + file + " USER=DEMO PASSWD=welcome";
  }
  // Makes file one of an older build: runs sql on it, which sets the
  // repository version of that build.
  static void MakeOlder(const std::string &file, const char *sql) {
    SimDb db;
    std::string error;
    ASSERT_TRUE(db.Open(file, false, &error)) << error;
    ASSERT_TRUE(db.Execute(sql, &error)) << error;
  }
  SimFileDir dir_{"simgen"};
};

// The same count on the same start gives the same rows, in this process or
// through vortel-sim; the flights count the new bookings, and the numbers
// go on where they were.
TEST_F(SimGenerate, BookingsAreDeterministicAndCounted) {
  // Two files get the same request: one in this process, one through the tool. Their rows are then
  // compared.
  std::string inProcess = File("a.db"), byTool = File("b.db");
  SimGenerateReport report;
  std::string error;
  ASSERT_TRUE(SimGenerateBookingsInFile(inProcess, "800", 2500, &report, &error)) << error;
  EXPECT_EQ(report.bookings, 2500u);
  EXPECT_GT(report.flights, 0u);
  ProcessResult tool = RunProcess({BuildPath("bin/vortel-sim"), "generate", byTool, "--bookings", "2500"});
  ASSERT_EQ(tool.exitCode, 0) << tool.stderrText;
  // The tool's one-line report must name the same new-flight count as the in-process report.
  EXPECT_EQ(tool.stdoutText, "vortel-sim: added 2500 bookings on " + std::to_string(report.flights) +
                                 " new flights to " + byTool + " (client 800)\n");

  TestConnection a(Logon(inProcess)), b(Logon(byTool));
  ASSERT_NE(a.handle, 0u);
  ASSERT_NE(b.handle, 0u);
  std::vector<TextRow> bookings = AllRows(a.handle, "SBOOK");
  // 121 demo bookings plus the 2500 generated ones.
  EXPECT_EQ(bookings.size(), 121u + 2500u);
  EXPECT_TRUE(bookings == AllRows(b.handle, "SBOOK"));
  EXPECT_TRUE(AllRows(a.handle, "SFLIGHT") == AllRows(b.handle, "SFLIGHT"));
  ExpectFlightsCountTheirBookings(a.handle);
  ExpectBookingsHaveTheirCustomers(a.handle);
  EXPECT_TRUE(AllRows(a.handle, "SCUSTOM") == AllRows(b.handle, "SCUSTOM"));
  std::map<std::string, std::set<std::string>> numbers; // unique per airline
  for (const TextRow &r : bookings)
    EXPECT_TRUE(numbers[r.at("CARRID")].insert(r.at("BOOKID")).second) << r.at("BOOKID");

  // More bookings on top go on from the last numbers, and differ from the first batch.
  ASSERT_TRUE(SimGenerateBookingsInFile(byTool, "800", 11, &report, &error)) << error;
  std::vector<TextRow> more = AllRows(b.handle, "SBOOK");
  EXPECT_EQ(more.size(), bookings.size() + 11);
  ExpectFlightsCountTheirBookings(b.handle);
}

// Generated flights lie before and after the system's date (20250201 for
// the tests' systems), one a day per connection, beside its demo flights.
TEST_F(SimGenerate, FlightsLieAroundTheSystemsDate) {
  std::string file = File("around.db");
  SimGenerateReport report;
  std::string error;
  // A large count, so that generated flights fall on both sides of the system's date.
  ASSERT_TRUE(SimGenerateBookingsInFile(file, "800", 30000, &report, &error)) << error;
  TestConnection c(Logon(file));
  ASSERT_NE(c.handle, 0u);
  int before = 0, after = 0, demo = 0;
  for (const TextRow &r : AllRows(c.handle, "SFLIGHT", {"CARRID = 'LH' AND CONNID = '0400'"})) {
    const std::string &date = r.at("FLDATE");
    // Each comparison yields 0 or 1, added straight to the counters.
    demo += date == "20250115" || date == "20250215" || date == "20250315";
    // Generated dates between the first demo flight and the system's date count as before.
    before += date > "20250115" && date < "20250201";
    after += date > "20250201" && date < "20250215";
  }
  EXPECT_EQ(demo, 3);
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  ExpectFlightsCountTheirBookings(c.handle);
}

// A file of a build without the flight model gains its tables and demo
// rows when it is attached.
TEST_F(SimGenerate, AnOlderFileGainsTheFlightTables) {
  std::string file = File("old.db");
  std::string error;
  // Creates a current database, then strips it with MakeOlder.
  ASSERT_TRUE(SimControlCreateDatabase(file, "46C", &error)) << error;
  ASSERT_NO_FATAL_FAILURE(
      MakeOlder(file, "DROP TABLE SCARR; DROP TABLE SPFLI; DROP TABLE SFLIGHT; DROP TABLE SBOOK; "
                      "DROP TABLE ZWIDEDEMO; DROP TABLE ZLONGDEMO; "
                      "UPDATE sim_system SET value = '1' WHERE key = 'repository_version';"));
  TestConnection c(Logon(file));
  ASSERT_NE(c.handle, 0u) << c.error.message;
  // Attaching restores the 121 demo bookings.
  EXPECT_EQ(AllRows(c.handle, "SBOOK").size(), 121u);
  ReadRequest r;
  r.fields = {"ID"};
  // Each pair gives a demo table and its expected row count. Only the ID field is read.
  for (auto [table, rows] : {std::pair{"ZWIDEDEMO", 12u}, std::pair{"ZLONGDEMO", 3u}}) {
    r.table = table;
    EXPECT_EQ(ReadTable(c.handle, r).lines.size(), rows) << table;
  }
}

// A file of a build without SCUSTOM (repository version 5) gains the
// table at its next attach, with the customer of every booking it holds
// (the demo bookings' and the generated ones'), and RFC_READ_TABLE's
// interface texts of this build.
TEST_F(SimGenerate, AnOlderFileGainsTheCustomersOfItsBookings) {
  std::string file = File("customers.db");
  SimGenerateReport report;
  std::string error;
  // 500 generated bookings on top of the 121 demo ones give the 621 expected below.
  ASSERT_TRUE(SimGenerateBookingsInFile(file, "800", 500, &report, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(
      MakeOlder(file, "DROP TABLE SCUSTOM; DELETE FROM sim_dd_table WHERE tabname = 'SCUSTOM'; "
                      "DELETE FROM sim_dd_field WHERE tabname = 'SCUSTOM'; "
                      "DELETE FROM sim_dd_field_text WHERE tabname = 'SCUSTOM'; "
                      "UPDATE sim_function_param_text SET stext = 'Table to read' "
                      "WHERE funcname = 'RFC_READ_TABLE' AND parameter = 'QUERY_TABLE'; "
                      "UPDATE sim_system SET value = '5' WHERE key = 'repository_version';"));
  TestConnection c(Logon(file));
  ASSERT_NE(c.handle, 0u) << c.error.message;
  EXPECT_EQ(AllRows(c.handle, "SBOOK").size(), 621u);
  ExpectBookingsHaveTheirCustomers(c.handle);
  // The file is opened directly, next to the open connection, to read the stored parameter text in
  // language E.
  SimDb db;
  ASSERT_TRUE(db.Open(file, false, &error)) << error;
  SimStatement text(db, "SELECT stext FROM sim_function_param_text WHERE funcname = 'RFC_READ_TABLE' "
                        "AND parameter = 'QUERY_TABLE' AND langu = 'E'");
  ASSERT_TRUE(text.Row());
  // The attach has replaced the older text with this build's.
  EXPECT_EQ(text.Text(0), "Table read");
}

TEST_F(SimGenerate, RefusedArguments) {
  std::string tool = BuildPath("bin/vortel-sim");
  const std::string usage = kExpectedSimUsage;
  // Each command lacks or garbles the file or the booking count. Every one must exit 2 and print
  // exactly the usage text.
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{tool, "generate"}, {tool, "generate", File("x.db")},
        {tool, "generate", File("x.db"), "--bookings"}, {tool, "generate", File("x.db"), "--bookings", "-5"},
        {tool, "generate", File("x.db"), "--bookings", "12x"}, {tool, "generate", "--bookings", "5"}}) {
    ProcessResult run = RunProcess(args);
    // The last argument labels the failing command.
    EXPECT_EQ(run.exitCode, 2) << args.back();
    EXPECT_EQ(run.stderrText, usage);
  }
  // Valid arguments naming client 000 fail with exit code 1 and a message instead of the usage
  // text.
  ProcessResult noClient = RunProcess({tool, "generate", File("y.db"), "--bookings", "5", "--client", "000"});
  EXPECT_EQ(noClient.exitCode, 1);
  EXPECT_NE(noClient.stderrText.find("client 000 has no flight connections"), std::string::npos)
      << noClient.stderrText;
}

} // namespace
