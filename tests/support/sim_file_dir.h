// SimFileDir: a fresh directory for the SIMDB files of a test of the
// embedded simulated system.
//
// Owns: the directory and the files named through File(), removed at scope
// end.
#ifndef VORTEL_TESTS_SUPPORT_SIM_FILE_DIR_H
#define VORTEL_TESTS_SUPPORT_SIM_FILE_DIR_H

#include <gtest/gtest.h>

#include <cstdio>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

struct SimFileDir {
  std::string path;
  std::vector<std::string> files;
  explicit SimFileDir(const std::string &prefix = "vorteltest") {
    std::string pattern = testing::TempDir() + prefix + "XXXXXX";
    if (mkdtemp(&pattern[0]) != nullptr)
      path = pattern;
    EXPECT_FALSE(path.empty()) << "cannot create a temporary directory";
  }
  ~SimFileDir() {
    for (const std::string &f : files)
      std::remove(f.c_str());
    rmdir(path.c_str());
  }
  SimFileDir(const SimFileDir &) = delete;
  SimFileDir &operator=(const SimFileDir &) = delete;
  std::string File(const std::string &name) {
    files.push_back(path + "/" + name);
    return files.back();
  }
};

#endif
