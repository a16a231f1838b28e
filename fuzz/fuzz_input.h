// Helpers the fuzz targets share: the input as text or as words, a stream
// that swallows what a target writes, and the check that ends a run when a
// property does not hold.
//
// Owns: FuzzSink's stream, open for the whole process.
#ifndef VORTEL_FUZZ_FUZZ_INPUT_H
#define VORTEL_FUZZ_FUZZ_INPUT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A stream for what the code under test prints; never read.
inline std::FILE *FuzzSink() {
  static std::FILE *sink = std::fopen("/dev/null", "w");
  return sink;
}

// Stops the run with a message when a property does not hold, so that
// libFuzzer keeps the input (and the replay fails on it).
inline void FuzzCheck(bool holds, const char *property) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
  }
}

// The input split into words at its NUL bytes, as a command line receives
// them: words[0] is the command's name.
inline std::vector<std::string> FuzzWords(const uint8_t *data, size_t size, const char *command) {
  std::vector<std::string> words{command, ""};
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0')
      words.emplace_back();
    else
      words.back().push_back(static_cast<char>(data[i]));
  }
  return words;
}

// argv for words, with its terminating null; valid while words lives.
inline std::vector<char *> FuzzArgv(std::vector<std::string> &words) {
  std::vector<char *> argv;
  for (std::string &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

#endif
