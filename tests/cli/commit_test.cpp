// vortel -K run as a process: the exit code tells what became of the work,
// and standard error says why. A booking whose RETURN holds an error is
// rolled back and the message named (3: nothing kept); a commit that R/3
// answers with type E keeps nothing (3); a commit whose answer is lost on
// the way back may have been kept (4: check R/3 first), and that outranks
// a failed output (2), as 3 does.
#include "tests/support/flight_check.h"
#include "tests/support/message_proxy.h"
#include "tests/support/server_process.h"
#include "tests/support/vortel_process.h"

#include <csignal>
#include <atomic>
#include <string>
#include <vector>

namespace {

// A booking of one seat on LH 2402 with -K, its number on standard output.
std::vector<std::string> Booking(const std::string &logon, const std::string &date,
                                 const std::string &bookingClass) {
  return {"-c", logon, "-F", "BAPI_FLBOOKING_CREATEFROMDATA", "-I", "BOOKING_DATA.AIRLINEID=LH", "-I",
          "BOOKING_DATA.CONNECTID=2402", "-I", "BOOKING_DATA.FLIGHTDATE=" + date, "-I",
          "BOOKING_DATA.CUSTOMERID=1", "-I", "BOOKING_DATA.AGENCYNUM=100", "-I",
          "BOOKING_DATA.CLASS=" + bookingClass, "-I", "BOOKING_DATA.PASSNAME=Ada",
          "-O", "BOOKINGNUMBER,w=-", "-D", ";", "-K"};
}

TEST(VortelCommit, ARollbackNamesTheFirstErrorOfReturn) {
  std::vector<std::string> words = Booking(kLogon, "20250315", "Y");
  words.insert(words.end(), {"-O", "NOSUCH,w=n.txt"});
  ExpectVortelCase({"the last flight of LH 2402 is full", words, {}, {}, 3, "00000000\n",
                    "ERROR: RETURN reports an error; the work was rolled back.\n"
                    "E BC_IBF 909: Flight LH 2402 on 20250315 is fully booked in class Y\n"
                    "ERROR: Unknown parameter NOSUCH.\n",
                    {}});
}

// The flight booked below: 11 seats of first class, all free.
const char *const kDate = "20250215";
const char *const kClass = "F";

// Books seats of that class directly on the server, each committed, until
// the class is full; how many were kept.
int FillTheClass(const TempDir &dir, const ServerProcess &server) {
  constexpr int kMostSeats = 20;
  for (int kept = 0; kept < kMostSeats; ++kept) {
    ProcessResult r = RunVortel(Booking(kLogon + " " + server.ConnectionEntries(), kDate, kClass), dir);
    if (r.exitCode == 3)
      return kept; // fully booked: nothing more was kept
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  }
  ADD_FAILURE() << "the class never filled up";
  return kMostSeats;
}

// The booking runs through a proxy to a server of a SIMDB file. Either the
// commit's answer is dropped on its way back (R/3 posted the booking, the
// command cannot know it), or, while the commit is held back, another
// session takes every seat left and commits first, so that the commit
// answers E and posts nothing.
TEST(VortelCommit, TheExitCodeTellsWhetherTheCommitKeptTheWork) {
  const std::string unknown =
      "ERROR: The outcome of the commit is unknown: check R/3 before you run it again.\n"
      "RFC_ERROR_COMMUNICATION\n";
  const std::string failed = "ERROR: Commit failed; nothing was kept.\n"
                             "E S& 101: Posting could not be carried out: the data changed since "
                             "the work was done\n";
  const struct {
    const char *title;
    bool dropReply;
    bool othersFillTheClass;
    int exitCode;
    const std::string &message; // how standard error begins
    int mine;                   // bookings of this run kept
  } kCases[] = {
      {"the commit's answer is lost: kept, 4", true, false, 4, unknown, 1},
      {"the commit answers E: nothing kept, 3", false, true, 3, failed, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    ProcessResult init = RunProcess({BuildPath("bin/vortel-sim"), "init", dir.file("flights.db")});
    ASSERT_EQ(init.exitCode, 0) << init.stderrText;
    const int before = CountFlights(dir.file("flights.db")).bookings;
    ServerProcess server;
    std::string why;
    ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "flights.db", dir.path().string(), &why)) << why;
    int theirs = 0;
    std::atomic<bool> watched{false};
    MessageProxy proxy(server.Port(), [&](int, const std::string &request) {
      if (watched || !MessageProxyIsCall(request, "BAPI_TRANSACTION_COMMIT"))
        return MessageProxy::Cut::kNone;
      watched = true;
      if (c.othersFillTheClass)
        theirs = FillTheClass(dir, server);
      return c.dropReply ? MessageProxy::Cut::kAfterReply : MessageProxy::Cut::kNone;
    });
    std::vector<std::string> words = Booking(kLogon + " " + proxy.Entries(), kDate, kClass);
    words.insert(words.end(), {"-O", "NOSUCH,w=n.txt"});
    ProcessResult r = RunVortel(words, dir);
    EXPECT_TRUE(watched);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText;
    EXPECT_EQ(r.stderrText.rfind(PlatformText(c.message), 0), 0u) << r.stderrText;
    EXPECT_NE(r.stderrText.find("ERROR: Unknown parameter NOSUCH."), std::string::npos) << r.stderrText;
    EXPECT_EQ(r.stdoutText.size(), PlatformText("00000000\n").size()) << "the booking number is written";
    if (c.othersFillTheClass) {
      EXPECT_GT(theirs, 0) << "the class had a seat left for this run";
    }
    server.Stop(SIGTERM);
    FlightCounts after = CountFlights(dir.file("flights.db"));
    EXPECT_EQ(after.disagreeing, 0);
    EXPECT_EQ(after.bookings, before + theirs + c.mine);
  }
}

} // namespace
