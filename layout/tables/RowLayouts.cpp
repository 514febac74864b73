/*
 * Implements table rows, whose children are cells in ascending column order, and heading rows,
 * which stand for a row of the table and forward most of their state to it. Lookups start from a
 * cached cell and walk the children, while heights come either from a stored value or from edge
 * widths, insets and the table's default content height. The cached cell, the edge widths and the
 * count and measured bits are state that several methods share, so changes to cells or borders
 * have to reset them. The integrity check reports cells that break the column order or the rules
 * of spanning blocks, and removes some of them when asked to repair. The last function registers
 * the readers through which these and related records are loaded.
 */
#include "layout/tables/RowLayouts.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/values/BorderSides.h"
#include "layout/ColumnLayout.h"
#include "layout/Content.h"
#include "layout/tables/ConnectedCells.h"
#include "layout/tables/ParallelColumns.h"
#include "layout/tables/TableStyleLayouts.h"
#include "table/CellRange.h"
#include "table/Table.h"
#include "table/TableLayout.h"

namespace scx {
namespace {

// Cells and rows read from a damaged file may loop: every walk ends.
constexpr size_t kMaxWalk = 0x10000;

// Null for a null handle and for an object of another kind, so a walk over the children stops at a
// child that is not a cell, just as it does at the end.
CCellLayout* CellOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<CCellLayout*>(handle->GetObject()) : nullptr;
}

CCellLayout* NextCell(const CCellLayout* cell) { return CellOf(cell->NextHandle()); }

CCellLayout* PreviousCell(const CCellLayout* cell) { return CellOf(cell->PreviousHandle()); }

int Distance(const CCellLayout* cell, uint8_t column) { return std::abs(int{cell->Column()} - int{column}); }

// A cell without a content object counts as empty too. The integrity check uses this to choose
// which of two cells in the same column to give up.
bool ContentIsEmpty(const CCellLayout& cell) {
  CContent* content = CContent::Of(cell.GetContent());
  return !content || content->IsEmpty();
}

}  // namespace

CObjRef CRowLayout::Create(uint16_t index, int32_t height, bool followsContent, bool second) {
  CObjRef made = CreateHeapObject<CRowLayout>();
  if (auto* row = dynamic_cast<CRowLayout*>(CBaseLayout::Of(made.Handle()))) {
    row->SetRow(index, height, followsContent, second);
    row->ApplyRowDefaults();
  }
  return made;
}

void CRowLayout::SetRow(uint16_t index, int32_t height, bool followsContent, bool second) {
  index_ = index;
  height_ = height;
  // The qualified call goes past this class's own SetSideBits5, which would also clear the size
  // override.
  if (followsContent) CBaseLayout::SetSideBits5();
  // The bit is stored even for a row that does not follow its content, but GetOptionBit0 reports
  // it only while a side flag is set.
  if (second) SetFlagBits(kFirstFlags, kOptionBit0, true);
}

// A row keeps bulk mode, so that its heights are taken as given.
void CRowLayout::ApplyRowDefaults() { SetFlagBits(kFirstFlags, kBulkMode, true); }

CRowLayout::CRowLayout(CObjectStream& stream, CObjectHandle& handle) : CLayoutRecordBase(stream, handle) {
  ReadRowFields(stream);
}

void CRowLayout::ReadRowFields(CObjectStream& stream) {
  uint16_t count = 0;
  uint16_t state = 0;
  stream.ReadU16(index_);
  stream.ReadI32(height_);
  stream.ReadU16(count);
  stream.ReadU16(state);
  // The record holds count and state as 16 bits each, and only the low byte is kept: 0x0103
  // becomes 3.
  count_ = static_cast<uint8_t>(count);
  state_ = static_cast<uint8_t>(state);
  // The cached cell, the extent and the edge widths are not part of the record. The edge marker
  // makes the first GetEdgeWidths call measure.
  cachedCell_ = nullptr;
  extent_ = kExtentAfterRead;
  topEdge_ = kNoEdgeWidth;
  bottomEdge_ = kNoEdgeWidth;
  stream.SkipExtensionBlocks();
}

CPersistentObject* CRowLayout::Read(CReadContext& context) {
  auto* object = new CRowLayout(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

void CRowLayout::WriteRowFields(CObjectStream& stream) {
  // The order and widths must match what the stream constructor reads. Heading rows write this
  // same part first and put their reference after it, so a field added here changes both records.
  WriteTypedSection(stream);
  stream.WriteU16(index_);
  stream.WriteU32(static_cast<uint32_t>(height_));
  stream.WriteU16(count_);
  stream.WriteU16(state_);
  stream.WriteEndOfBlocks();
}

uint16_t CRowLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] { WriteRowFields(stream); });
}

