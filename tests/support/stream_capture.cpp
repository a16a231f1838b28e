/*
 * Wraps a temporary file that code under test writes into; text() reads it back whole and then
 * returns to the end, so later writes still append.
 */
#include "tests/support/stream_capture.h"

#include <gtest/gtest.h>

StreamCapture::StreamCapture() : file_(std::tmpfile()) {
  if (!file_)
    ADD_FAILURE() << "StreamCapture: no temporary file";
}

StreamCapture::~StreamCapture() {
  if (file_)
    std::fclose(file_);
}

std::string StreamCapture::text() const {
  if (!file_)
    return std::string();
  std::fflush(file_);
  // The size is taken from the position, which stays at the end between writes.
  long end = std::ftell(file_);
  std::string bytes(end > 0 ? static_cast<size_t>(end) : 0, '\0');
  std::rewind(file_);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), file_);
  bytes.resize(got);
  // Back to the end, so the next write does not overwrite what was read.
  std::fseek(file_, 0, SEEK_END);
  return bytes;
}
