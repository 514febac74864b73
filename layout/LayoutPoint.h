// An x, y pair of 16.16 points: origins, positions and offsets of layouts.
#ifndef SCX_LAYOUT_LAYOUTPOINT_H
#define SCX_LAYOUT_LAYOUTPOINT_H

#include <cstdint>

namespace scx {

struct CLayoutPoint {
  int32_t x = 0;
  int32_t y = 0;

  bool Equals(const CLayoutPoint& other) const { return x == other.x && y == other.y; }
  bool Differs(const CLayoutPoint& other) const { return !Equals(other); }
};

}  // namespace scx

#endif
