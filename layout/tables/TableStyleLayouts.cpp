/*
 * Reads and writes the layouts that table and cell styles are made of, and works out the settings
 * a cell shows. A cell holds its numeric format and cell lines as pinned pieces from a pool and
 * its value kind as a plain number; an override bit decides whether each one counts or the walk
 * along the styles goes on. The setters for pieces get the piece from the pool first and change
 * the cell only once they have it. A cell finds its table through its row's parent and then
 * remembers it. Trimming rows makes a new cell and fills it through CopyContentsTo.
 */
#include "layout/tables/TableStyleLayouts.h"

#include <algorithm>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/values/BorderSides.h"
#include "document/foundry/Foundry.h"
#include "format/PiecePool.h"
#include "layout/LayoutPieces.h"
#include "layout/StoreTeardown.h"
#include "layout/tables/RowLayouts.h"
#include "table/Table.h"
#include "table/TableLayout.h"

namespace scx {
namespace {

constexpr uint32_t kValueKindEntry = RecordTag("LLdr");
constexpr uint32_t kNumericFormatEntry = CLayoutNumericsPiece::kTag;
constexpr int kBorderOverride = 3;
constexpr int kJoinOverride = 6;
constexpr int kNumericFormatOverride = 10;
constexpr int kValueKindOverride = 13;
constexpr uint16_t kAppearanceChanged = 0x01;
constexpr uint16_t kSizeChanged = 0x20;
// Files of format 5 and earlier carry one more reference after the column.
constexpr uint16_t kLastFormatWithCellExtra = 5;

// The cell lines of a cell that sets none: every side present, with line
// style and width 0 and the default colour, setting no side. Made on first
// use, never freed.
const CBorderSides& DefaultCellLines() {
  // The static is initialised once, on the first call. Since the object is never freed, callers
  // may keep the reference for the life of the process.
  static const CBorderSides* lines = [] {
    auto* made = new CBorderSides;
    made->SetColor(CColor(0, 0, 0, CColor::kBlack), kAllSides);
    made->SetPresenceMask(kAllSides);
    return made;
  }();
  return *lines;
}

// T must derive from CBaseLayout and have SetCell. The position is set before the reference is
// handed out, so no caller sees the new cell at (0, 0) unless it asked for that.
template <typename T>
CObjRef CreateCell(uint16_t row, uint8_t column) {
  CObjRef made = CreateLayout<T>();
  auto* cell = static_cast<T*>(CBaseLayout::Of(made.Handle()));
  cell->SetCell(row, column);
  return made;
}

}  // namespace

// The base constructor takes its part of the record first, then the placeable section follows,
// then the closing blocks. The reads depend on the stream position, so the order cannot change
// without changing Write as well.
CSuperTableLayout::CSuperTableLayout(CObjectStream& stream, CObjectHandle& handle) : CStyledLayout(stream, handle) {
  ReadPlaceableSection(stream);
  stream.SkipExtensionBlocks();
}

CPersistentObject* CSuperTableLayout::Read(CReadContext& context) {
  // The nothrow form gives null when memory runs out. The construction count is given back only
  // for an object that was really made.
  auto* object = new (std::nothrow) CSuperTableLayout(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

uint16_t CSuperTableLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WritePlaceableSection(stream);
    stream.WriteEndOfBlocks();
  });
}

CObjRef CCellLayout::Create(uint16_t row, uint8_t column) { return CreateCell<CCellLayout>(row, column); }

CObjRef CFootnoteCellLayout::Create(uint16_t row, uint8_t column) {
  return CreateCell<CFootnoteCellLayout>(row, column);
}

