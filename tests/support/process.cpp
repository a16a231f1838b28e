// POSIX implementation: fork, exec and one poll loop that feeds standard
// input and drains standard output and error together, so that a child
// writing much to one stream never blocks on a full pipe.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Pipe {
  int read = -1;
  int write = -1;
};

bool openPipe(Pipe &pipe) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return false;
  pipe.read = fds[0];
  pipe.write = fds[1];
  return true;
}

void closeFd(int &fd) {
  if (fd >= 0)
    ::close(fd);
  fd = -1;
}

// In the child: wire the pipes to descriptors 0, 1, 2 and exec. Only
// async-signal-safe calls from here on.
[[noreturn]] void execChild(const std::vector<std::string> &argv, char *const *args, Pipe &in,
                            Pipe &out, Pipe &err, const std::string &workingDirectory) {
  ::signal(SIGPIPE, SIG_DFL);
  if (in.read >= 0) {
    ::dup2(in.read, 0);
  } else {
    int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
  }
  ::dup2(out.write, 1);
  ::dup2(err.write, 2);
  auto fail = [](const char *what) {
    if (::write(2, what, std::strlen(what)) < 0)
      ::_exit(127);
    ::_exit(127);
  };
  if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0)
    fail("RunProcess: cannot change to the working directory\n");
  ::execvp(argv[0].c_str(), args);
  fail("RunProcess: cannot start the program\n");
  ::_exit(127);
}

void appendAvailable(int &fd, std::string &text) {
  char buffer[65536];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0)
    text.append(buffer, static_cast<size_t>(n));
  else if (n == 0 || errno != EINTR)
    closeFd(fd);
}

} // namespace

ProcessResult RunProcess(const std::vector<std::string> &argv,
                         const std::optional<std::string> &stdinText,
                         const std::string &workingDirectory) {
  ProcessResult result;
  if (argv.empty()) {
    ADD_FAILURE() << "RunProcess needs at least the program name";
    return result;
  }
  std::vector<char *> args;
  for (const std::string &word : argv)
    args.push_back(const_cast<char *>(word.c_str()));
  args.push_back(nullptr);

  Pipe in, out, err;
  if ((stdinText && !openPipe(in)) || !openPipe(out) || !openPipe(err)) {
    ADD_FAILURE() << "RunProcess: pipe: " << std::strerror(errno);
    return result;
  }
  // A child that stops reading early must not kill this process with SIGPIPE.
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  pid_t pid = ::fork();
  if (pid == 0)
    execChild(argv, args.data(), in, out, err, workingDirectory);
  closeFd(in.read);
  closeFd(out.write);
  closeFd(err.write);
  if (pid < 0) {
    ADD_FAILURE() << "RunProcess: fork: " << std::strerror(errno);
    closeFd(in.write);
    closeFd(out.read);
    closeFd(err.read);
    ::sigaction(SIGPIPE, &previous, nullptr);
    return result;
  }

  size_t written = 0;
  if (in.write >= 0)
    ::fcntl(in.write, F_SETFL, ::fcntl(in.write, F_GETFL) | O_NONBLOCK);
  if (in.write >= 0 && stdinText->empty())
    closeFd(in.write);
  while (out.read >= 0 || err.read >= 0 || in.write >= 0) {
    pollfd fds[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR)
        continue;
      ADD_FAILURE() << "RunProcess: poll: " << std::strerror(errno);
      break;
    }
    if (fds[0].revents)
      appendAvailable(out.read, result.stdoutText);
    if (fds[1].revents)
      appendAvailable(err.read, result.stderrText);
    if (fds[2].revents) {
      ssize_t n = ::write(in.write, stdinText->data() + written, stdinText->size() - written);
      if (n > 0)
        written += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == stdinText->size())
        closeFd(in.write); // done, or the child closed its input
    }
  }
  closeFd(in.write);
  closeFd(out.read);
  closeFd(err.read);
  ::sigaction(SIGPIPE, &previous, nullptr);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  return result;
}

namespace {

std::string pathFrom(const char *variable, const std::string &relative) {
  const char *root = std::getenv(variable);
  if (!root) {
    ADD_FAILURE() << variable << " is not set; run the tests through ctest";
    return relative;
  }
  return std::string(root) + "/" + relative;
}

} // namespace

std::string BuildPath(const std::string &relative) { return pathFrom("VORTEL_BUILD", relative); }

std::string SourcePath(const std::string &relative) { return pathFrom("VORTEL_SOURCE", relative); }

namespace {

bool served() { return std::getenv("VORTEL_TEST_SERVED") != nullptr; }

} // namespace

bool CommandsAreWindows() { return std::getenv("VORTEL_TEST_WINE") != nullptr; }

std::string PlatformText(const std::string &text) {
  if (!CommandsAreWindows())
    return text;
  std::string written;
  for (char c : text) {
    if (c == '\n')
      written += '\r';
    written += c;
  }
  return written;
}

