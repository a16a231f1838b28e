#include "driver/options.h"

#include "core/charset.h"

#include "core/allocator.h"
#include "core/string.h"
#include "version/version.h"

#include <cstring>
#include <optional>
#include <string_view>

const char kOptionsUsageText[] =
    "\n"
    "vortel -- Command line interface for Remote Function Calls\n"
    "\n"
    "Syntax:\n"
    " vortel -c \"[connection_parameters]\" <options>\n"
    "\n"
    "Options:\n"
    " -c \"[connection_parameters]\"\n"
    " -C \"[connection_parameters]\"\n"
    "      the connection parameters (see below). -c and -F must be given.\n"
    "\n"
    " -F RfcFunction\n"
    "      where RfcFunction is an RFC enabled function module in R/3.\n"
    "\n"
    " -I parameter=value\n"
    " -I parameter.element=value\n"
    "      where parameter is an input parameter of the function module.\n"
    "      The parameter must be defined as import parameter in the function module.\n"
    "\n"
    " -O parameter<,s=filenameForStructure><,w=filenameForData>\n"
    "      where parameter is an output parameter of the function module.\n"
    "      The parameter must be defined as an export parameter in the function\n"
    "      module interface. Metadata describing the structure of the data is written\n"
    "      to <filenameForStructure>, the data is written to <filenameForData>.\n"
    "\n"
    " -T table,r=filenameForInputData\n"
    " -T table<,s=filenameForStructure><,w=filenameForData>\n"
    "      where table is a table parameter of the function module. The file \n"
    "      <filenameForInputData> contains data to be filled into the table before\n"
    "      the function module is called. Metadata describing the structure of the\n"
    "      data is written to <filenameForStructure>, the data is written to\n"
    "      <filenameForData>.\n"
    "\n"
    " -D delimiter\n"
    "      where delimiter is used in the output data files to separate the fields.\n"
    "      If no delimiter is specified the data is written in binary format.\n"
    "      The delimiter is exactly one character; a blank means binary format.\n"
    "\n"
    " -K\n"
    "      commits the work of the function module after a successful call with\n"
    "      BAPI_TRANSACTION_COMMIT, unless its RETURN holds a message of type E\n"
    "      or A: then the work is rolled back with BAPI_TRANSACTION_ROLLBACK.\n"
    "      When nothing was kept, the exit code is 3. When the connection failed\n"
    "      after the commit was sent, the exit code is 4: the outcome is unknown:\n"
    "      check R/3 before you run it again.\n"
    "\n"
    " -j filenameForJsonInput\n"
    "      reads one JSON object (UTF-8) naming import parameters and table\n"
    "      parameters and fills them before the call: a scalar as a string or a\n"
    "      number, a structure as an object of its fields, a table as an array of\n"
    "      row objects; null keeps a field's initial value. Values are checked as\n"
    "      -I values are; a parameter also given by -I or -T r= is refused.\n"
    "      '-' reads standard input.\n"
    "\n"
    " -J filenameForJsonOutput\n"
    "      writes, after a successful call, one JSON object (UTF-8) with every\n"
    "      export parameter and every table parameter: numbers as JSON numbers,\n"
    "      dates and times in ISO form (null when initial), raw bytes as\n"
    "      hexadecimal digits. '-' writes to standard output.\n"
    "\n"
    " -h, -H, -?, --help\n"
    "      prints this text.\n"
    "\n"
    " --version\n"
    "      prints the version of vortel and its RFC backend.\n"
    "\n"
    "Connection parameters:\n"
    " The connection options are used directly as parameters\n"
    " to connect to the R/3 system. The options are specified in the\n"
    " following structure:\n"
    "   ID=value ID=value ... ID=value\n"
    " Values are case-sensitive but ID's are not.\n"
    " Blanks included in values must be set in inverted commas.\n"
    "\n"
    " client=... user=... passwd=... lang=...\n"
    "\n"
    " The IDs vortel knows, one each:\n"
    " CLIENT=nnn       the client, three digits\n"
    " USER=name        the user\n"
    " PASSWD=password  the password\n"
    " PASSWDX=value    the password scrambled by vortel-passwdx, for PASSWD\n"
    " LANG=E           logon language E, D, EN or DE: field texts in s= files\n"
    " ASHOST=host      the server; without it the simulated system in vortel\n"
    " SYSNR=nn         the system number of ASHOST: port 3300 + nn\n"
    " DEST=name        the keys of entry name in saprfc.ini (or RFC_INI's file)\n"
    " SIMDB=file       the simulated system's SQLite file (else demo data)\n"
    " TIMEOUT=seconds  the wait for an answer over TCP, 1 to 86400 (300)\n"
    " TRACE=1          one line per RFC operation on standard error\n"
    " Built with SAP's NW RFC SDK, vortel passes any other ID to the SDK.\n";