// Three ranges of format meet here: before kFirstCompactFormat the settings come from the old
// block ahead of the position, from it on the value kind and two references follow the position,
// and up to format 5 a reference is read past instead. ReadOldBlock is called from this body, not
// from a base constructor, so virtual calls it makes can reach CCellLayout's overrides and find
// the members already initialised.
CCellLayout::CCellLayout(CObjectStream& stream, CObjectHandle& handle) : CStyledLayout(stream, handle) {
  const uint16_t format = stream.FormatVersion();
  if (format < kFirstCompactFormat) {
    // The old form knows neither of these settings.
    SetFlagBits(kSecondFlags, kColumnsOverrideToo, false);
    if (HasOverride(kJoinOverride)) ClearOverrideBit(kJoinOverride);
    OldBlockValues values;
    ReadOldBlock(stream, values);
  }
  uint16_t column = 0;
  stream.ReadU16(row_);
  // The record spends 16 bits on the column but the cell keeps 8, so it is read into a local first
  // and only the low byte is stored.
  stream.ReadU16(column);
  column_ = static_cast<uint8_t>(column);
  if (format >= kFirstCompactFormat) {
    stream.ReadU16(valueKind_);
    stream.SkipExtensionBlocks();
    // The pieces live in the pool's document, which may be another
    // division's.
    CObjectOwner* saved = stream.GetStreamOwner();
    auto* foundry = dynamic_cast<CFoundry*>(handle.Owner());
    if (CFoundry* owner = foundry ? foundry->FindPiecePoolOwner() : nullptr) stream.SetStreamOwner(owner);
    stream.ReadRef(numericFormat_);
    stream.ReadRef(cellLines_);
    stream.SetStreamOwner(saved);
  } else if (format <= kLastFormatWithCellExtra) {
    bool named = false;
    // The reference is read only to move the stream on to the closing blocks; its outcome is not
    // used.
    stream.SkipRef(named);
  }
  stream.SkipExtensionBlocks();
  // Comes last because it needs the final override bits and any piece just read. A border override
  // that arrived without a piece gets the default lines here.
  EnsureCellLinesPiece();
}

CCellLayout::~CCellLayout() {
  ReleaseOrForget(*this, cellLines_);
  ReleaseOrForget(*this, numericFormat_);
}

// Without a pool the cell stays as it is: OwnCellLines then answers null, and GetCellLines goes on
// to the style and at last to the default lines.
void CCellLayout::EnsureCellLinesPiece() {
  if (!HasOverride(kBorderOverride) || cellLines_.Get()) return;
  CPiecePool* pool = GetPiecePool();
  if (!pool) return;
  CObjRef piece = pool->FindOrCreateLayoutBorderPiece(DefaultCellLines());
  if (piece) cellLines_.Assign(piece.Handle());
}

CPersistentObject* CCellLayout::Read(CReadContext& context) {
  auto* object = new (std::nothrow) CCellLayout(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

uint16_t CCellLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] { WriteCellFields(stream); });
}

// In the compact formats the order is the one the constructor reads: styled part, row, column,
// value kind, a block end, numeric format, cell lines, a block end. The column is widened to 16
// bits to match.
void CCellLayout::WriteCellFields(CObjectStream& stream) {
  WriteStyledSection(stream);
  if (stream.FormatVersion() < kFirstCompactFormat) {
    OldBlockValues values;
    WriteOldBlock(stream, values);
  }
  stream.WriteU16(row_);
  stream.WriteU16(column_);
  if (stream.FormatVersion() >= kFirstCompactFormat) {
    stream.WriteU16(valueKind_);
    stream.WriteEndOfBlocks();
    // A reference that names no piece of its kind is not written on.
    stream.WriteRef(CLayoutNumericsPiece::Of(numericFormat_.Get()) ? numericFormat_.Get() : nullptr);
    stream.WriteRef(CLayoutBorderPiece::Of(cellLines_.Get()) ? cellLines_.Get() : nullptr);
  }
  stream.WriteEndOfBlocks();
}

// The numeric format is written whenever a piece is held, but the value kind only while its
// override is set. Its entry is the tag, the u16 value and two block ends, which ReadOwnOldEntry
// takes up with two skips.
void CCellLayout::WriteOwnOldEntries(CObjectStream& stream) {
  if (const CLayoutNumericsPiece* piece = CLayoutNumericsPiece::Of(numericFormat_.Get())) piece->WriteInline(stream);
  if (!HasOverride(kValueKindOverride)) return;
  stream.WriteU32(kValueKindEntry);
  stream.WriteU16(valueKind_);
  stream.WriteEndOfBlocks();
  stream.WriteEndOfBlocks();
}

