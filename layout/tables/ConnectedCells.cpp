/*
 * Lets one table cell stand over a block of rows and columns. The connected cell sits in the
 * block's top left corner and holds the spans and the content; a covered cell in a row below holds
 * no content and answers questions on margins, borders and style by asking the connected cell. It
 * keeps a counted link to that cell and searches upwards when the link is missing. Row changes
 * reach the block through a covered cell, which adjusts the span. A block worn down to one cell
 * gives way to a plain cell that takes over its content.
 */
#include "layout/tables/ConnectedCells.h"

#include <algorithm>

#include "core/object/ChainedObject.h"
#include "core/values/BorderSides.h"
#include "document/foundry/Foundry.h"
#include "layout/StoreTeardown.h"
#include "layout/tables/RowLayouts.h"
#include "table/CellRange.h"
#include "table/Table.h"

namespace scx {
namespace {

CFoundry* FoundryOf(const CTable* table) {
  return table && table->Handle() ? dynamic_cast<CFoundry*>(table->Handle()->Owner()) : nullptr;
}

// Takes a cell out of its row, so that no lookup cache keeps it.
void TakeOutOfRow(CCellLayout& cell, CTable* table) {
  // The parent is asked for before the detach, which cuts the tie to it.
  if (auto* row = dynamic_cast<CRowLayout*>(cell.Parent())) row->ClearCellCacheIf(&cell);
  if (table) table->ForgetCachedCell(cell.Handle());
  CBaseLayout::DetachIfAttached(&cell, true);
}

// A cell that replaces another and takes its content along.
void HandContentOver(CCellLayout& from, CCellLayout& to) {
  if (CObjectHandle* content = from.GetContent()) {
    // Holds the content between the two calls, after the old cell has let go of it and before the
    // new one takes it.
    CObjRef keep(content);
    from.SetContent(nullptr, false);
    to.SetContent(content, false);
  }
}

}  // namespace

// --- Connected cells ---

CObjRef CConnectedLayout::Create(uint16_t row, uint8_t column, uint16_t rowSpan, uint8_t columnSpan) {
  CObjRef made = CreateHeapObject<CConnectedLayout>();
  if (auto* cell = dynamic_cast<CConnectedLayout*>(CBaseLayout::Of(made.Handle()))) {
    cell->SetCell(row, column);
    // A block spans at least its own cell.
    cell->rowSpan_ = std::max<uint16_t>(rowSpan, 1);
    cell->columnSpan_ = std::max<uint8_t>(columnSpan, 1);
  }
  return made;
}

CConnectedLayout::CConnectedLayout(CObjectStream& stream, CObjectHandle& handle) : CCellLayout(stream, handle) {
  uint16_t columnSpan = 1;
  stream.ReadU16(rowSpan_);
  stream.ReadU16(columnSpan);
  stream.SkipExtensionBlocks();
  // A span of 0 would put the block's bottom row above its top.
  rowSpan_ = std::max<uint16_t>(rowSpan_, 1);
  // The column span is stored in 16 bits but kept in 8, so a stored 256 is cut to 0 and then
  // raised to 1.
  columnSpan_ = std::max<uint8_t>(static_cast<uint8_t>(columnSpan), 1);
}

CPersistentObject* CConnectedLayout::Read(CReadContext& context) {
  auto* object = new CConnectedLayout(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

void CConnectedLayout::WriteConnectedFields(CObjectStream& stream) {
  WriteCellFields(stream);
  stream.WriteU16(rowSpan_);
  stream.WriteU16(columnSpan_);
  stream.WriteEndOfBlocks();
}

uint16_t CConnectedLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] { WriteConnectedFields(stream); });
}

// Cuts the span to the rows the table has and leaves the stored value alone: a span of 5 at row 8
// of a 10-row table gives 2. When the table doesn't reach this row, the row limit applies instead.
// The room is at least 1, since clamp needs an upper bound no smaller than its lower one.
uint16_t CConnectedLayout::GetRowSpan() const {
  const CTable* table = CTable::Of(GetTableHandle());
  const uint32_t rows = table && table->GetRowCount() > row_ ? table->GetRowCount() : CTable::kMaxRows;
  const uint32_t room = rows > row_ ? rows - row_ : 1;
  return static_cast<uint16_t>(std::clamp<uint32_t>(rowSpan_, 1, room));
}