namespace {

// The long options: the words users try first.
constexpr const char *kLongHelp = "--help";
constexpr const char *kLongVersion = "--version";

struct Scan {
  Settings *settings;
  FILE *out;
  FILE *err;
};

// An option's action. kOptionsRun lets the scan go on; the other outcomes end it.
using OptionHandler = OptionsOutcome (*)(Scan &scan, const char *value);

struct OptionEntry {
  char letter;
  bool needsValue;
  OptionHandler handler;
};

OptionsOutcome noMemory(Scan &scan) {
  std::fputs("No memory.\n", scan.err);
  return kOptionsExit;
}

OptionsOutcome formatError(Scan &scan, const char *value) {
  std::fprintf(scan.err, "Format error: %s\n", value);
  return kOptionsExit;
}

// A new terminated copy of text, or null when memory is exhausted.
char *copyText(std::string_view text) {
  auto *copy = static_cast<char *>(AllocatorAlloc(text.size() + 1));
  if (copy)
    std::memcpy(copy, text.data(), text.size());
  return copy;
}

// Replaces *slot with a copy of value; false (slot unchanged) without memory.
bool replaceText(char **slot, const char *value) {
  char *copy = AllocatorDuplicate(value);
  if (!copy)
    return false;
  AllocatorFreeOptional(*slot);
  *slot = copy;
  return true;
}

OptionsOutcome setConnection(Scan &scan, const char *value) {
  char *copy = AllocatorDuplicate(value);
  if (!copy)
    return noMemory(scan);
  OptionsWipeConnection(scan.settings); // an earlier -c, with its password
  scan.settings->connectionString = copy;
  return kOptionsRun;
}

OptionsOutcome setFunction(Scan &scan, const char *value) {
  return replaceText(&scan.settings->functionName, value) ? kOptionsRun : noMemory(scan);
}

// Exactly one character of the user's character set, in as many bytes as it
// takes there (written as given): of "||" or "\\t" only the first would be
// used, and an empty value (an unset shell variable) would silently mean
// binary. A blank is the one way to ask for the binary form. Bytes that are
// no character of it would leave the data files in no character set.
OptionsOutcome setDelimiter(Scan &scan, const char *value) {
  size_t size = std::strlen(value), characters = 0;
  if (!CharsetUserCharacters(value, size, &characters)) {
    std::fputs("ERROR: Option -D takes one character of the locale's character set; its value is no text "
               "in it.\n",
               scan.err);
    return kOptionsExit;
  }
  if (characters != 1 || size >= sizeof scan.settings->delimiterText) {
    std::fprintf(scan.err, "ERROR: Option -D takes exactly one character, not \"%s\".\n", value);
    return kOptionsExit;
  }
  scan.settings->delimiter = value[0];
  std::memcpy(scan.settings->delimiterText, value, size + 1);
  return kOptionsRun;
}

// value is the text glued to the letter: -KD; is a typo, not a commit.
OptionsOutcome setCommit(Scan &scan, const char *value) {
  if (value[0] != '\0') {
    std::fprintf(scan.err, "ERROR: Option -K takes no value: -K%s.\n", value);
    return kOptionsExit;
  }
  scan.settings->commit = true;
  return kOptionsRun;
}

// -j and -J name one file each: of two, one would be dropped without a
// word (its values unsent, its results unwritten). An empty name would be
// no file.
OptionsOutcome setJsonFile(Scan &scan, const char *value, char letter, char **slot) {
  if (*slot) {
    std::fprintf(scan.err, "ERROR: Option -%c may be given only once.\n", letter);
    return kOptionsExit;
  }
  if (value[0] == '\0') {
    std::fprintf(scan.err, "ERROR: Option -%c needs a file name ('-' for the standard stream).\n", letter);
    return kOptionsExit;
  }
  return replaceText(slot, value) ? kOptionsRun : noMemory(scan);
}

OptionsOutcome setJsonIn(Scan &scan, const char *value) {
  return setJsonFile(scan, value, 'j', &scan.settings->jsonIn);
}

OptionsOutcome setJsonOut(Scan &scan, const char *value) {
  return setJsonFile(scan, value, 'J', &scan.settings->jsonOut);
}

OptionsOutcome showUsage(Scan &scan, const char *) {
  std::fputs(kOptionsUsageText, scan.out);
  return kOptionsUsage;
}

// A version that could not be written is no answer: exit code 1.
OptionsOutcome showVersion(Scan &scan) {
  if (VersionWrite(scan.out, "vortel"))
    return kOptionsUsage;
  std::fputs("ERROR: The version could not be written.\n", scan.err);
  return kOptionsExit;
}

// parameter=value or parameter.element=value, split at the first '='. A
// value without '=' ends the command: running on would call the function
// module with part of its imports silently missing.
OptionsOutcome addImport(Scan &scan, const char *value) {
  const char *equals = std::strchr(value, '=');
  if (!equals)
    return formatError(scan, value);
  Request *request = RequestCreate();
  if (!request)
    return noMemory(scan);
  request->name = copyText(std::string_view(value, static_cast<size_t>(equals - value)));
  request->value = request->name ? AllocatorDuplicate(equals + 1) : nullptr;
  if (!request->value) {
    RequestDestroy(request);
    return noMemory(scan);
  }
  request->next = scan.settings->importRequests;
  scan.settings->importRequests = request;
  return kOptionsRun;
}

// The pieces of an -O or -T value, as views into it.
struct FilePieces {
  std::string_view name;
  std::optional<std::string_view> readFile;
  std::optional<std::string_view> dataFile;
  std::optional<std::string_view> structureFile;
};

std::optional<std::string_view> *fileSlot(char kind, bool withRead, FilePieces &pieces) {
  switch (kind) {
  case 's':
    return &pieces.structureFile;
  case 'w':
    return &pieces.dataFile;
  case 'r':
    return withRead ? &pieces.readFile : nullptr;
  default:
    return nullptr;
  }
}

// Splits value at commas, skipping empty pieces: the first piece is the
// name, each further one a file piece judged by its first character (others
// are ignored; a later piece of a kind replaces an earlier one). False for a
// file piece without '=' and for a value that holds no name.
bool splitFilePieces(std::string_view value, bool withRead, FilePieces &pieces) {
  bool haveName = false;
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string_view::npos)
      comma = value.size();
    std::string_view piece = value.substr(start, comma - start);
    start = comma + 1;
    if (piece.empty())
      continue;
    if (!haveName) {
      pieces.name = piece;
      haveName = true;
      continue;
    }
    std::optional<std::string_view> *slot = fileSlot(piece[0], withRead, pieces);
    if (!slot)
      continue;
    size_t equals = piece.find('=');
    if (equals == std::string_view::npos)
      return false;
    *slot = piece.substr(equals + 1);
  }
  return haveName;
}

