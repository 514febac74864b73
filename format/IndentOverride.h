// An indent setting of a paragraph or paragraph style: four lengths (16.16
// points) and flag bits, each with set and touched bits. For now it holds
// what the default styles set; its stored form comes with the piece pool.
#ifndef SCX_FORMAT_INDENTOVERRIDE_H
#define SCX_FORMAT_INDENTOVERRIDE_H

#include <cstdint>

#include "core/object/OverrideMask.h"

namespace scx {

class CIndentOverride {
 public:
  // Mask bits of the four lengths, and the flag bit the default styles set.
  static constexpr uint16_t kLeft = 0x1;
  static constexpr uint16_t kFirstOffset = 0x2;
  static constexpr uint16_t kSecondOffset = 0x4;
  static constexpr uint16_t kRight = 0x8;
  static constexpr uint16_t kFlag6 = 0x40;

  void Init() { *this = CIndentOverride(); }
  bool IsSet() const { return mask.setHere != 0; }
  bool Equals(const CIndentOverride& other) const {
    return mask.Equals(other.mask) && left == other.left && firstOffset == other.firstOffset &&
           secondOffset == other.secondOffset && right == other.right;
  }

  COverrideMask mask;
  int32_t left = 0;
  int32_t firstOffset = 0;
  int32_t secondOffset = 0;
  int32_t right = 0;
};

}  // namespace scx

#endif