// Works as GetRowSpan does: column index 3 in a table of 5 columns, with a stored span of 4, gives
// 2.
uint16_t CConnectedLayout::GetColumnSpan() const {
  const CTable* table = CTable::Of(GetTableHandle());
  // Without a table the block still ends at the last column a byte holds.
  const uint32_t columns = table && table->GetColumnCount() > column_ ? table->GetColumnCount() : 256;
  const uint32_t room = columns > column_ ? columns - column_ : 1;
  return static_cast<uint16_t>(std::clamp<uint32_t>(columnSpan_, 1, room));
}

// A block over several rows asks for the least height, so it doesn't force its whole height on its
// first row.
int32_t CConnectedLayout::GetDeclaredHeight() const {
  return GetRowSpan() == 1 ? CCellLayout::GetDeclaredHeight() : kLeastHeight;
}

void CConnectedLayout::SetRowSpan(uint16_t span) {
  BeforeModify();
  rowSpan_ = std::max<uint16_t>(span, 1);
  Invalidate(kReasonSize);
}

void CConnectedLayout::SetColumnSpan(uint8_t span) {
  BeforeModify();
  columnSpan_ = std::max<uint8_t>(span, 1);
}

// Handles a deletion that starts inside the block, right of its first column; that column
// survives, so the span can't fall to 0. For a block in columns 2 to 5, deleting 4 to 9 removes
// min(5, 9) - 4 + 1 = 2 and leaves a span of 2.
void CConnectedLayout::OnColumnsDeleted(uint8_t first, uint8_t last) {
  const uint32_t span = GetColumnSpan();
  if (!(column_ < first && first < column_ + span)) return;
  const uint32_t lastColumn = GetLastColumn();
  const uint32_t gone = std::min<uint32_t>(lastColumn, last) - first + 1;
  SetColumnSpan(static_cast<uint8_t>(span - gone));
}

// Cuts off the block's left part when the columns first to end - 1 reach its first column but not
// its last; otherwise nothing changes. The block then starts at column end. A single cell left
// over can be replaced by a plain one, so callers have to go on with the returned handle.
CObjectHandle* CConnectedLayout::TrimColumns(uint8_t first, uint32_t end) {
  const uint32_t last = GetLastColumn();
  if (end == 0 || column_ < first || end - 1 < column_ || end - 1 >= last) return Handle();
  CTable* table = CTable::Of(GetTableHandle());
  auto* row = dynamic_cast<CRowLayout*>(Parent());
  // Keeps the block alive once its row has let it go, as it is still copied from or put back
  // below.
  CObjRef hold(Handle());
  // For a block in columns 2 to 5, first 0 and end 4 give 4 + 2 - 3 - 1 = 2. This has to come
  // before column_ moves, since the span depends on it.
  const uint32_t remaining = GetColumnSpan() + std::max<uint32_t>(first, column_) - std::min<uint32_t>(end - 1, last) - 1;
  TakeOutOfRow(*this, table);
  BeforeModify();
  column_ = static_cast<uint8_t>(end);
  CCellLayout* result = this;
  CObjRef plain;
  if (GetRowSpan() > 1 || remaining > 1) {
    columnSpan_ = static_cast<uint8_t>(remaining);
  } else if (CFoundry* foundry = FoundryOf(table)) {
    plain = foundry->NewCellLayout(row_, column_);
    if (CCellLayout* cell = CCellLayout::Of(plain.Handle())) {
      CLayoutCopyMap map;
      CopyContentsTo(*foundry, map, *cell, 1, 1, 0);
      // The block's text stays with the cell that is left of it.
      HandContentOver(*this, *cell);
      result = cell;
    }
  }
  if (row) row->AddChild(result, nullptr, false, 0);
  return result->Handle();
}

