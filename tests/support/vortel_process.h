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
#include <set>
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

// How a run of vortel opens its files, read from its words: structure
// descriptions (s=) in text mode; data files (w=) in text mode with a
// delimiter and in binary mode without one (no -D, or one that begins with a
// blank); input files (r=) read as text. "-" names standard input or output.
struct VortelFileModes {
  std::set<std::string> text, binary, input;
  bool textOnStandardOutput = false;
  bool binaryOnStandardOutput = false;
};

inline VortelFileModes FileModesOf(const std::vector<std::string> &words) {
  std::vector<std::string> requests;
  bool binary = true;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string &w = words[i];
    if (w.size() < 2 || w[0] != '-' || (w[1] != 'T' && w[1] != 'O' && w[1] != 'D'))
      continue;
    std::string value = w.size() > 2 ? w.substr(2) : (i + 1 < words.size() ? words[++i] : "");
    if (w[1] == 'D')
      binary = value.empty() || value[0] == ' ';
    else
      requests.push_back(value);
  }
  VortelFileModes modes;
  for (const std::string &request : requests) {
    for (size_t at = request.find(','); at != std::string::npos; at = request.find(',', at + 1)) {
      std::string piece = request.substr(at + 1, request.find(',', at + 1) - at - 1);
      if (piece.size() < 2 || piece[1] != '=')
        continue;
      std::string name = piece.substr(2);
      bool dataIsBinary = piece[0] == 'w' && binary;
      if (piece[0] == 'r')
        modes.input.insert(name);
      else if (dataIsBinary)
        modes.binary.insert(name);
      else
        modes.text.insert(name);
      if (piece[0] != 'r' && !name.empty() && name[0] == '-')
        (dataIsBinary ? modes.binaryOnStandardOutput : modes.textOnStandardOutput) = true;
    }
  }
  return modes;
}

// Runs the case in a fresh directory and compares the whole outcome; the
// inputs must come out unchanged. The expected texts are those of a POSIX
// run; where the commands are the Windows build, input files and the texts
// of text-mode streams take the platform's line ends (PlatformText), and
// binary data is compared byte for byte as it is.
inline void ExpectVortelCase(const VortelCase &c) {
  SCOPED_TRACE(c.title);
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  VortelFileModes modes = FileModesOf(c.words);
  if (CommandsAreWindows() && modes.textOnStandardOutput && modes.binaryOnStandardOutput &&
      !c.stdoutText.empty())
    ADD_FAILURE() << "text and binary data on one standard output: split the case";
  FileMap inputs;
  for (const auto &[name, bytes] : c.inputs)
    inputs[name] = modes.input.count(name) ? PlatformText(bytes) : bytes;
  for (const auto &[name, bytes] : inputs)
    WriteBytes(dir.path() / name, bytes);
  std::optional<std::string> stdinText;
  if (c.stdinText)
    stdinText = PlatformText(*c.stdinText);
  ProcessResult r = RunVortel(c.words, dir, stdinText);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_EQ(r.stdoutText, modes.binaryOnStandardOutput ? c.stdoutText : PlatformText(c.stdoutText));
  EXPECT_EQ(r.stderrText, PlatformText(c.stderrText));
  FileMap expected;
  for (const auto &[name, bytes] : c.outputs)
    expected[name] = modes.binary.count(name) ? bytes : PlatformText(bytes);
  expected.insert(inputs.begin(), inputs.end());
  EXPECT_EQ(ReadFiles(dir.path()), expected);
}

#endif
