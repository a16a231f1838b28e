#include "core/charset.h"

#include "core/allocator.h"
#include "core/error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#endif

namespace {

// SAP code pages by number, with the names the platforms' converters know.
struct CodePage {
  std::string_view sap;
  const char *name;     // iconv's name
  unsigned windowsPage; // the Win32 code page number
};

constexpr CodePage kCodePages[] = {
    {"1100", "ISO-8859-1", 28591}, {"1160", "WINDOWS-1252", 1252}, {"1401", "ISO-8859-2", 28592},
    {"1500", "ISO-8859-5", 28595}, {"1610", "ISO-8859-9", 28599},  {"1700", "ISO-8859-7", 28597},
    {"1800", "ISO-8859-8", 28598}, {"4110", "UTF-8", 65001},
};

// The code page for an RFCCHARTYP text; null for one not in the table.
const CodePage *findCodePage(const char *sapCodePage) {
  std::string_view number;
  if (sapCodePage)
    number = std::string_view(sapCodePage, strnlen(sapCodePage, 4));
  while (!number.empty() && number.back() == ' ')
    number.remove_suffix(1);
  if (number.empty())
    number = "1100";
  for (const CodePage &page : kCodePages)
    if (page.sap == number)
      return &page;
  return nullptr;
}

// A converted text being built, from the project's allocator.
class Output {
public:
  ~Output() { AllocatorFreeOptional(text_); }
  // Room for at least size bytes and a terminator; false without memory.
  bool reserve(size_t size) {
    if (size + 1 <= capacity_)
      return true;
    auto *grown = static_cast<char *>(AllocatorAlloc(size + 1));
    if (!grown)
      return false;
    if (text_)
      std::memcpy(grown, text_, used_);
    AllocatorFreeOptional(text_);
    text_ = grown;
    capacity_ = size + 1;
    return true;
  }
  char *data() { return text_; }
  size_t capacity() const { return capacity_ - 1; }
  void setUsed(size_t used) { used_ = used; }
  // Hands the text on, terminated.
  char *release(size_t *size) {
    text_[used_] = '\0';
    if (size)
      *size = used_;
    char *text = text_;
    text_ = nullptr;
    return text;
  }

private:
  char *text_ = nullptr;
  size_t capacity_ = 0;
  size_t used_ = 0;
};

char *fail(CharsetStatus *status, CharsetStatus why) {
  *status = why;
  return nullptr;
}

char *copyBytes(const char *text, size_t size, size_t *converted, CharsetStatus *status) {
  Output out;
  if (!out.reserve(size))
    return fail(status, CharsetStatus::kNoMemory);
  if (size > 0)
    std::memcpy(out.data(), text, size);
  out.setUsed(size);
  *status = CharsetStatus::kDone;
  return out.release(converted);
}

// An SAP code page this module does not know: ASCII passes, nothing else.
char *copyAscii(const char *text, size_t size, size_t *converted, CharsetStatus *status) {
  for (size_t i = 0; i < size; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80)
      return fail(status, CharsetStatus::kNotHeld);
  return copyBytes(text, size, converted, status);
}

} // namespace

#ifdef _WIN32

// Windows: the process's ANSI code page against the system's, through UTF-16.
struct Charset {
  const CodePage *system;
  unsigned userPage;
  bool identity;
  bool asciiAlike; // ASCII bytes pass both ways unchanged
  char userName[24];
};

namespace {

char *convertPages(unsigned from, unsigned to, const char *text, size_t size, size_t *converted,
                   CharsetStatus *status) {
  if (size == 0)
    return copyBytes(text, 0, converted, status);
  if (size > 0x3FFFFFFF)
    return fail(status, CharsetStatus::kNoMemory);
  int length = static_cast<int>(size);
  int wide = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
  if (wide <= 0)
    return fail(status, CharsetStatus::kInvalid);
  AllocatorPtr<wchar_t[]> units(static_cast<wchar_t *>(AllocatorAlloc(sizeof(wchar_t) * wide)));
  if (!units)
    return fail(status, CharsetStatus::kNoMemory);
  MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text, length, units.get(), wide);
  // UTF-8 holds every character; the other pages report the ones they lack
  // instead of a best fit or a default character.
  bool toUtf8 = to == CP_UTF8;
  BOOL usedDefault = FALSE;
  DWORD flags = toUtf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  int bytes = WideCharToMultiByte(to, flags, units.get(), wide, nullptr, 0, nullptr,
                                  toUtf8 ? nullptr : &usedDefault);
  if (bytes <= 0 || usedDefault)
    return fail(status, CharsetStatus::kNotHeld);
  Output out;
  if (!out.reserve(static_cast<size_t>(bytes)))
    return fail(status, CharsetStatus::kNoMemory);
  WideCharToMultiByte(to, flags, units.get(), wide, out.data(), bytes, nullptr, nullptr);
  out.setUsed(static_cast<size_t>(bytes));
  *status = CharsetStatus::kDone;
  return out.release(converted);
}