// Widens the range, never narrows it, and returns true when a corner moved. A block in rows 2 to 4
// and columns 1 to 2 turns row 3, columns 2 to 5 into rows 2 to 4, columns 1 to 5.
bool CConnectedLayout::ExtendRangeToBlock(CCellRange& range) const {
  bool moved = false;
  auto lower = [&](auto& corner, auto value) {
    if (corner > value) {
      corner = value;
      moved = true;
    }
  };
  auto raise = [&](auto& corner, auto value) {
    if (corner < value) {
      corner = value;
      moved = true;
    }
  };
  lower(range.First().column, column_);
  raise(range.Last().column, GetLastColumn());
  lower(range.First().row, row_);
  raise(range.Last().row, GetBottomRow());
  return moved;
}

// --- Covered cells ---

CObjRef CCoveredCellLayout::Create(uint16_t row, uint8_t column, CObjectHandle* covering) {
  CObjRef made = CreateHeapObject<CCoveredCellLayout>();
  if (auto* cell = dynamic_cast<CCoveredCellLayout*>(CBaseLayout::Of(made.Handle()))) {
    cell->SetCell(row, column);
    cell->covering_.Assign(covering);
  }
  return made;
}

CCoveredCellLayout::CCoveredCellLayout(CObjectStream& stream, CObjectHandle& handle) : CCellLayout(stream, handle) {
  stream.ReadRef(covering_);
  stream.SkipExtensionBlocks();
  // Whatever content was stored with it, a covered cell shows none.
  CCellLayout::SetContent(nullptr, false);
}

CPersistentObject* CCoveredCellLayout::Read(CReadContext& context) {
  auto* object = new CCoveredCellLayout(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

CCoveredCellLayout::~CCoveredCellLayout() { ReleaseOrForget(*this, covering_); }

uint16_t CCoveredCellLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteCellFields(stream);
    stream.WriteRef(covering_);
    stream.WriteEndOfBlocks();
  });
}

void CCoveredCellLayout::CountReferences(CRecountWorkList& work) {
  CCellLayout::CountReferences(work);
  CountPinnedReference(covering_, work);
}

void CCoveredCellLayout::SetContent(CObjectHandle*, bool flag) { CCellLayout::SetContent(nullptr, flag); }

// Looks up the cell's own column, nearest row first. The loop variable is one above the row it
// looks at, so it ends after row 0 without wrapping, and a cell in row 0 finds nothing.
CConnectedLayout* CCoveredCellLayout::SearchAbove(bool spanning) const {
  CTable* table = CTable::Of(GetTableHandle());
  if (!table) return nullptr;
  for (uint32_t row = row_; row > 0; --row) {
    auto* found = dynamic_cast<CConnectedLayout*>(table->GetCell(static_cast<uint16_t>(row - 1), column_, spanning));
    if (found && found->GetRowSpan() > 1) return found;
  }
  return nullptr;
}

// Returns the stored link when it leads to a connected cell; otherwise it searches and stores what
// it finds. Storing changes the record, so a const getter can run BeforeModify here. Null is a
// possible answer, and the callers each have a fallback for it.
CConnectedLayout* CCoveredCellLayout::CoveringCell() const {
  CObjectHandle* stored = covering_.Get();
  auto* cell = stored ? dynamic_cast<CConnectedLayout*>(stored->GetObject()) : nullptr;
  if (cell) return cell;
  CConnectedLayout* found = SearchAbove(false);
  if (found) {
    const_cast<CCoveredCellLayout*>(this)->BeforeModify();
    covering_.Assign(found->Handle());
  }
  return found;
}

CObjectHandle* CCoveredCellLayout::GetCoveringCell() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->Handle() : nullptr;
}

