/*
 * Stores, reads and compares the setting values that layouts share, and connects their piece
 * classes to the pool and to the file reader. Each Read takes the fields in the order its Write
 * puts them out, so the two must change together. The equality tests decide which values can share
 * one piece, so a field left out of a test is not kept apart by the pool. Where the inline form
 * lacks a field, Read gives it a fixed value.
 */
#include "layout/LayoutPieces.h"

#include <algorithm>

#include "format/PiecePool.h"

namespace scx {
namespace {

// The casts keep the bits, so negative coordinates survive: -1 goes out as 0xFFFFFFFF and ReadI32
// gives -1 again.
void WritePoint(CObjectStream& stream, const CLayoutPoint& point) {
  stream.WriteU32(static_cast<uint32_t>(point.x));
  stream.WriteU32(static_cast<uint32_t>(point.y));
}

bool ReadPoint(CObjectStream& stream, CLayoutPoint& point) {
  return stream.ReadI32(point.x) && stream.ReadI32(point.y);
}

// The line style the gutter of a new layout draws with.
constexpr uint16_t kGutterLineStyle = 1;
// Two 32-bit fields, width and gap; CPairArray::Read uses it to check a count against the bytes
// left.
constexpr size_t kColumnEntrySize = 8;

}  // namespace

// --- Geometry ---

bool CLayoutGeometry::Equals(const CLayoutGeometry& other) const {
  return width == other.width && height == other.height && origin.Equals(other.origin) &&
         position.Equals(other.position) && angle.StoredAngle() == other.angle.StoredAngle() &&
         rotationCode == other.rotationCode;
}

void CLayoutGeometry::Write(CObjectStream& stream) const {
  stream.WriteU32(static_cast<uint32_t>(width));
  stream.WriteU32(static_cast<uint32_t>(height));
  WritePoint(stream, origin);
  WritePoint(stream, position);
  angle.Write(stream);
  stream.WriteU8(rotationCode);
}

// Stops at the first field that fails, with the earlier ones already overwritten. The piece
// constructor then goes back to the default, and ReadInline works on a scratch value.
bool CLayoutGeometry::Read(CObjectStream& stream) {
  return stream.ReadI32(width) && stream.ReadI32(height) && ReadPoint(stream, origin) && ReadPoint(stream, position) &&
         angle.Read(stream) && stream.ReadU8(rotationCode);
}

// --- Scale ---

bool CLayoutScale::Equals(const CLayoutScale& other) const {
  // The flags count too: a value read inline, whose flags are 0, does not equal one with a flag
  // set.
  return width == other.width && height == other.height && percent == other.percent && word == other.word &&
         mode == other.mode && offset.Equals(other.offset) && flags == other.flags;
}

// The stored order differs from the order of the members; Read follows the stored one.
void CLayoutScale::Write(CObjectStream& stream, PieceForm form) const {
  stream.WriteU16(mode);
  stream.WriteU32(static_cast<uint32_t>(percent));
  stream.WriteU32(static_cast<uint32_t>(width));
  stream.WriteU32(static_cast<uint32_t>(height));
  stream.WriteU16(word);
  WritePoint(stream, offset);
  if (form == PieceForm::kRecord) stream.WriteU16(flags);
}

bool CLayoutScale::Read(CObjectStream& stream, PieceForm form) {
  // Cleared first because the inline form carries no flags and the object may hold old ones.
  flags = 0;
  // For the inline form the last test is true without reading, so the bytes behind the offset stay
  // for the next reader.
  return stream.ReadU16(mode) && stream.ReadI32(percent) && stream.ReadI32(width) && stream.ReadI32(height) &&
         stream.ReadU16(word) && ReadPoint(stream, offset) && (form == PieceForm::kInline || stream.ReadU16(flags));
}

// --- Margins ---

bool CLayoutMargins::Equals(const CLayoutMargins& other) const {
  return margins.Equals(other.margins) && outer.Equals(other.outer) && inner.Equals(other.inner);
}

// Margins, outer and inner follow each other without tags, so only their order tells them apart.
void CLayoutMargins::Write(CObjectStream& stream) const {
  margins.Write(stream);
  outer.Write(stream);
  inner.Write(stream);
}

bool CLayoutMargins::Read(CObjectStream& stream) {
  return margins.Read(stream) && outer.Read(stream) && inner.Read(stream);
}

// --- Columns ---

void CPairArray::SetCount(uint16_t count) { entries_.assign(std::max<uint16_t>(count, 1), Entry{}); }

// Index 0x8001 has bit 15 set and gives entry 0. Index 5 in an array of two gives width 0 and the
// default gap.
CPairArray::Entry CPairArray::GetEntry(uint16_t index) const {
  uint16_t slot = Slot(index);
  return slot < entries_.size() ? entries_[slot] : Entry{};
}

// Index 4 in an array of two makes five entries, with 2 and 3 holding defaults. Slots end at
// 0x7FFF, so growth stops at 32768 entries and the count still fits 16 bits. The reference holds
// only until the array next grows.
CPairArray::Entry& CPairArray::Grown(uint16_t index) {
  uint16_t slot = Slot(index);
  if (slot >= entries_.size()) entries_.resize(static_cast<size_t>(slot) + 1);
  return entries_[slot];
}

void CPairArray::SetEntry(uint16_t index, const Entry& entry) { Grown(index) = entry; }
void CPairArray::SetWidth(uint16_t index, int32_t width) { Grown(index).width = width; }
void CPairArray::SetGap(uint16_t index, int32_t gap) { Grown(index).gap = gap; }

void CPairArray::Write(CObjectStream& stream) const {
  stream.WriteU16(GetCount());
  for (const Entry& entry : entries_) {
    stream.WriteU32(static_cast<uint32_t>(entry.width));
    stream.WriteU32(static_cast<uint32_t>(entry.gap));
  }
}

bool CPairArray::Read(CObjectStream& stream) {
  uint16_t count = 0;
  if (!stream.ReadU16(count)) return false;
  // The count comes from the file: the entries must be there before any
  // is made.
  if (stream.ReadBody().Remaining() < size_t{count} * kColumnEntrySize) {
    // Asks for one byte more than is left, so the cursor overruns its body as well and the failure
    // does not rest on the answer alone.
    stream.ReadBody().Skip(stream.ReadBody().Remaining() + 1);
    return false;
  }
  // Filled apart from entries_, so a failure halfway leaves the old columns whole. The max keeps
  // the rule of at least one entry when the count is 0.
  std::vector<Entry> read(std::max<uint16_t>(count, 1));
  for (uint16_t i = 0; i < count; ++i) {
    if (!stream.ReadI32(read[i].width) || !stream.ReadI32(read[i].gap)) return false;
  }
  entries_ = std::move(read);
  return true;
}

// --- Relation ---

bool CLayoutRelation::Equals(const CLayoutRelation& other) const {
  return anchorKind == other.anchorKind && anchorAlign == other.anchorAlign && offset.Equals(other.offset) &&
         firstAlign == other.firstAlign && secondAlign == other.secondAlign && flags == other.flags;
}

// As with the scale, the flags word goes only into a piece's record; an old override list has no
// place for it.
void CLayoutRelation::Write(CObjectStream& stream, PieceForm form) const {
  stream.WriteU8(anchorKind);
  stream.WriteU8(anchorAlign);
  WritePoint(stream, offset);
  stream.WriteU8(firstAlign);
  stream.WriteU8(secondAlign);
  if (form == PieceForm::kRecord) stream.WriteU16(flags);
}

bool CLayoutRelation::Read(CObjectStream& stream, PieceForm form) {
  // Without this an inline read would keep whatever flags the object held before.
  flags = 0;
  return stream.ReadU8(anchorKind) && stream.ReadU8(anchorAlign) && ReadPoint(stream, offset) &&
         stream.ReadU8(firstAlign) && stream.ReadU8(secondAlign) &&
         (form == PieceForm::kInline || stream.ReadU16(flags));
}

// --- Defaults and equality of the shared values ---

CJoinStuff DefaultLayoutJoin() {
  // The widths stay as a new CJoinStuff has them; they play no part when join values are compared.
  CJoinStuff join;
  join.SetSideMask(kAllSides);
  join.SetKind(CJoinStuff::kPlainKind);
  join.Color().Init(CColor::kShadowDefault);
  return join;
}

CBorderSides DefaultLayoutBorder() {
  CBorderSides border;
  // Both masks cover all four sides, so a border read from a file starts with every side present
  // and set.
  border.SetPresenceMask(kAllSides);
  border.SetSetMask(kAllSides);
  return border;
}

CBorderSides DefaultLayoutGutter() {
  CBorderSides gutter;
  // The gutter gets a line style on all sides here, where the border default sets a presence mask.
  gutter.SetStyle(kGutterLineStyle, kAllSides);
  gutter.SetSetMask(kAllSides);
  return gutter;
}

CFill CLayoutBackgroundPiece::DefaultValue() {
  CFill fill;
  fill.SetPattern(1);
  return fill;
}

// Works on copies, since a pooled value is shared and must not change. Joins with widths 2, 3 and
// 7, 1 count as equal if the rest agrees, so a caller must not expect its own widths back from a
// shared piece.
bool CLayoutJoinPiece::ValuesEqual(const Value& a, const Value& b) {
  CJoinStuff left = a;
  CJoinStuff right = b;
  left.SetWidths(0, 0);
  right.SetWidths(0, 0);
  return left == right;
}

// Only the colour and the two offsets decide; anything else in the value does not keep two shadows
// apart.
bool CLayoutShadowPiece::ValuesEqual(const Value& a, const Value& b) {
  return a.Color().Equals(b.Color()) && a.GetFirstOffset() == b.GetFirstOffset() &&
         a.GetSecondOffset() == b.GetSecondOffset();
}

// --- Leader entries ---

void WriteLeaderInline(CObjectStream& stream, uint16_t leader) {
  // Leader 5 takes four bytes: the u16 5, then the u16 0 that ends the blocks.
  stream.WriteU16(leader);
  stream.WriteEndOfBlocks();
}

bool ReadLeaderInline(CObjectStream& stream, int32_t& leader) {
  uint16_t value = 0;
  if (!stream.ReadU16(value) || !stream.SkipExtensionBlocks()) return false;
  // Set only after both reads succeed, so a failure leaves the caller's value alone. The widening
  // is unsigned: 0xFFFF becomes 65535, not -1.
  leader = value;
  return true;
}

// --- Pool ---

#define SCX_LAYOUT_PIECE_POOL(Name, Piece, ValueType)                                                        \
  CObjRef CPiecePool::FindOrCreate##Name(const ValueType& value) { return FindOrCreatePiece<Piece>(value); } \
  CObjRef CPiecePool::Rehome##Name(const CObjRef& piece) { return RehomePiece<Piece>(piece); }

// Each line defines a find-or-create and a rehome member of the pool. The value type must be the
// piece's own Value. Border and gutter share CBorderSides, so it is the piece class that keeps
// them apart.
SCX_LAYOUT_PIECE_POOL(LayoutGeometryPiece, CLayoutGeometryPiece, CLayoutGeometry)
SCX_LAYOUT_PIECE_POOL(LayoutScalePiece, CLayoutScalePiece, CLayoutScale)
SCX_LAYOUT_PIECE_POOL(LayoutMarginsPiece, CLayoutMarginsPiece, CLayoutMargins)
SCX_LAYOUT_PIECE_POOL(LayoutColumnsPiece, CLayoutColumnsPiece, CPairArray)
SCX_LAYOUT_PIECE_POOL(LayoutBorderPiece, CLayoutBorderPiece, CBorderSides)
SCX_LAYOUT_PIECE_POOL(LayoutGutterPiece, CLayoutGutterPiece, CBorderSides)
SCX_LAYOUT_PIECE_POOL(LayoutBackgroundPiece, CLayoutBackgroundPiece, CFill)
SCX_LAYOUT_PIECE_POOL(LayoutJoinPiece, CLayoutJoinPiece, CJoinStuff)
SCX_LAYOUT_PIECE_POOL(LayoutShadowPiece, CLayoutShadowPiece, CShadowValue)
SCX_LAYOUT_PIECE_POOL(LayoutNumericsPiece, CLayoutNumericsPiece, CNumericFormat)
SCX_LAYOUT_PIECE_POOL(LayoutRelationPiece, CLayoutRelationPiece, CLayoutRelation)

#undef SCX_LAYOUT_PIECE_POOL

void BindLayoutPieceCreators() {
  // Each class id is bound to the creator that first tries the record on a saved cursor and makes
  // no piece if it runs short. A new piece class needs a line here and one in the pool list above.
  BindReadingCreator(CLayoutGeometryPiece::kClassId, &CLayoutGeometryPiece::CreateFromStream);
  BindReadingCreator(CLayoutScalePiece::kClassId, &CLayoutScalePiece::CreateFromStream);
  BindReadingCreator(CLayoutMarginsPiece::kClassId, &CLayoutMarginsPiece::CreateFromStream);
  BindReadingCreator(CLayoutColumnsPiece::kClassId, &CLayoutColumnsPiece::CreateFromStream);
  BindReadingCreator(CLayoutBorderPiece::kClassId, &CLayoutBorderPiece::CreateFromStream);
  BindReadingCreator(CLayoutGutterPiece::kClassId, &CLayoutGutterPiece::CreateFromStream);
  BindReadingCreator(CLayoutBackgroundPiece::kClassId, &CLayoutBackgroundPiece::CreateFromStream);
  BindReadingCreator(CLayoutJoinPiece::kClassId, &CLayoutJoinPiece::CreateFromStream);
  BindReadingCreator(CLayoutShadowPiece::kClassId, &CLayoutShadowPiece::CreateFromStream);
  BindReadingCreator(CLayoutNumericsPiece::kClassId, &CLayoutNumericsPiece::CreateFromStream);
  BindReadingCreator(CLayoutRelationPiece::kClassId, &CLayoutRelationPiece::CreateFromStream);
}

}  // namespace scx
