// SimGenerate: deterministic flights and bookings.
#include "sim/flight/generate.h"

#include "sim/engine/calendar.h"
#include "sim/engine/store.h"
#include "sim/engine/system.h"
#include "sim/engine/text.h"
#include "sim/flight/customer.h"
#include "sim/flight/model.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every platform.
struct Random {
  // The whole sequence depends only on this starting value. Each next() advances it by a fixed
  // step and returns a mixed copy, so the same seed replays the same choices.
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Maps a draw onto 0 to n-1 by remainder; n must be positive. below(21) gives 0..20, for
  // example.
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

// nextDate starts empty and is set per connection by firstDay. It then walks forward one day per
// generated flight. price is the base airfare in hundredths.
struct Connection {
  std::string carrier, number, nextDate, currency;
  int64_t price; // hundredths
};

// About how many bookings a generated flight takes: the planes' mean
// capacity filled to the mean of 70 to 95 percent.
uint64_t meanBookingsPerFlight() {
  uint64_t seats = 0;
  for (const SimFlightPlane &plane : SimFlightPlanes())
    seats += static_cast<uint64_t>(plane.seats + plane.business + plane.first);
  // 0.825 is the mean of 70 and 95 percent. The four planes hold 437, 380, 292 and 132 seats, 1241
  // in all. That gives 1241 * 825 / 1000 = 1023, and 1023 / 4 = 255 bookings per flight. The
  // result is never below 1, so the divisions in firstDay stay defined.
  return std::max<uint64_t>(1, seats * 825 / 1000 / SimFlightPlanes().size());
}

// The first day to fly count bookings on: half the days they take before
// today, so that the flights lie around it.
std::string firstDay(const std::string &today, uint64_t count) {
  // The number of days rounds up. With count 1000: (1000 + 254) / 255 = 4 days, and half of that
  // puts the first flight 2 days before today.
  uint64_t days = (count + meanBookingsPerFlight() - 1) / meanBookingsPerFlight();
  return SimDateAddDays(today, -static_cast<int64_t>(days / 2));
}

bool loadConnections(SimDb &db, const std::string &client, std::vector<Connection> *out) {
  SimStatement select(
      db, "SELECT p.\"CARRID\", p.\"CONNID\", c.\"CURRCODE\", "
          "(SELECT f.\"PRICE\" FROM \"SFLIGHT\" f WHERE f.\"MANDT\" = p.\"MANDT\" AND "
          "f.\"CARRID\" = p.\"CARRID\" AND f.\"CONNID\" = p.\"CONNID\" ORDER BY f.\"FLDATE\" LIMIT 1) "
          "FROM \"SPFLI\" p JOIN \"SCARR\" c ON c.\"MANDT\" = p.\"MANDT\" AND c.\"CARRID\" = p.\"CARRID\" "
          "WHERE p.\"MANDT\" = ?1 ORDER BY p.\"CARRID\", p.\"CONNID\"");
  select.Bind(1, client);
  while (select.Row()) {
    // The price is taken from the connection's earliest existing flight. When that gives no
    // positive value, 50000 (500.00) is used instead.
    int64_t price = select.Int(3);
    out->push_back({select.Text(0), select.Text(1), std::string(), select.Text(2),
                    price > 0 ? price : 50000});
  }
  // False when the client has no connection. The caller relies on this to divide by the count.
  return !out->empty();
}

class Generator {
public:
  Generator(SimDb &db, const std::string &client, uint64_t seed)
      : db_(db), client_(client), random_{seed},
        booking_(db, "INSERT INTO \"SBOOK\"(\"MANDT\", \"CARRID\", \"CONNID\", \"FLDATE\", "
                     "\"BOOKID\", \"CUSTOMID\", \"CUSTTYPE\", \"SMOKER\", \"LUGGWEIGHT\", "
                     "\"WUNIT\", \"INVOICE\", \"CLASS\", \"FORCURAM\", \"FORCURKEY\", "
                     "\"LOCCURAM\", \"LOCCURKEY\", \"ORDER_DATE\", \"COUNTER\", \"AGENCYNUM\", "
                     "\"CANCELLED\", \"RESERVED\", \"PASSNAME\", \"PASSFORM\", \"PASSBIRTH\") "
                     "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, '', ?8, 'KG', ?9, ?10, ?11, ?12, ?11, "
                     "?12, ?13, ?14, ?15, '', '', ?16, ?17, ?18)"),
        flight_(db, "INSERT INTO \"SFLIGHT\"(\"MANDT\", \"CARRID\", \"CONNID\", \"FLDATE\", "
                    "\"PRICE\", \"CURRENCY\", \"PLANETYPE\", \"SEATSMAX\", \"SEATSOCC\", "
                    "\"PAYMENTSUM\", \"SEATSMAX_B\", \"SEATSOCC_B\", \"SEATSMAX_F\", "
                    "\"SEATSOCC_F\") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                    "?13, ?14)"),
        taken_(db, "SELECT 1 FROM \"SFLIGHT\" WHERE \"MANDT\" = ?1 AND \"CARRID\" = ?2 AND "
                   "\"CONNID\" = ?3 AND \"FLDATE\" = ?4") {}

