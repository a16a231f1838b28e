// vortel-passwdx: turns a password into a PASSWDX value for a connection
// string. The value is a random key pair followed by one pair per password
// character; pair v stands for (kScrambleTable[v - 1] - key) mod 256, which is
// exactly what the logon's StringUnscramble reads back.
#include "core/process_guard.h"
#include "core/string.h"
#include "tools/terminal.h"
#include "version/version.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

namespace {

constexpr const char *kHelp =
    "Usage: vortel-passwdx [-h | --help | --version]\n"
    "\n"
    "Reads a password from standard input (with a prompt that does not echo\n"
    "when standard input is a terminal) and writes its PASSWDX value to\n"
    "standard output, for a connection string such as\n"
    "  \"ASHOST=host SYSNR=00 CLIENT=000 USER=name PASSWDX=<value>\"\n"
    "vortel rewrites PASSWDX=<value> to PASSWD=<password> just before the logon.\n"
    "\n"
    "The password is never taken from the command line, where other users of\n"
    "the machine can see it. It has 1 to 32 characters, no blanks or tabs, and\n"
    "does not start with a double quote. Each run picks a new random key, so\n"
    "one password has many values.\n"
    "\n"
    "PASSWDX only hides a password from a casual look. It is NO encryption:\n"
    "anyone who has the value can read the password back at once. Protect a\n"
    "connection string with PASSWDX exactly as you would the password itself.\n"
    "\n"
    "--version prints the version of vortel-passwdx and its RFC backend.\n";

// Index of each value in the scramble table (the table is a permutation).
constexpr std::array<int, 256> makeInverse() {
  std::array<int, 256> inverse{};
  for (int i = 0; i < 256; ++i)
    inverse[kScrambleTable[static_cast<size_t>(i)] & 0xFFu] = i;
  return inverse;
}
constexpr std::array<int, 256> kInverse = makeInverse();

constexpr size_t kValueSize = 2 + 2 * kScrambleMaxPassword + 1;

// Writes the value of password under key into value. 0 when a character
// needs table entry 256 (pair value 100 does not fit two digits, and 00 is
// no pair): the caller then tries another key.
int encode(std::string_view password, unsigned key, char *value) {
  std::snprintf(value, kValueSize, "%02X", key);
  size_t at = 2;
  for (char c : password) {
    int index = kInverse[(static_cast<unsigned char>(c) + key) & 0xFFu];
    if (index == 255)
      return 0;
    std::snprintf(value + at, kValueSize - at, "%02X", static_cast<unsigned>(index + 1));
    at += 2;
  }
  return 1;
}

// The message for a password that cannot be carried, or null.
const char *refusal(std::string_view password) {
  if (password.empty())
    return "no password given";
  if (password.size() > kScrambleMaxPassword)
    return "the password has more than 32 characters";
  if (!StringIsPlainValue(password.data())) // the view ends at the buffer's terminator
    return "the password has a blank or a tab, or starts with a double quote: a connection string "
           "cannot carry it as a plain value";
  return nullptr;
}

int run(char *password, size_t size) {
  int cut = 0;
  long length = TerminalIsInteractive(stdin) ? TerminalReadHidden("Password: ", password, size, &cut)
                                             : TerminalReadLine(password, size, &cut);
  std::string_view text(password);
  const char *problem = length < 0                                  ? "no password given"
                        : cut                                       ? "the password has more than 32 characters"
                        : text.size() != static_cast<size_t>(length) ? "the password has a NUL character"
                                                                    : refusal(text);
  if (problem) {
    std::fprintf(stderr, "vortel-passwdx: %s.\n", problem);
    return 1;
  }
  // A random key per run. For each key exactly one character value is out
  // of reach, so a few tries always find a key that carries every character.
  std::random_device random;
  std::uniform_int_distribution<unsigned> keys(0, 255);
  char value[kValueSize] = {};
  for (int tries = 0; tries < 1000; ++tries) {
    if (!encode(text, keys(random), value))
      continue;
    // Read it back the way the logon will, before handing it out.
    char check[kScrambleMaxPassword + 1] = {};
    StringUnscramble(check, value);
    bool same = StringScrambleCheck(value, std::strlen(value)) && text == check;
    StringWipe(check, sizeof check);
    if (!same)
      break;
    std::printf("%s\n", value);
    StringWipe(value, sizeof value); // the value gives the password back at once
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  StringWipe(value, sizeof value);
  std::fputs("vortel-passwdx: the value does not read back to the password.\n", stderr);
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  ProcessGuardSecrets();
  // Standard input unbuffered, so that no copy of the password stays in the
  // stream's buffer: the one copy is the buffer below, wiped at the end.
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return VersionWrite(stdout, "vortel-passwdx") ? 0 : 1;
  if (argc > 1) {
    std::fputs("vortel-passwdx: takes no arguments; the password is read from standard input, never from "
               "the command line, where other users can see it (see vortel-passwdx --help).\n",
               stderr);
    return 1;
  }
  // Room for one character more than a value carries, to tell a long
  // password from one that just fits.
  char password[kScrambleMaxPassword + 2] = {};
  int result = run(password, sizeof password);
  StringWipe(password, sizeof password);
  return result;
}