// Copies an optional piece into *field; false when memory ran out.
bool copyPiece(char **field, const std::optional<std::string_view> &piece) {
  if (!piece)
    return true;
  *field = copyText(*piece);
  return *field != nullptr;
}

// -O and -T: the whole value is used, however long, so that a file name is
// never cut into a different one.
OptionsOutcome addFileRequest(Scan &scan, const char *value, bool withRead, Request **list) {
  FilePieces pieces;
  if (!splitFilePieces(value, withRead, pieces))
    return formatError(scan, value);
  Request *request = RequestCreate();
  if (!request)
    return noMemory(scan);
  request->name = copyText(pieces.name);
  if (!request->name || !copyPiece(&request->readFile, pieces.readFile) ||
      !copyPiece(&request->structureFile, pieces.structureFile) ||
      !copyPiece(&request->dataFile, pieces.dataFile)) {
    RequestDestroy(request);
    return noMemory(scan);
  }
  request->next = *list;
  *list = request;
  return kOptionsRun;
}

OptionsOutcome addOutput(Scan &scan, const char *value) {
  return addFileRequest(scan, value, false, &scan.settings->outputRequests);
}

OptionsOutcome addTable(Scan &scan, const char *value) {
  return addFileRequest(scan, value, true, &scan.settings->tableRequests);
}

