// Commit: RETURN's verdict, then BAPI_TRANSACTION_COMMIT or _ROLLBACK.
#include "driver/commit.h"

#include "core/allocator.h"
#include "dictionary/table.h"
#include "function/call.h"
#include "function/discover.h"
#include "function/parameter.h"

#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

constexpr const char *kReturn = "RETURN";

// E (error) and A (abort) mean the work must not be kept.
bool errorType(const char *type) {
  return type != nullptr && (type[0] == 'E' || type[0] == 'A');
}

// 1 for a message of type E or A, read as text through reading; a text
// that cannot be read counts as an error, so nothing unchecked is kept.
template <typename Read> bool typeIsError(Read read) {
  AllocatorText type(read());
  return !type || errorType(type.get());
}

// Where RETURN's first message of type E or A lies: the export structure,
// or a row of the table; neither when there is none.
struct ErrorMessage {
  Parameter *parameter = nullptr;
  Table *table = nullptr;
  uint32_t row = 0;

  bool found() const { return parameter != nullptr || table != nullptr; }
};

ErrorMessage findErrorMessage(Function *function) {
  ErrorMessage at;
  Parameter *parameter = FunctionFindExport(function, kReturn);
  if (parameter && ParameterIsStructured(parameter) &&
      typeIsError([&] { return ParameterGetElementText(parameter, "TYPE"); })) {
    at.parameter = parameter;
    return at;
  }
  Table *table = FunctionFindTable(function, kReturn);
  uint32_t rows = table ? TableGetRowCount(table) : 0;
  for (uint32_t row = 1; row <= rows; ++row)
    if (typeIsError([&] { return TableGetFieldText(table, row, "TYPE"); })) {
      at.table = table;
      at.row = row;
      return at;
    }
  return at;
}

bool hasText(const AllocatorText &text) { return text && text.get()[0] != '\0'; }

// Where messages go: R/3's texts in the user's character set.
struct Out {
  std::FILE *err;
  const Charset *charset;
};

void writeSessionMessage(const Out &out, const Session *session) {
  CharsetWriteMessage(out.err, out.charset, session->message);
  std::fputs("\n", out.err);
}

// One message as a line: its type, message class and number (BAPIRET2's ID
// and NUMBER, or the CODE of the older BAPIRETURN), then its text, e.g.
// "E BC_IBF 009: Flight LH 2402 on 20250315 is fully booked in class Y".
// Fields the message lacks or that cannot be read are left out.
template <typename Read> void writeMessage(const Out &out, Read read) {
  std::FILE *err = out.err;
  bool first = true;
  for (const char *field : {"TYPE", "ID", "NUMBER", "CODE"}) {
    AllocatorText text(read(field));
    if (hasText(text)) {
      std::fprintf(err, first ? "%s" : " %s", text.get());
      first = false;
    }
  }
  AllocatorText message(read("MESSAGE"));
  if (hasText(message)) {
    std::fputs(first ? "" : ": ", err);
    CharsetWriteMessage(err, out.charset, message.get());
  }
  std::fputs("\n", err);
}

void writeErrorMessage(const ErrorMessage &at, const Out &out) {
  if (at.parameter)
    writeMessage(out, [&](const char *field) { return ParameterGetElementText(at.parameter, field); });
  else
    writeMessage(out, [&](const char *field) { return TableGetFieldText(at.table, at.row, field); });
}

struct FunctionDeleter {
  void operator()(Function *function) const { FunctionDestroy(function); }
};
using FunctionPtr = std::unique_ptr<Function, FunctionDeleter>;

enum class Outcome {
  kRefused, // R/3 did not run the module (not found, not authorized): nothing done
  kLost,    // the connection failed during the call: R/3 may or may not have run it
  kDone,
};

// Calls name (BAPI_TRANSACTION_COMMIT or _ROLLBACK) with WAIT = 'X' when it
// has that import; the session's message tells why when it is not kDone.
// A call that failed on a connection that still answers was refused.
Outcome callTransaction(Session *session, const char *name, FunctionPtr *function) {
  function->reset(FunctionDiscover(session, name));
  if (!*function)
    return Outcome::kRefused;
  if (Parameter *wait = FunctionFindImport(function->get(), "WAIT"))
    ParameterSetText(wait, "X");
  if (FunctionCall(session, function->get()) == 0)
    return Outcome::kDone;
  // The check clears the message, which says why the call failed.
  char why[sizeof session->message];
  std::memcpy(why, session->message, sizeof why);
  bool answered = SessionIsConnected(session);
  std::memcpy(session->message, why, sizeof why);
  return answered ? Outcome::kRefused : Outcome::kLost;
}

constexpr const char *kUnknown =
    "ERROR: The outcome of the commit is unknown: check R/3 before you run it again.\n";

// The commit's verdict from its RETURN: a message of type E or A means that
// nothing was posted. A type that cannot be read (memory ran out) tells
// nothing either way, so the outcome is unknown.
CommitOutcome commitVerdict(Function *commit, const Out &out) {
  std::FILE *err = out.err;
  Parameter *result = FunctionFindExport(commit, kReturn);
  if (!result || !ParameterIsStructured(result))
    return kCommitKept;
  AllocatorText type(ParameterGetElementText(result, "TYPE"));
  if (!type) {
    std::fprintf(err, "%sNo memory.\n", kUnknown);
    return kCommitUnknown;
  }
  if (!errorType(type.get()))
    return kCommitKept;
  std::fputs("ERROR: Commit failed; nothing was kept.\n", err);
  ErrorMessage at;
  at.parameter = result;
  writeErrorMessage(at, out);
  return kCommitNotKept;
}

} // namespace

int CommitReturnReportsError(Function *function) {
  return function && findErrorMessage(function).found() ? 1 : 0;
}

CommitOutcome CommitFinish(Session *session, Function *function, const Charset *charset,
                           std::FILE *err) {
  const Out out{err, charset};
  FunctionPtr transaction;
  ErrorMessage error = findErrorMessage(function);
  if (error.found()) {
    std::fputs("ERROR: RETURN reports an error; the work was rolled back.\n", err);
    writeErrorMessage(error, out);
    // A failed rollback keeps nothing either: the end of the session
    // discards the work.
    if (callTransaction(session, "BAPI_TRANSACTION_ROLLBACK", &transaction) != Outcome::kDone)
      writeSessionMessage(out, session);
    return kCommitNotKept;
  }
  switch (callTransaction(session, "BAPI_TRANSACTION_COMMIT", &transaction)) {
  case Outcome::kRefused:
    std::fputs("ERROR: The work was not committed.\n", err);
    writeSessionMessage(out, session);
    return kCommitNotKept;
  case Outcome::kLost:
    // R/3 may have posted the work before the connection failed.
    std::fputs(kUnknown, err);
    writeSessionMessage(out, session);
    return kCommitUnknown;
  case Outcome::kDone:
    break;
  }
  return commitVerdict(transaction.get(), out);
}
