/*
 * Stores the sort settings as one flat record and reads them back in the same order, with an end
 * mark after each key and after the whole, where Read can pass over extension blocks.
 */
#include "document/info/SortOptions.h"

#include "core/object/ObjectStream.h"

namespace scx {

void SortOptions::Write(CObjectStream& stream) const {
  stream.WriteU16(optionValue);
  stream.WriteU16(optionFlags);
  stream.WriteU8(firstCharacter);
  for (const SortKey& key : keys) {
    stream.WriteU16(key.value);
    stream.WriteU16(key.flags);
    stream.WriteU16(key.secondValue);
    stream.WriteEndOfBlocks();
  }
  stream.WriteEndOfBlocks();
}

bool SortOptions::Read(CObjectStream& stream) {
  SortOptions read;
  bool ok = stream.ReadU16(read.optionValue) && stream.ReadU16(read.optionFlags) && stream.ReadU8(read.firstCharacter);
  for (SortKey& key : read.keys) {
    // Once ok is false, the short circuit stops all further reads from the stream.
    ok = ok && stream.ReadU16(key.value) && stream.ReadU16(key.flags) && stream.ReadU16(key.secondValue) &&
         stream.SkipExtensionBlocks();
  }
  ok = ok && stream.SkipExtensionBlocks();
  if (ok) *this = read;
  return ok;
}

}  // namespace scx