constexpr OptionEntry kOptionTable[] = {
    {'c', true, setConnection}, {'C', true, setConnection}, {'F', true, setFunction},
    {'I', true, addImport},     {'O', true, addOutput},     {'T', true, addTable},
    {'D', true, setDelimiter},  {'K', false, setCommit},    {'j', true, setJsonIn},
    {'J', true, setJsonOut},    {'H', false, showUsage},
    {'h', false, showUsage},    {'?', false, showUsage},
};

// The letter of an option word as the user typed it, for a message: "-i",
// or the whole word when its second byte is no plain ASCII character
// ("--help", a lone "-", the first byte of a UTF-8 letter).
std::string_view optionName(const char *word) {
  unsigned char letter = static_cast<unsigned char>(word[1]);
  bool plain = letter > ' ' && letter < 0x7F && letter != '-';
  return std::string_view(word, plain ? 2 : std::strlen(word));
}

// A typo must not be dropped with the value after it: the run would go on
// without what the user meant (a test run flag, an import value).
OptionsOutcome unknownOption(Scan &scan, const char *word) {
  std::string_view name = optionName(word);
  std::fprintf(scan.err, "ERROR: Unknown option %.*s.\n", static_cast<int>(name.size()), name.data());
  return kOptionsExit;
}

OptionsOutcome missingValue(Scan &scan, char letter) {
  std::fprintf(scan.err, "ERROR: Option -%c needs a value.\n", letter);
  return kOptionsExit;
}

// A word where an option was expected, such as REQUTEXT=a where -I
// REQUTEXT=a was meant.
OptionsOutcome strayWord(Scan &scan, const char *word) {
  std::fprintf(scan.err, "ERROR: \"%s\" is neither an option nor the value of one.\n", word);
  return kOptionsExit;
}

const OptionEntry *findOption(char letter) {
  for (const OptionEntry &entry : kOptionTable)
    if (entry.letter == letter)
      return &entry;
  return nullptr;
}

// Standard input can be read once: a second reader of it would find it at
// its end and send its table empty. The readers are -j and each -T r=
// whose name begins with '-'; two of them are named: -j first, then the -T
// requests in command line order.
OptionsOutcome checkStandardInput(Scan &scan) {
  struct Reader {
    const char *option; // "-j " or "-T "
    const char *table;  // -T: the table, then ",r="; -j: ""
    const char *file;
  };
  Reader first{}, second{};
  size_t count = 0;
  // -T requests are newest first, so each reader found replaces the one
  // found before it as the earlier of the two.
  for (const Request *request = scan.settings->tableRequests; request; request = request->next)
    if (request->readFile && request->readFile[0] == '-') {
      second = first;
      first = Reader{"-T ", request->name, request->readFile};
      ++count;
    }
  const char *json = scan.settings->jsonIn;
  if (json && json[0] == '-') {
    second = first;
    first = Reader{"-j ", "", json};
    ++count;
  }
  if (count < 2)
    return kOptionsRun;
  std::fprintf(scan.err,
               "ERROR: Standard input is named twice, by %s%s%s%s and by %s%s%s%s: it can be read only once.\n",
               first.option, first.table, first.table[0] ? ",r=" : "", first.file, second.option, second.table,
               second.table[0] ? ",r=" : "", second.file);
  return kOptionsExit;
}

