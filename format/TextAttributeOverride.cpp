/*
 * Switches attribute flags and records the switched bits as set, so an explicit off differs from
 * never set.
 */
#include "format/TextAttributeOverride.h"

namespace scx {

void CTextAttributeOverride::Init() {
  flags_ = setMask_ = touchedMask_ = 0;
  value_ = 0;
  reference_.Release();
}

void CTextAttributeOverride::SetFlags(uint32_t mask, bool on) {
  if (on)
    flags_ |= mask;
  else
    flags_ &= ~mask;
  setMask_ |= mask;
  touchedMask_ |= mask;
}

}  // namespace scx