// A converter of a known code page that is no identity.
char *convertKnown(const Charset *charset, bool toSystem, const char *text, size_t size,
                   size_t *converted, CharsetStatus *status) {
  unsigned user = charset->userPage, system = charset->system->windowsPage;
  return toSystem ? convertPages(user, system, text, size, converted, status)
                  : convertPages(system, user, text, size, converted, status);
}

} // namespace

namespace {

Charset *createFor(const char *sapCodePage, unsigned userPage) {
  auto *charset = static_cast<Charset *>(AllocatorAlloc(sizeof(Charset)));
  if (!charset)
    return nullptr;
  charset->system = findCodePage(sapCodePage);
  charset->userPage = userPage;
  charset->identity = charset->system && charset->system->windowsPage == charset->userPage;
  if (charset->userPage == CP_UTF8)
    std::snprintf(charset->userName, sizeof charset->userName, "UTF-8");
  else
    std::snprintf(charset->userName, sizeof charset->userName, "code page %u", charset->userPage);
  return charset;
}

Charset *createUser(const char *sapCodePage) { return createFor(sapCodePage, GetACP()); }

Charset *createUtf8(const char *sapCodePage) { return createFor(sapCodePage, CP_UTF8); }

} // namespace

void CharsetDestroy(Charset *charset) { AllocatorFreeOptional(charset); }

const char *CharsetUserName(const Charset *charset) { return charset ? charset->userName : ""; }

// The ANSI code page is always there: no locale to miss.
int CharsetReportMissingLocale(std::FILE *, const char *) { return 0; }

bool CharsetUserCharacters(const char *text, size_t size, size_t *characters) {
  *characters = 0;
  if (size == 0)
    return true;
  if (size > 0x3FFFFFFF ||
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, static_cast<int>(size), nullptr, 0) == 0)
    return false;
  for (size_t at = 0; at < size; ++*characters)
    at += IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[at])) && at + 1 < size ? 2 : 1;
  return true;
}

#else

