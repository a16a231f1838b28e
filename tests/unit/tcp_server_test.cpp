// The simulated system's TCP server in this process: sessions over the
// RFC library's TCP transport, its log, a request larger than it takes,
// and a stop while clients are connected; then clients that misbehave,
// speaking the wire by hand: too much before a logon, too slow, idle,
// tables and names that would make the server hold much, texts that would
// forge log lines, replies never read.
#include "sim/engine/control.h"
#include "sim/engine/db.h"
#include "sim/server/tcp_server.h"
#include "tests/support/hand_wire.h"
#include "tests/support/rfc_client.h"
#include "tests/support/server_thread.h"
#include "tests/support/sim_file_dir.h"
#include "wire/socket.h"
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

int Ping(RfcHandle handle) {
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  return RfcCallReceive(handle, "RFCPING", none, none, tables, &exception);
}

TEST(TcpServer, SessionsAndTheirLog) {
  ServerThread server;
  {
    TestConnection first(server.Logon());
    ASSERT_NE(first.handle, 0u) << first.error.message;
    TestConnection second(server.Logon());
    ASSERT_NE(second.handle, 0u) << second.error.message;
    EXPECT_EQ(Ping(first.handle), kRfcOk);
    EXPECT_EQ(Ping(second.handle), kRfcOk);
    TestConnection wrong(server.Logon("DEMO", "secret-guess"));
    EXPECT_EQ(wrong.handle, 0u);
    EXPECT_STREQ(wrong.error.key, "RFC_ERROR_LOGON_FAILURE");
  }
  server.Stop();
  std::string log = server.Log();
  EXPECT_NE(log.find(" DEMO logon ok "), std::string::npos) << log;
  EXPECT_NE(log.find(" DEMO call RFCPING ok "), std::string::npos) << log;
  EXPECT_NE(log.find(" DEMO logon failure RFC_ERROR_LOGON_FAILURE "), std::string::npos) << log;
  EXPECT_NE(log.find(" DEMO logoff ok "), std::string::npos) << log;
  EXPECT_EQ(log.find("welcome"), std::string::npos) << "a password in the log";
  EXPECT_EQ(log.find("secret-guess"), std::string::npos) << "a password in the log";
  EXPECT_EQ(log.find("PASSWD"), std::string::npos) << "the connection string in the log";
}

TEST(TcpServer, RequestLargerThanTheLimitIsRefusedBeforeItIsRead) {
  TcpServerSettings settings;
  settings.maxRequest = 4096;
  ServerThread server(settings);
  TestConnection connection(server.Logon());
  ASSERT_NE(connection.handle, 0u) << connection.error.message;
  std::string big(8000, 'x');
  RfcParameter sending[] = {{"REQUTEXT", 0, 0, static_cast<uint32_t>(big.size()), &big[0]}, {}};
  RfcParameter none[] = {{}};
  RfcTable tables[] = {{}};
  char *exception = nullptr;
  EXPECT_EQ(RfcCallReceive(connection.handle, "STFC_CONNECTION", sending, none, tables, &exception),
            kRfcFailure);
  RfcErrorRecord error{};
  RfcLastErrorEx(&error);
  EXPECT_STREQ(error.key, "RFC_ERROR_PROTOCOL");
  EXPECT_STREQ(error.message, "Message body too long");
  EXPECT_NE(Ping(connection.handle), kRfcOk) << "the session ends with the refusal";
}

// Stopping ends every session after its running call: a connected client
// finds its connection gone, and the server's thread returns.
TEST(TcpServer, StopEndsConnectedSessions) {
  ServerThread server;
  TestConnection connection(server.Logon());
  ASSERT_NE(connection.handle, 0u) << connection.error.message;
  ASSERT_EQ(Ping(connection.handle), kRfcOk);
  server.Stop();
  EXPECT_EQ(Ping(connection.handle), kRfcFailure);
  RfcErrorRecord error{};
  RfcLastErrorEx(&error);
  EXPECT_STREQ(error.key, "RFC_ERROR_COMMUNICATION");
  EXPECT_NE(server.Log().find(" DEMO logoff server-stop "), std::string::npos) << server.Log();
}

