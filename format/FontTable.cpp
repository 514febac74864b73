#include "format/FontTable.h"

#include "core/object/ObjectStream.h"
#include "core/strings/AtomTable.h"

namespace scx {
namespace {

// Font part: two mask bytes, size, two words, two colours (four words
// each); then the two face numbers.
constexpr size_t kFontPartSize = 2 + 4 + 2 + 2 + 8 + 8;
constexpr size_t kFaceNumbersSize = 4;
constexpr size_t kPanoseSize = 10;
constexpr size_t kAttributeSize = 2 + 2 + 2 + 4;

bool SkipRecord(CObjectStream& stream, size_t size) {
  return stream.ReadBody().Skip(size) && stream.SkipExtensionBlocks();
}

}  // namespace

void CFontTable::ResetWriteMarks() { writeMarks_.fill(0); }

void CFontTable::Destroy() { writeMarks_.fill(0); }

void CFontTable::Write(CObjectStream& stream) const {
  stream.WriteU16(0);  // fonts
  stream.WriteU16(0);  // faces
  stream.WriteEndOfBlocks();
  stream.WriteEndOfBlocks();
  stream.WriteU16(0);  // attributes
  stream.WriteEndOfBlocks();
  stream.WriteEndOfBlocks();
}

bool CFontTable::Read(CObjectStream& stream) {
  uint16_t fonts = 0;
  if (!stream.ReadU16(fonts)) return false;
  for (uint16_t i = 0; i < fonts; ++i) {
    if (!SkipRecord(stream, kFontPartSize) || !SkipRecord(stream, kFaceNumbersSize)) return false;
  }
  uint16_t faces = 0;
  if (!stream.ReadU16(faces)) return false;
  for (uint16_t i = 0; i < faces; ++i) {
    int32_t atom = kNoAtom;
    if (!stream.ReadAtomString(atom)) return false;
    if (atom != kNoAtom) ReleaseAtom(atom);
    if (!SkipRecord(stream, kPanoseSize)) return false;
  }
  if (!stream.SkipExtensionBlocks() || !stream.SkipExtensionBlocks()) return false;
  uint16_t attributes = 0;
  if (!stream.ReadU16(attributes)) return false;
  for (uint16_t i = 0; i < attributes; ++i) {
    if (!SkipRecord(stream, kAttributeSize)) return false;
  }
  return stream.SkipExtensionBlocks() && stream.SkipExtensionBlocks();
}

}  // namespace scx