// POSIX: the locale's character set against the system's, through iconv.
struct Charset {
  const CodePage *system;
  bool identity;
  bool asciiAlike; // ASCII bytes pass both ways unchanged
  iconv_t toSystem; // (iconv_t)-1 when identity or the code page is unknown
  iconv_t toUser;
  char userName[64];
};

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Character set names compared as converters do: case and the separators
// '-' and '_' do not count ("UTF-8", "utf8", "ISO_8859-1").
bool sameName(std::string_view a, std::string_view b) {
  auto next = [](std::string_view &s) {
    while (!s.empty() && (s.front() == '-' || s.front() == '_'))
      s.remove_prefix(1);
    if (s.empty())
      return '\0';
    char c = s.front();
    s.remove_prefix(1);
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (;;) {
    char x = next(a), y = next(b);
    if (x != y)
      return false;
    if (x == '\0')
      return true;
  }
}

// The codeset of the locale the environment names (LC_ALL, LC_CTYPE, LANG),
// read without changing the process's own locale. A locale that is not
// installed counts as C, as setlocale would make it.
void userCodeset(char *name, size_t size) {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  const char *codeset = locale ? nl_langinfo_l(CODESET, locale) : "ANSI_X3.4-1968";
  std::snprintf(name, size, "%s", codeset);
  if (locale)
    freelocale(locale);
}

// The C and POSIX locales' codeset: bytes pass as they are.
bool isPlainCodeset(const char *name) {
  return sameName(name, "ANSI_X3.4-1968") || sameName(name, "ASCII") ||
         sameName(name, "US-ASCII");
}

// Why iconv stopped at the rest of the input: bytes that are no text in
// the source character set, or a character the target lacks.
CharsetStatus classify(const char *from, const char *rest, size_t left) {
  iconv_t check = iconv_open("UTF-8", from);
  if (check == kNoConverter)
    return CharsetStatus::kNotHeld;
  char buffer[64];
  char *in = const_cast<char *>(rest);
  char *out = buffer;
  size_t room = sizeof buffer;
  size_t result = iconv(check, &in, &left, &out, &room);
  bool invalid = result == static_cast<size_t>(-1) && errno != E2BIG;
  iconv_close(check);
  return invalid ? CharsetStatus::kInvalid : CharsetStatus::kNotHeld;
}

char *convertIconv(iconv_t converter, const char *from, const char *text, size_t size,
                   size_t *converted, CharsetStatus *status) {
  Output out;
  if (!out.reserve(size * 2 + 16))
    return fail(status, CharsetStatus::kNoMemory);
  iconv(converter, nullptr, nullptr, nullptr, nullptr); // a fresh shift state
  char *in = const_cast<char *>(text);
  size_t left = size;
  size_t used = 0;
  for (;;) {
    char *target = out.data() + used;
    size_t room = out.capacity() - used;
    size_t result = iconv(converter, &in, &left, &target, &room);
    used = static_cast<size_t>(target - out.data());
    if (result != static_cast<size_t>(-1))
      break;
    if (errno == E2BIG) {
      out.setUsed(used);
      if (!out.reserve(out.capacity() * 2))
        return fail(status, CharsetStatus::kNoMemory);
      continue;
    }
    if (errno == EINVAL) // the text ends inside a character
      return fail(status, CharsetStatus::kInvalid);
    return fail(status, classify(from, in, left));
  }
  out.setUsed(used);
  *status = CharsetStatus::kDone;
  return out.release(converted);
}

// A converter of a known code page that is no identity.
char *convertKnown(const Charset *charset, bool toSystem, const char *text, size_t size,
                   size_t *converted, CharsetStatus *status) {
  return toSystem ? convertIconv(charset->toSystem, charset->userName, text, size, converted, status)
                  : convertIconv(charset->toUser, charset->system->name, text, size, converted,
                                 status);
}

} // namespace

namespace {

// The converter between userCodeset (null: the locale's) and the system's
// code page.
Charset *createFor(const char *sapCodePage, const char *userSet) {
  auto *charset = static_cast<Charset *>(AllocatorAlloc(sizeof(Charset)));
  if (!charset)
    return nullptr;
  charset->system = findCodePage(sapCodePage);
  charset->toSystem = charset->toUser = kNoConverter;
  if (userSet)
    std::snprintf(charset->userName, sizeof charset->userName, "%s", userSet);
  else
    userCodeset(charset->userName, sizeof charset->userName);
  charset->identity = isPlainCodeset(charset->userName) ||
                      (charset->system && sameName(charset->userName, charset->system->name));
  if (charset->identity || !charset->system)
    return charset;
  charset->toSystem = iconv_open(charset->system->name, charset->userName);
  charset->toUser = iconv_open(charset->userName, charset->system->name);
  if (charset->toSystem == kNoConverter || charset->toUser == kNoConverter) {
    // A character set iconv does not know converts only ASCII.
    for (iconv_t *converter : {&charset->toSystem, &charset->toUser}) {
      if (*converter != kNoConverter)
        iconv_close(*converter);
      *converter = kNoConverter;
    }
    charset->system = nullptr;
  }
  return charset;
}

Charset *createUser(const char *sapCodePage) { return createFor(sapCodePage, nullptr); }

Charset *createUtf8(const char *sapCodePage) { return createFor(sapCodePage, "UTF-8"); }

} // namespace

void CharsetDestroy(Charset *charset) {
  if (!charset)
    return;
  if (charset->toSystem != kNoConverter)
    iconv_close(charset->toSystem);
  if (charset->toUser != kNoConverter)
    iconv_close(charset->toUser);
  AllocatorFree(charset);
}

const char *CharsetUserName(const Charset *charset) { return charset ? charset->userName : ""; }

