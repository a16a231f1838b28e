/*
 * Gathers vortel-table's lines in buffer_ and writes them in blocks to standard output, a
 * ReplacingFile, or a file opened in place to go on. Rows count as written only once the write and
 * flush of their block succeed, so WrittenRows leaves out rows still buffered or lost in a failed
 * write. After fail, Flush and Finish return false and nothing more goes out.
 */
#include "tools/dump_output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

bool DumpOutput::Open(const std::string &path, std::string *problem) {
  path_ = path;
  if (path.empty() || path == "-") {
    stream_ = standardOutput_;
    return true;
  }
  if (!file_.Open(path.c_str(), true)) {
    *problem = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  stream_ = file_.Stream();
  return true;
}

bool DumpOutput::OpenToGoOn(const std::string &path, uint64_t keep, std::string *problem) {
  path_ = path;
  goesOn_ = true;
  std::error_code error;
  // A missing file is not cut; resize_file keeps the first keep bytes, and a failure of either
  // call lands in error.
  if (std::filesystem::exists(path, error))
    std::filesystem::resize_file(path, keep, error);
  if (error) {
    *problem = "cannot cut " + path + " to its whole rows: " + error.message();
    return false;
  }
  // With nothing to keep, "wb" starts the file empty; otherwise appending goes on after the kept
  // bytes.
  inPlace_ = std::fopen(path.c_str(), keep > 0 ? "ab" : "wb");
  if (!inPlace_) {
    *problem = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  stream_ = inPlace_;
  return true;
}

DumpOutput::~DumpOutput() {
  if (inPlace_)
    std::fclose(inPlace_);
}

bool DumpOutput::Flush(bool force) {
  if (failed_)
    return false;
  if (!stream_)
    return buffer_.empty();
  // Below kBlock (65536 bytes) the lines wait, unless force asks for them now.
  if (buffer_.size() < kBlock && !force)
    return true;
  if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size() || std::fflush(stream_) != 0) {
    fail();
    return false;
  }
  writtenRows_ += pendingRows_;
  pendingRows_ = 0;
  buffer_.clear();
  return true;
}

bool DumpOutput::Finish() {
  if (!Flush(true))
    return false;
  // Standard output is flushed but never closed or replaced.
  if (stream_ == standardOutput_ || !stream_)
    return true;
  stream_ = nullptr;
  if (inPlace_) {
    bool closed = std::fclose(inPlace_) == 0;
    inPlace_ = nullptr;
    failed_ = !closed;
    return closed;
  }
  if (file_.Commit())
    return true;
  failed_ = true;
  return false;
}

void DumpOutput::DiscardPending() {
  buffer_.clear();
  pendingRows_ = 0;
}

void DumpOutput::Abandon() {
  if (inPlace_)
    return; // what it holds stays
  if (stream_ != standardOutput_)
    stream_ = nullptr;
  file_.Abandon();
}

std::string DumpOutput::Failure() const {
  if (goesOn_)
    return "cannot write " + path_ + " (the last row written may be cut; --resume goes on after the last whole row)";
  if (!FileFailed())
    return "cannot write to standard output (the last row written may be cut)";
  return "cannot write " + path_ + " (it is left as it was)";
}

// A file is abandoned whole; standard output cannot be taken back.
void DumpOutput::fail() {
  failed_ = true;
  buffer_.clear();
  pendingRows_ = 0;
  // Bytes already written to standard output or to the in-place file stay there.
  if (stream_ == standardOutput_ || inPlace_)
    return;
  stream_ = nullptr;
  file_.Abandon();
}