std::string CommandPath(const std::string &name) {
  bool servedName = name == "vortel" || name == "vortel-table" ||
                    (CommandsAreWindows() && name == "vortel-passwdx");
  if (served() && servedName)
    return BuildPath("served/" + name);
  return BuildPath("bin/" + name);
}

std::string CommandSearchPath() {
  std::string dirs = BuildPath("bin");
  return served() ? BuildPath("served") + ":" + dirs : dirs;
}

namespace {

// text as the terminal shows it, near enough for tests: without its control
// sequences, ESC [ ... and a final byte (cursor moves, colours, the cursor
// shown or hidden), ESC ] ... BEL (a window title), any other ESC and the
// byte after it; a move of the cursor to the right (ESC [ n C) stands for
// n blanks. A console that draws its screen itself (wine's) sends them
// between the characters and moves over blanks.
std::string terminalText(const std::string &text) {
  std::string plain;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\x1b') {
      plain += text[at];
      continue;
    }
    const size_t start = at + 2;
    char kind = at + 1 < text.size() ? text[at + 1] : '\0';
    at += 1;
    if (kind == '[') {
      while (at + 1 < text.size() && !(text[at + 1] >= 0x40 && text[at + 1] <= 0x7E))
        ++at;
      ++at;
      if (at < text.size() && text[at] == 'C') {
        std::string count = text.substr(start, at - start);
        bool digits = !count.empty() && count.size() < 4 &&
                      count.find_first_not_of("0123456789") == std::string::npos;
        plain.append(digits ? std::stoul(count) : 1, ' ');
      }
    } else if (kind == ']') {
      while (at + 1 < text.size() && text[at + 1] != '\a')
        ++at;
      ++at;
    }
  }
  return plain;
}

// Reads from the terminal's master side into *output until its text holds
// until (an empty one: until the child closed its side) or 20 seconds
// passed.
void readTerminal(int master, std::string *output, const std::string &until) {
  char buffer[512];
  for (int waited = 0; waited < 200; ) {
    if (!until.empty() && terminalText(*output).find(until) != std::string::npos)
      return;
    pollfd ready{master, POLLIN, 0};
    int polled = ::poll(&ready, 1, 100);
    if (polled == 0) {
      ++waited;
      continue;
    }
    ssize_t got = polled > 0 ? ::read(master, buffer, sizeof buffer) : -1;
    if (got <= 0)
      return; // EIO once the child's side is closed
    output->append(buffer, static_cast<size_t>(got));
  }
}

// Reads on from the master side into *output until the terminal no longer
// echoes, for at most 20 seconds: typing starts once the program reads
// without echo. wine's console puts the terminal into raw mode itself, at
// times only just after it drew the first output.
void awaitEchoOff(int master, int slave, std::string *output) {
  termios now{};
  for (int waited = 0; waited < 200; ++waited) {
    if (slave < 0 || ::tcgetattr(slave, &now) != 0 || (now.c_lflag & ECHO) == 0)
      return;
    pollfd ready{master, POLLIN, 0};
    char buffer[512];
    ssize_t got = ::poll(&ready, 1, 100) > 0 ? ::read(master, buffer, sizeof buffer) : 0;
    if (got > 0)
      output->append(buffer, static_cast<size_t>(got));
  }
}

} // namespace

TerminalResult RunInTerminal(const std::vector<std::string> &argv, const std::string &prompt,
                             const std::string &typed) {
  TerminalResult result;
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    if (master >= 0)
      ::close(master);
    return result;
  }
  std::string slaveName = ::ptsname(master);
  std::vector<char *> args;
  for (const std::string &word : argv)
    args.push_back(const_cast<char *>(word.c_str()));
  args.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    int slave = ::open(slaveName.c_str(), O_RDWR);
    if (slave < 0)
      ::_exit(127);
    ::ioctl(slave, TIOCSCTTY, 0);
    termios settings{};
    ::tcgetattr(slave, &settings);
    settings.c_lflag |= ECHO | ISIG;
    ::tcsetattr(slave, TCSANOW, &settings);
    for (int fd = 0; fd < 3; ++fd)
      ::dup2(slave, fd);
    ::close(master);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  // Kept open here, so that the terminal's settings can still be read after
  // the child ended.
  int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  readTerminal(master, &result.output, prompt);
  awaitEchoOff(master, slave, &result.output);
  if (::write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
    ADD_FAILURE() << "cannot type on the terminal";
  int status = 0;
  for (int waited = 0; waited < 200 && ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 100) > 0) {
      char buffer[512];
      ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got > 0)
        result.output.append(buffer, static_cast<size_t>(got));
    }
    status = 0;
  }
  if (::waitpid(child, &status, WNOHANG) == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ADD_FAILURE() << "the program on the terminal did not end";
  }
  if (WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  result.output = terminalText(result.output);
  termios after{};
  result.echoOn = slave >= 0 && ::tcgetattr(slave, &after) == 0 && (after.c_lflag & ECHO) != 0;
  if (slave >= 0)
    ::close(slave);
  ::close(master);
  return result;
}