void CRowLayout::CopyContentsTo(CObjectOwner& foundry, CLayoutCopyMap& map, CBaseLayout& target, uint16_t a,
                                uint16_t b, uint16_t c) {
  CLayoutRecordBase::CopyContentsTo(foundry, map, target, a, b, c);
  auto* row = dynamic_cast<CRowLayout*>(&target);
  if (!row || row == this) return;
  // The cached cell is left out of the copy below, because its handle names a child of this row
  // and not of the target.
  row->BeforeModify();
  row->index_ = index_;
  row->height_ = height_;
  row->count_ = count_;
  row->extent_ = extent_;
  row->state_ = state_;
}

uint16_t CRowLayout::IsEmptyLayout() const {
  // One cell that is not empty settles the answer; a row without cells is empty.
  CCellLayout* at = FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = NextCell(at)) {
    if (!at->IsEmptyLayout()) return 0;
  }
  return 1;
}

void CRowLayout::SetIndex(uint16_t index) {
  BeforeModify();
  index_ = index;
  // Each cell stores its row number as well, so the cells have to be renumbered with the row;
  // their columns stay.
  CCellLayout* at = FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = NextCell(at)) {
    at->BeforeModify();
    at->SetCell(index, at->Column());
  }
}

void CRowLayout::CopyRowFormatFrom(CRowLayout& source) {
  if (&source == this) return;
  // The row takes over the other's format but not its place: the index is noted here and handed to
  // SetIndex after the copy, which also renews the row number in the cells.
  const uint16_t index = index_;
  CopyLayoutFlags(source);
  BeforeModify();
  height_ = source.height_;
  count_ = source.count_;
  extent_ = source.extent_;
  state_ = source.state_;
  SetIndex(index);
  CTable* table = GetTable();
  CObjectOwner* foundry = table && table->Handle() ? table->Handle()->Owner() : nullptr;
  // Copying cells needs the table's owner. Without it the row's own fields have been taken over,
  // but no cell has.
  if (!foundry) return;
  CCellLayout* at = source.FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = NextCell(at)) {
    // Cells that look like the table's default are passed over, and whatever this row has in those
    // columns stays as it is.
    if (!at->DiffersFromTableDefault()) continue;
    // The spanning search finds the block that covers the column, so no new cell is made inside an
    // existing block.
    CCellLayout* target = FindCellByColumn(at->Column(), true);
    if (!target) target = table->CreateCell(index, at->Column(), nullptr, 0, false);
    // Target and source can be the same cell when a block that starts in the source row reaches
    // down into this one.
    if (!target || target == at) continue;
    CLayoutCopyMap map;
    at->CopyContentsKeepingPosition(*foundry, map, *target);
    target->SetValueChanged(0);
  }
}

// --- Heights ---

CTableLayout* CRowLayout::GetTableLayout() const { return dynamic_cast<CTableLayout*>(ParentLayout()); }

CTable* CRowLayout::GetTable() const {
  CTableLayout* layout = GetTableLayout();
  return layout ? layout->GetTable() : nullptr;
}

int32_t CRowLayout::GetDefaultHeight() const {
  CTable* table = GetTable();
  return table ? table->GetDefaultRowHeight() : 0;
}

uint32_t CRowLayout::CoveredColumns() const {
  // Adds up spans, not cells: spans of 1, 3 and 1 give 5. Callers compare the sum with the table's
  // column count to learn whether some columns have no cell.
  uint32_t sum = 0;
  CCellLayout* at = FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = NextCell(at)) sum += at->GetColumnSpan();
  return sum;
}

void CRowLayout::GetRowInsets(int32_t* top, int32_t* bottom) const {
  int32_t highest = 0;
  int32_t lowest = 0;
  if (CTable* table = GetTable()) {
    CCellLayout* at = FirstCell();
    const bool gaps = !at || CoveredColumns() < table->GetColumnCount();
    // Columns without a cell still take up space with the table's insets, so those enter the
    // maximum as well. With a table inset of 50 and a cell inset of 80 the row answers 80; with no
    // gaps the table's 50 would not count at all.
    if (gaps) {
      highest = table->GetTopInset();
      lowest = table->GetBottomInset();
    }
    for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = NextCell(at)) {
      int32_t cellTop = 0;
      int32_t cellBottom = 0;
      at->GetInsets(nullptr, &cellTop, nullptr, &cellBottom, nullptr);
      highest = std::max(highest, cellTop);
      lowest = std::max(lowest, cellBottom);
    }
  }
  if (top) *top = highest;
  if (bottom) *bottom = lowest;
}

