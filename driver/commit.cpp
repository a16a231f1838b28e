// Commit: RETURN's verdict, then BAPI_TRANSACTION_COMMIT or _ROLLBACK.
#include "driver/commit.h"

#include "core/allocator.h"
#include "dictionary/table.h"
#include "function/call.h"
#include "function/discover.h"
#include "function/parameter.h"

#include <cstring>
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

bool exportReportsError(Function *function) {
  Parameter *parameter = FunctionFindExport(function, kReturn);
  if (!parameter || !ParameterIsStructured(parameter))
    return false;
  return typeIsError([&] { return ParameterGetElementText(parameter, "TYPE"); });
}

bool tableReportsError(Function *function) {
  Table *table = FunctionFindTable(function, kReturn);
  if (!table)
    return false;
  uint32_t rows = TableGetRowCount(table);
  for (uint32_t row = 1; row <= rows; ++row)
    if (typeIsError([&] { return TableGetFieldText(table, row, "TYPE"); }))
      return true;
  return false;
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

// The message of the commit's RETURN, for the line that says it failed.
void reportCommitError(Function *commit, std::FILE *err) {
  Parameter *result = FunctionFindExport(commit, kReturn);
  AllocatorText message(result ? ParameterGetElementText(result, "MESSAGE") : nullptr);
  std::fprintf(err, "ERROR: Commit failed: %s\n", message ? message.get() : "");
}

} // namespace

int CommitReturnReportsError(Function *function) {
  return function && (exportReportsError(function) || tableReportsError(function)) ? 1 : 0;
}

int CommitFinish(Session *session, Function *function, std::FILE *err) {
  FunctionPtr transaction;
  if (CommitReturnReportsError(function)) {
    std::fputs("ERROR: RETURN reports an error; the work was rolled back.\n", err);
    // A failed rollback keeps nothing either: the end of the session
    // discards the work.
    if (callTransaction(session, "BAPI_TRANSACTION_ROLLBACK", &transaction) != Outcome::kDone)
      std::fprintf(err, "%s\n", session->message);
    return 0;
  }
  switch (callTransaction(session, "BAPI_TRANSACTION_COMMIT", &transaction)) {
  case Outcome::kRefused:
    std::fprintf(err, "ERROR: The work was not committed.\n%s\n", session->message);
    return 0;
  case Outcome::kLost:
    std::fprintf(err, "ERROR: The outcome of the commit is unknown.\n%s\n", session->message);
    return 0;
  case Outcome::kDone:
    break;
  }
  if (CommitReturnReportsError(transaction.get())) {
    reportCommitError(transaction.get(), err);
    return 0;
  }
  return 1;
}
