// TestSystem on the servers that the test run shares: VORTEL_TEST_SYSTEMS
// names a file with one line per server, "RELEASE SYSNR PID LOG". A server
// writes one line per call to its log ("... call FUNCTION result ...")
// before it answers, so a call whose answer came is in the log; the tests
// that count calls hold the servers alone while they run (the ctest
// resource lock), so every call of the log since the mark is theirs.
#include "tests/support/test_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct Served {
  std::string release;
  std::string sysnr;
  std::string log;
};

// The served system of release, from the file the environment names.
bool findServed(const std::string &release, Served *served, std::string *error) {
  const char *state = std::getenv("VORTEL_TEST_SYSTEMS");
  if (state == nullptr) {
    *error = "VORTEL_TEST_SYSTEMS is not set; run the tests through ctest";
    return false;
  }
  std::ifstream in(state);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string pid;
    if (fields >> served->release >> served->sysnr >> pid >> served->log &&
        served->release == release)
      return true;
  }
  *error = std::string("no served system of release ") + release + " in " + state;
  return false;
}

// The system logons reach: release 46C until a test picks another.
Served &current() {
  static Served served = [] {
    Served s;
    std::string error;
    if (!findServed("46C", &s, &error))
      ADD_FAILURE() << error;
    return s;
  }();
  return served;
}

// Where the counts start in the current server's log.
std::streamoff &mark() {
  static std::streamoff at = 0;
  return at;
}

std::streamoff logSize(const std::string &log) {
  std::ifstream in(log, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

// The function module a log line tells of a call of, in capitals as the
// system looks it up ("" for a line of another kind).
std::string calledIn(const std::string &line) {
  const std::string call = " call ";
  size_t at = line.find(call);
  if (at == std::string::npos)
    return std::string();
  at += call.size();
  std::string name = line.substr(at, line.find(' ', at) - at);
  for (char &c : name)
    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return name;
}

} // namespace

bool TestSystemIsServed() { return true; }

bool TestSystemUse(const std::string &release, std::string *error) {
  Served served;
  if (!findServed(release, &served, error))
    return false;
  current() = served;
  TestSystemResetCounts();
  return true;
}

std::string TestSystemLogon(const std::string &logon) {
  return logon + " ASHOST=127.0.0.1 SYSNR=" + current().sysnr;
}

long TestSystemCallCount(const std::string &function) {
  std::ifstream in(current().log, std::ios::binary);
  in.seekg(mark());
  long count = 0;
  std::string line;
  while (std::getline(in, line))
    count += calledIn(line) == function ? 1 : 0;
  return count;
}

void TestSystemResetCounts() { mark() = logSize(current().log); }

void TestSystemDropConnection(uint32_t) {
  ADD_FAILURE() << "a served system cannot drop a connection; the test should have skipped";
}
