// BackendSwitch: the classic library, or the NW RFC adapter over a library
// loaded at run time.
#include "nwrfc/backend_switch.h"

#include "nwrfc/api_table.h"
#include "nwrfc/binding.h"
#include "rfc/call_lists.h"
#include "rfc/connection.h"
#include "rfc/rfc_error.h"

#include <cstdlib>
#include <string>

namespace {

struct Choice {
  bool nwrfc = false;
  std::string refusal; // why the named library cannot serve; empty when it can
};

// Made once, by the first thread that asks; every later one sees it whole.
const Choice &choice() {
  static const Choice chosen = [] {
    Choice c;
    const char *path = std::getenv(kBackendSwitchVariable);
    if (path == nullptr || *path == '\0')
      return c;
    c.nwrfc = true;
    if (!NwrfcApiLoad(path, &c.refusal) && c.refusal.empty())
      c.refusal = std::string("The NW RFC library ") + path + " cannot be used";
    return c;
  }();
  return chosen;
}

} // namespace

extern "C" {

RfcHandle RfcOpenEx(const char *connection, RfcErrorRecord *error) {
  const Choice &c = choice();
  if (!c.nwrfc)
    return ClassicOpenEx(connection, error);
  if (!c.refusal.empty()) {
    RfcErrorStore(kRfcGroupProgram, kRfcKeyProgram, c.refusal);
    RfcErrorCopy(error);
    return 0;
  }
  return NwrfcBindingOpenEx(connection, error);
}

void RfcClose(RfcHandle handle) {
  if (choice().nwrfc)
    NwrfcBindingClose(handle);
  else
    ClassicClose(handle);
}

int RfcCall(RfcHandle handle, const char *function, RfcParameter *sending, RfcTable *tables) {
  return choice().nwrfc ? NwrfcBindingCall(handle, function, sending, tables)
                        : ClassicCall(handle, function, sending, tables);
}

int RfcReceive(RfcHandle handle, RfcParameter *receiving, RfcTable *tables, char **exception) {
  return choice().nwrfc ? NwrfcBindingReceive(handle, receiving, tables, exception)
                        : ClassicReceive(handle, receiving, tables, exception);
}

int RfcCallReceive(RfcHandle handle, const char *function, RfcParameter *sending,
                   RfcParameter *receiving, RfcTable *tables, char **exception) {
  return CallListCallReceive(handle, function, sending, receiving, tables, exception);
}

int RfcListen(RfcHandle handle) {
  return choice().nwrfc ? NwrfcBindingListen(handle) : ClassicListen(handle);
}

} // extern "C"
