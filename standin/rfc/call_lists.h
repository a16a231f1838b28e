// CallLists: what both backends of the binding (the classic library here,
// the NW RFC adapter in nwrfc/) do alike with a call's lists and handles:
// the names and layouts of parameters and tables, the exception name handed
// back, the table of open connections and the trace line of an operation,
// and RfcCallReceive over a backend's RfcCall and RfcReceive.
//
// Owns: the exception name buffer (valid until the next call of any
// operation); a ConnectionTable owns its connections.
#ifndef VORTEL_RFC_CALL_LISTS_H
#define VORTEL_RFC_CALL_LISTS_H

#include "core/rfc_binding.h"
#include "rfc/rfc_error.h"
#include "wire/wire.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

// The name of a list entry: nameLength bytes, or up to its terminator when 0.
std::string CallListName(const char *name, uint32_t nameLength);

// The layout of a value or row of type with length bytes: a scalar type
// code, or an installed structure cut to length; false with the error
// record set (type code 5, an unknown type handle).
bool CallListLayout(uint32_t type, uint32_t length, const std::string &name, WireLayout *layout);

// The exception name handed back: key cut to 32 characters, in a fixed
// buffer, so that answering an exception takes no memory.
char *CallListException(const std::string &key);

// The open connections of a backend, by handle; Connection has a bool trace
// and the std::string function of the call whose reply waits.
template <typename Connection> class ConnectionTable {
public:
  std::map<RfcHandle, std::unique_ptr<Connection>> open;
  // Held while open is looked at or changed: each thread works its own
  // connections, but they share this table. A connection found stays where
  // it is until its own thread closes it.
  std::mutex lock;

  // The connection of handle; null with the error record set.
  Connection *Find(RfcHandle handle) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = open.find(handle);
    if (it == open.end()) {
      RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram, "Invalid connection handle");
      return nullptr;
    }
    return it->second.get();
  }

  // Traces an operation's result on a connection that asked for the trace.
  void Trace(RfcHandle handle, const char *operation, const std::string &function, int result) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = open.find(handle);
    if (it != open.end() && it->second->trace)
      std::fprintf(stderr, "RFC trace: handle %u %s %s: %d\n", handle, operation,
                   function.c_str(), result);
  }

  // Keeps a connection that logged on under handle.
  RfcHandle Add(RfcHandle handle, std::unique_ptr<Connection> connection) {
    if (connection->trace)
      std::fprintf(stderr, "RFC trace: handle %u logged on\n", handle);
    std::lock_guard<std::mutex> guard(lock);
    open[handle] = std::move(connection);
    return handle;
  }

  // The function module of the call whose reply waits on handle, or "".
  std::string Pending(RfcHandle handle) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = open.find(handle);
    return it != open.end() ? it->second->function : std::string();
  }

  // Takes the connection of handle out of the table; null when there is none.
  std::unique_ptr<Connection> Take(RfcHandle handle) {
    std::lock_guard<std::mutex> guard(lock);
    auto it = open.find(handle);
    if (it == open.end())
      return nullptr;
    std::unique_ptr<Connection> taken = std::move(it->second);
    open.erase(it);
    return taken;
  }

  // Runs an operation (RfcCall, RfcReceive) of handle and traces its
  // result under the name of function (null: none), or with pending under
  // the name of the call whose reply it reads; memory running out is a
  // failure.
  template <typename Operation>
  int Traced(RfcHandle handle, const char *operation, const char *function, bool pending,
             Operation run) {
    try {
      // The pending call's name is taken before the operation ends it.
      std::string name = pending ? Pending(handle) : std::string();
      int result = run();
      Trace(handle, operation, pending ? name : function != nullptr ? function : "", result);
      return result;
    } catch (const std::bad_alloc &) {
      RfcErrorStore(kRfcGroupProgram, kRfcKeyMemory, "No memory");
      return kRfcFailure;
    }
  }
};

// RfcOpenEx of a backend: open(), with memory running out as a refused
// logon (handle 0, error filled).
template <typename Open> RfcHandle CallListOpen(RfcErrorRecord *error, Open open) {
  try {
    return open();
  } catch (const std::bad_alloc &) {
    RfcErrorStore(kRfcGroupProgram, kRfcKeyMemory, "No memory");
    RfcErrorCopy(error);
    return 0;
  }
}

// RfcCallReceive of the backend that includes this: its RfcCall, then,
// when that succeeded, its RfcReceive.
inline int CallListCallReceive(RfcHandle handle, const char *function, RfcParameter *sending,
                               RfcParameter *receiving, RfcTable *tables, char **exception) {
  int result = RfcCall(handle, function, sending, tables);
  if (result != kRfcOk)
    return result;
  return RfcReceive(handle, receiving, tables, exception);
}

#endif
