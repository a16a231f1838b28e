// ServerProcess: fork and exec of vortel-sim serve, its first line read
// through a pipe.
#include "tests/support/server_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <strings.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The server's first line on fd, waited for up to timeoutMs; "" when it
// ended (or said nothing) first.
std::string firstLine(int fd, int timeoutMs) {
  // Reads until a newline has arrived and returns all bytes read, which may run past that newline;
  // each poll gets only the time left, so the whole wait stays within timeoutMs.
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    pollfd p{fd, POLLIN, 0};
    // A passed deadline, a poll timeout (0) and a poll error, EINTR included, all end the wait
    // with "".
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
      return "";
    char buffer[256];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read of 0 means the child closed its stdout, mostly by ending, before it wrote a full
    // line.
    if (n <= 0)
      return "";
    line.append(buffer, static_cast<size_t>(n));
  }
  return line;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

// After Detach both pid_ and logPath_ are cleared, so neither the kill nor the removal happens.
ServerProcess::~ServerProcess() {
  if (pid_ > 0)
    Stop(SIGKILL);
  if (!logPath_.empty())
    std::remove(logPath_.c_str());
}

bool ServerProcess::Start(const std::string &simPath, const std::string &file,
                          const std::string &directory, std::string *why) {
  // One log file serves every port attempt; each child opens it with O_TRUNC, so Log() holds only
  // the latest attempt's output.
  if (logPath_.empty()) {
    char pattern[] = "/tmp/vortel-served-XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd < 0) {
      *why = "cannot create the server's log file";
      return false;
    }
    ::close(fd);
    logPath_ = pattern;
  }
  // Spread parallel test processes over the numbers, then walk on.
  int first = static_cast<int>(::getpid() % 100);
  // Numbers wrap at 100: pid 12345 tries 45 to 99, then 0 to 44. Any failure that is not a taken
  // port ends the search at once.
  for (int i = 0; i < 100; ++i) {
    bool portTaken = false;
    if (startOn(simPath, file, directory, (first + i) % 100, &portTaken, why))
      return true;
    if (!portTaken)
      return false;
  }
  *why = "no free port from 3300 to 3399";
  return false;
}

bool ServerProcess::startOn(const std::string &simPath, const std::string &file,
                            const std::string &directory, int number, bool *portTaken,
                            std::string *why) {
  // Room for two digits and the terminator; number is 0 to 99, so 7 becomes "07".
  char nn[3];
  std::snprintf(nn, sizeof nn, "%02d", number);
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the exec'd server, while dup2 onto descriptor 1 clears
  // that flag, so the server still writes its stdout into the pipe.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    *why = "pipe failed";
    return false;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    int log = ::open(logPath_.c_str(), O_WRONLY | O_TRUNC);
    ::dup2(out[1], 1);
    ::dup2(log, 2);
    if (::chdir(directory.c_str()) != 0)
      ::_exit(126);
    if (file.empty())
      ::execl(simPath.c_str(), simPath.c_str(), "serve", "--sysnr", nn, static_cast<char *>(nullptr));
    else
      ::execl(simPath.c_str(), simPath.c_str(), "serve", file.c_str(), "--sysnr", nn,
              static_cast<char *>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent closes its write end first; otherwise read would never see end of file when the
  // child ends. A failed fork counts as no line.
  std::string line = pid > 0 ? firstLine(out[0], 30000) : "";
  ::close(out[0]);
  // Any first line at all counts as started; its content is not checked.
  if (pid > 0 && !line.empty()) {
    pid_ = pid;
    sysnr_ = nn;
    return true;
  }
  // Killing and reaping the failed child leaves no zombie and frees its port before the next
  // number.
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    waitFor(pid);
  }
  *why = Log();
  *portTaken = why->find("Cannot listen") != std::string::npos &&
               why->find("in use") != std::string::npos;
  return false;
}

// pid_ is reset, so a later Stop or the destructor sends nothing more to a reused id.
int ServerProcess::Stop(int signal) {
  if (pid_ <= 0)
    return -1;
  ::kill(pid_, signal);
  int code = waitFor(pid_);
  pid_ = -1;
  return code;
}

// Clearing logPath_ keeps the destructor from removing the file; returns -1 when no server runs.
long ServerProcess::Detach() {
  long pid = pid_;
  pid_ = -1;
  logPath_.clear();
  return pid;
}

namespace {

// Whether pid names a process that has not ended: one that ended and that
// nobody waits for stays a zombie ('Z' in its stat line) until reaped.
bool alive(pid_t pid) {
  // Signal 0 only tests that the process exists and may be signalled.
  if (::kill(pid, 0) != 0)
    return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The last ')' ends the command name, which may itself hold ')' or blanks; the state letter
  // follows it. An unreadable stat line counts as alive.
  size_t end = line.rfind(')');
  return end == std::string::npos || line.compare(end, 3, ") Z") != 0;
}

// Whether pid runs vortel-sim: a process id in a file left from an earlier
// run may name another program by now.
bool runsSim(pid_t pid) {
  // The first NUL-ended field of cmdline is argv[0], matched by suffix; an unreadable file gives
  // "" and so counts as no server.
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string program;
  std::getline(in, program, '\0');
  const std::string name = "vortel-sim";
  return program.size() >= name.size() &&
         program.compare(program.size() - name.size(), name.size(), name) == 0;
}

} // namespace

bool ServerProcessStopDetached(long pid) {
  if (pid <= 0 || !runsSim(static_cast<pid_t>(pid)))
    return true; // no server there (any more)
  if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
    return false;
  // 200 checks, 50 ms apart, make the 10-second wait.
  for (int waited = 0; waited < 200; ++waited) {
    if (!alive(static_cast<pid_t>(pid)))
      return true;
    ::usleep(50000);
  }
  return false;
}

std::string ServerProcess::Log() const {
  std::ifstream in(logPath_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Entries are split at blanks and tabs, and quotes keep blanks inside one, so USER=DEMO SIMDB="a
// b.db" gives *simdb a b.db and returns "USER=DEMO " plus entries; the SIMDB key matches in any
// case, a later one overwrites an earlier, and runs of blanks become one.
std::string ServedConnection(const std::string &connection, const std::string &entries,
                             std::string *simdb) {
  simdb->clear();
  std::string kept;
  size_t at = 0;
  while (at < connection.size()) {
    while (at < connection.size() && isBlank(connection[at]))
      ++at;
    size_t start = at;
    bool quoted = false;
    while (at < connection.size() && (quoted || !isBlank(connection[at]))) {
      if (connection[at] == '"')
        quoted = !quoted;
      ++at;
    }
    std::string entry = connection.substr(start, at - start);
    // Trailing blanks leave an empty entry at the end, which is skipped.
    if (entry.empty())
      continue;
    if (strncasecmp(entry.c_str(), "SIMDB=", 6) == 0) {
      *simdb = entry.substr(6);
      if (simdb->size() >= 2 && simdb->front() == '"' && simdb->back() == '"')
        *simdb = simdb->substr(1, simdb->size() - 2);
      continue;
    }
    kept += (kept.empty() ? "" : " ") + entry;
  }
  // With entries "" and kept entries, the result ends in one blank.
  return kept + (kept.empty() ? "" : " ") + entries;
}
