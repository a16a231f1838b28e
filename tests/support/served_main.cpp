// vortel-served: runs vortel or vortel-table against a `vortel-sim serve`
// started for the run, so that a test written for the embedded system runs
// unchanged over TCP. Installed under the commands' names (links in the
// build's served/ folder); the name it was called by picks the command.
//
// The connection string's SIMDB entry names the file the server serves (in
// the run's working directory); without it the server serves a fresh
// in-memory demo system, as each embedded run has one. A connection string
// that names a host already, or a SIMDB file that cannot be served (the
// message would then come from the server, not the command), runs the
// command as it is; any other failure to start a server ends with 125.
//
// With VORTEL_TEST_WINE set to the Windows build's folder, the command is
// that build's .exe run under wine (vortel-passwdx too, which needs no
// server), so that the same tests check vortel.exe against a Linux server.
#include "tests/support/server_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string buildPath(const char *relative) {
  const char *root = std::getenv("VORTEL_BUILD");
  return std::string(root != nullptr ? root : ".") + "/" + relative;
}

// The index of the word that holds the connection string and the prefix
// before its value ("-c" inline, "--connection="); -1 when there is none.
int connectionWord(std::vector<std::string> &words, size_t *prefix) {
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string &w = words[i];
    if ((w == "-c" || w == "-C" || w == "--connection") && i + 1 < words.size()) {
      *prefix = 0;
      return static_cast<int>(i + 1);
    }
    if (w.rfind("--connection=", 0) == 0) {
      *prefix = 13;
      return static_cast<int>(i);
    }
    if (w.size() > 2 && (w.rfind("-c", 0) == 0 || w.rfind("-C", 0) == 0) && w[2] != '-') {
      *prefix = 2;
      return static_cast<int>(i);
    }
  }
  return -1;
}

int runCommand(std::vector<std::string> &words) {
  std::vector<char *> args;
  for (std::string &w : words)
    args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(args[0], args.data());
    std::perror("vortel-served: exec");
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    std::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The program a name stands for: the Linux build's, or the Windows build's
// .exe under wine.
std::vector<std::string> commandFor(const std::string &name) {
  std::string relative = "bin/" + name;
  const char *windows = std::getenv("VORTEL_TEST_WINE");
  if (windows == nullptr)
    return {buildPath(relative.c_str())};
  return {"/usr/bin/env", "wine", std::string(windows) + "/" + relative + ".exe"};
}

} // namespace

int main(int argc, char **argv) {
  std::string name = argv[0];
  name = name.substr(name.find_last_of('/') + 1);
  if (name != "vortel-table" && name != "vortel-passwdx")
    name = "vortel";
  std::vector<std::string> words = commandFor(name);
  words.insert(words.end(), argv + 1, argv + argc);
  size_t prefix = 0;
  int at = connectionWord(words, &prefix);
  if (at < 0 || strcasestr(words[at].c_str(), "ASHOST=") != nullptr)
    return runCommand(words);
  ServerProcess server;
  std::string simdb, why;
  std::string connection = words[at].substr(prefix);
  ServedConnection(connection, "", &simdb);
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) {
    std::perror("vortel-served: getcwd");
    return 125;
  }
  if (!server.Start(buildPath("bin/vortel-sim"), simdb, cwd, &why)) {
    // A file that is no system is the command's error to report, as it
    // reports it embedded; anything else is a fault of the test setup.
    if (why.find("cannot serve") != std::string::npos &&
        why.find("Cannot listen") == std::string::npos)
      return runCommand(words);
    std::fprintf(stderr, "vortel-served: no server: %s\n", why.c_str());
    return 125;
  }
  words[at] = words[at].substr(0, prefix) + ServedConnection(connection, server.ConnectionEntries(), &simdb);
  int code = runCommand(words);
  server.Stop(SIGTERM);
  return code;
}
