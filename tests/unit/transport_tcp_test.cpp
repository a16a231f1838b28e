// The TCP transport against partners that misbehave: nobody listening, a
// server that accepts and never answers, one that stops reading a request,
// one that announces a reply larger
// than any a client takes, one that breaks off inside a reply. Each ends
// the logon with RFC_ERROR_COMMUNICATION or RFC_ERROR_PROTOCOL and a
// message naming host and port, within the time-out. Replies read as they
// arrive: rows land whole in the caller's tables, a malformed reply leaves
// the connection usable, one that breaks off leaves it broken.
#include "tests/support/rfc_client.h"
#include "wire/socket.h"
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// A free port 3300 + NN on the loopback address. With listening false
// nobody is there (a connection is refused: the port was free a moment
// ago); with it true the partner listens, and the system accepts
// connections that nobody serves until a thread of the test does.
class FakePartner {
public:
  explicit FakePartner(bool listening) {
    std::string why;
    const int first = firstNumber();
    for (int i = 0; i < 100 && listener_ == kNoSocket; ++i) {
      int nn = (first + i) % 100;
      if (SocketListen("127.0.0.1", static_cast<uint16_t>(3300 + nn), &listener_, &why))
        port_ = 3300 + nn;
    }
    EXPECT_NE(listener_, kNoSocket) << "no free port from 3300 to 3399: " << why;
    if (!listening && listener_ != kNoSocket) {
      SocketClose(listener_);
      listener_ = kNoSocket;
    }
  }
  ~FakePartner() {
    if (listener_ != kNoSocket)
      SocketClose(listener_);
  }
  SocketHandle listener() const { return listener_; }
  std::string where() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string logon(const std::string &more = "") const {
    int nn = port_ - 3300;
    return std::string(kDemoLogon) + " ASHOST=127.0.0.1 SYSNR=" + (nn < 10 ? "0" : "") +
           std::to_string(nn) + more;
  }

private:
  // Where to start looking, so that test programs running side by side
  // spread over the numbers.
  static int firstNumber() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 100);
  }
  SocketHandle listener_ = kNoSocket;
  int port_ = 0;
};

constexpr int kPartnerWaitMs = 20000;

// One client of partner's, accepted within the partner's wait; kNoSocket
// when none came.
SocketHandle acceptClient(SocketHandle listener) {
  SocketHandle client = kNoSocket;
  std::string peer;
  return SocketAccept(listener, kPartnerWaitMs, &client, &peer) == SocketStatus::kOk ? client
                                                                                     : kNoSocket;
}

// Reads what the client sent (one read, as much as has come); false when
// it closed or nothing came.
bool readRequest(SocketHandle client) {
  char buffer[4096];
  size_t got = 0;
  return SocketReadSome(client, buffer, sizeof buffer, kPartnerWaitMs, &got) == SocketStatus::kOk;
}

// Accepts one client, reads what it sends, then answers with reply (and
// closes).
std::thread answerOnce(const FakePartner &partner, std::string reply) {
  return std::thread([listener = partner.listener(), reply] {
    SocketHandle client = acceptClient(listener);
    if (client == kNoSocket)
      return;
    readRequest(client);
    SocketWrite(client, reply.data(), reply.size());
    SocketClose(client);
  });
}

void expectLogonFails(const std::string &connection, const char *key, const std::string &message) {
  RfcErrorRecord error{};
  RfcHandle handle = RfcOpenEx(connection.c_str(), &error);
  EXPECT_EQ(handle, 0u);
  EXPECT_STREQ(error.key, key);
  EXPECT_EQ(std::string(error.message), message);
}

TEST(TransportTcp, NobodyListening) {
  FakePartner partner(false);
  expectLogonFails(partner.logon(), "RFC_ERROR_COMMUNICATION",
                   "Connection to " + partner.where() + " refused (no server listens there)");
}

TEST(TransportTcp, ServerThatNeverAnswersEndsAfterTheTimeout) {
  FakePartner partner(true);
  auto start = std::chrono::steady_clock::now();
  expectLogonFails(partner.logon(" TIMEOUT=1"), "RFC_ERROR_COMMUNICATION",
                   "No answer from " + partner.where() + " within 1 s (TIMEOUT)");
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(10));
}

