// vortel-sim: administration of simulated R/3 systems.
//
//   vortel-sim init FILE [--release 46C|31I] [--date YYYYMMDD]
//       creates FILE as a new simulated system, seeded with the demo data
//       (clients, demo users, dictionary, function modules); refuses a FILE
//       that exists. The system's date is DATE for good (without it,
//       VORTEL_SIM_DATE when set, else the machine's date day by day); the
//       demo flights lie around it.
//   vortel-sim generate FILE --bookings N [--client NNN]
//       adds N deterministic bookings (on new flights) to FILE, creating it
//       first when it does not exist.
//   vortel-sim serve [FILE] [--sysnr NN] [--listen ADDRESS] [--max-request BYTES]
//                    [--idle-timeout SECONDS] [--work-processes N] [--date YYYYMMDD]
//       serves the system in FILE (without it, the in-memory demo system)
//       to RFC clients on ADDRESS (127.0.0.1) port 3300 + NN (00) until
//       SIGTERM or SIGINT; a session idle for SECONDS (600) is closed; N
//       requests (the number of processors, at least 2) run at once. DATE
//       is the date of a system that the server creates (the in-memory one,
//       or FILE when new); an existing FILE keeps its own.
//   vortel-sim -h | --help     this usage, on standard output
//   vortel-sim --version       the version and the repository version it seeds
#include "sim/engine/calendar.h"
#include "sim/engine/control.h"
#include "sim/flight/generate.h"
#include "sim/engine/store.h"
#include "sim/server/tcp_server.h"
#include "version/version.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: vortel-sim init FILE [--release 46C|31I] [--date YYYYMMDD]\n"
    "       vortel-sim generate FILE --bookings N [--client NNN]\n"
    "       vortel-sim serve [FILE] [--sysnr NN] [--listen ADDRESS] [--max-request BYTES]\n"
    "                        [--idle-timeout SECONDS] [--work-processes N] [--date YYYYMMDD]\n"
    "       vortel-sim -h | --help | --version\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// The usage asked for: on standard output, exit code 0 (1 when it cannot be
