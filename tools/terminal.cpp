#include "tools/terminal.h"


#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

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
      active_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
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
  termios saved_{};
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

int TerminalBinaryOutput(std::FILE *stream) {
#ifdef _WIN32
  return _setmode(_fileno(stream), _O_BINARY) != -1 ? 1 : 0;
#else
  (void)stream;
  return 1;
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
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  long result;
  {
    EchoOff echoOff;
    result = TerminalReadLine(buffer, size, cut);
  }
  std::fputc('\n', stderr); // the line end the user typed was not echoed
  return result;
}
