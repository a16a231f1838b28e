#include "tools/dump_output.h"

#include <cerrno>
#include <cstring>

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

bool DumpOutput::Flush(bool force) {
  if (failed_)
    return false;
  if (!stream_)
    return buffer_.empty();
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
  if (stream_ == standardOutput_ || !stream_)
    return true;
  stream_ = nullptr;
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
  if (stream_ != standardOutput_)
    stream_ = nullptr;
  file_.Abandon();
}

std::string DumpOutput::Failure() const {
  if (!FileFailed())
    return "cannot write to standard output (the last row written may be cut)";
  return "cannot write " + path_ + " (it is left as it was)";
}

// A file is abandoned whole; standard output cannot be taken back.
void DumpOutput::fail() {
  failed_ = true;
  buffer_.clear();
  pendingRows_ = 0;
  if (stream_ == standardOutput_)
    return;
  stream_ = nullptr;
  file_.Abandon();
}