void CRowLayout::GetEdgeWidths(int32_t* top, int32_t* bottom) {
  // Both widths are measured in one pass and kept until ForgetMeasurements puts the marker back,
  // so a change of borders that does not lead there leaves old widths in use.
  if (topEdge_ == kNoEdgeWidth || bottomEdge_ == kNoEdgeWidth) {
    int32_t highest = 0;
    int32_t lowest = 0;
    CTable* table = GetTable();
    // A row without cells takes the table's overall border widths instead of going through the
    // columns.
    if (table && !FirstCell()) {
      highest = table->GetBorderWidth(kSideTop);
      lowest = table->GetBorderWidth(kSideBottom);
    } else if (table) {
      CCellLayout* at = FirstCell();
      uint32_t column = 0;
      // Goes by column and not by cell, so that columns without a cell count with their column
      // style. With five columns and one cell at column 1 spanning three, it looks at the style of
      // column 0, the cell, then the style of column 4.
      for (size_t steps = 0; column < table->GetColumnCount() && steps < kMaxWalk; ++steps) {
        while (at && at->Column() < column) at = NextCell(at);
        CBorderSides border;
        uint32_t step = 1;
        if (at && at->Column() == column) {
          at->GetInsetBorder(border);
          // At least one column per step, so that a span of zero cannot hold the loop in place.
          step = std::max<uint32_t>(1, at->GetColumnSpan());
        } else if (CBaseLayout* style = CBaseLayout::Of(table->GetCellStyleForColumn(static_cast<uint8_t>(column)))) {
          style->GetEffectiveBorder(border, 15);
        }
        highest = std::max(highest, border.GetEffectiveWidth(kSideTop));
        lowest = std::max(lowest, border.GetEffectiveWidth(kSideBottom));
        column += step;
      }
    }
    topEdge_ = highest;
    bottomEdge_ = lowest;
  }
  if (top) *top = topEdge_;
  if (bottom) *bottom = bottomEdge_;
}

void CRowLayout::GetSize(int32_t* width, int32_t* height) const {
  if (width) *width = 0;
  if (height) *height = GetHeight();
}

int32_t CRowLayout::GetHeight() const {
  // A row with a side flag ignores the stored height. Half of each edge width counts, rounded down
  // by the shift: edges of 100 and 61, insets of 200 and 150 and a content height of 1000 give 50
  // + 30 + 350 + 1000 = 1430.
  if (HasAnySideFlag()) {
    if (!ParentLayout()) return 0;
    int32_t topEdge = 0;
    int32_t bottomEdge = 0;
    // Measuring fills the edge cache, which is why constness is cast away here.
    const_cast<CRowLayout*>(this)->GetEdgeWidths(&topEdge, &bottomEdge);
    int32_t topInset = 0;
    int32_t bottomInset = 0;
    GetRowInsets(&topInset, &bottomInset);
    CTable* table = GetTable();
    const int32_t content = table ? table->GetDefaultRowContentHeight() : 0;
    return WrapSum(WrapSum(WrapSum(topEdge >> 1, bottomEdge >> 1), WrapSum(topInset, bottomInset)), content);
  }
  if (IsSizeOverridden()) return height_;
  return GetDefaultHeight();
}

void CRowLayout::SetHeight(int32_t height) {
  // A row whose height follows its content takes no fixed height, so the call does nothing.
  if (!IsEditable() || HasAnySideFlag()) return;
  // Outside bulk mode the height is raised to the table's minimum for this row. Create turns bulk
  // mode on, so rows made there keep the height they are given.
  if (!HasOption(kBulkMode)) {
    if (CTable* table = GetTable()) height = std::max(height, table->GetRowMinHeight(index_));
  }
  BeforeModify();
  height_ = height;
  // Without this bit GetHeight and GetDeclaredHeight would go on answering the table's default
  // instead of the height just stored.
  SetOverrideBit(kSizeOverride);
  Invalidate(kReasonMetrics);
}

int32_t CRowLayout::GetDeclaredHeight() const {
  if (IsSizeOverridden()) return height_;
  CTable* table = GetTable();
  if (!table) return 0;
  // A row following its content declares the default height only while some columns have no cell;
  // once the cells cover every column it declares 0.
  if (HasAnySideFlag()) return CoveredColumns() < table->GetColumnCount() ? table->GetDefaultRowHeight() : 0;
  return table->GetDefaultRowHeight();
}

// Stores the height as given: unlike SetHeight it checks neither editability nor the minimum, and
// it does not invalidate the row.
void CRowLayout::SetDeclaredHeight(int32_t height) {
  BeforeModify();
  height_ = height;
  SetOverrideBit(kSizeOverride);
}

void CRowLayout::SetSideBits4() {
  CLayoutRecordBase::SetSideBits4();
  // The stored height gives way once the side bits are set, as GetDeclaredHeight would otherwise
  // still prefer it.
  ClearSizeOverride();
}

