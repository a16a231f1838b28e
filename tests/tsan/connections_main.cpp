// vortel-tsan-connections: connections opened, used and closed on 8 threads
// side by side straight through the binding, with no lock of the access
// library around them, as a ThreadSanitizer build checks the backends'
// handles and tables of open connections. The backend is the process's
// (VORTEL_NWRFC_LIBRARY). Exit code 0 when every logon and ping succeeded
// and every open handle was its own, 1 otherwise.
#include "core/rfc_binding.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

int main() {
  constexpr int kThreads = 8;
  constexpr int kRounds = 8;
  std::mutex lock;
  std::set<RfcHandle> handles;
  int failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        RfcErrorRecord error;
        RfcHandle h = RfcOpenEx("CLIENT=800 USER=DEMO PASSWD=welcome", &error);
        RfcParameter none[] = {{}};
        RfcTable noTables[] = {{}};
        char *exception = nullptr;
        bool ok = h != 0 && RfcCallReceive(h, "RFCPING", none, none, noTables, &exception) == kRfcOk;
        {
          std::lock_guard<std::mutex> guard(lock);
          failures += ok ? 0 : 1;
          handles.insert(h);
        }
        RfcClose(h);
      }
    });
  for (std::thread &t : threads)
    t.join();
  if (failures != 0 || handles.size() != size_t{kThreads * kRounds} || handles.count(0) != 0) {
    std::fprintf(stderr, "%d failures, %zu handles\n", failures, handles.size());
    return 1;
  }
  return 0;
}