// True means the entry was consumed, false that the tag is not one of this class's or that its
// content could not be read. With no pool the numeric format is still read past and counts as
// consumed, but the cell gets no piece.
bool CCellLayout::ReadOwnOldEntry(CObjectStream& stream, uint32_t tag) {
  if (tag == kNumericFormatEntry) {
    CNumericFormat format;
    const bool read = CLayoutNumericsPiece::ReadInline(stream, format);
    CPiecePool* pool = read ? GetPiecePool() : nullptr;
    CObjRef piece = pool ? pool->FindOrCreateLayoutNumericsPiece(format) : CObjRef();
    // Must stay after the pool lookup, which takes the format as its argument. It runs on each
    // path, also when the read failed.
    format.Release();
    if (piece) numericFormat_.Assign(piece.Handle());
    // An entry that cannot be read cannot be read past either.
    return read;
  }
  if (tag != kValueKindEntry) return false;
  stream.ReadU16(valueKind_);
  stream.SkipExtensionBlocks();
  stream.SkipExtensionBlocks();
  return true;
}

// --- Numeric format, value kind and cell lines ---

const CNumericFormat* CCellLayout::OwnNumericFormat() const {
  const CLayoutNumericsPiece* piece = CLayoutNumericsPiece::Of(numericFormat_.Get());
  return piece ? &piece->GetValue() : nullptr;
}

const CBorderSides* CCellLayout::OwnCellLines() const {
  const CLayoutBorderPiece* piece = CLayoutBorderPiece::Of(cellLines_.Get());
  return piece ? &piece->GetValue() : nullptr;
}

// Starts at this cell and moves on by GetStyle. Answer has to be a pointer type, because null
// stands for "no answer here, ask the next". In a chain cell, S1, S2, S1 the three distinct
// layouts are asked once each, and the result is null if none answers.
template <typename Answer, typename Own, typename Other>
Answer CCellLayout::FromStyleChain(Own own, Other other) const {
  // Style links come from the file: a chain that closes on itself is
  // followed once round, never recursively.
  auto step = [](CObjectHandle* at) {
    CBaseLayout* layout = CBaseLayout::Of(at);
    return layout ? layout->GetStyle() : nullptr;
  };
  CObjectHandle* at = Handle();
  const size_t n = DistinctRunLength(at, step);
  for (size_t i = 0; i < n && at; ++i, at = step(at)) {
    const CBaseLayout* layout = CBaseLayout::Of(at);
    const auto* cell = dynamic_cast<const CCellLayout*>(layout);
    // A style that is no cell ends the walk: its answer is final even when null, since it has
    // resolved its own styles by then. A handle without a layout ends it with null.
    if (!cell) return layout ? other(*layout) : nullptr;
    if (Answer answer = own(*cell)) return answer;
  }
  return nullptr;
}

// An override bit without a piece gives null, so the style is asked as if the bit were clear.
const CNumericFormat* CCellLayout::GetNumericFormat() const {
  const CNumericFormat* found = FromStyleChain<const CNumericFormat*>(
      [](const CCellLayout& cell) {
        return cell.HasOverride(kNumericFormatOverride) ? cell.OwnNumericFormat() : nullptr;
      },
      [](const CBaseLayout& layout) { return layout.GetNumericFormat(); });
  // The qualified call picks the base version directly. A virtual call would come back to this
  // method and never end.
  return found ? found : CBaseLayout::GetNumericFormat();
}

// With no pool or no piece the cell is left untouched. The override bit is set even when the piece
// is the one already held, because a cell can hold a piece while its override is off.
void CCellLayout::SetNumericFormat(const CNumericFormat& format) {
  if (IsProtected()) return;
  CPiecePool* pool = GetPiecePool();
  CObjRef piece = pool ? pool->FindOrCreateLayoutNumericsPiece(format) : CObjRef();
  if (!piece) return;
  if (piece.Handle() != numericFormat_.Get()) {
    BeforeModify();
    numericFormat_.Assign(piece.Handle());
  }
  SetOverrideBit(kNumericFormatOverride);
  Invalidate(kSizeChanged);
}

