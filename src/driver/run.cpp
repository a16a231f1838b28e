#include "driver/run.h"

#include "core/allocator.h"
#include "core/charset.h"
#include "core/string.h"
#include "driver/commit.h"
#include "driver/field_text.h"
#include "driver/import_value.h"
#include "driver/input_table.h"
#include "driver/json_input.h"
#include "driver/json_output.h"
#include "driver/output_file.h"
#include "driver/profile_language.h"
#include "driver/value_check.h"
#include "function/call.h"
#include "function/discover.h"
#include "session/session.h"

#include <cstring>

namespace {

// Everything the run holds, released in one place whichever way it ends.
struct Run {
  Settings *settings;
  std::FILE *in;
  std::FILE *out;
  std::FILE *err;
  Session *session = nullptr;
  Function *function = nullptr;
  FieldText fieldText{};
  Charset *charset = nullptr; // the user's character set against the system's
  Charset *jsonCharset = nullptr; // UTF-8 against the system's, for -j and -J

  ~Run() {
    CharsetDestroy(jsonCharset);
    CharsetDestroy(charset);
    FieldTextRelease(&fieldText);
    if (function)
      FunctionDestroy(function);
    if (session)
      SessionDestroy(session); // logs off
  }

  int stop(const char *format, const char *text) {
    std::fprintf(err, format, text);
    return kExitFailure;
  }
  int stopWithSessionMessage() {
    CharsetWriteMessage(err, charset, session->message);
    std::fputs("\n", err);
    return kExitFailure;
  }
};

int loadInputTable(Run &run, const Request *request) {
  Table *table = FunctionFindTable(run.function, request->name);
  if (!table)
    return run.stop("ERROR: Unknown table parameter %s.\n", request->name);
  const ValueInput input{run.err, run.charset};
  return InputTableRead(table, request->readFile, run.in, input) ? kExitSuccess : kExitFailure;
}

// Steps up to and including the call; exit code 1 from any of them means
// the function module was not called or its call failed.
int callFunction(Run &run) {
  Settings *settings = run.settings;
  if (!OptionsCheckComplete(settings, run.err))
    return kExitFailure;
  CharsetReportMissingLocale(run.err, "WARNING: ");
  run.session = SessionCreate(nullptr);
  if (!run.session)
    return run.stop("%s", "No memory.\n");
  int failed = SessionOpen(run.session, settings->connectionString);
  // The connection string holds the password in the clear once the logon
  // has rewritten PASSWDX: only its logon language is kept past the logon.
  char language[kFieldTextLanguageMax + 1];
  FieldTextFindLanguage(settings->connectionString, language);
  if (!failed && language[0] == '\0') // a profile entry's LANG counts as the string's
    ProfileLanguageFind(settings->connectionString, language, sizeof language);
  char languageEntry[sizeof "LANG=" + kFieldTextLanguageMax];
  std::snprintf(languageEntry, sizeof languageEntry, "LANG=%s", language);
  OptionsWipeConnection(settings);
  if (failed)
    return run.stopWithSessionMessage();
  const char *codePage = run.session->systemInfo + kSessionCodePageOffset;
  run.charset = CharsetCreate(codePage);
  bool json = settings->jsonIn || settings->jsonOut;
  if (json)
    run.jsonCharset = CharsetCreateUtf8(codePage);
  if (!run.charset || (json && !run.jsonCharset))
    return run.stop("%s", "No memory.\n");
  FieldTextPrepare(&run.fieldText, run.session, language[0] ? languageEntry : "", settings->functionName,
                   settings->tableRequests, settings->outputRequests);
  run.function = FunctionDiscover(run.session, settings->functionName);
  if (!run.function)
    return run.stopWithSessionMessage();
  for (const Request *request = settings->importRequests; request; request = request->next)
    if (!ImportValueApply(run.function, request->name, request->value, ValueInput{run.err, run.charset}))
      return kExitFailure;
  if (settings->jsonIn) {
    const JsonInputContext context{settings->importRequests, settings->tableRequests, run.in,
                                   ValueInput{run.err, run.jsonCharset}};
    if (!JsonInputApply(run.function, settings->jsonIn, context))
      return kExitFailure;
  }
  for (const Request *request = settings->tableRequests; request; request = request->next)
    if (request->readFile)
      if (int code = loadInputTable(run, request))
        return code;
  if (FunctionCall(run.session, run.function) != 0)
    return run.stopWithSessionMessage();
  return kExitSuccess;
}

// Table outputs, then export outputs, each list newest first, then -J. Every request
// is tried; a failed one makes the exit code 2, since the call has run.
int writeOutputs(Run &run) {
  const OutputFileContext context{run.settings->delimiter, run.settings->delimiterText, &run.fieldText, run.charset, run.out,
                                  run.err};
  bool whole = true;
  for (const Request *request = run.settings->tableRequests; request; request = request->next) {
    Table *table = FunctionFindTable(run.function, request->name);
    if (!table) {
      std::fprintf(run.err, "ERROR: Unknown table parameter %s.\n", request->name);
      whole = false;
    } else if (!OutputFileWriteTable(request, table, context)) {
      whole = false;
    }
  }
  for (const Request *request = run.settings->outputRequests; request; request = request->next) {
    Parameter *parameter = FunctionFindExport(run.function, request->name);
    if (!parameter) {
      std::fprintf(run.err, "ERROR: Unknown parameter %s.\n", request->name);
      whole = false;
    } else if (!OutputFileWriteExport(request, parameter, context)) {
      whole = false;
    }
  }
  if (run.settings->jsonOut) {
    OutputFileContext json = context;
    json.charset = run.jsonCharset;
    if (!JsonOutputWrite(run.function, run.settings->jsonOut, json))
      whole = false;
  }
  return whole ? kExitSuccess : kExitOutputFailed;
}

} // namespace

// With -K, the work is committed (or rolled back) in the call's session
// before the outputs are written; the outputs are the same either way. What
// became of the work outranks a failed output: a script that sees 3 knows
// that running the call again books nothing twice, and one that sees 4 must
// look in R/3 first.
int RunInvocation(Settings *settings, std::FILE *in, std::FILE *out, std::FILE *err) {
  Run run{settings, in, out, err};
  if (int code = callFunction(run))
    return code;
  CommitOutcome kept = settings->commit ? CommitFinish(run.session, run.function, run.charset, err) : kCommitKept;
  int written = writeOutputs(run);
  switch (kept) {
  case kCommitNotKept:
    return kExitNotKept;
  case kCommitUnknown:
    return kExitOutcomeUnknown;
  case kCommitKept:
    break;
  }
  return written;
}