void CRowLayout::SetSideBits5(int32_t hookArg) {
  CLayoutRecordBase::SetSideBits5(hookArg);
  ClearSizeOverride();
}

uint16_t CRowLayout::GetOptionBit0() const {
  return !HasOption(kOptionBit7) && HasAnySideFlag() && HasOption(kOptionBit0);
}

void CRowLayout::SetOptionBit7(uint16_t on) {
  CTableLayout* layout = GetTableLayout();
  auto* super = layout ? dynamic_cast<CSuperTableLayout*>(CBaseLayout::Of(layout->ParentHandle())) : nullptr;
  if (!layout || !layout->ParentHandle()) return;
  CTable* table = GetTable();
  // Without columns no cell range can be formed, so the bit changes on this row alone.
  if (!table || table->GetColumnCount() == 0) {
    CLayoutRecordBase::SetOptionBit7(on);
    if (super) super->OnHeadingRowChanged(index_, on);
    return;
  }
  CCellRange range(index_, 0, index_, table->GetLastColumn());
  // Rows joined by a spanning block must agree on this bit. If a block covers rows 2 to 4, a
  // change on row 3 is widened to all three.
  table->ExpandRangeToSpans(range);
  // The counter is wider than a row number: with 16 bits, a last row of 65535 would wrap to 0 and
  // the loop would not end.
  for (uint32_t number = range.First().row; number <= range.Last().row; ++number) {
    CRowLayout* row = number == index_ ? this : table->GetRow(static_cast<uint16_t>(number));
    if (!row) continue;
    // The base version is called on purpose; this override would widen the range again and call
    // itself without end.
    row->CLayoutRecordBase::SetOptionBit7(on);
    if (super) super->OnHeadingRowChanged(static_cast<uint16_t>(number), on);
  }
}

void CRowLayout::OnStyleBordersChanged() {
  // The row drops its count and its edge widths before the parent hears of the change, so a parent
  // that asks the row again gets fresh widths.
  SetCountValid(false);
  ForgetMeasurements();
  if (CBaseLayout* parent = ParentLayout()) parent->OnStyleBordersChanged();
}

// --- Row interface ---

void CRowLayout::AdoptCellContents() {
  CTable* table = GetTable();
  if (!table) return;
  CCellLayout* at = FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = NextCell(at)) {
    CTreeObject* content = CTreeObject::Of(at->GetContent());
    // The table becomes the parent of each cell's content. Content that is already its child is
    // left alone, and so is the table itself, which cannot be its own child.
    if (content && content != table && content->ParentHandle() != table->Handle()) table->AdoptChild(content);
  }
}

void CRowLayout::SetCountValid(bool valid) {
  const uint8_t next = valid ? static_cast<uint8_t>(state_ | kCountValid) : static_cast<uint8_t>(state_ & ~kCountValid);
  // Marking the count valid also restarts it at 0, even if it was valid before; marking it invalid
  // leaves the number as it was. The change is announced only if the state or the count will
  // really differ.
  if (next != state_ || (valid && count_ != 0)) BeforeModify();
  state_ = next;
  if (valid) count_ = 0;
}

void CRowLayout::IncrementCount() {
  BeforeModify();
  ++count_;
}

void CRowLayout::DecrementCount() {
  BeforeModify();
  // Nothing stops the count at zero here, so each decrement has to answer an earlier increment.
  --count_;
}

void CRowLayout::SetExtent(int32_t extent) {
  if (extent == extent_) return;
  BeforeModify();
  extent_ = extent;
}

int32_t CRowLayout::ForgetMeasurements() {
  if (state_ & kMeasured) {
    BeforeModify();
    state_ = static_cast<uint8_t>(state_ & ~kMeasured);
  }
  // The edge widths are not saved with the row, so they are reset outside the announced change,
  // and even when the measured bit was already clear.
  topEdge_ = kNoEdgeWidth;
  bottomEdge_ = kNoEdgeWidth;
  return -1;
}

void CRowLayout::Mark() {
  if (!(state_ & kMarked)) BeforeModify();
  // Mark and Unmark both set the measured bit: either one records an outcome. ForgetMeasurements
  // clears only that bit and leaves the mark itself standing.
  state_ = static_cast<uint8_t>(state_ | kMarked | kMeasured);
}

void CRowLayout::Unmark() {
  if (state_ & kMarked) BeforeModify();
  state_ = static_cast<uint8_t>((state_ & ~kMarked) | kMeasured);
}

CObjectHandle* CRowLayout::GetFirstCellRef() const { return Children().FirstHandle(); }

CObjectHandle* CRowLayout::GetLastCellRef() const { return Children().LastHandle(); }

// --- Cells ---

