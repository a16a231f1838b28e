// ServerProcess: a `vortel-sim serve` child process on a free loopback port,
// for tests that run the commands against a served system.
//
// Start tries system numbers in turn until one's port (3300 + NN) is free,
// and returns once the server says that it accepts connections. The
// server's log goes to a temporary file, read with Log().
//
// Owns: the child process (killed, if still running, on destruction) and
// its log file, until Detach hands both on.
#ifndef VORTEL_TESTS_SUPPORT_SERVER_PROCESS_H
#define VORTEL_TESTS_SUPPORT_SERVER_PROCESS_H

#include <cstdint>
#include <string>
#include <sys/types.h>

class ServerProcess {
public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess &) = delete;
  ServerProcess &operator=(const ServerProcess &) = delete;

  // Starts simPath ("…/vortel-sim") serving file ("" for the in-memory demo
  // system) with directory as its working directory. false with *why set.
  bool Start(const std::string &simPath, const std::string &file, const std::string &directory,
             std::string *why);

  // The system number ("07") and the connection entries that reach it.
  const std::string &Sysnr() const { return sysnr_; }
  uint16_t Port() const { return static_cast<uint16_t>(3300 + std::stoi(sysnr_)); }
  std::string ConnectionEntries() const { return "ASHOST=127.0.0.1 SYSNR=" + sysnr_; }

  // Sends signal and waits for the server to end; its exit code, or -1
  // when a signal ended it.
  int Stop(int signal);

  bool Running() const { return pid_ > 0; }
  std::string Log() const;
  const std::string &LogPath() const { return logPath_; }

  // Leaves the server running past this object, for a later process to
  // stop with ServerProcessStopDetached: it is no longer killed on
  // destruction and its log file stays. Its process id.
  long Detach();

private:
  bool startOn(const std::string &simPath, const std::string &file, const std::string &directory,
               int number, bool *portTaken, std::string *why);

  pid_t pid_ = -1;
  std::string sysnr_;
  std::string logPath_;
};

// Stops a server that an earlier process started and detached: sends it
// SIGTERM and waits up to 10 seconds for it to end; a pid that runs no
// vortel-sim (any more: the id may name another program by now) is left
// alone. false when the server is still running.
bool ServerProcessStopDetached(long pid);

// Rewrites a connection string for server: its SIMDB entry (the served
// file) is dropped and the server's ASHOST and SYSNR are added. *simdb gets
// the SIMDB value ("" when none). Entries are kept as written otherwise.
std::string ServedConnection(const std::string &connection, const std::string &entries,
                             std::string *simdb);

#endif
