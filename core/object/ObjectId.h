// 48-bit object ids: a u32 time stamp (low) and a u16 sequence (high),
// ordered by the high part first, both unsigned.
#ifndef SCX_CORE_OBJECT_OBJECTID_H
#define SCX_CORE_OBJECT_OBJECTID_H

#include <cstdint>
#include <string>

namespace scx {

struct CObjectId {
  uint32_t low = 0;
  uint16_t high = 0;

  bool IsNull() const { return low == 0 && high == 0; }
  friend bool operator==(const CObjectId& a, const CObjectId& b) { return a.low == b.low && a.high == b.high; }
  friend bool operator<(const CObjectId& a, const CObjectId& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  }
};

// The text form used in names and reports: the byte 1, then the high part
// in four and the low part in eight lower-case hexadecimal digits.
std::string ObjectIdText(const CObjectId& id);

}  // namespace scx

#endif
