#include "session/session.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/string.h"
#include "dictionary/dictionary_cache.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {

constexpr std::string_view kPasswdxKey = "PASSWDX";
constexpr std::string_view kPasswdKey = "PASSWD=";
static_assert(kPasswdxKey.size() == kPasswdKey.size(), "the rewrite keeps the text's length");

// Most hexadecimal digits of a scrambled value: the key pair and one pair per
// password character.
constexpr size_t kScrambledMaxDigits = 2 + 2 * kScrambleMaxPassword;

bool isEntryBlank(char c) { return c == ' ' || c == '\t'; }

bool equalNoCase(std::string_view text, std::string_view key) {
  return text.size() == key.size() && StringCompareNoCaseAtMost(text.data(), key.data(), key.size()) == 0;
}

// The PASSWDX entry of a connection string, as positions in the text.
struct Entry {
  size_t key;   // first character of the key
  size_t start; // first character of the value; start == end: no value
  size_t end;   // one past the value
};

size_t skipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && isEntryBlank(text[at]))
    ++at;
  return at;
}

// Finds the entry whose key is key (upper case; the text's letter case does
// not matter), walking the entries as the logon reads them: blanks or tabs
// between entries, a key ending at its '=', a value up to the next blank or,
// when it starts with a double quote, up to the closing one. So the key's
// letters inside another entry's value are never taken for it. For this key
// alone blanks may stand around its '=', and a key followed by a word other
// than '=' is found without a value. False when there is no such entry, or
// the text stops being entries before it (the logon then reports the text).
bool findEntry(std::string_view text, std::string_view key, Entry *found) {
  size_t at = skipBlanks(text, 0);
  while (at < text.size()) {
    size_t start = at;
    while (at < text.size() && !isEntryBlank(text[at]) && text[at] != '=')
      ++at;
    bool wanted = equalNoCase(text.substr(start, at - start), key);
    if (wanted)
      at = skipBlanks(text, at);
    if (at == text.size())
      return false;
    if (text[at] != '=') {
      if (wanted)
        *found = Entry{start, at, at};
      return wanted;
    }
    ++at; // the '='
    if (wanted)
      at = skipBlanks(text, at);
    size_t value = at;
    if (at < text.size() && text[at] == '"') {
      size_t close = text.find('"', at + 1);
      at = close == std::string_view::npos ? text.size() : close + 1;
    }
    while (at < text.size() && !isEntryBlank(text[at]))
      ++at;
    if (wanted) {
      *found = Entry{start, value, at};
      return true;
    }
    at = skipBlanks(text, at);
  }
  return false;
}

void setPasswdxMessage(Session *session, const char *text) {
  std::snprintf(session->message, kSessionMessageSize, "INVALID_PASSWDX\n%s", text);
}

// Rewrites the first PASSWDX=<scrambled value> entry of connection in place
// to PASSWD=<password> followed by blanks. The search ignores letter case
// and the hexadecimal digits are read in either case, so no upper-case copy
// of the text is needed. Returns 1 when there was nothing to rewrite or the
// rewrite is done; 0, with the session's message set and connection left as
// it was, when the entry cannot be read whole: a value that StringUnscramble
// would cut or misread must not reach the logon as a wrong password, nor a
// password that would not stand in the text as one plain value.
} // namespace

int SessionRewritePasswdx(Session *session, char *connection) {
  std::string_view text(connection);
  Entry entry{};
  if (!findEntry(text, kPasswdxKey, &entry))
    return 1;
  size_t key = entry.key;
  size_t afterKey = key + kPasswdxKey.size();
  size_t start = entry.start;
  size_t end = entry.end;
  if (start == end) {
    setPasswdxMessage(session, "PASSWDX has no value: write PASSWDX=<value>, as vortel-passwdx gives it.");
    return 0;
  }
  if (!StringScrambleCheck(connection + start, end - start)) {
    setPasswdxMessage(session, "The value of PASSWDX is not a scrambled password: it needs an even number "
                               "of hexadecimal digits (at most 66) and no pair 00, as vortel-passwdx "
                               "gives it.");
    return 0;
  }
  char value[kScrambledMaxDigits + 1] = {};
  char password[kScrambleMaxPassword + 1] = {};
  std::memcpy(value, connection + start, end - start);
  StringUnscramble(password, value);
  if (!StringIsPlainValue(password)) {
    StringWipe(password, sizeof password);
    StringWipe(value, sizeof value);
    setPasswdxMessage(session, "The password that PASSWDX stands for has a blank or a tab, or starts with a "
                               "double quote: the connection string cannot carry it as a plain value.");
    return 0;
  }
  // The whole span after the key (blanks, "=", the value) becomes blanks,
  // then the key turns into PASSWD= and the password follows it directly.
  std::memset(connection + afterKey, ' ', end - afterKey);
  std::memcpy(connection + key, kPasswdKey.data(), kPasswdKey.size());
  std::memcpy(connection + afterKey, password, std::strlen(password));
  StringWipe(password, sizeof password);
  StringWipe(value, sizeof value);
  return 1;
}

