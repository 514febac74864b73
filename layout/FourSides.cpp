/*
 * Stores four lengths in a fixed order followed by the terminator; reading stops at the first
 * failure and leaves the later sides unchanged.
 */
#include "layout/FourSides.h"

#include "core/object/ObjectStream.h"

namespace scx {

void CFourSides::Write(CObjectStream& stream) const {
  for (int32_t side : {left, top, right, bottom}) stream.WriteU32(static_cast<uint32_t>(side));
  stream.WriteEndOfBlocks();
}

bool CFourSides::Read(CObjectStream& stream) {
  return stream.ReadI32(left) && stream.ReadI32(top) && stream.ReadI32(right) && stream.ReadI32(bottom) &&
         stream.SkipExtensionBlocks();
}

}  // namespace scx
