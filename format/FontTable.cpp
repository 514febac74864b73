/*
 * Interns font overrides in a vector and hands out ids whose high half is the entry's position
 * plus one, which leaves 0 to mean no font. Entries are only appended, so an id stays valid until
 * Destroy empties the vector. The stored form stands apart from the vector: Write emits empty
 * pools, and Read steps over stored records without adding entries.
 */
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

// The size must match the stored body exactly, because the extension blocks are looked for right
// behind it.
bool SkipRecord(CObjectStream& stream, size_t size) {
  return stream.ReadBody().Skip(size) && stream.SkipExtensionBlocks();
}

}  // namespace

void CFontTable::ResetWriteMarks() { writeMarks_.fill(0); }

void CFontTable::Destroy() {
  writeMarks_.fill(0);
  fonts_.clear();
}

uint32_t CFontTable::AddFont(const CFontOverride& value) {
  if (value.Equals(CFontOverride())) return 0;
  for (size_t i = 0; i < fonts_.size(); ++i) {
    if (fonts_[i].Equals(value)) return static_cast<uint32_t>(i + 1) << 16;
  }
  // A full table gives the value no id, as a full record pool does.
  if (fonts_.size() >= 0xFFFF) return 0;
  fonts_.push_back(value);
  // The size after the append is the entry's one-based number: the third distinct value gets 3 <<
  // 16, or 0x30000.
  return static_cast<uint32_t>(fonts_.size()) << 16;
}

void CFontTable::GetFont(uint32_t id, CFontOverride& out) const {
  // The low half of the id is ignored, so 0x20000 gives index 2 and reads fonts_[1].
  size_t index = id >> 16;
  if (index == 0 || index > fonts_.size()) {
    out.Init();
    return;
  }
  out = fonts_[index - 1];
}

uint32_t CFontTable::CopyFontId(uint32_t id, const CFontTable& source, CFontTable& target) {
  CFontOverride value;
  // An id the source does not know yields a cleared value, which AddFont turns into 0.
  source.GetFont(id, value);
  return target.AddFont(value);
}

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
    // The face name is not kept, so the atom just read is released at once.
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

void CFontTable::WriteFontId(uint32_t id, CObjectStream& stream) { stream.WriteU32(id); }

bool CFontTable::ReadFontId(CObjectStream& stream, uint32_t& id) { return stream.ReadU32(id); }

uint16_t CFontTable::RawTextMarker(uint16_t) const { return 0; }

}  // namespace scx
