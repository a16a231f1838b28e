// Load on one served system: 32 client sessions at once, each making mixed
// calls (echo, blocks of SBOOK, bookings) against a SIMDB file. No call may
// fail, every booking a client was told of must be in SBOOK, and every
// flight's seat counts must agree with its bookings.
#include "tests/support/vortel_process.h"
#include "tests/support/flight_check.h"
#include "tests/support/server_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kCallsPerClient = 150; // the sanitizers make each call several times dearer
#else
constexpr int kCallsPerClient = 1000;
#endif
constexpr int kClients = 32;

TEST(TcpServerLoad, ThirtyTwoClientsOfMixedCalls) {
  if (std::getenv("VORTEL_TEST_SERVED") != nullptr)
    GTEST_SKIP() << "runs its own server";
  TempDir dir;
  ServerProcess server;
  std::string why;
  ASSERT_TRUE(server.Start(BuildPath("bin/vortel-sim"), "flights.db", dir.path().string(), &why))
      << why;
  const int before = CountFlights(dir.file("flights.db")).bookings;
  ASSERT_GT(before, 0);
  // The clients run at once from one shell; each prints one summary line.
  std::string script = "i=0; while [ $i -lt " + std::to_string(kClients) +
                       " ]; do i=$((i+1)); \"$0\" \"$1\" \"$2\" $i & done; wait";
  ProcessResult r = RunProcess({"/bin/sh", "-c", script, BuildPath("tests/vortel-load"),
                                kLogon + " " + server.ConnectionEntries(),
                                std::to_string(kCallsPerClient)});
  EXPECT_EQ(r.stderrText, "");
  std::istringstream lines(r.stdoutText);
  int clients = 0, calls = 0, errors = 0, booked = 0, refused = 0;
  for (std::string line; std::getline(lines, line);) {
    int c = 0, e = 0, b = 0, f = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "calls %d errors %d booked %d refused %d", &c, &e, &b, &f), 4)
        << line;
    ++clients;
    calls += c;
    errors += e;
    booked += b;
    refused += f;
  }
  EXPECT_EQ(clients, kClients);
  EXPECT_EQ(calls, kClients * kCallsPerClient);
  EXPECT_EQ(errors, 0);
  EXPECT_GT(booked, 0);
  EXPECT_EQ(server.Stop(SIGTERM), 0);
  EXPECT_EQ(server.Log().find("warning"), std::string::npos) << "loopback is warned of";
  FlightCounts after = CountFlights(dir.file("flights.db"));
  EXPECT_EQ(after.bookings, before + booked);
  EXPECT_EQ(after.disagreeing, 0);
}

// The wire carries passwords in clear, so an address beyond loopback is
// warned of before the server starts. 192.0.2.1 is a documentation address
// that no interface holds: the listen fails after the warning, and nothing
// is ever reachable from outside.
TEST(TcpServerListen, AnAddressBeyondLoopbackIsWarnedOf) {
  ProcessResult r = RunProcess(
      {BuildPath("bin/vortel-sim"), "serve", "--listen", "192.0.2.1", "--sysnr", "99"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.stderrText.rfind("vortel-sim: warning: listening on 192.0.2.1: passwords travel in "
                               "clear; serve test systems only\n",
                               0),
            0u)
      << r.stderrText;
}

} // namespace
