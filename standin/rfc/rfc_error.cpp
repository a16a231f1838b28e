// RfcError: the last-error record.
#include "rfc/rfc_error.h"

#include <algorithm>
#include <cstring>

namespace {

// One record per thread, all zero at first, so a failure on one thread is not seen by
// RfcLastErrorEx on another.
RfcErrorRecord &lastError() {
  // Per thread, as each thread works its own connections.
  thread_local RfcErrorRecord record{};
  return record;
}

// Copies at most size-1 bytes and zeroes the rest, so the field always ends in a zero byte; size
// must be at least 1.
void copyCut(char *destination, size_t size, std::string_view text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(destination, text.data(), n);
  std::memset(destination + n, 0, size - n);
}

} // namespace

void RfcErrorStore(int32_t group, std::string_view key, std::string_view message) {
  RfcErrorRecord &last = lastError();
  last.group = group;
  copyCut(last.key, sizeof last.key, key);
  copyCut(last.message, sizeof last.message, message);
}

void RfcErrorCopy(RfcErrorRecord *record) {
  // A null record is ignored; RfcLastErrorEx returns 0 either way.
  if (record != nullptr)
    *record = lastError();
}

extern "C" int RfcLastErrorEx(RfcErrorRecord *error) {
  RfcErrorCopy(error);
  return 0;
}