void destroyRequests(Request *request) {
  while (request) {
    Request *next = request->next;
    RequestDestroy(request);
    request = next;
  }
}

} // namespace

Request *RequestCreate(void) { return static_cast<Request *>(AllocatorAlloc(sizeof(Request))); }

void RequestDestroy(Request *request) {
  if (!request)
    return;
  for (char *text : {request->name, request->value, request->readFile, request->dataFile,
                     request->structureFile, request->dictTable, request->dictField})
    AllocatorFreeOptional(text);
  AllocatorFree(request);
}

OptionsOutcome OptionsScan(int argc, char *const argv[], Settings *settings, FILE *out, FILE *err) {
  *settings = Settings{};
  settings->delimiter = ' ';
  settings->delimiterText[0] = ' ';
  Scan scan{settings, out, err};
  for (int i = 1; i < argc; ++i) {
    char *word = argv[i];
    if (std::strcmp(word, kLongHelp) == 0)
      return showUsage(scan, "");
    if (std::strcmp(word, kLongVersion) == 0)
      return showVersion(scan);
    if (word[0] != '-')
      return strayWord(scan, word);
    char letter = word[1];
    const OptionEntry *entry = letter != '\0' ? findOption(letter) : nullptr;
    if (!entry)
      return unknownOption(scan, word);
    // A value glued to its letter, or else the next word, whatever it
    // begins with. An option without a value gets the glued text, if any.
    char *value = word + 2;
    if (entry->needsValue && value[0] == '\0') {
      if (i + 1 >= argc)
        return missingValue(scan, letter);
      value = argv[++i];
    }
    OptionsOutcome outcome = entry->handler(scan, value);
    // The connection string may hold a password: once copied, the command
    // line's text of it is overwritten, so that the process's argument list
    // (ps, /proc/<pid>/cmdline) shows it no longer.
    if (entry->handler == setConnection)
      StringWipe(value, std::strlen(value));
    if (outcome != kOptionsRun)
      return outcome;
  }
  return checkStandardInput(scan);
}

int OptionsIsKnownLetter(char letter) { return letter != '\0' && findOption(letter) ? 1 : 0; }

int OptionsCheckComplete(const Settings *settings, FILE *err) {
  bool connection = settings->connectionString && settings->connectionString[0] != '\0';
  bool function = settings->functionName && settings->functionName[0] != '\0';
  if (!connection)
    std::fputs("ERROR: No connection parameters given (-c).\n", err);
  if (!function)
    std::fputs("ERROR: No function module given (-F).\n", err);
  if (connection && function)
    return 1;
  std::fputs("vortel -h prints the usage.\n", err);
  return 0;
}

void OptionsWipeConnection(Settings *settings) {
  if (!settings->connectionString)
    return;
  StringWipe(settings->connectionString, std::strlen(settings->connectionString));
  AllocatorFree(settings->connectionString);
  settings->connectionString = nullptr;
}

void OptionsDestroy(Settings *settings) {
  OptionsWipeConnection(settings);
  AllocatorFreeOptional(settings->functionName);
  AllocatorFreeOptional(settings->jsonIn);
  AllocatorFreeOptional(settings->jsonOut);
  destroyRequests(settings->importRequests);
  destroyRequests(settings->outputRequests);
  destroyRequests(settings->tableRequests);
  *settings = Settings{};
  settings->delimiter = ' ';
  settings->delimiterText[0] = ' ';
}
