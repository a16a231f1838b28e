// vortel-sim: administration of simulated R/3 systems.
//
//   vortel-sim init FILE [--release 46C|31I]
//       creates FILE as a new simulated system, seeded with the demo data
//       (clients, demo users, dictionary, function modules); refuses a FILE
//       that exists.
//   vortel-sim generate FILE --bookings N [--client NNN]
//       adds N deterministic bookings (on new flights) to FILE, creating it
//       first when it does not exist.
#include "sim/engine/control.h"
#include "sim/flight/generate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] = "usage: vortel-sim init FILE [--release 46C|31I]\n"
                      "       vortel-sim generate FILE --bookings N [--client NNN]\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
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

} // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "init") == 0)
    return Init(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "generate") == 0)
    return Generate(argc, argv);
  return Usage();
}