// The walk passes addresses, not values, so that a kind of 0 counts as an answer: a cell with the
// override set and valueKind_ 0 gives 0, not its style's kind. The reference returned points into
// the cell or style that answered, so it follows later changes there.
const uint16_t& CCellLayout::GetCellValueKind() const {
  const uint16_t* found = FromStyleChain<const uint16_t*>(
      [](const CCellLayout& cell) { return cell.HasOverride(kValueKindOverride) ? &cell.valueKind_ : nullptr; },
      [](const CBaseLayout& layout) { return &layout.GetCellValueKind(); });
  return found ? *found : CBaseLayout::GetCellValueKind();
}

void CCellLayout::SetCellValueKind(uint16_t kind) {
  if (IsProtected()) return;
  BeforeModify();
  valueKind_ = kind;
  SetOverrideBit(kValueKindOverride);
  Invalidate(kAppearanceChanged);
}

const CBorderSides& CCellLayout::GetCellLines() const {
  const CBorderSides* found = FromStyleChain<const CBorderSides*>(
      [](const CCellLayout& cell) { return cell.HasOverride(kBorderOverride) ? cell.OwnCellLines() : nullptr; },
      [](const CBaseLayout& layout) { return &layout.GetCellLines(); });
  return found ? *found : DefaultCellLines();
}

// Works on a copy, so the caller's lines keep their own presence mask. When the pool answers with
// the piece already held, setting the override bit is all that is needed.
void CCellLayout::SetCellLines(const CBorderSides& lines) {
  if (IsProtected()) return;
  CBorderSides kept = lines;
  kept.SetPresenceMask(kAllSides);
  CPiecePool* pool = GetPiecePool();
  CObjRef piece = pool ? pool->FindOrCreateLayoutBorderPiece(kept) : CObjRef();
  if (!piece) return;
  SetOverrideBit(kBorderOverride);
  if (piece.Handle() == cellLines_.Get()) return;
  BeforeModify();
  cellLines_.Assign(piece.Handle());
}

// Both pinned references have to be reported in addition to the base's, or a recount would miss
// them. The remembered table_ is a plain pointer and is not counted.
void CCellLayout::CountReferences(CRecountWorkList& work) {
  CStyledLayout::CountReferences(work);
  CountPinnedReference(numericFormat_, work);
  CountPinnedReference(cellLines_, work);
}

// The problem is reported in the result even when it is repaired. Clearing the bit leaves
// GetNumericFormat's answer unchanged, as a missing piece already sends it on to the style.
int CCellLayout::CheckIntegrity(std::string* report, IntegrityRepair repair) {
  int found = CStyledLayout::CheckIntegrity(report, repair);
  if (HasOverride(kNumericFormatOverride) && !OwnNumericFormat()) {
    found |= kRecountProblem;
    if (report) report->append("cell: numeric format override without a piece\n");
    if (repair == IntegrityRepair::kRepair) ClearOverrideBit(kNumericFormatOverride);
  }
  return found;
}

// The cell's own fields go first, then the base copies the rest. Row and column are copied too, so
// a caller that wants the target elsewhere must set its position afterwards, as TrimRows and
// CopyContentsKeepingPosition do. A target that is no cell gets the base part only.
void CCellLayout::CopyContentsTo(CObjectOwner& foundry, CLayoutCopyMap& map, CBaseLayout& target, uint16_t a,
                                 uint16_t b, uint16_t c) {
  if (auto* cell = dynamic_cast<CCellLayout*>(&target); cell && cell != this) {
    cell->BeforeModify();
    cell->row_ = row_;
    cell->column_ = column_;
    cell->valueKind_ = valueKind_;
    // Pieces belong to one pool: the copy takes its own pool's.
    CPiecePool* pool = cell->GetPiecePool();
    // An empty result releases what the target held, so that no piece from before the copy stays
    // behind.
    auto rehome = [](CPinnedObjRef& into, const CObjRef& piece) {
      if (piece) {
        into.Assign(piece.Handle());
      } else {
        into.Release();
      }
    };
    rehome(cell->numericFormat_,
           pool ? pool->RehomeLayoutNumericsPiece(CObjRef(numericFormat_.Get())) : CObjRef());
    rehome(cell->cellLines_, pool ? pool->RehomeLayoutBorderPiece(CObjRef(cellLines_.Get())) : CObjRef());
  }
  CStyledLayout::CopyContentsTo(foundry, map, target, a, b, c);
}

