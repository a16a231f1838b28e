/*
 * Reads one entry of a saprfc.ini-style profile. ConnectionProfileRead picks the file from
 * RFC_INI, or saprfc.ini when RFC_INI names none, and hands it to a Reader. The Reader's read
 * pulls bytes through nextLine, trims each line and passes it to take. take tracks which DEST
 * entry each line belongs to, and keep checks every key of the wanted entry with a
 * ConnectionSettingsBuilder before storing it in found_. Flags carry state from line to line, so
 * lines must be fed in file order, and found_ reaches the caller only when the whole file has
 * passed.
 */
#include "rfc/connection_profile.h"

#include "rfc/connection_string.h"
#include "wire/wire.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace {

std::string upper(std::string text) {
  // The cast to unsigned char keeps std::toupper defined for bytes above 127.
  for (char &c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string &text) {
  // Strips blanks, tabs and carriage returns at both ends, so lines of files with CRLF endings
  // lose their '\r': "  a b \r" gives "a b", and a line of blanks only gives "".
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The file RFC_INI names; null when it names none (unset or empty).
const char *namedFile() {
  const char *named = std::getenv("RFC_INI");
  return named && named[0] != '\0' ? named : nullptr;
}

// Reads the lines of one file and keeps the entry asked for.
class Reader {
public:
  Reader(std::string file, const std::string &dest) : file_(std::move(file)), dest_(upper(dest)) {}
  // Wipes every value still held. After a successful read this is whatever *pairs held before,
  // since the swap moved it here.
  ~Reader() {
    for (ConnectionProfilePair &pair : found_)
      WireWipe(&pair.second);
  }

  bool read(std::vector<ConnectionProfilePair> *pairs, std::string *message) {
    std::ifstream in(file_, std::ios::binary);
    if (!in)
      return fail(message, "DEST=" + dest_ + " names an entry of " + file_ + ", which cannot be read" +
                               (namedFile() ? "" : " (set RFC_INI to name another file)"));
    std::string line;
    WireWipeGuard wipeLine(line);
    // nextLine clears *more at the end of the file, so a last line without a line feed is still
    // taken when it holds any byte.
    for (bool more = true; more;) {
      bool any = false;
      if (!nextLine(in, &line, &any, &more, message))
        return false;
      if (any && !take(trimmed(line), message))
        return false;
    }
    if (in.bad())
      return fail(message, file_ + " cannot be read to its end");
    if (!seen_)
      return fail(message, file_ + " holds no entry DEST=" + dest_);
    if (!typeA_)
      return fail(message, "Entry DEST=" + dest_ + " of " + file_ + " has no TYPE=A");
    // Swapping hands the checked pairs to the caller without copying their values.
    pairs->swap(found_);
    return true;
  }

private:
  bool fail(std::string *message, const std::string &text) {
    *message = text;
    return false;
  }
  // Reads the next line of in into *line, without its line feed, and
  // counts it: *any is false at the end of the file, and *more false when
  // nothing follows. A line is refused at its first character beyond
  // kConnectionProfileLineMost, the file at its first byte beyond
  // kConnectionProfileFileMost, so that neither is held beyond them.
  bool nextLine(std::istream &in, std::string *line, bool *any, bool *more, std::string *message) {
    line->clear();
    int c;
    while ((c = in.get()) != std::char_traits<char>::eof()) {
      // number_ rises once per line, on its first byte, so where() names the line now being read.
      if (!*any)
        ++number_;
      *any = true;
      // bytes_ counts line feeds too and runs across all lines, so the limit applies to the whole
      // file.
      if (++bytes_ > kConnectionProfileFileMost)
        return fail(message, file_ + " is longer than " + std::to_string(kConnectionProfileFileMost) + " bytes");
      if (c == '\n')
        return true;
      if (line->size() == kConnectionProfileLineMost)
        return fail(message, where() + "is longer than " + std::to_string(kConnectionProfileLineMost) +
                                 " characters");
      *line += static_cast<char>(c);
    }
    *more = false;
    return true;
  }

  // Ends in a blank so that the text of the message can follow it directly.
  std::string where() const { return "Line " + std::to_string(number_) + " of " + file_ + " "; }

  // One line, without the blanks around it.
  bool take(const std::string &line, std::string *message) {
    if (line.empty() || line[0] == '*' || line[0] == '#')
      return true;
    size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
      return fail(message, where() + "is no KEY=value line");
    std::string key = upper(trimmed(line.substr(0, equals)));
    std::string value = trimmed(line.substr(equals + 1));
    WireWipeGuard wipeValue(value);
    if (key == "DEST") {
      // Any DEST line ends the current entry, and the names are compared in upper case, so
      // "dest=Prod" matches the entry asked for as "PROD".
      inEntry_ = upper(value) == dest_;
      // seen_ already set means the same name is beginning a second time.
      if (inEntry_ && seen_)
        return fail(message, where() + "begins a second entry DEST=" + dest_);
      seen_ = seen_ || inEntry_;
      started_ = true;
      return true;
    }
    // Once started_ is set it stays set, so only lines above the very first DEST line are refused.
    if (!started_)
      return fail(message, where() + "comes before the first DEST= line");
    // Lines of other entries are accepted unchecked. Only the entry asked for goes through keep.
    return !inEntry_ || keep(key, value, message);
  }

  // A key of the entry asked for, checked as the connection string checks it.
  bool keep(const std::string &key, std::string &value, std::string *message) {
    std::string entry = "Entry DEST=" + dest_ + " of " + file_ + ": ";
    if (key == "PASSWD" || key == "PASSWDX")
      return fail(message, entry + key + " is refused: passwords stay out of files; give PASSWDX (from "
                                         "vortel-passwdx) in the connection parameters");
    if (key == "TYPE") {
      if (typeSeen_)
        return fail(message, entry + "TYPE is given more than once");
      typeSeen_ = true;
      // TYPE is checked here and never added to found_, so the builder never sees it.
      typeA_ = upper(value) == "A";
      return typeA_ ? true
                    : fail(message, entry + "only TYPE=A (an application server, ASHOST and SYSNR) is "
                                            "supported");
    }
    // Add may move from its value, so it gets a copy, which is then wiped on both paths. The
    // builder also refuses a key repeated within the entry.
    std::string copy = value;
    std::string why;
    if (!checks_.Add(key, copy, &why)) {
      WireWipe(&copy);
      return fail(message, entry + why);
    }
    WireWipe(&copy);
    found_.emplace_back(key, value);
    return true;
  }

  std::string file_;
  std::string dest_;
  size_t number_ = 0;
  size_t bytes_ = 0;
  bool started_ = false;
  bool inEntry_ = false;
  bool seen_ = false;
  bool typeSeen_ = false;
  bool typeA_ = false;
  ConnectionSettingsBuilder checks_;
  std::vector<ConnectionProfilePair> found_;
};

} // namespace

bool ConnectionProfileRead(const std::string &dest, std::vector<ConnectionProfilePair> *pairs,
                           std::string *message) {
  // The default file name is relative to the current working directory.
  return Reader(namedFile() ? namedFile() : "saprfc.ini", dest).read(pairs, message);
}