// Null asks for a fresh link. Without a table the old one is dropped; with a table it is replaced
// by what the search finds, and stays if that is nothing.
void CCoveredCellLayout::SetCoveringCell(CObjectHandle* covering) {
  if (covering) {
    BeforeModify();
    covering_.Assign(covering);
    return;
  }
  if (!CTable::Of(GetTableHandle())) {
    if (covering_.Get()) BeforeModify();
    covering_.Release();
    return;
  }
  if (CConnectedLayout* found = SearchAbove(true)) {
    BeforeModify();
    covering_.Assign(found->Handle());
  }
}

int32_t CCoveredCellLayout::GetLeftMargin() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->GetLeftMargin() : 0;
}

int32_t CCoveredCellLayout::GetRightMargin() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->GetRightMargin() : 0;
}

// The bottom margin belongs to the block's last row: for rows 2 to 4 the covered cell in row 3
// answers 0 and the one in row 4 gives the block's margin.
int32_t CCoveredCellLayout::GetBottomMargin() const {
  CConnectedLayout* covering = CoveringCell();
  return covering && covering->GetBottomRow() == row_ ? covering->GetBottomMarginInRow(row_) : 0;
}

int32_t CCoveredCellLayout::GetBottomInnerMarginFor(CBaseLayout* requester) const {
  CConnectedLayout* covering = CoveringCell();
  return covering && covering->GetBottomRow() == row_ ? covering->GetBottomInnerMarginFor(requester) : 0;
}

void CCoveredCellLayout::GetEffectiveBorder(CBorderSides& border, uint16_t mask) const {
  if (CConnectedLayout* covering = CoveringCell()) {
    covering->GetEffectiveBorder(border, mask);
    return;
  }
  CCellLayout::GetEffectiveBorder(border, mask);
  border.ClearSides(15);
}

// The top edge lies inside the block, under the row above, so it is cleared; the bottom edge is
// kept in the block's last row alone.
void CCoveredCellLayout::GetInsetBorder(CBorderSides& border) const {
  CConnectedLayout* covering = CoveringCell();
  GetEffectiveBorder(border, 15);
  border.ClearSides(kSideTop);
  if (!covering || covering->GetBottomRow() != row_) border.ClearSides(kSideBottom);
}

const CFill& CCoveredCellLayout::GetBackground() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->GetBackground() : CCellLayout::GetBackground();
}

uint16_t CCoveredCellLayout::IsBorderOverridden() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->IsBorderOverridden() : CCellLayout::IsBorderOverridden();
}

uint16_t CCoveredCellLayout::IsBackgroundOverridden() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->IsBackgroundOverridden() : CCellLayout::IsBackgroundOverridden();
}

int32_t CCoveredCellLayout::GetTypeName() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->GetTypeName() : kNoAtom;
}

CObjectHandle* CCoveredCellLayout::GetStyle() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->GetStyle() : nullptr;
}

uint16_t CCoveredCellLayout::IsProtected() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->IsProtected() : CCellLayout::IsProtected();
}

CObjRef CCoveredCellLayout::GetTabRack() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->GetTabRack() : CObjRef();
}

uint16_t CCoveredCellLayout::GetColumnSpan() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->GetColumnSpan() : 1;
}

bool CCoveredCellLayout::CoversColumn(uint8_t column) const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->CoversColumn(column) : CCellLayout::CoversColumn(column);
}

uint16_t CCoveredCellLayout::GetBlockTopRow() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->Row() : row_;
}

uint16_t CCoveredCellLayout::GetBlockBottomRow() const {
  CConnectedLayout* covering = CoveringCell();
  return covering ? covering->GetBottomRow() : row_;
}

bool CCoveredCellLayout::EndsInThisRow() const {
  CConnectedLayout* covering = CoveringCell();
  return !covering || covering->GetBottomRow() == row_;
}

bool CCoveredCellLayout::ExtendRangeToBlock(CCellRange& range) const {
  CConnectedLayout* covering = CoveringCell();
  return covering && covering->ExtendRangeToBlock(range);
}

// Ignores the range and takes over the block's column, so the block must have been trimmed before.
// The stored link matters here, as a search would look in the old column.
CObjectHandle* CCoveredCellLayout::TrimColumns(uint8_t, uint32_t) {
  if (CConnectedLayout* covering = CoveringCell(); covering && covering->Column() != column_) {
    BeforeModify();
    column_ = covering->Column();
  }
  return Handle();
}