// A null or non-cell argument gives 1. Two cells at the same position give 0 both ways, which
// keeps the order strict.
uint16_t CCellLayout::IsBefore(CBaseLayout* other) {
  const auto* cell = dynamic_cast<const CCellLayout*>(other);
  if (!cell) return 1;
  return row_ < cell->row_ || (row_ == cell->row_ && column_ < cell->column_) ? 1 : 0;
}

CObjectHandle* CCellLayout::TrimRows(uint16_t first, uint32_t end, CTable& table) {
  const uint32_t bottom = GetBottomRow();
  // Only a cell whose top rows go, and not all of them.
  if (end == 0 || first > row_ || end - 1 < row_ || end - 1 >= bottom || end >= CTable::kMaxRows) return Handle();
  auto* foundry = table.Handle() ? dynamic_cast<CFoundry*>(table.Handle()->Owner()) : nullptr;
  if (!foundry) return Handle();
  const auto newRow = static_cast<uint16_t>(end);
  // Rows left are the span less the deleted rows that lie inside the cell. For a cell on rows 2 to
  // 6 with rows 1 to 3 deleted (first 1, end 4) that is 5 + 2 - 3 - 1 = 3, namely rows 4, 5 and 6.
  const uint32_t rowSpan = GetRowSpan() + std::max<uint32_t>(row_, first) - std::min<uint32_t>(bottom, end - 1) - 1;
  const uint16_t columnSpan = GetColumnSpan();
  // The covered cell at the new top goes: the new cell takes its place.
  if (CRowLayout* target = table.GetRow(newRow)) {
    if (CCellLayout* covered = target->FindCellByColumn(column_, false); covered && covered != this) {
      // Keeps the covered cell alive while the row's and the table's caches drop it; only then is
      // it detached.
      CObjRef hold(covered->Handle());
      target->ClearCellCacheIf(covered);
      table.ForgetCachedCell(covered->Handle());
      DetachIfAttached(covered, true);
    }
  }
  CObjRef content(GetContent());
  CCellLayout* made = nullptr;
  CLayoutCopyMap map;
  // More than one row or column left needs a connected layout; a single position takes an ordinary
  // cell made by the table.
  if (rowSpan > 1 || columnSpan > 1) {
    CObjRef block = foundry->NewConnectedLayout(newRow, column_, static_cast<uint16_t>(rowSpan),
                                                static_cast<uint8_t>(columnSpan));
    made = Of(block.Handle());
    CRowLayout* target = table.GetOrCreateRow(newRow, 1);
    // Null tells the caller that the new cell or its row could not be had, unlike this cell's own
    // handle, which is returned before anything has been changed.
    if (!made || !target) return nullptr;
    if (CObjectHandle* style = table.GetCellStyleForColumns(column_, GetLastColumn()))
      made->SetStyle(style, true, true, true, false);
    CopyContentsTo(*foundry, map, *made, 1, 1, 0);
    made->BeforeModify();
    // CopyContentsTo has just given the new cell the old top row, so its position is set again.
    made->SetCell(newRow, column_);
    // Lower rows of the block still have cells that refer to a covering cell. In the example
    // above, those at rows 5 and 6 are turned to the new one.
    for (uint32_t row = end + 1; row <= bottom; ++row) {
      if (CCellLayout* covered = table.GetCell(static_cast<uint16_t>(row), column_, false); covered && covered != this)
        covered->SetCoveringCell(block.Handle());
    }
    target->AddChild(made, nullptr, false, 0);
  } else {
    made = table.CreateCell(newRow, column_, content.Handle(), 0, false);
    if (!made) return nullptr;
    CopyContentsTo(*foundry, map, *made, 1, 1, 0);
    made->BeforeModify();
    made->SetCell(newRow, column_);
  }
  // The text goes with the cell that is left of this one.
  if (content) {
    // Taken off this cell before the new one gets it; the local reference keeps the content alive
    // in between.
    SetContent(nullptr, false);
    made->SetContent(content.Handle(), false);
  }
  return made->Handle();
}

