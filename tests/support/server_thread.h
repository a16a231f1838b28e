// ServerThread: the simulated system's TCP server (sim/server/tcp_server.h)
// on a thread of the test process, so that what the test sets on the
// system's controls (sim/engine/control.h: counters, the call hook) reaches
// the calls it serves, as it does for the embedded system.
//
// Owns: the server's thread and its log file.
#ifndef VORTEL_TESTS_SUPPORT_SERVER_THREAD_H
#define VORTEL_TESTS_SUPPORT_SERVER_THREAD_H

#include "sim/server/tcp_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

// A server on a free port 3300 + NN, in a thread, logging to a temporary
// file; stopped and joined at scope end.
class ServerThread {
public:
  explicit ServerThread(TcpServerSettings settings = {}) {
    log_ = std::tmpfile();
    for (int i = 0; i < 100 && port_ == 0; ++i) {
      settings.port = static_cast<uint16_t>(3300 + (i + ::getpid()) % 100);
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
  // Whether the log shows text within withinMs, looking while the server
  // runs: read with pread, which leaves the server's file position alone.
  bool LogShows(const std::string &text, int withinMs) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    for (;;) {
      std::string log;
      char buffer[4096];
      ssize_t n;
      while ((n = ::pread(fileno(log_), buffer, sizeof buffer, static_cast<off_t>(log.size()))) > 0)
        log.append(buffer, static_cast<size_t>(n));
      if (log.find(text) != std::string::npos)
        return true;
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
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

#endif
