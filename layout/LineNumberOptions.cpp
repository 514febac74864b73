/*
 * Stores and reloads the line-number options as fixed-width fields whose order must match in both
 * directions.
 */
#include "layout/LineNumberOptions.h"

#include "core/object/ObjectStream.h"

namespace scx {

void CLineNumberOptions::Write(CObjectStream& stream) const {
  stream.WriteU16(kind);
  stream.WriteU16(flags);
  stream.WriteU16(value);
  stream.WriteU32(static_cast<uint32_t>(measureA));
  stream.WriteU32(static_cast<uint32_t>(measureB));
  stream.WriteEndOfBlocks();
}

bool CLineNumberOptions::Read(CObjectStream& stream) {
  CLineNumberOptions read;
  bool ok = stream.ReadU16(read.kind) && stream.ReadU16(read.flags) && stream.ReadU16(read.value) &&
            stream.ReadI32(read.measureA) && stream.ReadI32(read.measureB) && stream.SkipExtensionBlocks();
  // Reading fills a separate copy, so a failure at any field leaves this one untouched.
  if (ok) *this = read;
  return ok;
}

}  // namespace scx
