// TestSystem: the simulated R/3 system that the tests of the access library
// and the RFC library log on to. With the simulated system built in, it is
// the embedded one (sim/engine/control.h), new for each test that asks; in
// the Windows build it is one of the Linux servers that the test run shares
// (tests/support/systems_main.cpp), named by the file in VORTEL_TEST_SYSTEMS,
// and calls are counted from that server's log.
//
// A test that needs what only the embedded system offers (a new system with
// its seed state, a connection dropped from the system's side) asks
// TestSystemIsServed() first and skips, saying why.
//
// Owns: nothing the caller sees; texts are plain values.
#ifndef VORTEL_TESTS_SUPPORT_TEST_SYSTEM_H
#define VORTEL_TESTS_SUPPORT_TEST_SYSTEM_H

#include <cstdint>
#include <string>

// Whether the system is served (shared by the run) rather than embedded.
bool TestSystemIsServed();

// Makes the system of release ("46C" or "31I") the one that logons reach:
// a new embedded system in its seed state, or the served one of that
// release as earlier tests left it. Starts the call counts over. false with
// *error set when there is none.
bool TestSystemUse(const std::string &release, std::string *error);

// logon ("CLIENT=800 USER=DEMO PASSWD=welcome") with the entries that reach
// the system appended: none for the embedded one, ASHOST and SYSNR for a
// served one.
std::string TestSystemLogon(const std::string &logon);

// How many calls of function (its name in capitals) the system served
// since the counts last started over.
long TestSystemCallCount(const std::string &function);
void TestSystemResetCounts();

// Breaks the connection handle off from the system's side. Embedded only:
// a test asks TestSystemIsServed() first and skips with kTestSystemNoDrop.
void TestSystemDropConnection(uint32_t handle);
constexpr const char *kTestSystemNoDrop =
    "only the embedded system can break a connection off from its side";

#endif
