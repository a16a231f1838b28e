// ProcessGuard: a command holding a password leaves no core dump, and a
// write beyond the file size limit fails instead of ending the process.
#include "core/process_guard.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// Runs body in a child process and gives its exit status, so that the
// settings do not stay with the test process.
template <typename Body> int InChild(Body body) {
  pid_t child = ::fork();
  if (child == 0)
    ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(ProcessGuard, SecretsLeaveNoCoreDump) {
  int status = InChild([] {
    ProcessGuardSecrets();
    struct rlimit core {};
    getrlimit(RLIMIT_CORE, &core);
    return core.rlim_cur == 0 && core.rlim_max == 0 && prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1;
  });
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessGuard, AWriteBeyondTheSizeLimitFails) {
  std::FILE *scratch = std::tmpfile();
  ASSERT_NE(scratch, nullptr);
  int status = InChild([scratch] {
    ProcessGuardSizeLimit();
    struct rlimit limit = {1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    char block[4096] = {};
    size_t written = std::fwrite(block, 1, sizeof block, scratch);
    return written < sizeof block || std::fflush(scratch) != 0 ? 3 : 0;
  });
  std::fclose(scratch);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

} // namespace
