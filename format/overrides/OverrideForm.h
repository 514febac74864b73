// What every override value shares: the rules by which touched fields pass
// into another value, and the stored form around the kind's fields: a
// present word, the mask block when something is set, the kind's fields,
// extension blocks and a closing zero.
#ifndef SCX_FORMAT_OVERRIDEFORM_H
#define SCX_FORMAT_OVERRIDEFORM_H

#include <cstddef>
#include <cstdint>

#include "core/object/OverrideMask.h"

namespace scx {

class CObjectStream;

// Applies the touched bits of `fields` from source to target: a set field is
// set there (an on/off field with its value), an unset one made inherited.
// Answers the bits whose contents the caller copies.
uint16_t MergeMaskBits(const COverrideMask& source, COverrideMask& target, uint16_t fields, uint16_t onOffFields);
// MergeMaskBits, then the source's touched bits leave the target's.
void UnmarkMergedBits(const COverrideMask& source, COverrideMask& target);
// Makes inherited in v every on/off field that base sets to v's value.
void DropEqualOnOffBits(COverrideMask& v, const COverrideMask& base, uint16_t onOffFields);
// Makes the field inherited in v when base sets it and the contents agree.
inline void DropEqualField(COverrideMask& v, const COverrideMask& base, uint16_t bit, bool equal) {
  if ((base.setHere & bit) && equal) v.SetBits(bit, COverrideMask::kInherit);
}

// The present word and, when something is set, the mask block.
bool WriteOverrideHead(CObjectStream& stream, const COverrideMask& mask);
// Reads them; an absent value leaves the mask cleared.
bool ReadOverrideHead(CObjectStream& stream, COverrideMask& mask, bool& present);
inline constexpr size_t OverrideHeadSize(bool present) { return present ? 10 : 2; }
inline bool IsPresent(const COverrideMask& mask) { return mask.setHere != 0; }

}  // namespace scx

#endif
