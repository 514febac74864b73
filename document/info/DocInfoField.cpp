/*
 * Stores a field as a named node, its value and its kind, and computes the stored size; Write,
 * Read and StoredSize must agree on this layout.
 */
#include "document/info/DocInfoField.h"

#include "core/object/ObjectStream.h"

namespace scx {

void CDocInfoField::Write(CObjectStream& stream) const {
  CNamedListNode::Write(stream);
  value_.Write(stream);
  stream.WriteU16(kind_ ? 1 : 0);
  stream.WriteEndOfBlocks();
}

bool CDocInfoField::Read(CObjectStream& stream) {
  uint16_t kind = 0;
  if (!ReadInit(stream) || !value_.Read(stream) || !stream.ReadU16(kind) || !stream.SkipExtensionBlocks()) return false;
  SetKind(kind);
  return true;
}

size_t CDocInfoField::StoredSize(CObjectStream& stream) const {
  // The 4 bytes are the kind and the closing zero word.
  return CNamedListNode::StoredSize(stream) + value_.StoredSize(stream) + 4;
}

}  // namespace scx
