// The server killed (SIGKILL) at each point of a client's session: before
// the logon, between the logon and the call, while the call's reply is on
// its way, at the commit, and between two blocks of vortel-table. A proxy between the
// command and the server forwards whole messages and kills the server at
// the chosen point. Each run must end with a clear message and the exit
// code of the run's rules, never a cut file behind exit 0; after a restart
// the flights' seat counts and their bookings agree.
#include "tests/support/vortel_process.h"
#include "tests/support/flight_check.h"
#include "tests/support/message_proxy.h"
#include "tests/support/server_process.h"
#include "wire/socket.h"
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Forwards one client's messages to the server; before forwarding request
// number killAt (1 = the logon) it kills the server, or, with
// midReply, forwards that request and half of its reply first.
class KillingProxy : public MessageProxy {
public:
  KillingProxy(ServerProcess &server, int killAt, bool midReply)
      : MessageProxy(
            server.Port(),
            [killAt, midReply](int number, const std::string &) {
              if (number != killAt)
                return Cut::kNone;
              return midReply ? Cut::kInsideReply : Cut::kBeforeRequest;
            },
            [&server] { server.Stop(SIGKILL); }) {}
};

const std::vector<std::string> kBooking{
    "-F", "BAPI_FLBOOKING_CREATEFROMDATA", "-I", "BOOKING_DATA.AIRLINEID=LH", "-I",
    "BOOKING_DATA.CONNECTID=0400", "-I", "BOOKING_DATA.FLIGHTDATE=20250215", "-I",
    "BOOKING_DATA.CUSTOMERID=1", "-I", "BOOKING_DATA.AGENCYNUM=100", "-I", "BOOKING_DATA.CLASS=Y",
    "-I", "BOOKING_DATA.PASSNAME=Ada",
    "-O", "BOOKINGNUMBER,w=number.txt", "-D", ";", "-K"};

// Runs words (the command first, "-c" and its connection string next)
// once against a server of the file flights.db in dir and gives the
// request number (the logon is 1) of the nth call of function, as the
// server's log counts them: one line per request, in order.
int requestNumber(const TempDir &dir, std::vector<std::string> words, const std::string &function,
                  int nth) {
  ServerProcess server;
  std::string why;
  EXPECT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "flights.db", dir.path().string(), &why))
      << why;
  words[2] += " " + server.ConnectionEntries();
  ProcessResult r = RunProcess(words, std::nullopt, dir.path().string());
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  server.Stop(SIGTERM);
  std::istringstream log(server.Log());
  int number = 0;
  for (std::string line; std::getline(log, line);) {
    ++number;
    if (line.find(" call " + function + " ") != std::string::npos && --nth == 0)
      return number;
  }
  return -1;
}

std::vector<std::string> bookingWords() {
  std::vector<std::string> words{BuildPath("bin/vortel"), "-c", kLogon};
  words.insert(words.end(), kBooking.begin(), kBooking.end());
  return words;
}

// vortel -K books and commits in one session. Killed up to the booking's
// reply, the call fails (exit 1) and the session's work dies with it; killed
// at the commit, the outcome is unknown (exit 4, said so): the booking is
// there only when the commit was done before the server died.
TEST(TcpServerKilled, VortelSaysWhatWasKeptAndNothingIsLostOrDoubled) {
  TempDir dir;
  const int callNumber = requestNumber(dir, bookingWords(), "BAPI_FLBOOKING_CREATEFROMDATA", 1);
  const int commitNumber = requestNumber(dir, bookingWords(), "BAPI_TRANSACTION_COMMIT", 1);
  ASSERT_GT(callNumber, 3);
  ASSERT_GT(commitNumber, callNumber);
  std::filesystem::remove(dir.path() / "number.txt");
  const char *lost = "RFC_ERROR_COMMUNICATION\n";
  const char *unknown = "ERROR: The outcome of the commit is unknown: check R/3 before you run it "
                        "again.\nRFC_ERROR_COMMUNICATION\n";
  struct Case {
    const char *title;
    int killAt; // 0: killed before the command starts
    bool midReply;
    int exitCode;
    const char *message; // how standard error begins
    bool booked;         // whether the booking reached the database
  } cases[] = {
      {"before the logon", 0, false, 1, lost, false},
      {"at the logon", 1, false, 1, lost, false},
      {"between the logon and the call", 2, false, 1, lost, false},
      {"before the booking's call", callNumber, false, 1, lost, false},
      {"while the booking's reply is sent", callNumber, true, 1, lost, false},
      {"before the commit", commitNumber, false, 4, unknown, false},
      {"while the commit's reply is sent", commitNumber, true, 4, unknown, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    const int before = CountFlights(dir.file("flights.db")).bookings;
    ServerProcess server;
    std::string why;
    ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "flights.db", dir.path().string(), &why))
        << why;
    std::string entries = server.ConnectionEntries();
    std::unique_ptr<KillingProxy> proxy;
    if (c.killAt == 0)
      server.Stop(SIGKILL);
    else
      proxy = std::make_unique<KillingProxy>(server, c.killAt, c.midReply);
    std::vector<std::string> argv = bookingWords();
    argv[2] += " " + (proxy ? proxy->Entries() : entries);
    ProcessResult r = RunProcess(argv, std::nullopt, dir.path().string());
    proxy.reset();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText;
    EXPECT_EQ(r.stderrText.rfind(c.message, 0), 0u) << r.stderrText;
    EXPECT_NE(r.stderrText.find("127.0.0.1:33"), std::string::npos) << r.stderrText;
    // The booking number is written after a call that ran, kept or not.
    EXPECT_EQ(std::filesystem::exists(dir.path() / "number.txt"), c.exitCode == 4);
    std::filesystem::remove(dir.path() / "number.txt");
    FlightCounts after = CountFlights(dir.file("flights.db"));
    EXPECT_EQ(after.disagreeing, 0);
    EXPECT_EQ(after.bookings, before + (c.booked ? 1 : 0));
  }
}

TEST(TcpServerKilled, VortelTableBetweenTwoBlocksKeepsWholeRows) {
  TempDir dir;
  std::vector<std::string> words{BuildPath("bin/vortel-table"), "-c", kLogon, "-t", "SBOOK",
                                 "--budget", "2000", "-o", "sbook.txt"};
  // The server dies before the third block of rows.
  const int third = requestNumber(dir, words, "RFC_READ_TABLE", 3);
  ASSERT_GT(third, 3);
  std::filesystem::remove(dir.path() / "sbook.txt");
  std::string error;
  ServerProcess server;
  ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "flights.db", dir.path().string(), &error))
      << error;
  KillingProxy proxy(server, third, false);
  words[2] += " " + proxy.Entries();
  ProcessResult r = RunProcess(words, std::nullopt, dir.path().string());
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  std::string written = ReadBytes(dir.path() / "sbook.txt");
  ASSERT_FALSE(written.empty()) << r.stderrText;
  EXPECT_EQ(written.back(), '\n');
  size_t rows = static_cast<size_t>(std::count(written.begin(), written.end(), '\n'));
  EXPECT_NE(r.stderrText.find("stopped after " + std::to_string(rows) + " rows"), std::string::npos)
      << r.stderrText;
  EXPECT_NE(r.stderrText.find("127.0.0.1:33"), std::string::npos) << r.stderrText;
}

} // namespace
