// The spacing of a paragraph or paragraph style: an on/off flag and
// spacing items, each a kind, an amount and a factor with its own mask. For
// now it holds what the default styles set; the stored form comes with the
// piece pool.
#ifndef SCX_FORMAT_SPACINGOVERRIDE_H
#define SCX_FORMAT_SPACINGOVERRIDE_H

#include <cstdint>

#include "core/object/OverrideMask.h"

namespace scx {

class CSpacingItemOverride {
 public:
  bool Equals(const CSpacingItemOverride& other) const {
    return mask.Equals(other.mask) && kind == other.kind && amount == other.amount && factor == other.factor;
  }
  COverrideMask mask;
  uint16_t kind = 0;
  int32_t amount = 0;
  int32_t factor = 0;
};

class CSpacingOverride {
 public:
  static constexpr int kItemCount = 4;
  bool HasOverrides() const {
    for (const CSpacingItemOverride& item : items)
      if (item.mask.setHere) return true;
    return mask.setHere != 0;
  }
  bool Equals(const CSpacingOverride& other) const {
    for (int i = 0; i < kItemCount; ++i)
      if (!items[i].Equals(other.items[i])) return false;
    return mask.Equals(other.mask);
  }
  COverrideMask mask;
  CSpacingItemOverride items[kItemCount];
};

}  // namespace scx

#endif
