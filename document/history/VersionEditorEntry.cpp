/*
 * Stores and restores one editor as name, initials, value and end word, in that order.
 */
#include "document/history/VersionEditorEntry.h"

#include "core/object/ObjectStream.h"

namespace scx {

bool CVersionEditorEntry::ReadInit(CObjectStream& stream) {
  return name.Read(stream) && initials.Read(stream) && stream.ReadU32(value) && stream.SkipExtensionBlocks();
}

void CVersionEditorEntry::Write(CObjectStream& stream) const {
  name.Write(stream);
  initials.Write(stream);
  stream.WriteU32(value);
  stream.WriteEndOfBlocks();
}

// The 6 is four bytes of value and the two of the end word.
size_t CVersionEditorEntry::StoredSize(CObjectStream& stream) const {
  return name.StoredSize(stream) + initials.StoredSize(stream) + 6;
}

}  // namespace scx
