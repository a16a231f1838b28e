// DumpOutput: where vortel-table's lines go, whole rows only. Lines gather
// in a buffer that holds whole lines and goes out with one write; what has
// gone out without error is counted. A file is written beside its name and
// put in place when the run ends (ReplacingFile): a failed write removes it
// and leaves an older file of that name as it was, and nothing more is
// written.
//
// Opened to go on (OpenToGoOn), the file is written in place instead: cut
// to the bytes to keep, then appended to, so that a run that is stopped or
// killed leaves every row written before it in the file.
//
// Owns: the buffer and the file being written; not the standard output
// stream handed in.
#ifndef VORTEL_TOOLS_DUMP_OUTPUT_H
#define VORTEL_TOOLS_DUMP_OUTPUT_H

#include "core/replacing_file.h"

#include <cstdint>
#include <cstdio>
#include <string>

class DumpOutput {
public:
  // standardOutput: what "-" (or no name) writes to.
  explicit DumpOutput(std::FILE *standardOutput) : standardOutput_(standardOutput) {}
  ~DumpOutput();
  DumpOutput(const DumpOutput &) = delete;
  DumpOutput &operator=(const DumpOutput &) = delete;
  // Opens the file, or takes standard output for "-" (or no name); false
  // with *problem set.
  bool Open(const std::string &path, std::string *problem);
  // Opens the file at path in place, keeping its first keep bytes (a file
  // that is not there is made); false with *problem set.
  bool OpenToGoOn(const std::string &path, uint64_t keep, std::string *problem);
  // Where the next line goes; EndRow after each row's line.
  std::string &Buffer() { return buffer_; }
  void EndRow() { ++pendingRows_; }
  // Writes the buffered lines once they fill a block, or now with force.
  bool Flush(bool force);
  // Writes what is buffered and puts a file in its place; false when that
  // failed (the file then stays as it was).
  bool Finish();
  // Drops the lines not yet written, the last of which may be half built.
  void DiscardPending();
  // Leaves an older file as it was: nothing of this run takes its place.
  void Abandon();
  uint64_t WrittenRows() const { return writtenRows_; }
  bool Failed() const { return failed_; }
  // Whether the output failed as a file, which then holds none of the rows.
  bool FileFailed() const { return failed_ && !path_.empty() && path_ != "-" && !goesOn_; }
  std::string Failure() const;

private:
  static constexpr size_t kBlock = 1 << 16;
  void fail();
  std::FILE *standardOutput_;
  std::FILE *stream_ = nullptr;
  std::FILE *inPlace_ = nullptr; // the file opened to go on, until closed
  bool goesOn_ = false;           // opened by OpenToGoOn
  ReplacingFile file_;
  std::string path_;
  std::string buffer_;
  uint64_t pendingRows_ = 0;
  uint64_t writtenRows_ = 0;
  bool failed_ = false;
};

#endif
