// FlightCheck: two counting queries on a read-only connection.
#include "tests/support/flight_check.h"

#include <sqlite3.h>

namespace {

int countOf(sqlite3 *db, const std::string &sql) {
  sqlite3_stmt *statement = nullptr;
  int n = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    n = sqlite3_column_int(statement, 0);
  sqlite3_finalize(statement);
  return n;
}

std::string bookingsOfClass(const char *klass) {
  return "(SELECT count(*) FROM SBOOK b WHERE b.MANDT = f.MANDT AND b.CARRID = f.CARRID AND "
         "b.CONNID = f.CONNID AND b.FLDATE = f.FLDATE AND b.CLASS = '" +
         std::string(klass) + "')";
}

} // namespace

FlightCounts CountFlights(const std::string &file) {
  FlightCounts counts;
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 10000);
    counts.bookings = countOf(db, "SELECT count(*) FROM SBOOK");
    counts.disagreeing = countOf(db, "SELECT count(*) FROM SFLIGHT f WHERE SEATSOCC <> " +
                                         bookingsOfClass("Y") + " OR SEATSOCC_B <> " +
                                         bookingsOfClass("C") + " OR SEATSOCC_F <> " +
                                         bookingsOfClass("F"));
  }
  sqlite3_close(db);
  return counts;
}
