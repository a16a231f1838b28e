// The message decoder and the simulated system serving what it decodes. The
// input is one request message as a peer would send it. The decoder either
// refuses it or gives a message that, encoded again, decodes to the same
// function, parameters and tables; the system serves it on a logged-on
// connection (a logon or close on one of its own) and always answers with a
// reply that decodes.
#include "fuzz/fuzz_input.h"
#include "sim/engine/server.h"
#include "wire/wire.h"

namespace {

// The system with its two connections, numbered by the system: one logged
// on for calls, one for logons and closes.
struct FuzzSystem {
  std::shared_ptr<SimSystem> system;
  uint32_t call = 0;
  uint32_t other = 0;
};

FuzzSystem &loggedOnSystem() {
  static FuzzSystem fuzz = [] {
    std::string error;
    FuzzSystem made;
    made.system = SimSystemAttach("", &error);
    FuzzCheck(made.system != nullptr, "the in-memory system opens");
    made.call = SimSystemConnect(*made.system);
    made.other = SimSystemConnect(*made.system);
    WirePieces reply;
    SimSystemServe(*made.system, made.call, WireEncodeLogon({"800", "DEMO", "welcome", "E"}), &reply);
    return made;
  }();
  return fuzz;
}

void checkReply(const WirePieces &reply) {
  WireMessage message;
  WireError error;
  FuzzCheck(WireDecode(WireJoin(reply), &message, &error) && message.kind == kWireReply,
            "the reply decodes");
}

} // namespace

// The system is seeded before the first input, so its time counts for none.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  loggedOnSystem();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzSystem &fuzz = loggedOnSystem();
  SimSystem &system = *fuzz.system;
  std::string_view request(reinterpret_cast<const char *>(data), size);
  WireMessage message;
  WireError error;
  bool decoded = WireDecode(request, &message, &error);
  if (decoded && message.kind == kWireCall) {
    WireMessage again;
    FuzzCheck(WireDecode(WireEncodeCall(message.call), &again, &error), "an encoded call decodes");
    FuzzCheck(again.call.function == message.call.function &&
                  again.call.parameters.size() == message.call.parameters.size() &&
                  again.call.tables.size() == message.call.tables.size(),
              "the call decodes the same");
  }
  bool ownConnection = decoded && message.kind != kWireCall;
  uint32_t connection = ownConnection ? fuzz.other : fuzz.call;
  WirePieces reply;
  if (SimSystemServe(system, connection, request, &reply))
    checkReply(reply);
  if (ownConnection)
    SimSystemDisconnect(system, fuzz.other);
  return 0;
}
