// StreamCapture: a temporary FILE* for code that writes to a stream handed
// in (usage text, messages, output files), read back as bytes by a test.
//
// Owns: the temporary file, removed when the capture is destroyed.
#ifndef VORTEL_TESTS_SUPPORT_STREAM_CAPTURE_H
#define VORTEL_TESTS_SUPPORT_STREAM_CAPTURE_H

#include <cstdio>
#include <string>

class StreamCapture {
public:
  StreamCapture();
  ~StreamCapture();
  StreamCapture(const StreamCapture &) = delete;
  StreamCapture &operator=(const StreamCapture &) = delete;

  FILE *file() const { return file_; }
  // Everything written so far, byte for byte.
  std::string text() const;

private:
  FILE *file_;
};

#endif