// Work processes: while one session's logon waits for the database's
// write lock (held here by another connection to the SIMDB file, as
// another process would hold it), another session's calls are answered on
// the other work process, and the logon goes through once the lock is
// free. With one work process the calls would wait behind the logon, which
// fails when the database's busy time-out ends.
TEST(TcpServer, ASessionIsServedWhileAnotherWaitsForTheDatabase) {
  SimFileDir dir;
  TcpServerSettings settings;
  settings.file = dir.File("work.db");
  settings.workProcesses = 2;
  ServerThread server(settings);
  TestConnection reader(server.Logon());
  ASSERT_NE(reader.handle, 0u) << reader.error.message;
  SimDb other;
  std::string error;
  ASSERT_TRUE(other.Open(settings.file, false, &error)) << error;
  ASSERT_TRUE(other.Execute("BEGIN IMMEDIATE", &error)) << error;
  std::atomic<bool> loggedOn{false};
  std::thread writer([&] {
    TestConnection waiting(server.Logon());
    loggedOn = waiting.handle != 0;
    EXPECT_NE(waiting.handle, 0u) << waiting.error.message;
  });
  // The logon hashes its password first, then waits for the lock; the
  // calls span that time.
  constexpr int kCalls = 200;
  for (int i = 0; i < kCalls; ++i)
    ASSERT_EQ(Ping(reader.handle), kRfcOk) << "call " << i;
  EXPECT_FALSE(loggedOn.load()) << "the logon went through while the lock was held";
  other.Execute("ROLLBACK", nullptr);
  writer.join();
  EXPECT_TRUE(loggedOn.load());
  EXPECT_TRUE(server.LogShows(" wp2\n", 0)) << "the log names the work process";
}

// Bounds small enough that a misbehaving client meets them at once.
TcpServerSettings QuickSettings() {
  TcpServerSettings settings;
  settings.logonTimeoutMs = 300;
  settings.idleTimeoutMs = 300;
  settings.requestTimeoutMs = 300;
  settings.replyTimeoutMs = 300;
  settings.replyMsPerMiB = 0;
  settings.stopGraceMs = 100;
  return settings;
}

// How long a test client waits for anything the server sends: far beyond
// every bound in QuickSettings, so only a server that never answers meets it.
constexpr int kPatienceMs = 5000;

// A client that speaks the wire by hand.
struct RawClient {
  SocketHandle socket = kNoSocket;
  explicit RawClient(uint16_t port) {
    std::string why;
    EXPECT_TRUE(SocketConnect("127.0.0.1", port, kPatienceMs, &socket, &why)) << why;
  }
  ~RawClient() { SocketClose(socket); }
  RawClient(const RawClient &) = delete;
  RawClient &operator=(const RawClient &) = delete;

  bool Send(const std::string &bytes) const { return SocketWrite(socket, bytes.data(), bytes.size()); }
  // The next message from the server, decoded; false when none came whole.
  bool Reply(WireReply *reply) const {
    std::string message, why;
    WireMessage decoded;
    WireError error;
    if (SocketReadMessage(socket, kWireMaxBody, kPatienceMs, &message, &why) != SocketStatus::kOk ||
        !WireDecode(message, &decoded, &error))
      return false;
    *reply = decoded.reply;
    return true;
  }
  // Whether the server ends the connection, reading whatever comes first.
  bool Ended() const {
    char buffer[65536];
    for (;;) {
      size_t got = 0;
      SocketStatus status = SocketReadSome(socket, buffer, sizeof buffer, kPatienceMs, &got);
      if (status != SocketStatus::kOk)
        return status != SocketStatus::kTimeout;
    }
  }
  void Logon() const {
    ASSERT_TRUE(Send(WireEncodeLogon({"800", "DEMO", "welcome", "E"})));
    WireReply reply;
    ASSERT_TRUE(Reply(&reply));
    ASSERT_EQ(reply.status, kWireOk) << reply.message;
  }
};

