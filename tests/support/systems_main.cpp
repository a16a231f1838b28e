// vortel-test-systems: the served systems that one test run shares, for
// tests that cannot start a server themselves (the Windows build's unit
// tests run under wine, where a Linux program cannot be started). A test
// fixture starts them before the first such test and stops them after the
// last one.
//
//   vortel-test-systems start STATE SIM
//     stops the servers a STATE left from an earlier run names, then
//     starts SIM ("…/vortel-sim") serving the in-memory demo system
//     (release 46C) and a release 31I system in a new SIMDB file STATE.31I,
//     each on a free loopback port, writes one line per system to STATE,
//     "RELEASE SYSNR PID LOG", and leaves the servers running;
//   vortel-test-systems stop STATE
//     stops the servers that STATE names and removes their logs, the SIMDB
//     file and STATE.
//
// The tests read STATE through tests/support/test_system.h.
#include "sim/engine/control.h"
#include "tests/support/server_process.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The folder of path ("." for a bare name) and its last part.
void splitPath(const std::string &path, std::string *folder, std::string *name) {
  size_t slash = path.rfind('/');
  *folder = slash == std::string::npos ? "." : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Starts sim serving file ("" for the demo system) and writes its line to
// out; the reason on standard error when it cannot.
bool serve(const std::string &sim, const std::string &release, const std::string &file,
           const std::string &folder, std::ostream &out) {
  ServerProcess server;
  std::string why;
  if (!server.Start(sim, file, folder, &why)) {
    std::fprintf(stderr, "vortel-test-systems: cannot serve release %s: %s\n", release.c_str(),
                 why.c_str());
    return false;
  }
  std::string sysnr = server.Sysnr();
  std::string log = server.LogPath();
  out << release << ' ' << sysnr << ' ' << server.Detach() << ' ' << log << '\n';
  return true;
}

int stop(const std::string &state) {
  std::ifstream in(state);
  std::string line;
  int failed = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string release, sysnr, log;
    long pid = 0;
    if (!(fields >> release >> sysnr >> pid >> log))
      continue;
    if (!ServerProcessStopDetached(pid)) {
      std::fprintf(stderr, "vortel-test-systems: the server of release %s (process %ld) did not stop\n",
                   release.c_str(), pid);
      failed = 1;
    }
    std::remove(log.c_str());
  }
  std::remove((state + ".31I").c_str());
  std::remove(state.c_str());
  return failed;
}

int start(const std::string &state, const std::string &sim) {
  // Servers of an earlier run that ended before its stop go first.
  if (std::ifstream(state).good())
    stop(state);
  std::string folder, name;
  splitPath(state, &folder, &name);
  std::string release3 = name + ".31I";
  std::remove((folder + "/" + release3).c_str());
  std::string error;
  if (!SimControlCreateDatabase(folder + "/" + release3, "31I", &error)) {
    std::fprintf(stderr, "vortel-test-systems: cannot create %s: %s\n", release3.c_str(),
                 error.c_str());
    return 1;
  }
  std::ofstream out(state, std::ios::trunc);
  bool started = serve(sim, "46C", "", folder, out) && serve(sim, "31I", release3, folder, out);
  out.close();
  if (!started || !out) {
    stop(state);
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], "start") == 0)
    return start(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "stop") == 0)
    return stop(argv[2]);
  std::fprintf(stderr, "usage: vortel-test-systems start STATE SIM\n"
                       "       vortel-test-systems stop STATE\n");
  return 2;
}
