// Process: runs a program as a child process for command-line tests.
//
// Owns: nothing; results are plain values.
#ifndef VORTEL_TESTS_SUPPORT_PROCESS_H
#define VORTEL_TESTS_SUPPORT_PROCESS_H

#include <optional>
#include <string>
#include <vector>

struct ProcessResult {
  int exitCode = -1;  // the exit code; -1 when the child did not exit normally
  int signal = 0;     // the signal that ended the child, 0 when it exited
  std::string stdoutText;
  std::string stderrText;
};

// Runs argv[0] (looked up on PATH when it holds no '/') with argv as its
// arguments and waits for it. stdinText, when given, is written to the
// child's standard input, which is then closed; without it the child reads
// an empty input. workingDirectory, when not empty, is the child's current
// directory. Standard output and error are collected whole, byte for byte.
// A child that cannot be started ends with exit code 127 and the reason on
// its standard error.
ProcessResult RunProcess(const std::vector<std::string> &argv,
                         const std::optional<std::string> &stdinText = std::nullopt,
                         const std::string &workingDirectory = std::string());

// What a program run on a terminal did.
struct TerminalResult {
  int exitCode = -1;   // -1 when the child did not exit normally
  int signal = 0;      // the signal that ended the child, 0 when it exited
  std::string output;  // everything it wrote to the terminal, as text (see below)
  bool echoOn = false; // the terminal echoes input after the child ended
};

// Runs argv on a new pseudo-terminal (its standard input, output and error,
// with echo on), waits until its output shows prompt and the terminal
// echoes no more (the program reads without echo), then types typed: a
// control character such as "\x03" makes the terminal send its signal.
// Output is looked at as text: without the terminal's control sequences,
// a move of the cursor to the right as blanks (a console that draws the
// screen itself, as wine's does, sends them between the characters).
// Waits at most 20 seconds for each step.
TerminalResult RunInTerminal(const std::vector<std::string> &argv, const std::string &prompt,
                             const std::string &typed);

// A path inside the build directory, from the VORTEL_BUILD environment
// variable that the test runner sets: BuildPath("bin/vortel").
std::string BuildPath(const std::string &relative);

// The path of one of the project's commands: "vortel", "vortel-table",
// "vortel-sim" or "vortel-passwdx". When VORTEL_TEST_SERVED is set (the
// test runs a second time over TCP), vortel and vortel-table are the links
// in the build's served/ folder, which run each invocation against a
// server started for it; when VORTEL_TEST_WINE is set as well, those links
// run the Windows build's .exe under wine, and vortel-passwdx is one of them.
std::string CommandPath(const std::string &name);

// True when the commands under test are the Windows build's, run under wine
// (VORTEL_TEST_WINE names that build; the run is served as well).
bool CommandsAreWindows();

// text as a text-mode stream of the commands' platform writes it: on
// Windows each line feed becomes a carriage return and a line feed;
// elsewhere text stays as it is. Expected outputs of text-mode streams
// (standard error, the usage text, structure descriptions, delimited data)
// and input files read as text go through it; binary data does not.
std::string PlatformText(const std::string &text);

// The folders of those commands, as a PATH list (served/ first when served).
std::string CommandSearchPath();

// A path inside the source directory, from VORTEL_SOURCE.
std::string SourcePath(const std::string &relative);

#endif