// A header is 12 bytes: magic, version, kind, two flag bytes, body length.
std::string replyHeader(uint32_t bodyLength, uint8_t version = kWireVersion) {
  std::string header("VRFC");
  header += {static_cast<char>(version), static_cast<char>(kWireReply), 0, 0};
  for (int i = 0; i < 4; ++i)
    header.push_back(static_cast<char>((bodyLength >> (8 * i)) & 0xFF));
  return header;
}

TEST(TransportTcp, RepliesRefusedOrBrokenOff) {
  const struct {
    const char *title;
    std::string reply;
    std::string message; // after "Connection to HOST:PORT "
  } cases[] = {
      {"a body larger than any reply a client takes", replyHeader(0xFFFFFFF0u),
       "lost: Message body too long"},
      {"not this protocol", std::string(12, 'x'), "lost: Not a message of this protocol"},
      {"a reply of the version before",
       replyHeader(0, kWireVersion - 1),
       "lost: Unsupported protocol version " + std::to_string(kWireVersion - 1)},
      {"closed inside the body", replyHeader(100) + "abc",
       "lost: The connection broke off inside a message"},
      {"closed inside the header", "VRFC", "lost"},
      {"closed without a word", "", "closed by the partner"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.title);
    FakePartner partner(true);
    std::thread server = answerOnce(partner, c.reply);
    expectLogonFails(partner.logon(" TIMEOUT=5"), "RFC_ERROR_COMMUNICATION",
                     "Connection to " + partner.where() + " " + c.message);
    server.join();
  }
}

// Accepts one client and answers each request it reads with the next of
// replies; after the last one closes the connection.
std::thread answerEach(const FakePartner &partner, std::vector<std::string> replies) {
  return std::thread([listener = partner.listener(), replies] {
    SocketHandle client = acceptClient(listener);
    if (client == kNoSocket)
      return;
    for (const std::string &reply : replies) {
      if (!readRequest(client))
        break;
      SocketWrite(client, reply.data(), reply.size());
    }
    SocketClose(client);
  });
}

std::string okReply(std::vector<WireTable> tables = {}) {
  return WireEncodeReply({kWireOk, "", "", {}, std::move(tables)});
}

WireLayout chars(uint32_t length) {
  WireLayout layout;
  layout.length = length;
  return layout;
}

// rowCount rows of length bytes, each row's bytes telling its number.
std::string numberedRows(uint32_t rowCount, uint32_t length) {
  std::string rows;
  for (uint32_t i = 0; i < rowCount; ++i)
    for (uint32_t j = 0; j < length; ++j)
      rows.push_back(static_cast<char>('a' + (i * 7 + j) % 26));
  return rows;
}

// An internal table's lines, one after the other.
std::string linesOf(ItHandle itab) {
  std::string lines;
  for (uint32_t i = 1; i <= ItFill(itab); ++i)
    lines.append(static_cast<const char *>(ItGetLine(itab, i)), ItLeng(itab));
  return lines;
}

// Two tables in one list, filled by name from a reply.
struct TwoTables {
  ItHandle data = ItCreate("DATA", 1000, 0, 0);
  ItHandle big = ItCreate("BIG", 70000, 0, 0);
  RfcTable list[3] = {{"DATA", 4, 0, 1000, data, 0, 0}, {"BIG", 3, 0, 70000, big, 0, 0}, {}};
  ~TwoTables() {
    ItDelete(data);
    ItDelete(big);
  }
  int call(RfcHandle handle) {
    RfcParameter none[1] = {};
    char *exception = nullptr;
    return RfcCallReceive(handle, "Z_ANY", none, none, list, &exception);
  }
  // A call that is to fail: the error record it leaves.
  RfcErrorRecord failure(RfcHandle handle) {
    EXPECT_EQ(call(handle), kRfcFailure);
    RfcErrorRecord error{};
    RfcLastErrorEx(&error);
    return error;
  }
};