namespace {

// Sets message from the last RFC failure, as the logon reports it.
void setMessageFromLastError(Session *session) {
  RfcErrorRecord error{};
  RfcLastErrorEx(&error);
  SessionSetErrorMessage(session, &error);
}

// RfcCall of function without parameters, then RfcReceive into receiving;
// an exception text goes to exceptionText.
// A failure for lack of memory, in the library or in R/3, counts as the
// allocator's: a connection check that failed so must not pass for a lost
// connection to a caller that degrades on "not found" (a dictionary look-up).
int callAndReceive(RfcHandle handle, const char *function, RfcParameter *receiving, char *exceptionText) {
  RfcParameter noParameters[1] = {};
  RfcTable noTables[1] = {};
  char *exception = nullptr;
  int result = RfcCall(handle, function, noParameters, noTables);
  if (result == kRfcOk)
    result = RfcReceive(handle, receiving, noTables, &exception);
  if ((result == kRfcException || result == kRfcSysException) && exceptionText)
    SessionCopyMessage(exceptionText, exception);
  if (result != kRfcOk && result != kRfcException) {
    RfcErrorRecord error{};
    RfcLastErrorEx(&error);
    SessionCountMemoryFailure(&error);
  }
  return result;
}

int checkConnection(Session *session) {
  std::memset(session->message, 0, kSessionMessageSize);
  return SessionPingRemote(session->rfcHandle, session->message) == kRfcOk ? 1 : 0;
}

} // namespace

void SessionCopyMessage(char *destination, const char *text) {
  std::snprintf(destination, kSessionMessageSize, "%s", text ? text : "");
}

void SessionSetErrorMessage(Session *session, const RfcErrorRecord *error) {
  // The record's fields are fixed-size and need not be terminated.
  int keyLength = static_cast<int>(strnlen(error->key, sizeof error->key));
  int messageLength = static_cast<int>(strnlen(error->message, sizeof error->message));
  std::snprintf(session->message, kSessionMessageSize, "%.*s\n%.*s", keyLength, error->key, messageLength,
                error->message);
}

void SessionCountMemoryFailure(const RfcErrorRecord *error) {
  // SYSTEM_NO_ROLL: R/3's runtime error when it has no memory left for the call.
  for (const char *key : {kRfcKeyMemory, "SYSTEM_NO_ROLL"})
    if (std::strncmp(error->key, key, sizeof error->key) == 0)
      AllocatorCountFailure();
}

Session *SessionCreate(const char *name) {
  auto *session = static_cast<Session *>(AllocatorAlloc(sizeof(Session)));
  if (!session) {
    ErrorSet(kErrorSessionCreate);
    return nullptr;
  }
  char defaultName[32];
  if (!name) {
    std::snprintf(defaultName, sizeof defaultName, "SESSION:%010lld", static_cast<long long>(std::time(nullptr)));
    name = defaultName;
  }
  session->name = AllocatorDuplicate(name);
  session->rfcHandle = 0;
  std::memset(session->message, 0, kSessionMessageSize);
  if (session->name)
    session->systemInfo = static_cast<char *>(AllocatorAlloc(kSessionSystemInfoSize));
  if (!session->systemInfo) {
    ErrorSet(kErrorSessionAlloc);
    SessionDestroy(session);
    return nullptr;
  }
  return session;
}

void SessionDestroy(Session *session) {
  if (!session) {
    ErrorSet(kErrorSessionArgument);
    return;
  }
  if (session->rfcHandle != 0)
    SessionClose(session);
  DictionaryCacheDestroy(session, StructureDestroy);
  AllocatorFree(session->name);
  AllocatorFree(session->systemInfo);
  AllocatorFree(session);
}