TEST(TcpServerHostile, ALargeRequestBeforeTheLogonIsRefusedUnread) {
  ServerThread server(QuickSettings());
  RawClient client(server.Port());
  ASSERT_TRUE(client.Send(HandWireHeader(kWireLogon, 1u << 20)));
  WireReply reply;
  ASSERT_TRUE(client.Reply(&reply)) << "the server waits for the body";
  EXPECT_EQ(reply.status, kWireFailure);
  EXPECT_EQ(reply.message, "A request before the logon may hold at most 16384 bytes");
  EXPECT_TRUE(client.Ended());
}

// Each way of holding a connection without using it ends it with the
// reason sent and logged, and frees the server's only place for a client
// that logs on properly.
TEST(TcpServerHostile, ConnectionsThatHoldTheirPlaceAreClosed) {
  const struct {
    const char *name;
    bool logsOn;
    std::string drip; // sent a byte at a time until the server answers
    const char *reason;
  } cases[] = {
      {"never logs on", false, "", "No logon within 1 s"},
      {"idle session", true, "", "Idle for 1 s"},
      {"request that drips", true, HandWireHeader(kWireCall, 200) + std::string(200, 'x'),
       "The request was not whole within 1 s"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TcpServerSettings settings = QuickSettings();
    settings.maxClients = 1;
    ServerThread server(settings);
    {
      RawClient hostile(server.Port());
      if (c.logsOn)
        hostile.Logon();
      for (size_t i = 0; i < c.drip.size(); ++i) {
        if (SocketWait(hostile.socket, 50) == SocketStatus::kOk)
          break;
        ASSERT_TRUE(hostile.Send(c.drip.substr(i, 1)));
      }
      WireReply reply;
      ASSERT_TRUE(hostile.Reply(&reply));
      EXPECT_EQ(reply.message, c.reason);
      EXPECT_TRUE(hostile.Ended());
      TestConnection normal(server.Logon());
      EXPECT_NE(normal.handle, 0u) << normal.error.message;
    }
    server.Stop();
    EXPECT_NE(server.Log().find(std::string("refused: ") + c.reason), std::string::npos)
        << server.Log();
  }
}

// A request cut short by the client, which then ends its sending side but
// still reads: the server says why it ends the connection, and logs it.
TEST(TcpServerHostile, ARequestCutShortIsAnsweredWithItsReason) {
  const struct {
    const char *name;
    bool logsOn;
    std::string sent;
  } cases[] = {
      {"body of 10 of 100 bytes", true, HandWireHeader(kWireCall, 100) + std::string(10, 'x')},
      {"header cut", true, HandWireHeader(kWireCall, 100).substr(0, 5)},
      {"logon body cut", false, HandWireHeader(kWireLogon, 100) + std::string(10, 'x')},
  };
  const std::string reason = "The connection broke off inside a message";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ServerThread server(QuickSettings());
    RawClient client(server.Port());
    if (c.logsOn)
      client.Logon();
    ASSERT_TRUE(client.Send(c.sent));
    SocketShutdownSending(client.socket);
    WireReply reply;
    if (!client.Reply(&reply)) {
      ADD_FAILURE() << "no reason sent";
      continue;
    }
    EXPECT_EQ(reply.status, kWireFailure);
    EXPECT_EQ(reply.message, reason);
    EXPECT_TRUE(client.Ended());
    EXPECT_TRUE(server.LogShows("refused: " + reason, kPatienceMs)) << server.Log();
  }
}

TEST(TcpServerHostile, TablesBeyondWhatTheRequestCarriesAreRefused) {
  ServerThread server(QuickSettings());
  RawClient client(server.Port());
  client.Logon();
  // 100,000 rows of one byte for DATA, whose rows take 512 bytes each.
  WireCall call;
  call.function = "RFC_READ_TABLE";
  call.tables.push_back(HandWireCharTable("DATA", 1, 100000, 'x'));
  ASSERT_TRUE(client.Send(WireEncodeCall(call)));
  WireReply reply;
  ASSERT_TRUE(client.Reply(&reply));
  EXPECT_EQ(reply.status, kWireSystemException);
  EXPECT_EQ(reply.key, "RFC_ERROR_PROTOCOL");
  EXPECT_EQ(reply.message, "Table DATA holds more rows than its request can carry");
}