TEST(TransportTcp, RowsArriveWholeAndAMalformedReplyIsReadToItsEnd) {
  // Many rows across the transport's buffer, and one row larger than it.
  const std::string dataRows = numberedRows(300, 1000);
  const std::string bigRow = numberedRows(1, 70000);
  std::string malformed = okReply({{"DATA", chars(0), 0xFFFFFFFFu, ""}});
  FakePartner partner(true);
  std::thread server = answerEach(
      partner, {okReply(), malformed,
                okReply({{"DATA", chars(1000), 300, dataRows}, {"BIG", chars(70000), 1, bigRow}})});
  TestConnection c(partner.logon(" TIMEOUT=5"));
  ASSERT_NE(c.handle, 0u) << c.error.message;
  TwoTables tables;
  RfcErrorRecord error = tables.failure(c.handle);
  EXPECT_STREQ(error.key, "RFC_ERROR_PROTOCOL");
  EXPECT_STREQ(error.message, "Table DATA has rows of 0 bytes");
  EXPECT_EQ(ItFill(tables.data), 0u);

  ASSERT_EQ(tables.call(c.handle), kRfcOk);
  EXPECT_EQ(linesOf(tables.data), dataRows);
  EXPECT_EQ(linesOf(tables.big), bigRow);
  server.join();
}

TEST(TransportTcp, AReplyBrokenOffInsideItsRowsBreaksTheConnection) {
  std::string reply = okReply({{"DATA", chars(1000), 300, numberedRows(300, 1000)}});
  FakePartner partner(true);
  std::thread server = answerEach(partner, {okReply(), reply.substr(0, reply.size() / 2)});
  TestConnection c(partner.logon(" TIMEOUT=5"));
  ASSERT_NE(c.handle, 0u) << c.error.message;
  TwoTables tables;
  RfcErrorRecord error = tables.failure(c.handle);
  EXPECT_STREQ(error.key, "RFC_ERROR_COMMUNICATION");
  const std::string lost =
      "Connection to " + partner.where() + " lost: The connection broke off inside a message";
  EXPECT_EQ(std::string(error.message), lost);
  // The rows that came are there, whole; the caller discards them.
  EXPECT_GT(ItFill(tables.data), 0u);
  EXPECT_LT(ItFill(tables.data), 300u);
  EXPECT_EQ(RfcListen(c.handle), 1);
  EXPECT_EQ(std::string(tables.failure(c.handle).message), lost);
  server.join();
}

// A partner that answers the logon and then reads nothing more: a request
// larger than the system's buffers can hold stops being taken, and TIMEOUT
// ends the send as it ends a wait for an answer. The connection is broken
// for good: part of the request went out.
TEST(TransportTcp, APartnerThatStopsReadingEndsTheSendAfterTheTimeout) {
  FakePartner partner(true);
  std::promise<void> clientDone;
  std::thread server([listener = partner.listener(), done = clientDone.get_future()] {
    SocketHandle client = acceptClient(listener);
    if (client == kNoSocket)
      return;
    std::string reply = okReply();
    if (readRequest(client))
      SocketWrite(client, reply.data(), reply.size());
    done.wait_for(std::chrono::milliseconds(kPartnerWaitMs));
    SocketClose(client);
  });
  TestConnection c(partner.logon(" TIMEOUT=1"));
  ASSERT_NE(c.handle, 0u) << c.error.message;
  TwoTables tables;
  const std::string row = numberedRows(1, 1000);
  for (int i = 0; i < 10000; ++i) // 10 MB
    std::memcpy(ItAppLine(tables.data), row.data(), row.size());
  auto start = std::chrono::steady_clock::now();
  RfcErrorRecord error = tables.failure(c.handle);
  auto waited = std::chrono::steady_clock::now() - start;
  clientDone.set_value();
  EXPECT_STREQ(error.key, "RFC_ERROR_COMMUNICATION");
  const std::string stalled = "Connection to " + partner.where() +
                              " stalled: the partner took no data within 1 s (TIMEOUT)";
  EXPECT_EQ(std::string(error.message), stalled);
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(std::string(tables.failure(c.handle).message), stalled);
  server.join();
}

} // namespace
