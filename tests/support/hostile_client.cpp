// vortel-hostile: connections that misbehave against a served system, for
// the server's soak run and its memory figures (bench/server_soak.sh). Each
// of COUNT connections plays KIND on 127.0.0.1:PORT for SECONDS, opening a
// new connection whenever the server ends one, then stops by itself.
//
//   vortel-hostile KIND PORT COUNT SECONDS
//
// Kinds:
//   idle     connects and sends nothing
//   drip     sends a logon's header, then one byte a second
//   guess    logs on with wrong passwords (an unknown user, so that no
//            demo user is locked), one after the other
//   large    announces a 250 MB request before its logon and sends it
//   logged   logs on, then announces a 250 MB call and sends it
//   rows     logs on, then calls RFC_READ_TABLE again and again with 2,000,000 rows of one
//            byte for DATA
//   names    logs on, then calls function modules of unknown 1 MB names,
//            a new name each time
//   forge    logs on with names that hold line feeds and escape sequences
//   noread   logs on, calls STFC_STRUCTURE for a 29 MB reply, reads none
//
// Prints "KIND connections N" (connections opened) at the end.
#include "tests/support/hand_wire.h"
#include "wire/socket.h"
#include "wire/wire.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long> opened{0};
// The one large request of kinds rows and noread, shared by every
// connection so that the clients stay small beside the server.
std::string payload;

bool send(SocketHandle s, const std::string &bytes) { return SocketWrite(s, bytes.data(), bytes.size()); }

// Reads one reply; false when the connection ended.
bool reply(SocketHandle s) {
  std::string message, why;
  return SocketReadMessage(s, kWireMaxBody, 120000, &message, &why) == SocketStatus::kOk;
}

bool logon(SocketHandle s) { return send(s, WireEncodeLogon({"800", "DEMO", "welcome", "E"})) && reply(s); }

// Waits until the server ends the connection or the time is up.
void awaitEnd(SocketHandle s, Clock::time_point end) {
  char buffer[65536];
  while (Clock::now() < end) {
    size_t got = 0;
    SocketStatus status = SocketReadSome(s, buffer, sizeof buffer, 500, &got);
    if (status == SocketStatus::kClosed || status == SocketStatus::kError)
      return;
  }
}

// Sends a request of 250 MB (a logon before the logon, a call after it)
// while the server takes it, then waits for the end.
void sendLarge(SocketHandle s, uint8_t kind, Clock::time_point end) {
  std::string chunk(1 << 20, 'x');
  if (send(s, HandWireHeader(kind, 250u << 20)))
    for (int i = 0; i < 250 && Clock::now() < end && send(s, chunk); ++i) {
    }
  awaitEnd(s, end);
}

// One connection's misbehaviour until the server ends it or end comes.
void play(const std::string &kind, SocketHandle s, Clock::time_point end, unsigned n) {
  if (kind == "idle") {
    awaitEnd(s, end);
  } else if (kind == "drip") {
    if (!send(s, HandWireHeader(kWireLogon, 1000)))
      return;
    while (Clock::now() < end && SocketWait(s, 1000) == SocketStatus::kTimeout && send(s, "x")) {
    }
  } else if (kind == "guess") {
    while (Clock::now() < end &&
           send(s, WireEncodeLogon({"800", "INTRUDER", "guess" + std::to_string(n++), "E"})) &&
           reply(s)) {
    }
  } else if (kind == "large") {
    sendLarge(s, kWireLogon, end);
  } else if (kind == "logged") {
    if (logon(s))
      sendLarge(s, kWireCall, end);
  } else if (kind == "rows") {
    bool on = logon(s);
    while (on && Clock::now() < end && send(s, payload) && reply(s)) {
    }
  } else if (kind == "names") {
    std::string name = "Z_" + std::to_string(n) + std::string(1 << 20, 'Q');
    bool on = logon(s);
    while (on && Clock::now() < end && send(s, WireEncodeCall({name, {}, {}})) && reply(s))
      name[1] = static_cast<char>('A' + (++n % 26));
  } else if (kind == "forge") {
    std::string user = "EVE\n2026-01-01T00:00:00Z 127.0.0.1:1 ADMIN logon ok 0.1 ms\n\x1b[2J";
    while (Clock::now() < end && send(s, WireEncodeLogon({"800", user, "x", "E"})) && reply(s)) {
    }
  } else if (kind == "noread") {
    // Reads nothing more, not even to see the end.
    if (logon(s) && send(s, payload))
      std::this_thread::sleep_until(end);
  }
}

void connection(const std::string &kind, uint16_t port, Clock::time_point end, unsigned seed) {
  while (Clock::now() < end) {
    SocketHandle s = kNoSocket;
    std::string why;
    if (!SocketConnect("127.0.0.1", port, 5000, &s, &why)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      continue;
    }
    ++opened;
    play(kind, s, end, seed);
    SocketClose(s);
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fputs("usage: vortel-hostile KIND PORT COUNT SECONDS\n", stderr);
    return 2;
  }
  std::string kind = argv[1];
  auto port = static_cast<uint16_t>(std::atoi(argv[2]));
  int count = std::atoi(argv[3]);
  Clock::time_point end = Clock::now() + std::chrono::seconds(std::atoi(argv[4]));
  if (kind == "rows")
    payload = WireEncodeCall({"RFC_READ_TABLE", {}, {HandWireCharTable("DATA", 1, 2000000, 'x')}});
  if (kind == "noread")
    payload = WireEncodeCall({"STFC_STRUCTURE", {}, {HandWireCharTable("RFCTABLE", 144, 200000, 'A')}});
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i)
    threads.emplace_back(connection, kind, port, end, static_cast<unsigned>(i) * 100000u);
  for (std::thread &t : threads)
    t.join();
  std::printf("%s connections %ld\n", kind.c_str(), opened.load());
  return 0;
}
