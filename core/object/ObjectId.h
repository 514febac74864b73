// 48-bit object ids: a u32 time stamp (low) and a u16 sequence (high),
// ordered by the high part first, both unsigned.
#ifndef SCX_CORE_OBJECT_OBJECTID_H
#define SCX_CORE_OBJECT_OBJECTID_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

class CObjectManager;

// The text form used in names and reports: the byte 1, then the high part
// in four and the low part in eight lower-case hexadecimal digits.
std::string ObjectIdText(const CObjectId& id);
constexpr char kObjectIdTextMark = '\x01';
constexpr size_t kObjectIdTextLength = 13;

// An id with the object manager whose id space it belongs to.
struct CQualifiedObjectId {
  CObjectId id;
  CObjectManager* manager = nullptr;

  // Reads the text form. The last 13 characters are the id; what comes
  // before them names divisions below the root, whose id spaces are not
  // reachable from here, so such a text finds nothing. A text that does
  // not start with byte 1, is shorter than an id or has anything but hex
  // digits there gives the null id.
  static CQualifiedObjectId FromText(std::string_view text, CObjectManager* rootManager);
};

}  // namespace scx

#endif
