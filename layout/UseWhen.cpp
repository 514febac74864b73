/*
 * Decides whether a layout applies to a page, and carries the condition through object streams as
 * two 16-bit words.
 */
#include "layout/UseWhen.h"

#include "core/object/ObjectStream.h"

namespace scx {

bool CUseWhen::Test(uint16_t page) const {
  if (flags & kAlways) return true;
  if ((flags & kEqual) && page == value) return true;
  if ((flags & kNotEqual) && page != value) return true;
  if ((flags & kAtLeast) && page >= value) return true;
  // Page 4 needs kEven and page 7 needs kOdd; flags of 0 match no page.
  return (page & 1) ? (flags & kOdd) != 0 : (flags & kEven) != 0;
}

void CUseWhen::Write(CObjectStream& stream) const {
  stream.WriteU16(flags);
  stream.WriteU16(value);
  stream.WriteEndOfBlocks();
}

bool CUseWhen::Read(CObjectStream& stream) {
  bool ok = stream.ReadU16(flags) && stream.ReadU16(value);
  return stream.SkipExtensionBlocks() && ok;
}

}  // namespace scx
