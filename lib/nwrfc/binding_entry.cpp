// NwrfcBinding under the binding's names, for a build that links its NW RFC
// library (the nwrfc backend): every connection is the adapter's.
#include "nwrfc/binding.h"

#include "rfc/call_lists.h"

extern "C" {

RfcHandle RfcOpenEx(const char *connection, RfcErrorRecord *error) {
  return NwrfcBindingOpenEx(connection, error);
}

void RfcClose(RfcHandle handle) { NwrfcBindingClose(handle); }

int RfcCall(RfcHandle handle, const char *function, RfcParameter *sending, RfcTable *tables) {
  return NwrfcBindingCall(handle, function, sending, tables);
}

int RfcReceive(RfcHandle handle, RfcParameter *receiving, RfcTable *tables, char **exception) {
  return NwrfcBindingReceive(handle, receiving, tables, exception);
}

int RfcCallReceive(RfcHandle handle, const char *function, RfcParameter *sending,
                   RfcParameter *receiving, RfcTable *tables, char **exception) {
  return CallListCallReceive(handle, function, sending, receiving, tables, exception);
}

int RfcListen(RfcHandle handle) { return NwrfcBindingListen(handle); }

} // extern "C"