// written).
int Help() {
  std::fputs(kUsage, stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Version() {
  std::printf("vortel-sim %s\nRepository version: %d\n", VersionNumber(), SimStoreRepositoryVersion());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// A whole decimal number of bookings; false for anything else.
bool Count(const char *text, unsigned long long *count) {
  if (text[0] < '0' || text[0] > '9')
    return false;
  char *end = nullptr;
  errno = 0;
  *count = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0';
}

int Generate(int argc, char **argv) {
  std::string file, client = "800";
  unsigned long long count = 0;
  bool counted = false;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bookings") == 0 && i + 1 < argc) {
      if (!Count(argv[++i], &count))
        return Usage();
      counted = true;
    } else if (std::strcmp(argv[i], "--client") == 0 && i + 1 < argc) {
      client = argv[++i];
    } else if (file.empty() && argv[i][0] != '-') {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  if (file.empty() || !counted)
    return Usage();
  SimGenerateReport report;
  std::string error;
  if (!SimGenerateBookingsInFile(file, client, count, &report, &error)) {
    std::fprintf(stderr, "vortel-sim: cannot add bookings to %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  std::printf("vortel-sim: added %llu bookings on %llu new flights to %s (client %s)\n",
              static_cast<unsigned long long>(report.bookings),
              static_cast<unsigned long long>(report.flights), file.c_str(), client.c_str());
  return 0;
}

int Init(int argc, char **argv) {
  std::string file;
  std::string release = "46C";
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--release") == 0 && i + 1 < argc) {
      release = argv[++i];
    } else if (std::strcmp(argv[i], "--date") == 0 && i + 1 < argc) {
      if (!SimDateSetForNewSystems(argv[++i]))
        return Usage();
    } else if (file.empty() && argv[i][0] != '-') {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  if (file.empty())
    return Usage();
  std::string error;
  if (!SimControlCreateDatabase(file, release, &error)) {
    std::fprintf(stderr, "vortel-sim: cannot create %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  std::printf("vortel-sim: created %s (release %s)\n", file.c_str(), release.c_str());
  return 0;
}

std::atomic<bool> stopServing{false};

void onStopSignal(int) { stopServing.store(true); }

// A whole number from low to high; false for anything else.
bool CountWithin(const char *text, unsigned long long low, unsigned long long high,
                 unsigned long long *value) {
  return Count(text, value) && *value >= low && *value <= high;
}

// A number of bytes from 1024 to 2^30 for --max-request.
bool RequestLimit(const char *text, uint32_t *limit) {
  unsigned long long value = 0;
  if (!CountWithin(text, 1024, 1ull << 30, &value))
    return false;
  *limit = static_cast<uint32_t>(value);
  return true;
}

// A number of seconds from 1 to a day for --idle-timeout, in milliseconds.
bool IdleSeconds(const char *text, int *ms) {
  unsigned long long value = 0;
  if (!CountWithin(text, 1, 86400, &value))
    return false;
  *ms = static_cast<int>(value * 1000);
  return true;
}

// A number of work processes from 1 to 256 for --work-processes.
bool WorkProcesses(const char *text, unsigned *count) {
  unsigned long long value = 0;
  if (!CountWithin(text, 1, 256, &value))
    return false;
  *count = static_cast<unsigned>(value);
  return true;
}

// Loopback addresses: the only ones where no one else can read the wire.
bool Loopback(const std::string &address) {
  return address.rfind("127.", 0) == 0 || address == "::1";
}

// The wire carries passwords in clear: serving beyond this machine is said
// to be so on standard error before the server starts.
void WarnIfReachable(const std::string &address) {
  if (!Loopback(address))
    std::fprintf(stderr,
                 "vortel-sim: warning: listening on %s: passwords travel in clear; serve test "
                 "systems only\n",
                 address.c_str());
}

int Serve(int argc, char **argv) {
  TcpServerSettings settings;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sysnr") == 0 && i + 1 < argc) {
      const char *nn = argv[++i];
      if (std::strlen(nn) != 2 || nn[0] < '0' || nn[0] > '9' || nn[1] < '0' || nn[1] > '9')
        return Usage();
      settings.port = static_cast<uint16_t>(3300 + (nn[0] - '0') * 10 + (nn[1] - '0'));
    } else if (std::strcmp(argv[i], "--listen") == 0 && i + 1 < argc) {
      settings.address = argv[++i];
    } else if (std::strcmp(argv[i], "--max-request") == 0 && i + 1 < argc) {
      if (!RequestLimit(argv[++i], &settings.maxRequest))
        return Usage();
    } else if (std::strcmp(argv[i], "--idle-timeout") == 0 && i + 1 < argc) {
      if (!IdleSeconds(argv[++i], &settings.idleTimeoutMs))
        return Usage();
    } else if (std::strcmp(argv[i], "--work-processes") == 0 && i + 1 < argc) {
      if (!WorkProcesses(argv[++i], &settings.workProcesses))
        return Usage();
    } else if (std::strcmp(argv[i], "--date") == 0 && i + 1 < argc) {
      if (!SimDateSetForNewSystems(argv[++i]))
        return Usage();
    } else if (settings.file.empty() && argv[i][0] != '-') {
      settings.file = argv[i];
    } else {
      return Usage();
    }
  }
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  WarnIfReachable(settings.address);
  std::string error;
  if (!TcpServerRun(settings, stopServing, &error)) {
    std::fprintf(stderr, "vortel-sim: cannot serve: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "vortel-sim: stopped\n");
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "init") == 0)
    return Init(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "generate") == 0)
    return Generate(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "serve") == 0)
    return Serve(argc, argv);
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))
    return Help();
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    return Version();
  return Usage();
}
