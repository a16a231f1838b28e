#include "function/call.h"

#include "core/allocator.h"
#include "core/error.h"

#include <cstring>
#include <initializer_list>

namespace {

// The failure result for problems found before the library is called.
constexpr int kNotCalled = 1;

// A zero-filled array of count entries and an end mark, released with the
// holder. The entries point into the Function, which outlives the call.
template <typename Entry> class EntryList {
public:
  bool allocate(LinkedList *source) {
    entries_.reset(static_cast<Entry *>(AllocatorAlloc(sizeof(Entry) * (LinkedListCount(source) + 1))));
    return entries_ != nullptr;
  }
  Entry *entries() const { return entries_.get(); }

private:
  AllocatorPtr<Entry> entries_;
};

uint32_t lengthOf(const char *name) { return static_cast<uint32_t>(std::strlen(name)); }

// One entry per parameter, from the head; the end mark stays zero. With
// reset, each parameter first takes its initial value (the exports of a
// receiving call).
void fill(RfcParameter *entry, LinkedList *parameters, bool reset) {
  LinkedListRewind(parameters);
  while (auto *parameter = static_cast<Parameter *>(LinkedListNext(parameters))) {
    if (reset)
      ParameterReset(parameter);
    *entry++ = {parameter->name, lengthOf(parameter->name), parameter->type, parameter->length,
                parameter->value};
  }
}

void fill(RfcTable *entry, LinkedList *tables) {
  LinkedListRewind(tables);
  while (auto *table = static_cast<Table *>(LinkedListNext(tables)))
    *entry++ = {table->name, lengthOf(table->name), table->typeHandle, table->rowLength, table->itab, 0, 0};
}

// The error record of the failed library call into the session's message.
// The library running out of memory counts as the allocator's failure, so
// that callers telling "not found" from "no memory" see it.
int reportFailure(Session *session, int result) {
  if (result != 0) {
    RfcErrorRecord error{};
    RfcLastErrorEx(&error);
    SessionSetErrorMessage(session, &error);
    SessionCountMemoryFailure(&error);
  }
  return result;
}

// After a failed connection check: the check cleared the message and left
// only an exception text of the ping there. A ping that found the partner
// gone (the connection lost, a time-out) leaves the RFC library's record,
// which names the partner: the message says that, never nothing.
void keepPingFailure(Session *session) {
  if (session->rfcHandle == 0 || session->message[0] != '\0')
    return;
  RfcErrorRecord error{};
  RfcLastErrorEx(&error);
  SessionSetErrorMessage(session, &error);
}

bool present(Function *function, std::initializer_list<LinkedList *Function::*> lists) {
  bool ok = function != nullptr;
  for (auto list : lists)
    ok = ok && function->*list;
  if (!ok)
    ErrorSet(kErrorFunctionArgument);
  return ok;
}

} // namespace

int FunctionCheckConnection(Session *session) {
  if (!session) {
    ErrorSet(kErrorFunctionArgument);
    return 0;
  }
  if (!SessionIsConnected(session)) {
    ErrorSet(kErrorFunctionNotConnected);
    keepPingFailure(session);
    return 0;
  }
  return 1;
}

int FunctionCall(Session *session, Function *function) {
  if (!FunctionCheckConnection(session) || !present(function, {&Function::imports, &Function::exports, &Function::tables}))
    return kNotCalled;
  EntryList<RfcParameter> sending, receiving;
  EntryList<RfcTable> tables;
  if (!sending.allocate(function->imports) || !receiving.allocate(function->exports) ||
      !tables.allocate(function->tables)) {
    ErrorSet(kErrorFunctionAlloc);
    return kNotCalled;
  }
  fill(sending.entries(), function->imports, false);
  fill(receiving.entries(), function->exports, true);
  fill(tables.entries(), function->tables);
  char *exception = nullptr; // not used: the error record tells more
  int result = RfcCallReceive(session->rfcHandle, function->name, sending.entries(), receiving.entries(),
                              tables.entries(), &exception);
  return reportFailure(session, result);
}

int FunctionSend(Session *session, Function *function) {
  if (!FunctionCheckConnection(session) || !present(function, {&Function::imports, &Function::tables}))
    return kNotCalled;
  EntryList<RfcParameter> sending;
  EntryList<RfcTable> tables;
  if (!sending.allocate(function->imports) || !tables.allocate(function->tables)) {
    ErrorSet(kErrorFunctionAlloc);
    return kNotCalled;
  }
  fill(sending.entries(), function->imports, false);
  fill(tables.entries(), function->tables);
  int result = RfcCall(session->rfcHandle, function->name, sending.entries(), tables.entries());
  return reportFailure(session, result);
}

int FunctionReceive(Session *session, Function *function) {
  if (!session) {
    ErrorSet(kErrorFunctionArgument);
    return kNotCalled;
  }
  if (session->rfcHandle == 0 || RfcListen(session->rfcHandle) == 1) {
    ErrorSet(kErrorFunctionNotConnected);
    return kNotCalled;
  }
  if (!present(function, {&Function::exports, &Function::tables}))
    return kNotCalled;
  EntryList<RfcParameter> receiving;
  EntryList<RfcTable> tables;
  if (!receiving.allocate(function->exports) || !tables.allocate(function->tables)) {
    ErrorSet(kErrorFunctionAlloc);
    return kNotCalled;
  }
  fill(receiving.entries(), function->exports, true);
  fill(tables.entries(), function->tables);
  char *exception = nullptr; // not used: the error record tells more
  int result = RfcReceive(session->rfcHandle, receiving.entries(), tables.entries(), &exception);
  return reportFailure(session, result);
}
