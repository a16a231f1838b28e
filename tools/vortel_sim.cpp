// vortel-sim: administration of simulated R/3 systems.
//
//   vortel-sim init FILE [--release 46C|31I]
//       creates FILE as a new simulated system, seeded with the demo data
//       (clients, demo users, dictionary, function modules); refuses a FILE
//       that exists.
#include "sim/sim_control.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kUsage[] = "usage: vortel-sim init FILE [--release 46C|31I]\n";

int Init(int argc, char **argv) {
  std::string file;
  std::string release = "46C";
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--release") == 0 && i + 1 < argc) {
      release = argv[++i];
    } else if (file.empty() && argv[i][0] != '-') {
      file = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (file.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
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
  std::fputs(kUsage, stderr);
  return 2;
}