int SessionOpen(Session *session, char *connectionString) {
  if (!session || !connectionString) {
    ErrorSet(kErrorSessionArgument);
    return 1;
  }
  if (session->rfcHandle != 0)
    SessionClose(session);
  if (!SessionRewritePasswdx(session, connectionString)) {
    ErrorSet(kErrorSessionArgument);
    return 1;
  }
  RfcErrorRecord error{};
  session->rfcHandle = RfcOpenEx(connectionString, &error);
  if (session->rfcHandle == 0) {
    ErrorSet(kErrorSessionRemote);
    SessionSetErrorMessage(session, &error);
    return 1;
  }
  // A failed check right after the open is reported but does not stop the
  // logon: RFC_SYSTEM_INFO below decides.
  if (!SessionIsConnected(session)) {
    ErrorSet(kErrorSessionRemote);
    setMessageFromLastError(session);
  }
  int32_t currentResources = 0, maximalResources = 0, recommendedDelay = 0;
  char loginComplete = ' ';
  if (SessionReadSystemInfo(session->rfcHandle, &currentResources, &maximalResources, &recommendedDelay,
                            session->systemInfo, &loginComplete, session->message) != kRfcOk) {
    ErrorSet(kErrorSessionRemote);
    setMessageFromLastError(session);
    return 1;
  }
  // The logon stands even when the cache cannot be set up: the cache's own
  // operations report that when they are used.
  DictionaryCacheInit(session);
  return 0;
}

int SessionClose(Session *session) {
  if (!session) {
    ErrorSet(kErrorSessionArgument);
    return 0;
  }
  // Closed without asking R/3 first: a partner that no longer answers, or a
  // call whose reply was never read, still holds a handle of the RFC library
  // (and, on a served system, an R/3 session) that only RfcClose gives back.
  // The library itself says goodbye only over a connection that stands.
  if (session->rfcHandle != 0)
    RfcClose(session->rfcHandle);
  session->rfcHandle = 0;
  return 1;
}

int SessionIsConnected(Session *session) {
  if (!session) {
    ErrorSet(kErrorSessionArgument);
    return 0;
  }
  if (session->rfcHandle == 0)
    return 0;
  return checkConnection(session);
}

int SessionPing(Session *session) {
  if (!session) {
    ErrorSet(kErrorSessionArgument);
    return 0;
  }
  return checkConnection(session);
}

int SessionPingRemote(RfcHandle handle, char *exceptionText) {
  RfcParameter noParameters[1] = {};
  return callAndReceive(handle, "RFCPING", noParameters, exceptionText);
}

int SessionReadSystemInfo(RfcHandle handle, int32_t *currentResources, int32_t *maximalResources,
                          int32_t *recommendedDelay, char *systemInfo, char *loginComplete,
                          char *exceptionText) {
  RfcParameter receiving[] = {
      {"CURRENT_RESOURCES", 17, kRfcTypeInt, 4, currentResources},
      {"MAXIMAL_RESOURCES", 17, kRfcTypeInt, 4, maximalResources},
      {"RECOMMENDED_DELAY", 17, kRfcTypeInt, 4, recommendedDelay},
      {"RFCSI_EXPORT", 12, kRfcTypeChar, static_cast<uint32_t>(kSessionSystemInfoSize), systemInfo},
      {"RFC_LOGIN_COMPLETE", 18, kRfcTypeChar, 1, loginComplete},
      {nullptr, 0, 0, 0, nullptr},
  };
  return callAndReceive(handle, "RFC_SYSTEM_INFO", receiving, exceptionText);
}

int SessionGetRelease(Session *session, char *release) {
  if (!session || !release) {
    ErrorSet(kErrorSessionArgument);
    return 0;
  }
  if (!SessionIsConnected(session)) {
    ErrorSet(kErrorSessionNotConnected);
    return 0;
  }
  std::memset(release, 0, 5);
  std::memcpy(release, session->systemInfo + kSessionReleaseOffset, 4);
  return 1;
}

int SessionGetReleaseNumbers(Session *session, int16_t *major, int16_t *minor, char *letter) {
  if (!major || !minor || !letter) {
    ErrorSet(kErrorSessionArgument);
    return 0;
  }
  char release[5];
  if (!SessionGetRelease(session, release))
    return 0;
  *major = static_cast<int16_t>(release[0] - '0');
  *minor = static_cast<int16_t>(release[1] - '0');
  *letter = release[2];
  return 1;
}