CCellLayout* CRowLayout::FirstCell() const { return CellOf(Children().FirstHandle()); }

CCellLayout* CRowLayout::LastCell() const { return CellOf(Children().LastHandle()); }

// Starts at the closest of the first, cached and last cells and walks in one direction. With cells
// in columns 0 to 9, the cache at 6 and column 7 wanted, the distances are 7, 1 and 2, so the walk
// starts at the cached cell. It relies on ascending columns; in a row out of order it may stop too
// early.
CCellLayout* CRowLayout::FindCellByColumn(uint8_t column, bool spanning) {
  auto matches = [&](const CCellLayout* cell) {
    return spanning ? cell->CoversColumn(column) : cell->Column() == column;
  };
  auto answer = [&](CCellLayout* cell) -> CCellLayout* {
    // The cache keeps the cell found in this row, while a spanning search may answer with the
    // block's cell from a row above. For a covered cell without a covering cell that answer is
    // null.
    if (cell->Handle() != cachedCell_) {
      BeforeModify();
      cachedCell_ = cell->Handle();
    }
    return spanning ? CellOf(cell->GetBlockCell()) : cell;
  };
  CCellLayout* cached = CellOf(cachedCell_);
  // A cell that has since moved to another parent is no starting point for this row.
  if (cached && cached->ParentHandle() != Handle()) cached = nullptr;
  if (cached && matches(cached)) return answer(cached);
  CCellLayout* first = FirstCell();
  if (!first) return nullptr;
  CCellLayout* start = first;
  if (first->Column() != column) {
    // On a tie the cached cell is preferred to the first one; the last cell has to be strictly
    // closer to be chosen.
    if (cached && Distance(cached, column) <= Distance(first, column)) start = cached;
    CCellLayout* last = LastCell();
    if (last && Distance(last, column) < Distance(start, column)) start = last;
  }
  if (matches(start)) return answer(start);
  const bool forward = column > start->Column();
  CCellLayout* at = start;
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps) {
    if (matches(at)) return answer(at);
    // Passed the column: a spanning cell starting before it was seen.
    if (forward ? at->Column() > column : at->GetLastColumn() < column) break;
    at = forward ? NextCell(at) : PreviousCell(at);
  }
  return nullptr;
}

// Gives the last cell that starts before the column, or null if the new cell belongs at the front.
// With cells at 0, 2 and 5, column 3 gives the cell at 2 and column 0 gives null.
CCellLayout* CRowLayout::FindInsertionPoint(uint8_t column) {
  CCellLayout* found = nullptr;
  CCellLayout* at = FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk && at->Column() < column; ++steps) {
    found = at;
    at = NextCell(at);
  }
  return found;
}

void CRowLayout::InsertChild(CBaseLayout* child, CBaseLayout* neighbour, bool, uint16_t invalidateArg) {
  auto* cell = dynamic_cast<CCellLayout*>(child);
  if (!cell) {
    CBaseLayout::InsertChild(child, neighbour, false, invalidateArg);
    return;
  }
  // The content is adopted before the cell joins the row, by the same rule as in
  // AdoptCellContents.
  if (CTable* table = GetTable()) {
    if (CTreeObject* content = CTreeObject::Of(cell->GetContent());
        content && content != table && content->ParentHandle() != table->Handle()) {
      table->AdoptChild(content);
    }
  }
  // A neighbour counts only if it is another child of this row; otherwise the place follows from
  // the column. An accepted neighbour is not checked against the column order, so the caller has
  // to pick the right one.
  if (neighbour && neighbour->ParentHandle() == Handle() && neighbour != child) {
    InsertChildAfter(cell, neighbour);
  } else if (CCellLayout* after = FindInsertionPoint(cell->Column())) {
    InsertChildAfter(cell, after);
  } else {
    InsertChildFirst(cell);
  }
  if (invalidateArg) cell->Invalidate(kReasonInserted, invalidateArg);
  BeforeModify();
  // The cache moves to the new cell, so a lookup of its column right after the insertion needs no
  // walk.
  cachedCell_ = cell->Handle();
}

// The two columns may come in either order. With spanning, overlap is enough: a cell over columns
// 2 to 4 meets the range 3 to 5, but without spanning it does not, as it starts at 2. The answer
// is the cell in this row, not its block's cell.
CCellLayout* CRowLayout::FirstCellInColumns(uint8_t a, uint8_t b, bool spanning) const {
  const uint8_t low = std::min(a, b);
  const uint8_t high = std::max(a, b);
  CCellLayout* at = FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = NextCell(at)) {
    const bool meets = spanning ? at->Column() <= high && at->GetLastColumn() >= low
                                : at->Column() >= low && at->Column() <= high;
    if (meets) return at;
  }
  return nullptr;
}

