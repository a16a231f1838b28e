// --version of every command: the project's version of this build and the
// RFC backend it links (vortel-sim: the repository version it seeds), on
// standard output with exit code 0; each help text names the option; and
// vortel-sim's help is an answer, not a refused command line.
#include "sim/engine/store.h"
#include "tests/support/expected_usage.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The backend the build links, as the test build knows it.
#ifdef VORTEL_TEST_NWRFC_BACKEND
constexpr const char *kBackend = "nwrfc stand-in";
#else
constexpr const char *kBackend = "classic stand-in";
#endif

struct Client {
  const char *command;
  const char *lineEnd; // vortel-table's standard output is binary everywhere
};

const Client kClients[] = {{"vortel", "\n"}, {"vortel-table", ""}, {"vortel-passwdx", "\n"}};

// The text a command writes with line ends of its standard output's mode.
std::string Lines(const Client &client, const std::string &text) {
  return client.lineEnd[0] ? PlatformText(text) : text;
}

TEST(Version, ClientsNameTheVersionAndTheBackend) {
  for (const Client &client : kClients) {
    SCOPED_TRACE(client.command);
    ProcessResult r = RunProcess({CommandPath(client.command), "--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdoutText, Lines(client, std::string(client.command) + " " + VORTEL_TEST_PROJECT_VERSION +
                                              "\nRFC backend: " + kBackend + "\n"));
    EXPECT_EQ(r.stderrText, "");
  }
}

TEST(Version, HelpTextsNameIt) {
  for (const Client &client : kClients) {
    ProcessResult r = RunProcess({CommandPath(client.command), "--help"});
    EXPECT_EQ(r.exitCode, 0) << client.command;
    EXPECT_NE(r.stdoutText.find("--version"), std::string::npos) << client.command;
  }
}

TEST(Version, SimulatedSystemNamesItsRepository) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "vortel-sim is built for Linux only";
  ProcessResult r = RunProcess({BuildPath("bin/vortel-sim"), "--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stdoutText, std::string("vortel-sim ") + VORTEL_TEST_PROJECT_VERSION + "\nRepository version: " +
                              std::to_string(SimStoreRepositoryVersion()) + "\n");
  EXPECT_EQ(r.stderrText, "");
}

TEST(Version, SimulatedSystemHelpIsAnAnswer) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "vortel-sim is built for Linux only";
  for (const char *option : {"-h", "--help"}) {
    ProcessResult r = RunProcess({BuildPath("bin/vortel-sim"), option});
    EXPECT_EQ(r.exitCode, 0) << option;
    EXPECT_EQ(r.stdoutText, kExpectedSimUsage) << option;
    EXPECT_EQ(r.stderrText, "") << option;
  }
}

// A version that cannot be written is no success.
TEST(Version, UnwritableOutputFails) {
  if (CommandsAreWindows())
    GTEST_SKIP() << "/dev/full is Linux's";
  for (const char *command : {"vortel", "vortel-table", "vortel-passwdx", "vortel-sim"}) {
    ProcessResult r = RunProcess({"/bin/sh", "-c", "exec \"$0\" --version >/dev/full", BuildPath(std::string("bin/") + command)});
    EXPECT_EQ(r.exitCode, 1) << command;
  }
}

} // namespace