// Names no module has are answered and forgotten; one longer than any
// module's name is answered by its beginning.
TEST(TcpServerHostile, UnknownFunctionNamesAreNotKept) {
  ServerThread server(QuickSettings());
  RawClient client(server.Port());
  client.Logon();
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"Z_NO_SUCH_MODULE", "Function module \"Z_NO_SUCH_MODULE\" not found"},
      {"Z_" + std::string(100000, 'Q'), "Function module \"Z_" + std::string(28, 'Q') + "...\" not found"},
  };
  for (const auto &c : cases) {
    SimControlResetCounts();
    ASSERT_TRUE(client.Send(WireEncodeCall({c.name, {}, {}})));
    WireReply reply;
    ASSERT_TRUE(client.Reply(&reply));
    EXPECT_EQ(reply.key, "CALL_FUNCTION_NOT_FOUND");
    EXPECT_EQ(reply.message, c.message);
    EXPECT_EQ(SimControlCallCount(c.name), 0);
  }
}

// Names with line feeds and escape sequences stay inside their own line,
// cut to a bound.
TEST(TcpServerHostile, ClientTextsCannotForgeLogLines) {
  ServerThread server(QuickSettings());
  {
    RawClient guesser(server.Port());
    std::string forged = "EVE\n2026-01-01T00:00:00Z 127.0.0.1:1 ADMIN logon ok 0.1 ms\n";
    ASSERT_TRUE(guesser.Send(WireEncodeLogon({"800", forged, "guess", "E"})));
    WireReply reply;
    ASSERT_TRUE(guesser.Reply(&reply));
    RawClient caller(server.Port());
    caller.Logon();
    ASSERT_TRUE(caller.Send(WireEncodeCall({"\x1b[2J" + std::string(100000, 'N'), {}, {}})));
    ASSERT_TRUE(caller.Reply(&reply));
  }
  server.Stop();
  std::string log = server.Log();
  EXPECT_EQ(log.find("\x1b"), std::string::npos) << log;
  EXPECT_NE(log.find(" EVE\\x0A2026-01-01T00:00:00Z\\x20"), std::string::npos) << log;
  EXPECT_NE(log.find("\\x1B[2JNNN"), std::string::npos) << log;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.compare(0, 2, "20"), 0) << line;
    EXPECT_EQ(line.find(" ADMIN "), std::string::npos) << line;
    EXPECT_LT(line.size(), 300u) << line;
  }
}

// A call whose reply (about 29 MB) is far larger than the sockets' buffers,
// from a client that reads its first bytes and then no more.
void CallWithoutReading(const RawClient &client) {
  client.Logon();
  WireCall call;
  call.function = "STFC_STRUCTURE";
  call.tables.push_back(HandWireCharTable("RFCTABLE", 144, 200000, 'A'));
  ASSERT_TRUE(client.Send(WireEncodeCall(call)));
  char header[kWireHeaderSize];
  ASSERT_EQ(SocketRead(client.socket, header, sizeof header, kPatienceMs), SocketStatus::kOk);
}

// Settings for CallWithoutReading: the session is not idle while the
// client encodes and sends its request, which takes its time.
TcpServerSettings LargeCallSettings() {
  TcpServerSettings settings = QuickSettings();
  settings.idleTimeoutMs = 60000;
  settings.requestTimeoutMs = 60000;
  return settings;
}

TEST(TcpServerHostile, AReplyNotReadIsGivenUp) {
  ServerThread server(LargeCallSettings());
  {
    RawClient client(server.Port());
    CallWithoutReading(client);
    EXPECT_TRUE(server.LogShows(
        " DEMO call STFC_STRUCTURE reply not taken: time-out or connection lost ", kPatienceMs));
    // What the server had sent goes on arriving, then the end.
    EXPECT_TRUE(client.Ended());
  }
  server.Stop();
}

TEST(TcpServerHostile, AStopIsNotHeldByAReplyNotRead) {
  TcpServerSettings settings = LargeCallSettings();
  settings.replyTimeoutMs = 600000;
  ServerThread server(settings);
  RawClient client(server.Port());
  CallWithoutReading(client);
  server.Stop();
  EXPECT_NE(server.Log().find(" DEMO logoff server-stop "), std::string::npos) << server.Log();
}

} // namespace