// Only the starting column decides here. The cell found is then exchanged for its block's cell,
// which for a covered cell lies in a row above.
CCellLayout* CRowLayout::LastCellInColumns(uint8_t a, uint8_t b) const {
  const uint8_t low = std::min(a, b);
  const uint8_t high = std::max(a, b);
  CCellLayout* found = nullptr;
  CCellLayout* at = FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = NextCell(at)) {
    if (at->Column() >= low && at->Column() <= high) found = at;
  }
  return found ? CellOf(found->GetBlockCell()) : nullptr;
}

void CRowLayout::RemoveCellsInColumns(uint8_t first, uint8_t last) {
  CTable* table = GetTable();
  if (!table) return;
  // The cells are collected first because removing one changes the list being walked; the
  // references hold on to them until each has had its turn.
  std::vector<CObjRef> going;
  CCellLayout* at = FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = NextCell(at)) {
    if (at->Column() >= first && at->Column() <= last) going.emplace_back(at->Handle());
  }
  for (const CObjRef& cell : going) table->RemoveCell(CellOf(cell.Handle()));
}

void CRowLayout::ClearCellCache() {
  if (!cachedCell_) return;
  BeforeModify();
  cachedCell_ = nullptr;
}

void CRowLayout::ClearCellCacheIf(const CCellLayout* cell) {
  // Other cells leave the cache alone, so removing one of them does not cost the next lookup its
  // starting point.
  if (cell && cachedCell_ == cell->Handle()) ClearCellCache();
}

// --- Integrity ---

bool CRowLayout::HasCoveringCellAbove(const CCellLayout& covered) const {
  // Walks up the rows above, looking for a connected cell that starts in exactly the covered
  // cell's column and reaches down to this row. A block at row 2 with a row span of 3 covers rows
  // 2 to 4, so it accounts for a covered cell in row 4 but not for one in row 5.
  auto* above = dynamic_cast<CRowLayout*>(CBaseLayout::Of(PreviousHandle()));
  for (size_t steps = 0; above && steps < kMaxWalk; ++steps) {
    // Coming back to this row means that the links form a loop, and no block was found on the way.
    if (above == this) return false;
    auto* block = dynamic_cast<CConnectedLayout*>(above->FindCellByColumn(covered.Column(), false));
    if (block && block->CoversRow(index_)) return true;
    above = dynamic_cast<CRowLayout*>(CBaseLayout::Of(above->PreviousHandle()));
  }
  return false;
}

void CRowLayout::RemoveFaultyCell(CCellLayout* cell) {
  // Keeps the cell alive until the end of the function, as the steps below still use it after the
  // row's cache has let go of it.
  CObjRef hold(cell->Handle());
  ClearCellCache();
  // The table's lookups keep plain pointers to cells: they start afresh.
  if (CTable* table = GetTable()) table->ForgetCachedCell(cell->Handle());
  CBaseLayout::DetachIfAttached(cell, true);
}

// Faults are added to the report and the result in either mode; cells are removed only when repair
// is asked for. The first pass deals with spanning blocks and the second with column order.
int CRowLayout::CheckIntegrity(std::string* report, IntegrityRepair repair) {
  int found = CLayoutRecordBase::CheckIntegrity(report, repair);
  const bool mend = repair == IntegrityRepair::kRepair;
  auto fault = [&](const char* text) {
    found |= kRecountProblem;
    if (report) report->append(text);
  };
  // Covered cells without a block above, and cells inside a block.
  CCellLayout* at = FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps) {
    // Taken before a possible removal, after which the cell's own link could no longer be
    // followed.
    CCellLayout* next = NextCell(at);
    auto* covered = dynamic_cast<CCoveredCellLayout*>(at);
    if (covered && !HasCoveringCellAbove(*covered)) {
      fault("row: covered cell without a covering cell\n");
      if (mend) RemoveFaultyCell(at);
      at = next;
      continue;
    }
    bool restart = false;
    // A block part must be the only cell within its columns: after a connected cell at column 1
    // that spans three, a cell at column 2 or 3 is a fault.
    if (covered || dynamic_cast<CConnectedLayout*>(at)) {
      for (CCellLayout* after = next; after && steps < kMaxWalk; ++steps) {
        CCellLayout* following = NextCell(after);
        if (after != at && at->CoversColumn(after->Column())) {
          fault("row: cell inside a block\n");
          if (mend) {
            RemoveFaultyCell(after);
            // The removed cell may be the very one saved as next, so the pass starts again from
            // the first cell. The step count carries on across restarts and the inner loop, which
            // bounds the work as a whole.
            restart = true;
            break;
          }
        }
        after = following;
      }
    }
    at = restart ? FirstCell() : next;
  }
  // Columns strictly ascending.
  at = FirstCell();
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps) {
    CCellLayout* next = NextCell(at);
    if (!next || next == at) break;
    if (next->Column() > at->Column()) {
      at = next;
      continue;
    }
    fault("row: cells out of column order\n");
    // Only two ordinary cells in the same column are mended. The earlier one goes if it is empty
    // and the later is not; in every other case the later one goes. Cells in descending order, and
    // duplicates involving a block part, are reported but left in place.
    if (mend && next->Column() == at->Column() && !at->IsSpanPart() && !next->IsSpanPart()) {
      RemoveFaultyCell(ContentIsEmpty(*at) && !ContentIsEmpty(*next) ? at : next);
      at = FirstCell();
      continue;
    }
    at = next;
  }
  return found;
}

