// Helpers for tests that run vortel as a process against the embedded
// simulated system: a fresh working directory per run, the input files put
// there first, and the whole outcome compared (exit code, standard output,
// standard error, every file the run left in the directory, byte for byte).
//
// Owns: a TempDir owns its directory and removes it; results are plain values.
#ifndef VORTEL_TESTS_SUPPORT_VORTEL_PROCESS_H
#define VORTEL_TESTS_SUPPORT_VORTEL_PROCESS_H

#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The demo user of the embedded system.
inline const std::string kLogon = "CLIENT=800 USER=DEMO PASSWD=welcome";

// Files by name (relative to the run's directory) and their bytes.
using FileMap = std::map<std::string, std::string>;

// A new empty directory, removed with everything in it at the end.
class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vortel-cli-XXXXXX").string();
    if (char *made = mkdtemp(pattern.data()))
      path_ = made;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty())
      std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::filesystem::path &path() const { return path_; }
  std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every regular file below dir, by its path relative to dir.
inline FileMap ReadFiles(const std::filesystem::path &dir) {
  FileMap files;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), dir).string()] = ReadBytes(entry.path());
  return files;
}

// Runs vortel with words in dir.
inline ProcessResult RunVortel(const std::vector<std::string> &words, const TempDir &dir,
                               const std::optional<std::string> &stdinText = std::nullopt) {
  std::vector<std::string> argv{CommandPath("vortel")};
  argv.insert(argv.end(), words.begin(), words.end());
  return RunProcess(argv, stdinText, dir.path().string());
}

// One run of vortel and everything it is expected to leave behind.
struct VortelCase {
  const char *title;
  std::vector<std::string> words;
  FileMap inputs;                       // written to the directory before the run
  std::optional<std::string> stdinText; // none: an empty standard input
  int exitCode;
  std::string stdoutText;
  std::string stderrText;
  FileMap outputs; // every file in the directory after the run besides the inputs
};

// Runs the case in a fresh directory and compares the whole outcome; the
// inputs must come out unchanged.
inline void ExpectVortelCase(const VortelCase &c) {
  SCOPED_TRACE(c.title);
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const auto &[name, bytes] : c.inputs)
    WriteBytes(dir.path() / name, bytes);
  ProcessResult r = RunVortel(c.words, dir, c.stdinText);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_EQ(r.stdoutText, c.stdoutText);
  EXPECT_EQ(r.stderrText, c.stderrText);
  FileMap expected = c.outputs;
  expected.insert(c.inputs.begin(), c.inputs.end());
  EXPECT_EQ(ReadFiles(dir.path()), expected);
}

#endif
