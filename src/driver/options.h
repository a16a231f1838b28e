// Options: the command line of vortel turned into settings and three lists
// of requests.
//
// Owns: nothing of its own. OptionsScan fills a Settings record whose texts
// and requests belong to the caller, who releases them with OptionsDestroy
// (also after a scan that ended with kOptionsUsage or kOptionsExit: the
// record is always consistent). Every text is a copy from AllocatorDuplicate,
// every Request a block from AllocatorAlloc, so the allocator's fault seam
// reaches each of them.
#ifndef VORTEL_DRIVER_OPTIONS_H
#define VORTEL_DRIVER_OPTIONS_H

#include <cstdio>

// One -I, -O or -T option. Every text is a copy owned by the record; an unset
// field is null.
struct Request {
  char *name;          // -I: text before the first '='; -O/-T: parameter or table
  char *value;         // -I: text after the first '=' (may be empty)
  char *readFile;      // -T r=: input table file
  char *dataFile;      // -O/-T w=: data file
  char *structureFile; // -O/-T s=: structure description file
  Request *next;       // the next older request of the same list
  char *dictTable;     // -O/-T: dictionary table of the parameter (field texts)
  char *dictField;     // -O/-T: dictionary field of the parameter (field texts)
};

// What the scan gathered. Each request list is newest first: every new
// Request goes to the head, so walking a list handles the options in the
// reverse of their order on the command line.
struct Settings {
  char *connectionString; // last -c/-C; null when none was given
  char *functionName;     // last -F; null when none was given
  char delimiter;         // the one character of the last -D; blank by default
  char delimiterText[8];  // that character whole, in the bytes the locale's character set gives it
  bool commit;            // -K: commit the call's work (BAPI_TRANSACTION_COMMIT)
  char *jsonIn;           // -j (given once): JSON file of import and table values; null when none
  char *jsonOut;          // -J (given once): JSON file of the call's results; null when none
  Request *importRequests;
  Request *outputRequests;
  Request *tableRequests;
};

enum OptionsOutcome {
  kOptionsRun,   // go on with the run
  kOptionsUsage, // the usage text or the version was written: end with exit code 0
  kOptionsExit,  // a message was written: end with exit code 1
};

// A zero-filled Request, or null when memory is exhausted.
Request *RequestCreate(void);

// Releases request and its texts (not the requests after it). Null is ignored.
void RequestDestroy(Request *request);

// Scans argv[1..argc-1] into settings (which need not be initialised). The
// usage text goes to out (for -h, -H, -? and --help), and so does the
// version (for --version: VersionWrite); every message goes to
// err and ends the scan with kOptionsExit: "Format error: %s\n",
// "No memory.\n", "ERROR: Unknown option -%c.\n" (a letter the table lacks;
// the whole word when its second byte is no plain character),
// "ERROR: \"%s\" is neither an option nor the value of one.\n",
// "ERROR: Option -%c needs a value.\n" (the last word), and those of -D
// (not exactly one character), -K (a value glued to it), -j and -J (given
// twice: "ERROR: Option -%c may be given only once.\n"), and, after the
// last word, "ERROR: Standard input is named twice, by %s and by %s: it can
// be read only once.\n" (two of -j - and -T ...,r=-). The text of
// each -c or -C value in argv is overwritten with zero bytes once it has
// been copied (or could not be).
OptionsOutcome OptionsScan(int argc, char *const argv[], Settings *settings, FILE *out, FILE *err);

// 1 when settings name both the connection parameters and the function
// module (neither empty); otherwise 0 after writing to err which of them
// is missing and that vortel -h prints the usage.
int OptionsCheckComplete(const Settings *settings, FILE *err);

// 1 when letter is an option of vortel's option table, else 0.
int OptionsIsKnownLetter(char letter);

// Releases every text and request of settings and leaves it empty; the
// connection string is wiped first (OptionsWipeConnection).
void OptionsDestroy(Settings *settings);

// Overwrites the connection string, which may hold a password, with zero
// bytes, releases it and leaves connectionString null.
void OptionsWipeConnection(Settings *settings);

// The usage text, exactly as it is written.
extern const char kOptionsUsageText[];

#endif
