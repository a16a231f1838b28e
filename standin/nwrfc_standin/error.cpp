// StandinError: the error record of the NW RFC API's stand-in.
#include "nwrfc_standin/error.h"

#include "nwrfc_sdk/sap_text.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies text into a terminated SAP_UC field of size units, cut to fit.
template <size_t size> void fill(SAP_UC (&field)[size], const std::string &text) {
  size_t n = std::min(text.size(), size - 1);
  SapTextFromLatin1(text.data(), n, field);
  field[n] = u'\0';
}

} // namespace

RFC_RC StandinFail(RFC_ERROR_INFO *info, RFC_RC code, RFC_ERROR_GROUP group,
                   const std::string &key, const std::string &message) {
  if (info == nullptr)
    return code;
  std::memset(info, 0, sizeof *info);
  info->code = code;
  info->group = group;
  fill(info->key, key);
  fill(info->message, message);
  return code;
}

RFC_RC StandinOk(RFC_ERROR_INFO *info) {
  if (info != nullptr) {
    std::memset(info, 0, sizeof *info);
    info->code = RFC_OK;
    info->group = OK;
  }
  return RFC_OK;
}

std::string StandinName(const SAP_UC *name) {
  std::string text;
  for (const SAP_UC *u = name; u != nullptr && *u != u'\0'; ++u)
    text.push_back(*u > 0xFF ? '?' : static_cast<char>(static_cast<unsigned char>(*u)));
  return text;
}