  bool ok() const { return booking_.Ok() && flight_.Ok() && taken_.Ok(); }

  // Adds flights to connection c until it holds count more bookings.
  bool fillConnection(Connection &c, uint64_t count, SimGenerateReport *report,
                      std::string *error) {
    std::string next = SimFlightNextBookingId(db_, client_, c.carrier);
    // An empty next id means none is left. Starting at 100000000 then makes the check below fail
    // before any insert.
    uint64_t id = next.empty() ? 100000000 : std::strtoull(next.c_str(), nullptr, 10);
    while (count > 0) {
      // Skips days on which the connection already flies, so repeated runs never collide on the
      // SFLIGHT key.
      while (!c.nextDate.empty() && flies(c))
        c.nextDate = SimDateAddDays(c.nextDate, 1);
      const SimFlightPlane &plane = SimFlightPlanes()[random_.below(4)];
      // Scales the base price by 90 to 110 percent. The random draws come in a fixed order, so
      // rows stay reproducible.
      int64_t price = c.price * (90 + random_.below(21)) / 100;
      int capacity = plane.seats + plane.business + plane.first;
      // The fill is at least 1 and at most the bookings still owed. An A319 at 70 percent takes
      // 132 * 70 / 100 = 92 bookings, all economy.
      uint64_t fill =
          std::min<uint64_t>(count, std::max(1, capacity * (70 + random_.below(26)) / 100));
      int economy = static_cast<int>(std::min<uint64_t>(fill, plane.seats));
      int business = static_cast<int>(std::min<uint64_t>(fill - economy, plane.business));
      // The classes fill economy first, then business, then first. A 747 at 95 percent takes 415
      // bookings: economy 385, business 30, first 0.
      int first = static_cast<int>(fill) - economy - business;
      int64_t payments = 0;
      // This check comes before any insert, so the flight either gets all of its bookings or none.
      // For example, id 99999990 with fill 10 ends at 99999999 and passes; fill 11 fails.
      if (c.nextDate.empty() || id + fill > 100000000) {
        *error = "no dates or booking numbers left for " + c.carrier + " " + c.number;
        return false;
      }
      for (uint64_t i = 0; i < fill; ++i, ++id) {
        // The first economy indexes book class Y, the next business indexes book C, and the rest
        // book F. This matches the counts bound to SEATSOCC, SEATSOCC_B and SEATSOCC_F.
        char cls = static_cast<int>(i) < economy ? 'Y' : static_cast<int>(i) < economy + business ? 'C' : 'F';
        int64_t amount = price * SimFlightClassFactor(cls);
        payments += amount;
        if (!book(c, id, cls, amount)) {
          *error = "cannot insert a booking";
          return false;
        }
      }
      flight_.Reset();
      flight_.Bind(1, client_).Bind(2, c.carrier).Bind(3, c.number).Bind(4, c.nextDate)
          .Bind(5, price).Bind(6, c.currency).Bind(7, plane.type).Bind(8, int64_t{plane.seats})
          .Bind(9, int64_t{economy}).Bind(10, payments).Bind(11, int64_t{plane.business})
          .Bind(12, int64_t{business}).Bind(13, int64_t{plane.first}).Bind(14, int64_t{first});
      // The flight row goes in after its bookings, so PAYMENTSUM can hold the sum of their
      // amounts.
      if (!flight_.Run()) {
        *error = "cannot insert a flight";
        return false;
      }
      c.nextDate = SimDateAddDays(c.nextDate, 1);
      count -= fill;
      report->bookings += fill;
      ++report->flights;
    }
    return true;
  }

private:
  // 1 when connection c has a flight on its next date already.
  bool flies(const Connection &c) {
    // The statement is reset both before binding and after reading one row, so it never keeps a
    // pending result between uses.
    taken_.Reset();
    taken_.Bind(1, client_).Bind(2, c.carrier).Bind(3, c.number).Bind(4, c.nextDate);
    bool taken = taken_.Row();
    taken_.Reset();
    return taken;
  }