// With no override bits set, a cell without a style or outside a table counts as not differing.
bool CCellLayout::DiffersFromTableDefault() const {
  if (OverrideWord() != 0) return true;
  const CTable* table = CTable::Of(GetTableHandle());
  return table && GetStyle() && GetStyle() != table->GetCellStyleForColumn(column_);
}

void CCellLayout::CopyContentsKeepingPosition(CObjectOwner& foundry, CLayoutCopyMap& map, CCellLayout& target) {
  // Saved first, since the copy overwrites the target's position.
  const uint16_t row = target.row_;
  const uint8_t column = target.column_;
  CopyContentsTo(foundry, map, target, 1, 1, 0);
  target.BeforeModify();
  target.SetCell(row, column);
}

CObjectHandle* CCellLayout::GetTableLayoutHandle() const {
  const CTreeObject* row = Parent();
  return row ? row->ParentHandle() : nullptr;
}

CObjectHandle* CCellLayout::GetTableFrameHandle() const {
  CTableLayout* layout =
      GetTableLayoutHandle() ? dynamic_cast<CTableLayout*>(GetTableLayoutHandle()->GetObject()) : nullptr;
  return layout ? layout->ParentHandle() : nullptr;
}

// Only a table that was found is remembered. While the answer is null the search runs again at
// each call, so a cell asked before it joined a table still finds it later.
CObjectHandle* CCellLayout::GetTableHandle() const {
  if (table_) return table_;
  CObjectHandle* layoutHandle = GetTableLayoutHandle();
  auto* layout = layoutHandle ? dynamic_cast<CTableLayout*>(layoutHandle->GetObject()) : nullptr;
  if (!layout || !layoutHandle->Owner()) return nullptr;
  CTable* table = layout->GetTable();
  table_ = table ? table->Handle() : nullptr;
  return table_;
}

int32_t CCellLayout::GetWidth() const {
  CTable* table = CTable::Of(GetTableHandle());
  if (!table) return 0;
  int32_t width = 0;
  // Counted in 32 bits because the end can pass what a uint8_t holds: column 254 with span 2 ends
  // at 256. Column 2 with span 3 adds the widths of columns 2, 3 and 4.
  const uint32_t last = uint32_t{column_} + GetColumnSpan();
  for (uint32_t column = column_; column < last && column < CTable::kMaxColumns; ++column)
    width = WrapSum(width, table->GetColumnWidth(static_cast<uint8_t>(column)));
  return width;
}

int32_t CCellLayout::GetHeight() const {
  CObjectHandle* layoutHandle = GetTableLayoutHandle();
  auto* layout = layoutHandle ? dynamic_cast<CTableLayout*>(layoutHandle->GetObject()) : nullptr;
  return layout ? layout->GetRowHeight(row_) : 0;
}

void CCellLayout::GetSize(int32_t* width, int32_t* height) const {
  if (width) *width = GetWidth();
  if (height) *height = GetHeight();
}

// Sides are bits: 4 is the top, 8 the bottom, 15 all four. With a content height of 10, borders 4
// wide and insets of 3 above and 5 below, the result is 10 + 2 + 3 = 15, or 22 with the bottom.
int32_t CCellLayout::ComputeMinimumHeight(bool withBottom) const {
  CTable* table = CTable::Of(GetTableHandle());
  if (!table) return kLeastHeight;
  CBorderSides border;
  GetEffectiveBorder(border, 15);
  int32_t top = 0, bottom = 0;
  GetInsets(nullptr, &top, nullptr, &bottom, nullptr);
  int32_t height = WrapSum(WrapSum(table->GetDefaultRowContentHeight(), border.GetEffectiveWidth(4) >> 1), top);
  if (withBottom) height = WrapSum(height, WrapSum(border.GetEffectiveWidth(8) >> 1, bottom));
  return height;
}

}  // namespace scx
