// TcpServer: the simulated R/3 system served to RFC clients over TCP, as R/3's
// gateway serves an application server: port 3300 + the system number.
//
// One system (a SIMDB file, or the in-memory demo system) is shared by every
// client; each client connection is one R/3 session with its own logon, read
// positions and uncommitted work, ended when the client closes the
// connection or goes away. Each client's thread reads its requests,
// decodes them outside every lock, and serves each on a free work process:
// a database connection of the server's own (workProcesses of them), so
// that requests of different clients run side by side, readers beside a
// writer, while SQLite orders the writes (engine/system.h says what the
// requests share). Reading and writing the messages runs in parallel.
//
// Every request is read with its size checked against maxRequest before its
// body is read; before its logon a connection may send requests of at most
// maxLogonRequest bytes, so that clients that never log on cannot make the
// server hold large buffers. A request's buffer is released once it is
// served, before its reply goes; after a request or reply of 8 MiB or
// more, the memory goes back to the system. A connection that has not
// logged on within logonTimeoutMs, a session that sends nothing for
// idleTimeoutMs, a request that is not whole within requestTimeoutMs of its
// first byte, and a reply that the client does not take within
// replyTimeoutMs (plus replyMsPerMiB for each MiB) end the connection with
// a log line. A logon's password is hashed outside any work process and
// lock, by one logon per processor at a time, a connection's first
// logon before those of connections that tried one already; a connection
// that ends frees its place at once. Memory running out while a request is
// read, or a thread that cannot be started, refuses that client only; the
// server serves on.
//
// One line per logon, call and logoff goes to the log: time, peer, user,
// what, result, duration and the work process that served it ("wp2");
// never a password or a value. What a client
// sent (its user and function names) is cut to kTcpServerLogTextMax bytes
// and has control characters, blanks and backslashes escaped as \xNN, so
// it can neither forge a log line nor reach the terminal that shows it.
//
// Stopping: the server stops accepting, waits stopGraceMs for
// running calls and their replies, then cuts every connection that is
// still open (a client that does not read its reply), so it ends within a
// few seconds whatever the clients do.
//
// Owns: the listener, the client connections and their threads, and its
// reference to the system. The caller owns the settings and the stop flag.
#ifndef VORTEL_SIM_SERVER_TCP_SERVER_H
#define VORTEL_SIM_SERVER_TCP_SERVER_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

constexpr uint32_t kTcpServerDefaultMaxRequest = 256u << 20;
// A logon, with room for long names: the largest request before a logon.
constexpr uint32_t kTcpServerMaxLogonRequest = 16u << 10;
constexpr int kTcpServerDefaultIdleSeconds = 600;
constexpr size_t kTcpServerLogTextMax = 64;

struct TcpServerSettings {
  std::string file;                // the SIMDB file; "" for the in-memory demo system
  std::string address = "127.0.0.1";
  uint16_t port = 3300;
  uint32_t maxRequest = kTcpServerDefaultMaxRequest;
  uint32_t maxClients = 256;       // more at once are turned away
  unsigned workProcesses = 0;      // 0: TcpServerWorkProcesses' default
  uint32_t maxLogonRequest = kTcpServerMaxLogonRequest;
  int logonTimeoutMs = 20000;      // from the connection to its logon
  int idleTimeoutMs = kTcpServerDefaultIdleSeconds * 1000; // between a session's requests
  int requestTimeoutMs = 60000;    // a whole request, from its first byte
  int replyTimeoutMs = 60000;      // a whole reply, plus:
  int replyMsPerMiB = 1000;        // a reply's time for each MiB it holds
  int stopGraceMs = 2000;          // for running calls and replies at a stop
  std::FILE *announce = stdout;    // the one line saying where it listens
  std::FILE *log = stderr;         // one line per logon, call and logoff
  // Called once the server accepts connections, with its port.
  std::function<void(uint16_t port)> onListening;
};

// The number of work processes for asked: asked itself, or for 0 the
// number of processors, at least 2.
unsigned TcpServerWorkProcesses(unsigned asked);

// Serves until *stop becomes true: then stops accepting, lets each running
// call finish, ends every session and releases the system (the database is
// closed when no one else holds it). false with *error set when the system
// cannot be opened or the address cannot be listened on.
bool TcpServerRun(const TcpServerSettings &settings, const std::atomic<bool> &stop,
                  std::string *error);

#endif