// --- Heading rows ---

CObjRef CRowHeadingLayout::Create() {
  CObjRef made = CreateHeapObject<CRowHeadingLayout>();
  if (auto* row = dynamic_cast<CRowHeadingLayout*>(CBaseLayout::Of(made.Handle()))) row->ApplyRowDefaults();
  return made;
}

CRowHeadingLayout::CRowHeadingLayout(CObjectStream& stream, CObjectHandle& handle) : CRowLayout(stream, handle) {
  stream.ReadRef(referencedRow_);
  // The row part has already read its own closing blocks in the base constructor; these belong to
  // the heading part, matching the second end mark in Write.
  stream.SkipExtensionBlocks();
  // The row's index is taken when it is first asked for: reading it here
  // would load the row in the middle of this record.
  cachedIndex_ = kNoRow;
}

CPersistentObject* CRowHeadingLayout::Read(CReadContext& context) {
  auto* object = new CRowHeadingLayout(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

uint16_t CRowHeadingLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteRowFields(stream);
    stream.WriteRef(ReferencedRowHandle());
    stream.WriteEndOfBlocks();
  });
}

CRowLayout* CRowHeadingLayout::ReferencedRow() const {
  // Null stands for every reference that cannot be used, so each forwarding method below needs an
  // answer of its own for that case.
  if (!referencedRow_ || referencedRow_ == Handle()) return nullptr;
  auto* row = dynamic_cast<CRowLayout*>(referencedRow_->GetObject());
  // A heading row standing for a heading row could forward in a circle.
  return row && !dynamic_cast<CRowHeadingLayout*>(row) ? row : nullptr;
}

void CRowHeadingLayout::SetReferencedRow(CObjectHandle* row) {
  BeforeModify();
  // Stored first so that ReferencedRow can judge it, then dropped again if it is not an ordinary
  // row. The index is noted beside it for the time when the row cannot be reached.
  referencedRow_ = row;
  CRowLayout* referenced = ReferencedRow();
  if (!referenced) referencedRow_ = nullptr;
  cachedIndex_ = referenced ? referenced->GetIndex() : kNoRow;
}

void CRowHeadingLayout::RetargetTo(CRowHeadingLayout& other) const {
  // Handles do not carry over from one table to another, so the row is found again by its index in
  // the other heading's table. If there is none, the other heading is left without a reference.
  CTable* table = other.GetTable();
  CRowLayout* row = table ? table->GetRow(GetIndex()) : nullptr;
  other.SetReferencedRow(row ? row->Handle() : nullptr);
}

void CRowHeadingLayout::ShiftCachedIndex(uint16_t from, int32_t delta) {
  if (cachedIndex_ == kNoRow) {
    if (CRowLayout* row = ReferencedRow()) cachedIndex_ = row->GetIndex();
  }
  // With a start of 3 and a delta of 2, index 5 becomes 7 and index 2 stays.
  if (cachedIndex_ >= from) cachedIndex_ = static_cast<uint16_t>(cachedIndex_ + delta);
}

int CRowHeadingLayout::CheckIntegrity(std::string* report, IntegrityRepair repair) {
  int found = CRowLayout::CheckIntegrity(report, repair);
  // A missing row is only reported, in repair mode too.
  if (!ReferencedRow()) {
    found |= kRecountProblem;
    if (report) report->append("heading row: no referenced row\n");
  }
  return found;
}

void CRowHeadingLayout::CopyContentsTo(CObjectOwner& foundry, CLayoutCopyMap& map, CBaseLayout& target, uint16_t a,
                                       uint16_t b, uint16_t c) {
  if (auto* heading = dynamic_cast<CRowHeadingLayout*>(&target); heading && heading != this) {
    heading->BeforeModify();
    // Takes the current index rather than the noted one, which may be out of date. The reference
    // itself is not copied here; RetargetTo can set it from this index.
    heading->cachedIndex_ = GetIndex();
  }
  CRowLayout::CopyContentsTo(foundry, map, target, a, b, c);
}