// The variable that names the locale of the character set is the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty, as setlocale reads
// them. A name newlocale cannot make is no locale installed here.
int CharsetReportMissingLocale(std::FILE *err, const char *prefix) {
  for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char *name = std::getenv(variable);
    if (!name || name[0] == '\0')
      continue;
    locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (locale) {
      freelocale(locale);
      return 0;
    }
    std::fprintf(err, "%sThe locale %s that %s names is not installed: texts pass as bytes, unconverted.\n",
                 prefix, name, variable);
    return 1;
  }
  return 0;
}

bool CharsetUserCharacters(const char *text, size_t size, size_t *characters) {
  *characters = 0;
  char codeset[64];
  userCodeset(codeset, sizeof codeset);
  locale_t locale = isPlainCodeset(codeset) ? static_cast<locale_t>(0)
                                            : newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (!locale) { // bytes pass as they are
    *characters = size;
    return true;
  }
  locale_t previous = uselocale(locale);
  std::mbstate_t state{};
  bool valid = true;
  for (size_t at = 0; at < size && valid; ++*characters) {
    size_t length = std::mbrtowc(nullptr, text + at, size - at, &state);
    valid = length != static_cast<size_t>(-1) && length != static_cast<size_t>(-2);
    at += length == 0 ? 1 : length;
  }
  uselocale(previous);
  freelocale(locale);
  return valid;
}

#endif

bool CharsetIsIdentity(const Charset *charset) { return !charset || charset->identity; }

const char *CharsetSystemName(const Charset *charset) {
  return charset && charset->system ? charset->system->name : "ASCII";
}

namespace {

// Both directions on both platforms: bytes pass as they are where nothing
// converts, an unknown code page takes ASCII alone, the platform's
// converter does the rest.
char *convert(const Charset *charset, bool toSystem, const char *text, size_t size,
              size_t *converted, CharsetStatus *status) {
  if (!charset || charset->identity)
    return copyBytes(text, size, converted, status);
  if (!charset->system)
    return copyAscii(text, size, converted, status);
  return convertKnown(charset, toSystem, text, size, converted, status);
}

// Whether the ASCII bytes 1-127 come out of both conversions as they go
// in: so every character set in use holds them, but a converter has the
// last word (a Japanese set may read 0x5C as the yen sign).
bool learnAscii(const Charset *charset) {
  char ascii[127];
  for (size_t i = 0; i < sizeof ascii; ++i)
    ascii[i] = static_cast<char>(i + 1);
  for (bool toSystem : {true, false}) {
    size_t size = 0;
    CharsetStatus status = CharsetStatus::kDone;
    AllocatorPtr<char[]> out(convert(charset, toSystem, ascii, sizeof ascii, &size, &status));
    if (!out || size != sizeof ascii || std::memcmp(out.get(), ascii, size) != 0)
      return false;
  }
  return true;
}

// A new converter with what it does to ASCII learnt; null when memory ran out.
Charset *withAscii(Charset *charset) {
  if (charset)
    charset->asciiAlike = learnAscii(charset);
  return charset;
}

} // namespace

Charset *CharsetCreate(const char *sapCodePage) { return withAscii(createUser(sapCodePage)); }

Charset *CharsetCreateUtf8(const char *sapCodePage) { return withAscii(createUtf8(sapCodePage)); }

bool CharsetPassesUnchanged(const Charset *charset, const char *text, size_t size) {
  if (!charset || charset->identity)
    return true;
  if (!charset->asciiAlike)
    return false;
  for (size_t i = 0; i < size; ++i)
    if (static_cast<unsigned char>(text[i]) - 1u >= 127u)
      return false;
  return true;
}

char *CharsetToSystem(const Charset *charset, const char *text, size_t size, size_t *converted,
                      CharsetStatus *status) {
  return convert(charset, true, text, size, converted, status);
}

char *CharsetToUser(const Charset *charset, const char *text, size_t size, size_t *converted,
                    CharsetStatus *status) {
  return convert(charset, false, text, size, converted, status);
}

void CharsetWriteMessage(std::FILE *stream, const Charset *charset, const char *text) {
  CharsetStatus status = CharsetStatus::kDone;
  size_t size = 0;
  char *converted = CharsetToUser(charset, text, std::strlen(text), &size, &status);
  if (!converted) {
    std::fputs(text, stream);
    return;
  }
  std::fwrite(converted, 1, size, stream);
  AllocatorFree(converted);
}
