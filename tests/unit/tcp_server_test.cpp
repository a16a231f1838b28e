// The simulated system's TCP server in this process: sessions over the
// RFC library's TCP transport, its log, a request larger than it takes,
// and a stop while clients are connected.
#include "sim/server/tcp_server.h"
#include "tests/support/rfc_client.h"
#include "wire/socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {

// A server on a free port 3300 + NN, in a thread, logging to a temporary
// file; stopped and joined at scope end.
class ServerThread {
public:
  explicit ServerThread(uint32_t maxRequest = kTcpServerDefaultMaxRequest) {
    log_ = std::tmpfile();
    for (int i = 0; i < 100 && port_ == 0; ++i) {
      TcpServerSettings settings;
      settings.port = static_cast<uint16_t>(3300 + (i + ::getpid()) % 100);
      settings.maxRequest = maxRequest;
      settings.announce = nullptr;
      settings.log = log_;
      settings.onListening = [this](uint16_t port) {
        std::lock_guard<std::mutex> guard(lock_);
        port_ = port;
        ready_.notify_all();
      };
      failed_ = false;
      thread_ = std::thread([this, settings] {
        std::string error;
        if (!TcpServerRun(settings, stop_, &error)) {
          std::lock_guard<std::mutex> guard(lock_);
          failed_ = true;
          ready_.notify_all();
        }
      });
      std::unique_lock<std::mutex> guard(lock_);
      ready_.wait(guard, [this] { return port_ != 0 || failed_; });
      guard.unlock();
      if (port_ == 0)
        thread_.join();
    }
    EXPECT_NE(port_, 0) << "no free port from 3300 to 3399";
  }
  ~ServerThread() {
    Stop();
    std::fclose(log_);
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
  }
  std::string Logon(const std::string &user = "DEMO", const std::string &password = "welcome") const {
    int nn = port_ - 3300;
    return "CLIENT=800 USER=" + user + " PASSWD=" + password +
           " ASHOST=127.0.0.1 SYSNR=" + (nn < 10 ? "0" : "") + std::to_string(nn);
  }
  uint16_t Port() const { return port_; }
  std::string Log() {
    std::fflush(log_);
    std::rewind(log_);
    std::string text;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, log_))
      text.append(buffer, n);
    return text;
  }

private:
  std::FILE *log_ = nullptr;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::condition_variable ready_;
  uint16_t port_ = 0;
  bool failed_ = false;
  std::thread thread_;
};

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
  ServerThread server(4096);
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

} // namespace
