// ReplacingFile: an output file that is written whole or not at all. The
// bytes go to a temporary file beside the target, which takes the target's
// place by one rename when everything was written; a failure removes the
// temporary and leaves an older file of that name as it was. A name that
// stands for a device or a pipe (/dev/null, a FIFO) cannot be replaced and
// is written directly, as a stream.
//
// Owns: its stream and the temporary file until Commit or Abandon (or the
// destructor, which abandons). The caller owns the path it hands in.
//
// With core/process_guard.cpp, one of the two files of the core layer that
// call the operating system.
#ifndef VORTEL_CORE_REPLACING_FILE_H
#define VORTEL_CORE_REPLACING_FILE_H

#include <cstdio>
#include <string>

class ReplacingFile {
public:
  ReplacingFile() = default;
  ~ReplacingFile() { Abandon(); }
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;

  // Opens the temporary file for path (text mode unless binary; a file that
  // exists keeps its permissions, a new one gets those a plain create
  // gives). false when it cannot be made (errno tells), also for lack of
  // memory and for the empty path.
  bool Open(const char *path, bool binary);

  // Where the bytes go; null when not open.
  std::FILE *Stream() const { return stream_; }

  // Flushes the bytes to the disk, closes the stream and renames the
  // temporary over the target. false when any step failed: the temporary is
  // gone and the target as it was.
  bool Commit();

  // Closes the stream and removes the temporary; the target stays as it was.
  void Abandon();

private:
  std::FILE *stream_ = nullptr;
  std::string target_;    // the file replaced
  std::string temporary_; // empty when writing the target directly
};

#endif
