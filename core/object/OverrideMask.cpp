/*
 * Keeps three parallel 16-bit masks in step, where one bit position means the same property in
 * each, and moves them to and from a record body.
 */
#include "core/object/OverrideMask.h"

#include "core/object/ObjectStream.h"

namespace scx {

void COverrideMask::SetBits(uint16_t bits, uint16_t mode) {
  touched |= bits;
  if (mode == kOn) {
    values |= bits;
    setHere |= bits;
  } else if (mode == kInherit) {
    // The value bit goes too, so Equals finds no difference left by an inherited property.
    values &= static_cast<uint16_t>(~bits);
    setHere &= static_cast<uint16_t>(~bits);
  } else {
    values &= static_cast<uint16_t>(~bits);
    setHere |= bits;
  }
}

// A short read leaves the masks as they were, since they are assigned after the third word.
bool COverrideMask::Read(CObjectStream& stream) {
  uint16_t v = 0, s = 0, t = 0;
  if (!stream.ReadU16(v) || !stream.ReadU16(s) || !stream.ReadU16(t)) return false;
  values = v;
  setHere = s;
  touched = t;
  return stream.SkipExtensionBlocks();
}

void COverrideMask::Write(CObjectStream& stream) const {
  stream.WriteU16(values);
  stream.WriteU16(setHere);
  stream.WriteU16(touched);
  stream.WriteEndOfBlocks();
}

uint8_t ClampKindCode(uint8_t code) { return code >= 1 && code <= 7 ? code : 0; }

}  // namespace scx