  // A private customer flies itself; a business customer sends anyone.
  bool book(const Connection &c, uint64_t id, char cls, int64_t amount) {
    // A single draw picks the customer (1 to 4999), the invoice flag (one in three gets X) and,
    // through its upper bits, the passenger that a business customer sends.
    uint64_t person = random_.next(), customerId = 1 + person % 4999;
    SimFlightCustomer customer = SimFlightCustomerOf(customerId);
    bool business = customer.type == "B";
    uint64_t sent = person >> 8;
    std::string passenger = business ? SimFlightPassengerName(sent) : customer.passenger;
    std::string form = business ? SimFlightPassengerForm(sent) : customer.passengerForm;
    booking_.Reset();
    // Parameter ?11 fills both FORCURAM and LOCCURAM, and ?12 fills both currency keys. The
    // luggage weight is below 30 kg. The order date is 1 to 90 days before the flight. The birth
    // date is up to 23999 days after 19400101.
    booking_.Bind(1, client_).Bind(2, c.carrier).Bind(3, c.number).Bind(4, c.nextDate)
        .Bind(5, SimDigits(id, 8)).Bind(6, SimDigits(customerId, 8)).Bind(7, customer.type)
        .Bind(8, static_cast<int64_t>(random_.below(300000))) // up to 30 kg in 1/10000
        .Bind(9, person % 3 == 0 ? "X" : "").Bind(10, std::string(1, cls)).Bind(11, amount)
        .Bind(12, c.currency).Bind(13, SimDateAddDays(c.nextDate, -1 - random_.below(90)))
        .Bind(14, SimDigits(random_.below(10), 8)).Bind(15, SimDigits(100 + random_.below(20), 8))
        .Bind(16, passenger).Bind(17, form)
        .Bind(18, SimDateAddDays("19400101", random_.below(24000)));
    return booking_.Run();
  }

  SimDb &db_;
  std::string client_;
  Random random_;
  SimStatement booking_, flight_, taken_;
};

} // namespace

bool SimGenerateBookings(SimDb &db, const std::string &client, uint64_t count,
                         SimGenerateReport *report, std::string *error) {
  *report = SimGenerateReport();
  std::vector<Connection> connections;
  if (!loadConnections(db, client, &connections)) {
    *error = "client " + client + " has no flight connections";
    return false;
  }
  SimStatement existing(db, "SELECT COUNT(*) FROM \"SBOOK\" WHERE \"MANDT\" = ?1");
  existing.Bind(1, client);
  // XORing in the existing booking count means a run on a database that has grown draws different
  // values. The same database and count still repeat exactly.
  uint64_t seed = 0x5EED0000ull ^ static_cast<uint64_t>(existing.Row() ? existing.Int(0) : 0);
  // Everything after this point either commits together or is rolled back, leaving nothing added.
  if (!db.Execute("BEGIN IMMEDIATE", error))
    return false;
  Generator generator(db, client, seed);
  bool ok = generator.ok();
  if (!ok)
    *error = "the flight tables cannot take bookings";
  // The bookings are split evenly, and the first count % size connections take one more. For
  // example, 10 over 3 connections gives 4, 3, 3. A count of 0 adds no flights.
  uint64_t share = count / connections.size(), extra = count % connections.size();
  const std::string today = SimDateToday(db);
  for (size_t i = 0; ok && i < connections.size(); ++i) {
    uint64_t bookings = share + (i < extra ? 1 : 0);
    connections[i].nextDate = firstDay(today, bookings);
    ok = generator.fillConnection(connections[i], bookings, report, error);
  }
  // Customers are added after all bookings exist, so every CUSTOMID that was drawn gets its
  // SCUSTOM row.
  ok = ok && SimFlightAddCustomers(db, client, error);
  if (ok && db.Execute("COMMIT", error))
    return true;
  // On any failure the transaction is rolled back and the report is zeroed, so the caller sees no
  // partial counts.
  db.Execute("ROLLBACK", nullptr);
  *report = SimGenerateReport();
  return false;
}

bool SimGenerateBookingsInFile(const std::string &path, const std::string &client, uint64_t count,
                               SimGenerateReport *report, std::string *error) {
  // Returns false when the file cannot be opened as a system.
  std::unique_ptr<SimSystem> system = SimSystemOpen(path, kSimRelease46C, error);
  return system != nullptr && SimGenerateBookings(system->db, client, count, report, error);
}
