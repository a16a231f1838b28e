#include "tools/terminal.h"


#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// The terminal settings to put back when a signal ends the process while
// the echo is off.
termios echoSaved{};
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restoreAndResend(int signal) {
  tcsetattr(STDIN_FILENO, TCSANOW, &echoSaved); // safe in a signal handler
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
#endif

// Switches the echo of standard input off for the life of the object, if it
// is a terminal, and back to what it was afterwards.
class EchoOff {
public:
  EchoOff() {
#ifdef _WIN32
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    active_ = GetConsoleMode(input_, &saved_) != 0 &&
              SetConsoleMode(input_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
#else
    active_ = tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (active_) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // An interrupt at the prompt must not leave the terminal without echo.
      echoSaved = saved_;
      struct sigaction handler {};
      handler.sa_handler = restoreAndResend;
      sigemptyset(&handler.sa_mask);
      for (size_t i = 0; i < kSignals; ++i)
        sigaction(kEndingSignals[i], &handler, &previous_[i]);
      active_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
      if (!active_)
        restoreHandlers();
    }
#endif
  }
  ~EchoOff() {
    if (!active_)
      return;
#ifdef _WIN32
    SetConsoleMode(input_, saved_);
#else
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    restoreHandlers();
#endif
  }
  EchoOff(const EchoOff &) = delete;
  EchoOff &operator=(const EchoOff &) = delete;

private:
  bool active_ = false;
#ifdef _WIN32
  HANDLE input_ = nullptr;
  DWORD saved_ = 0;
#else
  static constexpr size_t kSignals = sizeof kEndingSignals / sizeof kEndingSignals[0];
  void restoreHandlers() {
    for (size_t i = 0; i < kSignals; ++i)
      sigaction(kEndingSignals[i], &previous_[i], nullptr);
  }
  termios saved_{};
  struct sigaction previous_[kSignals] = {};
#endif
};

} // namespace

int TerminalIsInteractive(std::FILE *stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) ? 1 : 0;
#else
  return isatty(fileno(stream)) ? 1 : 0;
#endif
}

long TerminalReadLine(char *buffer, size_t size, int *cut) {
  size_t length = 0;
  int c = EOF;
  *cut = 0;
  while ((c = std::getchar()) != EOF && c != '\n') {
    if (length + 1 < size)
      buffer[length++] = static_cast<char>(c);
    else
      *cut = 1;
  }
  if (length > 0 && buffer[length - 1] == '\r' && !*cut)
    --length;
  buffer[length] = '\0';
  return (c == EOF && length == 0 && !*cut) ? -1 : static_cast<long>(length);
}

long TerminalReadHidden(const char *prompt, char *buffer, size_t size, int *cut) {
  long result;
  {
    // Echo off before the prompt shows, so that nothing typed at once after
    // it is echoed.
    EchoOff echoOff;
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    result = TerminalReadLine(buffer, size, cut);
  }
  std::fputc('\n', stderr); // the line end the user typed was not echoed
  return result;
}
