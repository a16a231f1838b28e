// vortel run as a process on the flight data model: RFC_READ_TABLE with its
// condition and field list from input files, the flight list of one airline,
// and the round trip a user makes against a SIMDB file: read the flights,
// book a seat with BAPI_FLBOOKING_CREATEFROMDATA from element values and
// commit it (-K), and find the booking and the taken seat again in later
// invocations.
#include "tests/support/vortel_process.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// RFC_READ_TABLE on table with the condition and the fields as input files.
std::vector<std::string> ReadTable(const std::string &logon, const std::string &table,
                                   std::vector<std::string> more) {
  std::vector<std::string> words{"-c",     logon,           "-F", "RFC_READ_TABLE",
                                 "-I",     "QUERY_TABLE=" + table, "-T", "OPTIONS,r=where.txt",
                                 "-T",     "FIELDS,r=fields.txt"};
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

FileMap Query(const std::string &condition, const std::vector<std::string> &fields) {
  std::string names = "FIELDNAME\n";
  for (const std::string &field : fields)
    names += field + "\n";
  return {{"where.txt", "TEXT\n" + condition + "\n"}, {"fields.txt", names}};
}

const std::vector<std::string> kFlightFields{"CARRID", "CONNID", "FLDATE", "SEATSMAX", "SEATSOCC"};

std::string Seats(int occupiedInFebruary) {
  return "LH ;0400;20250115;      120 ;        3\n"
         "LH ;0400;20250215;      385 ;        " +
         std::to_string(occupiedInFebruary) +
         "\n"
         "LH ;0400;20250315;      330 ;        2\n";
}

std::vector<std::string> Booking(const std::string &logon, const std::string &flight,
                                 const std::string &date, std::vector<std::string> more) {
  std::vector<std::string> words{
      "-c", logon, "-F", "BAPI_FLBOOKING_CREATEFROMDATA", "-I", "BOOKING_DATA.AIRLINEID=LH", "-I",
      "BOOKING_DATA.CONNECTID=" + flight, "-I", "BOOKING_DATA.FLIGHTDATE=" + date, "-I",
      "BOOKING_DATA.CUSTOMERID=1", "-I", "BOOKING_DATA.AGENCYNUM=100", "-I", "booking_data.class=Y", "-I",
      "BOOKING_DATA.PASSNAME=Ada Lovelace", "-O", "BOOKINGNUMBER,w=-", "-T", "RETURN,w=return.txt",
      "-D", ";"};
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

// BAPIs do not commit: with -K vortel commits the booking in its session,
// and a later invocation reads it back; without -K the booking is gone
// when the invocation ends; a booking the BAPI refuses is rolled back, and
// -K ends with 3 (the outputs written all the same).
TEST(VortelFlight, BookingRoundTripAgainstASimdbFile) {
  TempDir database;
  const std::string logon = kLogon + " SIMDB=" + database.file("flights.db");
  const FileMap flights = Query("CARRID = 'LH' AND CONNID = '0400'", kFlightFields);
  const FileMap booking = Query("CARRID = 'LH' AND BOOKID >= '00000035'",
                                {"CARRID", "CONNID", "FLDATE", "BOOKID", "CUSTOMID", "CLASS", "PASSNAME"});
  const auto readBookings = ReadTable(logon, "SBOOK", {"-I", "DELIMITER=;", "-T", "DATA,w=-", "-D", ","});
  const auto readFlights = ReadTable(logon, "SFLIGHT", {"-I", "DELIMITER=;", "-T", "DATA,w=-", "-D", ","});
  ExpectVortelCase({"the flights before", readFlights, flights, {}, 0, Seats(4), "", {}});
  // The systems of the tests have the date 20250201: R/3 books no flight
  // before it (SAP's tutorial "Create a Simple RFC Interface" of SAP
  // Application Interface Framework), over TCP as embedded.
  ExpectVortelCase(
      {"a past flight with -K", Booking(logon, "0400", "20250115", {"-K"}), {}, {}, 3, "00000000\n",
       "ERROR: RETURN reports an error; the work was rolled back.\n"
       "E BC_IBF 057: Flight date 20250115 is in the past\n",
       {{"return.txt", "E;BC_IBF;057;Flight date 20250115 is in the past; ;000000;20250115; ; ; ;"
                       "BOOKING_DATA;0;FLIGHTDATE;SIMCLNT800\n"}}});
  ExpectVortelCase(
      {"the booking with -K", Booking(logon, "0400", "20250215", {"-K"}), {}, {}, 0, "00000035\n", "",
       {{"return.txt", "S;BC_IBF;000;Method was executed successfully; ;000000; ; ; ; ; ;0; ;"
                       "SIMCLNT800\n"}}});
  const std::string kept = "LH ;0400;20250215;00000035;00000001;Y;Ada Lovelace\n";
  ExpectVortelCase({"the booking read back", readBookings, booking, {}, 0, kept, "", {}});
  ExpectVortelCase({"the seat is taken", readFlights, flights, {}, 0, Seats(5), "", {}});
  ExpectVortelCase(
      {"the booking without -K", Booking(logon, "0400", "20250215", {}), {}, {}, 0, "00000036\n", "",
       {{"return.txt", "S;BC_IBF;000;Method was executed successfully; ;000000; ; ; ; ; ;0; ;"
                       "SIMCLNT800\n"}}});
  ExpectVortelCase({"no booking kept without -K", readBookings, booking, {}, 0, kept, "", {}});
  ExpectVortelCase({"no seat taken without -K", readFlights, flights, {}, 0, Seats(5), "", {}});
  ExpectVortelCase(
      {"a full flight with -K", Booking(logon, "2402", "20250315", {"-K"}), {}, {}, 3, "00000000\n",
       "ERROR: RETURN reports an error; the work was rolled back.\n"
       "E BC_IBF 909: Flight LH 2402 on 20250315 is fully booked in class Y\n",
       {{"return.txt", "E;BC_IBF;909;Flight LH 2402 on 20250315 is fully booked in class Y; ;000000;"
                       "LH;2402;20250315;Y;BOOKING_DATA;0;CLASS;SIMCLNT800\n"}}});
  ExpectVortelCase({"nothing more kept", readBookings, booking, {}, 0, kept, "", {}});
}

// Processes that book at once on one SIMDB file (over TCP: as many servers
// on it) draw their numbers from the number range in the database: every
// booking is kept with a number of its own, and the flight's seat count
// grows with its bookings.
TEST(VortelFlight, ParallelBookingsWithKOnOneSimdbFileDrawUniqueNumbers) {
  constexpr int kBookers = 8;
  TempDir database;
  const std::string logon = kLogon + " SIMDB=" + database.file("flights.db");
  const FileMap flight = Query("CARRID = 'LH' AND CONNID = '0400' AND FLDATE = '20250215'",
                               {"SEATSOCC"});
  const FileMap bookings = Query("CARRID = 'LH' AND CONNID = '0400' AND FLDATE = '20250215'",
                                 {"BOOKID"});
  const auto read = [&](const std::string &table, const FileMap &query) {
    TempDir dir;
    for (const auto &input : query)
      WriteBytes(dir.path() / input.first, input.second);
    ProcessResult r = RunVortel(ReadTable(logon, table, {"-T", "DATA,w=-", "-D", ","}), dir);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r.stdoutText;
  };
  const std::string before = read("SBOOK", bookings);
  const unsigned long seatsBefore = std::stoul(read("SFLIGHT", flight));
  ProcessResult booked[kBookers];
  std::vector<std::thread> bookers;
  std::vector<TempDir> dirs(kBookers);
  for (int i = 0; i < kBookers; ++i)
    bookers.emplace_back([&, i] {
      booked[i] = RunVortel(Booking(logon, "0400", "20250215", {"-K"}), dirs[i]);
    });
  for (std::thread &booker : bookers)
    booker.join();
  std::set<std::string> numbers;
  for (const ProcessResult &r : booked) {
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    numbers.insert(r.stdoutText);
  }
  EXPECT_EQ(numbers.size(), static_cast<size_t>(kBookers));
  std::istringstream after(read("SBOOK", bookings));
  size_t rows = 0;
  for (std::string line; std::getline(after, line);)
    ++rows;
  EXPECT_EQ(rows, std::count(before.begin(), before.end(), '\n') + kBookers);
  EXPECT_EQ(std::stoul(read("SFLIGHT", flight)), seatsBefore + kBookers);
}

const std::string kWa = "WA,512,0,0,0,512,\n";
const std::string kFieldsDescription = "FIELDNAME,30,0,0,0,103,\n"
                                       "OFFSET,6,30,0,6,103,\n"
                                       "LENGTH,6,36,0,6,103,\n"
                                       "TYPE,1,42,0,0,103,\n"
                                       "FIELDTEXT,60,43,0,0,103,\n";

std::string Wa(const std::string &text) { return text + std::string(512 - text.size(), ' '); }

const VortelCase kReads[] = {
    {"no row matches: the description lists every field, the data file is empty",
     ReadTable(kLogon, "SFLIGHT", {"-T", "DATA,s=d.s,w=d.txt", "-D", ","}),
     Query("CARRID = 'XX'", {"CARRID"}), {}, 0, "", "", {{"d.s", kWa}, {"d.txt", ""}}},
    {"no row matches, binary form", ReadTable(kLogon, "SFLIGHT", {"-T", "DATA,w=d.bin"}),
     Query("CARRID = 'XX'", {"CARRID"}), {}, 0, "", "", {{"d.bin", ""}}},
    {"rows of 512 characters in binary form",
     ReadTable(kLogon, "SFLIGHT", {"-T", "DATA,w=d.bin"}),
     Query("CARRID = 'LH' AND CONNID = '0400'", {"CARRID", "CONNID", "FLDATE"}), {}, 0, "", "",
     {{"d.bin", Wa("LH 040020250115") + Wa("LH 040020250215") + Wa("LH 040020250315")}}},
    {"rows of 512 characters in binary form on standard output",
     ReadTable(kLogon, "SFLIGHT", {"-T", "DATA,w=-"}),
     Query("CARRID = 'LH' AND CONNID = '0400'", {"CARRID", "CONNID", "FLDATE"}), {}, 0,
     Wa("LH 040020250115") + Wa("LH 040020250215") + Wa("LH 040020250315"), "", {}},
    // RFC_DB_FLD's field texts are R/3's (datapanda.eu/en/sap/table/RFC_DB_FLD).
    {"the field list comes back described, with field texts, before the data",
     ReadTable(kLogon + " LANG=E", "SFLIGHT",
               {"-I", "DELIMITER=|", "-T", "FIELDS,s=-,w=-", "-T", "DATA,s=-,w=-", "-D", ";"}),
     Query("CARRID = 'LH' AND CONNID = '0400' AND FLDATE = '20250215'", {"CARRID", "PRICE"}), {}, 0,
     "WA,512,0,0,0,512,Line of 512 characters\n"
     "LH |        724.22\n"
     "FIELDNAME,30,0,0,0,103,Field Name\n"
     "OFFSET,6,30,0,6,103,Offset of a field\n"
     "LENGTH,6,36,0,6,103,Length (No. of Characters)\n"
     "TYPE,1,42,0,0,103,ABAP data type (C,D,N,...)\n"
     "FIELDTEXT,60,43,0,0,103,Short Description of Repository Objects\n"
     "CARRID;000000;000003;C;Airline Code\n"
     "PRICE;000004;000015;P;Airfare\n",
     "", {}},
};

TEST(VortelFlight, ReadTableOutputs) {
  for (const VortelCase &c : kReads)
    ExpectVortelCase(c);
}

// The flight list of one airline: the structure description and the data on
// standard output (the example of the README's set-up and of scripts/demo.sh).
TEST(VortelFlight, FlightListOfOneAirline) {
  ExpectVortelCase(
      {"BAPI_FLIGHT_GETLIST for Lufthansa",
       {"-c", kLogon + " LANG=E", "-F", "BAPI_FLIGHT_GETLIST", "-I", "AIRLINE=LH", "-I", "MAX_ROWS=4",
        "-T", "FLIGHT_LIST,s=-,w=-", "-D", ";"},
       {}, {}, 0,
       "AIRLINEID,3,0,0,0,121,Airline code\n"
       "AIRLINE,20,3,0,0,121,Airline name\n"
       "CONNECTID,4,23,0,6,121,Flight connection number\n"
       "FLIGHTDATE,8,27,0,1,121,Flight date\n"
       "AIRPORTFR,3,35,0,0,121,Airport of departure\n"
       "CITYFROM,20,38,0,0,121,City of departure\n"
       "AIRPORTTO,3,58,0,0,121,Airport of arrival\n"
       "CITYTO,20,61,0,0,121,City of arrival\n"
       "DEPTIME,6,81,0,3,121,Departure time\n"
       "ARRTIME,6,87,0,3,121,Arrival time\n"
       "ARRDATE,8,93,0,1,121,Arrival date\n"
       "PRICE,12,101,4,2,121,Airfare\n"
       "CURR,5,113,0,0,121,Currency\n"
       "CURR_ISO,3,118,0,0,121,ISO code of the currency\n"
       "LH;Lufthansa;0400;20250115;FRA;FRANKFURT;JFK;NEW YORK;101000;113400;20250115;710.850000;EUR;EUR\n"
       "LH;Lufthansa;0400;20250215;FRA;FRANKFURT;JFK;NEW YORK;101000;113400;20250215;724.220000;EUR;EUR\n"
       "LH;Lufthansa;0400;20250315;FRA;FRANKFURT;JFK;NEW YORK;101000;113400;20250315;644.000000;EUR;EUR\n"
       "LH;Lufthansa;0401;20250115;JFK;NEW YORK;FRA;FRANKFURT;183000;074500;20250116;648.370000;EUR;EUR\n",
       "", {}});
}

} // namespace
