// Four lengths in the order left, top, right, bottom, with their stored form.
#ifndef SCX_LAYOUT_FOURSIDES_H
#define SCX_LAYOUT_FOURSIDES_H

#include <cstddef>
#include <cstdint>

namespace scx {

class CObjectStream;

class CFourSides {
 public:
  void Clear() { left = top = right = bottom = 0; }
  bool Equals(const CFourSides& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
  // Four i32 and u16 0; the reader skips extension blocks.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  static constexpr size_t kStoredSize = 18;

  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

}  // namespace scx

#endif
