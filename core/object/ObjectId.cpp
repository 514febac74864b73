/*
 * Turns an object id into its 13-character text and back; the reader checks length, mark byte and
 * all twelve digits before it fills in a result.
 */
#include "core/object/ObjectId.h"

#include <cstdio>

namespace scx {

std::string ObjectIdText(const CObjectId& id) {
  // Twelve digits and the closing zero take 13 bytes; high 1 and low 42 print as 00010000002a.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%.4x%.8lx", static_cast<unsigned>(id.high), static_cast<unsigned long>(id.low));
  return std::string("\x01") + digits;
}

namespace {

// Takes either letter case and leaves out untouched on failure. The value has room for eight
// digits; more would push the first ones out.
bool ReadHexDigits(std::string_view digits, uint32_t& out) {
  uint32_t value = 0;
  for (char c : digits) {
    uint32_t d = 0;
    if (c >= '0' && c <= '9')
      d = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<uint32_t>(c - 'A' + 10);
    else
      return false;
    value = value << 4 | d;
  }
  out = value;
  return true;
}

}  // namespace

CQualifiedObjectId CQualifiedObjectId::FromText(std::string_view text, CObjectManager* rootManager) {
  CQualifiedObjectId none;
  if (text.size() < kObjectIdTextLength || text[0] != kObjectIdTextMark) return none;
  std::string_view last = text.substr(text.size() - kObjectIdTextLength);
  // Division parts come before the id; none can be resolved here.
  if (last[0] != kObjectIdTextMark || text.size() != kObjectIdTextLength) return none;
  uint32_t high = 0, low = 0;
  if (!ReadHexDigits(last.substr(1, 4), high) || !ReadHexDigits(last.substr(5, 8), low)) return none;
  CQualifiedObjectId read;
  // Four hex digits reach at most 0xFFFF, so the narrowing loses nothing.
  read.id = CObjectId{low, static_cast<uint16_t>(high)};
  read.manager = rootManager;
  return read;
}

}  // namespace scx
