#include "driver/value_text.h"

#include "dictionary/conversion.h"

#include <string>

void ValueTextReport(std::FILE *err, const ValuePlace &place, const char *what) {
  std::fprintf(err, "ERROR: Value for %s %s%s%s %s.\n", place.kind, place.owner,
               place.field ? " field " : "", place.field ? place.field : "", what);
}

void ValueTextReportTooLong(std::FILE *err, const ValuePlace &place, uint64_t limit) {
  std::string what = "is longer than " + std::to_string(limit) + " characters";
  ValueTextReport(err, place, what.c_str());
}

uint64_t ValueTextLimit(uint32_t type, uint32_t length) {
  uint64_t limit = ConversionTextLimit(type, length);
  return limit ? limit : kValueTextNumberMost;
}

int ValueTextFits(std::FILE *err, const ValuePlace &place, const char *text, uint32_t type,
                  uint32_t length) {
  if (ConversionCheckText(type, length, text) != ConversionTextCheck::kTooLong)
    return 1;
  ValueTextReportTooLong(err, place, ConversionTextLimit(type, length));
  return 0;
}
