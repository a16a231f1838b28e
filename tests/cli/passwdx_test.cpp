// vortel-passwdx run as a process: its help, the passwords it refuses, and
// the round trip of its values through the logon's PASSWDX rewrite.
#include "core/string.h"
#include "session/session.h"
#include "sim/engine/control.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <csignal>

#include <set>
#include <string>
#include <vector>

namespace {

ProcessResult Passwdx(const std::string &input, std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(), CommandPath("vortel-passwdx"));
  return RunProcess(arguments, input);
}

// The value the tool printed for password, checked for its form: upper-case
// hexadecimal, a key pair and one pair per character, one line.
std::string ValueFor(const std::string &input, size_t characters) {
  ProcessResult r = Passwdx(input);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "");
  std::string value = r.stdoutText;
  const std::string lineEnd = PlatformText("\n");
  EXPECT_GT(value.size(), lineEnd.size());
  if (value.size() <= lineEnd.size() || value.compare(value.size() - lineEnd.size(), lineEnd.size(), lineEnd) != 0)
    return std::string();
  value.resize(value.size() - lineEnd.size());
  EXPECT_EQ(value.size(), 2 + 2 * characters) << value;
  EXPECT_EQ(value.find_first_not_of("0123456789ABCDEF"), std::string::npos) << value;
  return value;
}

TEST(PasswdxTool, HelpSaysItIsNoEncryption) {
  for (const char *option : {"-h", "--help"}) {
    ProcessResult r = Passwdx("", {option});
    EXPECT_EQ(r.exitCode, 0) << option;
    EXPECT_NE(r.stdoutText.find("casual look"), std::string::npos) << r.stdoutText;
    EXPECT_NE(r.stdoutText.find("It is NO encryption"), std::string::npos) << r.stdoutText;
    EXPECT_NE(r.stdoutText.find("never taken from the command line"), std::string::npos);
    EXPECT_EQ(r.stderrText, "");
  }
}

// Nothing is written to standard output for a password that a PASSWDX value
// cannot carry, nor for one given on the command line.
TEST(PasswdxTool, RefusedPasswords) {
  struct Case {
    const char *what;
    std::string input;
    std::vector<std::string> arguments;
    const char *message;
  };
  const Case cases[] = {
      {"password as an argument", "", {"hunter22"}, "never from the command line"},
      {"no input", "", {}, "no password given"},
      {"empty line", "\n", {}, "no password given"},
      {"33 characters", std::string(33, 'a') + "\n", {}, "more than 32 characters"},
      {"a long line", std::string(5000, 'a') + "\n", {}, "more than 32 characters"},
      {"a blank", "pass word\n", {}, "has a blank"},
      {"a tab", "pass\tword\n", {}, "has a blank or a tab"},
      {"a leading double quote", "\"password\"\n", {}, "starts with a double quote"},
      {"a NUL character", std::string("pass\0word\n", 10), {}, "NUL character"},
  };
  for (const Case &c : cases) {
    ProcessResult r = Passwdx(c.input, c.arguments);
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_EQ(r.stdoutText, "") << c.what;
    EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << c.what << ": " << r.stderrText;
    EXPECT_EQ(r.stderrText.find("hunter22"), std::string::npos) << c.what;
  }
}

// Each value, put into a connection string as PASSWDX, is rewritten by the
// logon to PASSWD=<password>; the value of the demo user's password logs on.
TEST(PasswdxTool, RoundTripThroughTheLogon) {
  std::string error;
  ASSERT_TRUE(SimControlNewSystem("46C", &error)) << error;
  struct Case {
    const char *what;
    std::string password;
    std::string input; // as typed into standard input
  };
  const Case cases[] = {
      {"demo password", "welcome", "welcome\n"},
      {"one character", "x", "x\n"},
      {"32 characters", "Aa0Bb1Cc2Dd3Ee4Ff5Gg6Hh7Ii8Jj9Kk", "Aa0Bb1Cc2Dd3Ee4Ff5Gg6Hh7Ii8Jj9Kk\n"},
      {"punctuation", "!#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\"", "!#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\"\n"},
      {"bytes above 127", "\xE4\xF6\xFC\xDF\xFF\x80", "\xE4\xF6\xFC\xDF\xFF\x80\n"},
      {"carriage return and line feed", "welcome", "welcome\r\n"},
      {"no line end", "welcome", "welcome"},
  };
  for (const Case &c : cases) {
    std::string value = ValueFor(c.input, c.password.size());
    ASSERT_FALSE(value.empty()) << c.what;
    bool right = c.password == "welcome";
    std::string user = right ? "DEMO" : "NOBODY";
    std::string text = "CLIENT=800 USER=" + user + " PASSWDX=" + value;
    std::vector<char> connection(text.begin(), text.end());
    connection.push_back('\0');
    Session *session = SessionCreate(nullptr);
    ASSERT_NE(session, nullptr);
    int result = SessionOpen(session, connection.data());
    EXPECT_EQ(std::string(connection.data()), "CLIENT=800 USER=" + user + " PASSWD=" + c.password +
                                                  std::string(c.password.size() + 3, ' '))
        << c.what;
    if (right) {
      EXPECT_EQ(result, 0) << c.what << ": " << session->message;
    }
    SessionDestroy(session);
  }
}

// A new key each run; whatever key a run picks (one character value is out
// of reach of each key, so some runs must pick again), the value reads back.
TEST(PasswdxTool, EveryRunReadsBack) {
  const std::string password = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"; // 32 different characters
  std::set<std::string> keys;
  for (int run = 0; run < 16; ++run) {
    std::string value = ValueFor(password + "\n", password.size());
    ASSERT_FALSE(value.empty());
    char back[kScrambleMaxPassword + 1] = {};
    StringUnscramble(back, value.c_str());
    EXPECT_EQ(std::string(back), password) << value;
    keys.insert(value.substr(0, 2));
  }
  EXPECT_GE(keys.size(), 2u); // 16 equal keys out of 256 do not happen by chance
}

// Interrupted at its prompt, on a terminal, the tool ends by the interrupt,
// gives no value and leaves the terminal echoing as before. On Windows the
// console's Ctrl+C handler ends the process, with an exit code of its own.
TEST(PasswdxTool, AnInterruptAtThePromptRestoresTheEcho) {
  TerminalResult r = RunInTerminal({CommandPath("vortel-passwdx")}, "Password: ", "sec\x03");
  size_t prompt = r.output.find("Password: ");
  ASSERT_NE(prompt, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find_first_not_of(" \r\n", prompt + 10), std::string::npos) << r.output;
  if (!CommandsAreWindows()) {
    EXPECT_EQ(r.signal, SIGINT) << r.output;
  }
  EXPECT_TRUE(r.echoOn);
}

// A password typed on the terminal (the console, for the Windows build) is
// not echoed, and its value is printed: a carriage return ends the line on
// both.
TEST(PasswdxTool, APasswordTypedOnTheTerminal) {
  TerminalResult r = RunInTerminal({CommandPath("vortel-passwdx")}, "Password: ", "welcome\r");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Password: "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("welcome"), std::string::npos) << r.output;
  EXPECT_TRUE(r.echoOn);
}

} // namespace