uint16_t CRowHeadingLayout::HasAnySideFlag() const {
  CRowLayout* row = ReferencedRow();
  return row ? row->HasAnySideFlag() : 0;
}

uint16_t CRowHeadingLayout::GetSideBits0() const {
  CRowLayout* row = ReferencedRow();
  return row ? row->GetSideBits0() : 0;
}

uint16_t CRowHeadingLayout::GetSideBits1() const {
  CRowLayout* row = ReferencedRow();
  return row ? row->GetSideBits1() : 0;
}

uint16_t CRowHeadingLayout::GetIndex() const {
  CRowLayout* row = ReferencedRow();
  // The referenced row's own index comes first, and the noted one serves only when there is no
  // such row.
  return row ? row->GetIndex() : cachedIndex_;
}

CTable* CRowHeadingLayout::GetTable() const {
  // One level deeper than for an ordinary row: the parent's parent is the layout whose content is
  // the table.
  CBaseLayout* heading = ParentLayout();
  CBaseLayout* tableLayout = heading ? CBaseLayout::Of(heading->ParentHandle()) : nullptr;
  return tableLayout ? CTable::Of(tableLayout->GetContent()) : nullptr;
}

bool CRowHeadingLayout::IsCountValid() const {
  CRowLayout* row = ReferencedRow();
  return row && row->IsCountValid();
}

void CRowHeadingLayout::SetCountValid(bool valid) {
  // Count, extent and marks are kept in the referenced row alone, so both rows give the same
  // answer. Without that row the setters do nothing.
  if (CRowLayout* row = ReferencedRow()) row->SetCountValid(valid);
}

uint8_t CRowHeadingLayout::GetCount() const {
  CRowLayout* row = ReferencedRow();
  return row ? row->GetCount() : 0;
}

void CRowHeadingLayout::IncrementCount() {
  if (CRowLayout* row = ReferencedRow()) row->IncrementCount();
}

void CRowHeadingLayout::DecrementCount() {
  if (CRowLayout* row = ReferencedRow()) row->DecrementCount();
}

void CRowHeadingLayout::SetExtent(int32_t extent) {
  if (CRowLayout* row = ReferencedRow()) row->SetExtent(extent);
}

int32_t CRowHeadingLayout::GetExtent() const {
  CRowLayout* row = ReferencedRow();
  return row ? row->GetExtent() : 0;
}

bool CRowHeadingLayout::IsMeasured() const {
  CRowLayout* row = ReferencedRow();
  return row && row->IsMeasured();
}

int32_t CRowHeadingLayout::ForgetMeasurements() {
  CRowLayout* row = ReferencedRow();
  return row ? row->ForgetMeasurements() : -1;
}

bool CRowHeadingLayout::IsMarked() const {
  CRowLayout* row = ReferencedRow();
  return row && row->IsMarked();
}

void CRowHeadingLayout::Mark() {
  if (CRowLayout* row = ReferencedRow()) row->Mark();
}

void CRowHeadingLayout::Unmark() {
  if (CRowLayout* row = ReferencedRow()) row->Unmark();
}

CObjectHandle* CRowHeadingLayout::GetFirstCellRef() const {
  // Answers with the referenced row's cells, whereas CRowLayout::FirstCell looks at a row's own
  // children.
  CRowLayout* row = ReferencedRow();
  return row ? row->GetFirstCellRef() : nullptr;
}

CObjectHandle* CRowHeadingLayout::GetLastCellRef() const {
  CRowLayout* row = ReferencedRow();
  return row ? row->GetLastCellRef() : nullptr;
}

// Ties each class number to its Read function, and so has to run before such records are loaded. A
// new row, cell or column record of this family needs a line here as well.
void BindRowAndColumnReadingCreators() {
  BindReadingCreator(CRowLayout::kClassId, &CRowLayout::Read);
  BindReadingCreator(CRowHeadingLayout::kClassId, &CRowHeadingLayout::Read);
  BindReadingCreator(CConnectedLayout::kClassId, &CConnectedLayout::Read);
  BindReadingCreator(CCoveredCellLayout::kClassId, &CCoveredCellLayout::Read);
  BindReadingCreator(CColumnLayout::kClassId, &CColumnLayout::Read);
  BindReadingCreator(CParallelColumn::kClassId, &CParallelColumn::Read);
  BindReadingCreator(CParallelColumnsLayout::kClassId, &CParallelColumnsLayout::Read);
  BindReadingCreator(CParallelColumnsBlock::kClassId, &CParallelColumnsBlock::Read);
  BindReadingCreator(CParallelColumnsConnectedBlock::kClassId, &CParallelColumnsConnectedBlock::Read);
}

}  // namespace scx