// The new rows end just before endRow: count 2 and endRow 6 add covered cells to rows 4 and 5, and
// a span of 3 becomes 5. The reference in keep holds the block while the rows change.
void CCoveredCellLayout::OnRowsInserted(uint16_t count, uint16_t endRow, uint8_t column) {
  CConnectedLayout* covering = CoveringCell();
  CTable* table = CTable::Of(GetTableHandle());
  CFoundry* foundry = FoundryOf(table);
  if (!covering || !foundry || count == 0) return;
  CObjRef keep(covering->Handle());
  covering->SetRowSpan(static_cast<uint16_t>(covering->RowSpan() + count));
  const uint32_t from = endRow >= count ? uint32_t{endRow} - count : 0;
  for (uint32_t row = from; row < endRow; ++row) {
    CRowLayout* target = table->GetOrCreateRow(static_cast<uint16_t>(row), 1);
    if (!target) continue;
    CObjRef made = foundry->NewCoveredCellLayout(static_cast<uint16_t>(row), column, keep);
    if (CBaseLayout* cell = CBaseLayout::Of(made.Handle())) target->AddChild(cell, nullptr, false, 0);
  }
}

// Shrinks the block for a deleted row below its top row; a deletion of the top row or one above
// returns at once. A block in rows 2 to 4 that loses row 3 is left with a span of 2.
void CCoveredCellLayout::OnRowDeleted(uint16_t row) {
  CConnectedLayout* covering = CoveringCell();
  if (!covering || covering->Row() >= row) return;
  CObjRef keep(covering->Handle());
  covering->SetRowSpan(static_cast<uint16_t>(covering->RowSpan() - 1));
  if (covering->GetRowSpan() != 1 || covering->GetColumnSpan() != 1) return;
  CTable* table = CTable::Of(covering->GetTableHandle());
  if (!table) return;
  // The block is one cell now: a plain cell takes its place and its text.
  CObjRef content(covering->GetContent());
  covering->SetContent(nullptr, false);
  // The block leaves its row before the plain cell is created, as both have the same row and
  // column; keep holds it for the copy below.
  TakeOutOfRow(*covering, table);
  CCellLayout* plain = table->CreateCell(covering->Row(), covering->Column(), content.Handle(), 0, false);
  if (!plain) return;
  CFoundry* foundry = FoundryOf(table);
  if (!foundry) return;
  CLayoutCopyMap map;
  covering->CopyContentsTo(*foundry, map, *plain, 1, 1, 0);
  // Set again after the copy, so the cell ends with the block's content whatever the copy did to
  // it.
  plain->SetContent(content.Handle(), false);
}

// --- Spanning cells of parallel columns ---

CObjRef CParallelColumnsConnectedBlock::Create(uint16_t row, uint8_t column, uint16_t rowSpan, uint8_t columnSpan) {
  CObjRef made = CreateHeapObject<CParallelColumnsConnectedBlock>();
  if (auto* cell = dynamic_cast<CParallelColumnsConnectedBlock*>(CBaseLayout::Of(made.Handle()))) {
    cell->SetCell(row, column);
    cell->SetColumnSpan(columnSpan);
    cell->SetRowSpan(rowSpan);
  }
  return made;
}

CParallelColumnsConnectedBlock::CParallelColumnsConnectedBlock(CObjectStream& stream, CObjectHandle& handle)
    : CConnectedLayout(stream, handle) {
  // The base has already passed the closing mark of its own fields; this passes the second one
  // that Write adds.
  stream.SkipExtensionBlocks();
}

CPersistentObject* CParallelColumnsConnectedBlock::Read(CReadContext& context) {
  auto* object = new CParallelColumnsConnectedBlock(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

uint16_t CParallelColumnsConnectedBlock::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteConnectedFields(stream);
    stream.WriteEndOfBlocks();
  });
}

}  // namespace scx
