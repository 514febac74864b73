/*
 * Keeps a table's counts, default sizes and options, and finds or makes its rows, columns and
 * cells by number. The layouts hang in the tree under the table layout; two lists of index chunks
 * map row and column numbers to their handles and are extended from that tree when a lookup goes
 * past their end. GetCell tries the last cell found, then the last row chunk, then the chunk list,
 * and leaves its result for the next call. Changes to rows or columns must drop the chunks and
 * caches they affect, or lookups answer with old handles. Setters call BeforeModify before they
 * write a field of the table.
 */
#include "table/Table.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/BaseLayout.h"
#include "layout/ColumnLayout.h"
#include "layout/StoreTeardown.h"
#include "layout/StyledLayout.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/SuperTable.h"
#include "layout/tables/TableStyleLayouts.h"
#include "table/CellRange.h"
#include "table/ContentHint.h"
#include "table/FormulaCellRange.h"
#include "table/TableChange.h"
#include "table/TableHint.h"
#include "table/TableLayout.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Links read from a damaged file may loop: every walk ends.
constexpr size_t kMaxWalk = 0x10000;

// Null for no handle and for an object of another class, so a walk over row links ends at either.
CRowLayout* RowOf(CObjectHandle* handle) { return handle ? dynamic_cast<CRowLayout*>(handle->GetObject()) : nullptr; }

CCellLayout* CellOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<CCellLayout*>(handle->GetObject()) : nullptr;
}

CColumnLayout* ColumnOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<CColumnLayout*>(handle->GetObject()) : nullptr;
}

// The distance of an index from a chunk's nearer end.
uint32_t ChunkDistance(const CTableIndexChunk& chunk, uint32_t index) {
  // Worked out in unsigned numbers, so each difference takes the larger side first. For a chunk
  // covering 10 to 19, index 22 lies 12 from the first and 3 from the last entry, which gives 3.
  // The chunk must hold at least one entry.
  const uint32_t first = chunk.First();
  const uint32_t last = first + chunk.Count() - 1;
  const uint32_t toFirst = index > first ? index - first : first - index;
  const uint32_t toLast = index > last ? index - last : last - index;
  return std::min(toFirst, toLast);
}

}  // namespace

// --- Chunks ---

void CTableIndexChunk::Set(uint32_t index, CObjectHandle* layout) {
  // An index outside the chunk is ignored, and storing the same handle again does not count as a
  // change.
  if (!Covers(index) || entries_[index - first_] == layout) return;
  BeforeModify();
  entries_[index - first_] = layout;
}

// Slots of rows or columns without a layout are null, so the search runs back from the end.
// BuildRowChunks uses the result to resume its walk.
CObjectHandle* CTableIndexChunk::LastEntry() const {
  for (uint16_t i = count_; i > 0; --i) {
    if (entries_[i - 1]) return entries_[i - 1];
  }
  return nullptr;
}

// --- The table ---

CTable::CTable() : rowChunks_(this), columnChunks_(this), hub_(this), unsaved_(this) {}

// Fields are read in the order Write puts them out, and the notifier list depends on the same
// format version there. Changing one side means changing the other.
CTable::CTable(CObjectStream& stream, CObjectHandle& handle)
    : CContent(stream, handle), rowChunks_(this), columnChunks_(this), hub_(this), unsaved_(this) {
  uint16_t columns = 0;
  stream.ReadU16(rowCount_);
  stream.ReadU16(columns);
  stream.ReadI32(defaultRowHeight_);
  stream.ReadI32(defaultColumnWidth_);
  stream.ReadI32(reserved_);
  stream.ReadU16(options_);
  stream.ReadRef(layout_);
  stream.ReadRef(cellStyle_);
  if (stream.FormatVersion() >= kFirstNotifierListFormat) hub_.Notifiers().Read(stream);
  stream.SkipExtensionBlocks();
  // A count past the table's limits would send every walk past its chunks.
  if (rowCount_ > kMaxRows || columns > kMaxColumns) {
    // Asks for one byte more than the body has left, a skip that cannot be met, and leaves the
    // object as an empty table.
    stream.ReadBody().Skip(stream.ReadBody().Remaining() + 1);
    rowCount_ = 0;
    columns = 0;
  }
  columnCount_ = static_cast<uint8_t>(columns);
}

CPersistentObject* CTable::Read(CReadContext& context) {
  // The platform heap's new answers none when memory runs out.
  auto* object = new CTable(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

CTable::~CTable() {
  // A table that goes on its own takes its dependency records out of the foundry and tells its
  // hints. When the whole store is going, both steps are left out.
  if (!StoreIsGoing(*this)) {
    if (auto* foundry = dynamic_cast<CFoundry*>(Handle()->Owner())) CDependencyRecordList::Remove(*foundry, Handle());
    // Each hint forgets its table; addresses stay as they are.
    CTableGone gone;
    gone.DeliverTo(*this);
  }
  layout_ = nullptr;
  ReleaseOrForget(*this, cellStyle_);
}

CTable* CTable::Of(CObjectHandle* handle) { return handle ? dynamic_cast<CTable*>(handle->GetObject()) : nullptr; }

// The column count is held in one byte but written as two, as the reading constructor expects it.
uint16_t CTable::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CContent::Write(stream, WriteForm::kFields);
    stream.WriteU16(rowCount_);
    stream.WriteU16(columnCount_);
    stream.WriteU32(static_cast<uint32_t>(defaultRowHeight_));
    stream.WriteU32(static_cast<uint32_t>(defaultColumnWidth_));
    stream.WriteU32(static_cast<uint32_t>(reserved_));
    stream.WriteU16(options_);
    stream.WriteRef(layout_);
    stream.WriteRef(cellStyle_);
    if (stream.FormatVersion() >= kFirstNotifierListFormat) hub_.Notifiers().Write(stream);
    stream.WriteEndOfBlocks();
  });
}

// cellStyle_ is counted here as a pinned reference, while layout_ is not among the references this
// method adds. The hub, the unsaved part and both chunk lists add their own.
void CTable::CountReferences(CRecountWorkList& work) {
  CContent::CountReferences(work);
  CountPinnedReference(cellStyle_, work);
  unsaved_.CollectRefs(work);
  hub_.CollectRefs(work);
  rowChunks_.CountReferences(work);
  columnChunks_.CountReferences(work);
}

CTableLayout* CTable::GetTableLayout() const {
  return layout_ ? dynamic_cast<CTableLayout*>(layout_->GetObject()) : nullptr;
}

// The chunks and caches point into the old layout's tree, so they go with it; the next lookup
// builds them from the new one.
void CTable::SetLayout(CObjectHandle* layout) {
  if (layout == layout_) return;
  BeforeModify();
  layout_ = layout;
  ResetChunksAndCaches();
}

void CTable::SetCellStyle(CObjectHandle* style) {
  if (style == cellStyle_.Get()) return;
  BeforeModify();
  cellStyle_.Assign(style);
}

// A style read from a file that names no cell layout is none.
CBaseLayout* CTable::CellStyle() const { return CellOf(cellStyle_.Get()); }

// Changes the numbers and nothing else: layouts and chunks past the new counts stay where they
// are, but GetRow, GetColumn and GetCell refuse those numbers. A row count over the limit is cut
// to kMaxRows.
void CTable::SetCounts(uint16_t rows, uint8_t columns) {
  rows = std::min(rows, kMaxRows);
  if (rows == rowCount_ && columns == columnCount_) return;
  BeforeModify();
  rowCount_ = rows;
  columnCount_ = columns;
}

void CTable::SetOptions(uint16_t options) {
  if (options == options_) return;
  BeforeModify();
  options_ = options;
}

// --- Sizes ---

int32_t CTable::GetHorizontalInsets() const {
  const CBaseLayout* style = CellStyle();
  return style ? style->GetHorizontalInsets(nullptr) : 0;
}

// GetInsets takes left, top, right and bottom in that order, with null for a side not wanted.
// Without a cell style the inset is 0.
int32_t CTable::GetTopInset() const {
  int32_t top = 0;
  if (const CBaseLayout* style = CellStyle()) style->GetInsets(nullptr, &top, nullptr, nullptr, nullptr);
  return top;
}

int32_t CTable::GetBottomInset() const {
  int32_t bottom = 0;
  if (const CBaseLayout* style = CellStyle()) style->GetInsets(nullptr, nullptr, nullptr, &bottom, nullptr);
  return bottom;
}

int32_t CTable::GetLeftInset() const {
  int32_t left = 0;
  if (const CBaseLayout* style = CellStyle()) style->GetInsets(&left, nullptr, nullptr, nullptr, nullptr);
  return left;
}

int32_t CTable::GetRightInset() const {
  int32_t right = 0;
  if (const CBaseLayout* style = CellStyle()) style->GetInsets(nullptr, nullptr, &right, nullptr, nullptr);
  return right;
}

// Takes one side as a mask bit, as the presence mask has it. A side that is absent or has style 0
// counts as 0 wide, even if a width is stored for it.
int32_t CTable::GetBorderWidth(uint16_t side) const {
  const CBaseLayout* style = CellStyle();
  if (!style) return 0;
  const CBorderSides& border = style->GetBorder();
  if (!(border.GetPresenceMask() & side) || border.GetStyle(side) == 0) return 0;
  return border.GetWidth(side);
}

// The tallest need among the row's own cells, each being its top and bottom insets plus
// kLeastExtent. A row without layout or cells gets the minimum of the table's cell style, or 0
// when the table has no columns.
int32_t CTable::GetRowMinHeight(uint16_t row) {
  const int32_t styleMinimum = columnCount_ ? WrapSum(WrapSum(GetTopInset(), GetBottomInset()), kLeastExtent) : 0;
  CRowLayout* found = GetRow(row);
  CCellLayout* at = found ? found->FirstCell() : nullptr;
  if (!at) return styleMinimum;
  int32_t largest = 0;
  uint32_t spans = 0;
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = CellOf(at->NextHandle())) {
    // A covered cell's block is measured in the block's first row.
    if (at->GetBlockCell() != at->Handle()) continue;
    int32_t top = 0;
    int32_t bottom = 0;
    at->GetInsets(nullptr, &top, nullptr, &bottom, nullptr);
    largest = std::max(largest, WrapSum(WrapSum(top, bottom), kLeastExtent));
    spans += at->GetColumnSpan();
  }
  // Columns that no measured cell takes up fall back on the style's minimum. With 5 columns, cells
  // spanning 3, a largest need of 80 and a style minimum of 100, the row needs 100; with all 5
  // spanned it needs 80. Covered cells add no span, so their columns count as open.
  if (spans < columnCount_ && largest < styleMinimum) return styleMinimum;
  return largest;
}

// Adds half of each of two borders to the insets, each half rounded down on its own: insets of 40
// and 40 with borders of 20 and 31 make 80 + 10 + 15, plus kLeastExtent.
int32_t CTable::GetDefaultRowMinHeight() const {
  return WrapSum(
      WrapSum(WrapSum(GetTopInset(), GetBottomInset()), WrapSum(GetBorderWidth(4) / 2, GetBorderWidth(8) / 2)),
      kLeastExtent);
}

int32_t CTable::GetDefaultRowContentHeight() const {
  const int32_t used =
      WrapSum(WrapSum(GetBottomInset(), GetTopInset()), WrapSum(GetBorderWidth(4) / 2, GetBorderWidth(8) / 2));
  // Subtracts by adding the negative formed in unsigned numbers, so extreme sizes from a file wrap
  // instead of overflowing a signed value. A height of 300 with 105 used leaves 195.
  return WrapSum(defaultRowHeight_, static_cast<int32_t>(0u - static_cast<uint32_t>(used)));
}

// The floor comes from the cell style set at this moment. A style assigned later does not raise a
// height already stored, so set the style first.
void CTable::SetDefaultRowHeight(int32_t height) {
  BeforeModify();
  defaultRowHeight_ = std::max(height, WrapSum(WrapSum(GetTopInset(), GetBottomInset()), kLeastExtent));
}

void CTable::SetDefaultColumnWidth(int32_t width) {
  BeforeModify();
  defaultColumnWidth_ = std::max(width, WrapSum(GetHorizontalInsets(), kLeastExtent));
}

int32_t CTable::GetColumnWidth(uint8_t column) const {
  // The column chunks are a lookup cache, built on demand.
  const CBaseLayout* layout = const_cast<CTable*>(this)->GetColumn(column);
  return layout ? layout->GetWidth() : defaultColumnWidth_;
}

// Adds up the first n columns. Without any column layout they all have the default width, so a
// product does; it is taken unsigned so that it wraps rather than overflows.
int32_t CTable::GetColumnsWidth(uint8_t n) const {
  const CTableLayout* layout = GetTableLayout();
  if (!layout || !layout->GetFirstColumnHandle())
    return static_cast<int32_t>(uint32_t{n} * static_cast<uint32_t>(defaultColumnWidth_));
  int32_t sum = 0;
  for (uint8_t column = 0; column < n; ++column) sum = WrapSum(sum, GetColumnWidth(column));
  return sum;
}

// Answers 1 when the column has the width on return, also when it had it before, and 0 for a
// column outside the table or one that could not be made.
uint16_t CTable::SetColumnWidth(uint8_t column, int32_t width) {
  if (column >= columnCount_) return 0;
  // Compares with the width in effect, so a column that is to keep the default width gets no
  // layout of its own.
  if (GetColumnWidth(column) == width) return 1;
  CBaseLayout* layout = GetOrCreateColumn(column);
  if (!layout) return 0;
  layout->SetWidth(width);
  return 1;
}

// --- Chunks and lookups ---

CObjectOwner* CTable::ChunkOwner() const { return Handle() ? Handle()->Owner() : nullptr; }

// Null means that no chunk covers the index yet. A cached chunk must belong to the list passed,
// because the walk may start at it and follow its links.
CTableIndexChunk* CTable::FindChunk(CObjectList& list, uint32_t index, CTableIndexChunk* cached) const {
  if (cached && cached->Covers(index)) return cached;
  auto* first = dynamic_cast<CTableIndexChunk*>(list.First());
  auto* last = dynamic_cast<CTableIndexChunk*>(list.Last());
  if (!first || !last) return nullptr;
  CTableIndexChunk* start = first;
  // Starts at the nearest of the cached, first and last chunk. With ten entries a chunk, covering
  // 0 to 99, and 50 to 59 cached, index 75 lies 66 from the first, 16 from the cached and 15 from
  // the last chunk: the walk goes back from 90 over 80 to 70.
  if (cached && ChunkDistance(*cached, index) <= ChunkDistance(*first, index)) start = cached;
  if (ChunkDistance(*last, index) < ChunkDistance(*start, index)) start = last;
  const bool backward = index < start->First();
  CTableIndexChunk* at = start;
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps) {
    if (at->Covers(index)) return at;
    // The chunks lie in ascending order, so once one lies wholly on the far side of the index, no
    // later one in this direction can cover it.
    if (backward ? uint32_t{at->First()} + at->Count() <= index : at->First() > index) return nullptr;
    at = backward ? at->PreviousChunk() : at->NextChunk();
  }
  return nullptr;
}

// Adds chunks behind the last one until one covers the row or the row layouts run out. Relies on
// the rows being linked in ascending order. With ten entries a chunk and layouts for rows 3 and
// 25, a call for 25 makes chunks at 0, 10 and 20, the middle one empty, so that the list has no
// gap; a call for 40 makes the same three and no chunk for 40.
void CTable::BuildRowChunks(uint16_t row) {
  CTableLayout* layout = GetTableLayout();
  if (!layout) return;
  uint32_t start = 0;
  CRowLayout* next = RowOf(layout->Children().FirstHandle());
  if (auto* last = dynamic_cast<CTableIndexChunk*>(rowChunks_.Last())) {
    start = uint32_t{last->First()} + last->Count();
    // Resumes at the last row already placed, looking back past empty chunks, instead of walking
    // from the first row again.
    CObjectHandle* placed = nullptr;
    CTableIndexChunk* at = last;
    for (size_t steps = 0; at && !placed && steps < kMaxWalk; ++steps, at = at->PreviousChunk())
      placed = at->LastEntry();
    if (CRowLayout* from = RowOf(placed)) next = from;
  }
  for (size_t steps = 0; next && next->Index() < start && steps < kMaxWalk; ++steps) next = RowOf(next->NextHandle());
  // One count for all the chunks made in this call, so a looping row chain ends the filling as a
  // whole.
  size_t steps = 0;
  while (next && start < kMaxRows) {
    auto* chunk = new CTableRowChunk(static_cast<uint16_t>(start));
    if (!chunk) return;
    CObjRef made;
    made.AttachPointer(chunk->Handle());
    if (CObjectOwner* owner = ChunkOwner()) made.Handle()->SetOwner(owner);
    rowChunks_.Append(chunk, LinkNotice::kSilent);
    for (; next && next->Index() < start + CTableRowChunk::kEntries && steps < kMaxWalk; ++steps) {
      chunk->Set(next->Index(), next->Handle());
      next = RowOf(next->NextHandle());
    }
    if (chunk->Covers(row)) return;
    start += CTableRowChunk::kEntries;
  }
}

// The same scheme as for rows, over the list of column layouts that the table layout hands out.
// That list must be in ascending column order, since the index i moves forward alone.
void CTable::BuildColumnChunks(uint8_t column) {
  CTableLayout* layout = GetTableLayout();
  if (!layout) return;
  uint32_t start = 0;
  if (auto* last = dynamic_cast<CTableIndexChunk*>(columnChunks_.Last()))
    start = uint32_t{last->First()} + last->Count();
  std::vector<CBaseLayout*> columns = layout->ColumnLayouts();
  size_t i = 0;
  auto numberOf = [&](size_t at) { return uint32_t{ColumnOf(columns[at]->Handle())->Column()}; };
  while (i < columns.size() && numberOf(i) < start) ++i;
  while (i < columns.size() && start < kMaxColumns) {
    auto* chunk = new CTableColumnChunk(static_cast<uint16_t>(start));
    if (!chunk) return;
    CObjRef made;
    made.AttachPointer(chunk->Handle());
    if (CObjectOwner* owner = ChunkOwner()) made.Handle()->SetOwner(owner);
    columnChunks_.Append(chunk, LinkNotice::kSilent);
    for (; i < columns.size() && numberOf(i) < start + CTableColumnChunk::kEntries; ++i)
      chunk->Set(numberOf(i), columns[i]->Handle());
    if (chunk->Covers(column)) return;
    start += CTableColumnChunk::kEntries;
  }
}

// Even a cache field counts as part of the table's state and is written after BeforeModify. The
// early return spares that for the common case of the same chunk again.
void CTable::SetCachedRowChunk(CTableIndexChunk* chunk) {
  if (chunk == cachedRowChunk_) return;
  BeforeModify();
  cachedRowChunk_ = chunk;
}

void CTable::SetCachedCell(CObjectHandle* cell) {
  if (cell == cachedCell_) return;
  BeforeModify();
  cachedCell_ = cell;
}

// Looks, builds if needed, then looks again. Null after that means that the row layouts end before
// this row's chunk. The chunk found becomes the start for the next search.
CTableIndexChunk* CTable::FindOrBuildRowChunk(uint16_t row) {
  CTableIndexChunk* chunk = FindChunk(rowChunks_, row, cachedRowChunk_);
  if (!chunk) {
    BuildRowChunks(row);
    chunk = FindChunk(rowChunks_, row, cachedRowChunk_);
  }
  if (chunk) SetCachedRowChunk(chunk);
  return chunk;
}

// There is no cached chunk for columns, so each search starts from one end of the list.
CTableIndexChunk* CTable::FindOrBuildColumnChunk(uint8_t column) {
  CTableIndexChunk* chunk = FindChunk(columnChunks_, column, nullptr);
  if (!chunk) {
    BuildColumnChunks(column);
    chunk = FindChunk(columnChunks_, column, nullptr);
  }
  return chunk;
}

// The cached chunk points into the list, so it is cleared before the list is. A table with nothing
// to drop is not marked as changed.
void CTable::ResetChunksAndCaches() {
  if (!rowChunks_.IsEmpty() || !columnChunks_.IsEmpty() || cachedRowChunk_ || cachedCell_) BeforeModify();
  cachedRowChunk_ = nullptr;
  cachedCell_ = nullptr;
  rowChunks_.Clear();
  columnChunks_.Clear();
}

// Cuts whole chunks, so entries of rows before the given one go too if they share its chunk. The
// next lookup past the remaining chunks builds them again from the tree.
void CTable::DropRowChunksFrom(uint16_t row) {
  SetCachedRowChunk(nullptr);
  SetCachedCell(nullptr);
  CTableIndexChunk* from = FindChunk(rowChunks_, row, nullptr);
  if (!from) {
    // Past every chunk: nothing is cut, unless the row lies before the first.
    auto* first = dynamic_cast<CTableIndexChunk*>(rowChunks_.First());
    if (first && row < first->First()) from = first;
  }
  if (from) rowChunks_.TruncateBefore(from);
}

void CTable::DropColumnChunksFrom(uint8_t column) {
  SetCachedRowChunk(nullptr);
  SetCachedCell(nullptr);
  if (CTableIndexChunk* from = FindChunk(columnChunks_, column, nullptr)) columnChunks_.TruncateBefore(from);
  // Rows keep cell caches of their own; they are cleared even when no column chunk was cut.
  if (CTableLayout* layout = GetTableLayout()) {
    CRowLayout* row = RowOf(layout->Children().FirstHandle());
    for (size_t steps = 0; row && steps < kMaxWalk; ++steps, row = RowOf(row->NextHandle())) row->ClearCellCache();
  }
}

// Call this once the row is in the table layout's tree, because chunks missing so far are built
// from there. For a chunk that already exists, the Set puts the new row into its slot.
void CTable::EnterRow(CRowLayout& row) {
  if (row.Index() >= kMaxRows) return;
  CTableIndexChunk* chunk = FindChunk(rowChunks_, row.Index(), cachedRowChunk_);
  if (!chunk) {
    BuildRowChunks(row.Index());
    chunk = FindChunk(rowChunks_, row.Index(), cachedRowChunk_);
  }
  if (chunk) chunk->Set(row.Index(), row.Handle());
}

void CTable::EnterColumn(CBaseLayout& column, uint8_t number) {
  CTableIndexChunk* chunk = FindChunk(columnChunks_, number, nullptr);
  if (!chunk) {
    BuildColumnChunks(number);
    chunk = FindChunk(columnChunks_, number, nullptr);
  }
  if (chunk) chunk->Set(number, column.Handle());
}

// Null has two meanings: the row is outside the table, or it has no layout of its own and uses the
// defaults. GetOrCreateRow tells them apart by the row count.
CRowLayout* CTable::GetRow(uint16_t row) {
  if (row >= rowCount_) return nullptr;
  CTableIndexChunk* chunk = FindOrBuildRowChunk(row);
  return chunk ? RowOf(chunk->Get(row)) : nullptr;
}

CRowLayout* CTable::GetOrCreateRow(uint16_t row, uint16_t notify) {
  if (CRowLayout* found = GetRow(row)) return found;
  CTableLayout* layout = GetTableLayout();
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  if (row >= rowCount_ || !layout || !foundry) return nullptr;
  CObjRef made = foundry->NewRowLayout(row, defaultRowHeight_, layout->GetSideBits1() != 0, layout->GetOptionB7() != 0);
  CRowLayout* created = RowOf(made.Handle());
  if (!created) return nullptr;
  layout->AddChild(created, nullptr, false, notify);
  // The parent link shows whether the layout took the row. If it did not, made drops its hold on
  // return and the caller gets null.
  if (created->ParentHandle() != layout->Handle()) return nullptr;
  created->BeforeModify();
  return created;
}

CBaseLayout* CTable::GetColumn(uint8_t column) {
  CTableLayout* layout = GetTableLayout();
  // Without a first column layout there is nothing to index, so no chunk is looked for or built.
  if (column >= columnCount_ || !layout || !layout->GetFirstColumnHandle()) return nullptr;
  CTableIndexChunk* chunk = FindOrBuildColumnChunk(column);
  return chunk ? CBaseLayout::Of(chunk->Get(column)) : nullptr;
}

CBaseLayout* CTable::GetOrCreateColumn(uint8_t column) {
  if (CBaseLayout* found = GetColumn(column)) return found;
  CTableLayout* layout = GetTableLayout();
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  if (column >= columnCount_ || !layout || !foundry) return nullptr;
  CObjRef made = foundry->NewColumnLayout();
  CColumnLayout* created = ColumnOf(made.Handle());
  if (!created) return nullptr;
  // The order matters: the column gets its number before it joins the layout, and joins before
  // EnterColumn, which may build chunks from the layout's columns.
  created->InitColumn(column, *this);
  layout->AddColumnLayout(*created);
  EnterColumn(*created, column);
  return created;
}

// With spanning, any column that a cell covers finds the cell its block belongs to; without it the
// column must be the cell's own. Null also stands for a place inside the table that has no cell
// layout yet.
CCellLayout* CTable::GetCell(uint16_t row, uint8_t column, bool spanning) {
  ++cellLookups_;
  if (row >= rowCount_ || column >= columnCount_) return nullptr;
  // The cached cell answers if it is in the same row. If it covers columns 2 to 4, column 3 is
  // answered here with spanning; without it the search goes on through the row.
  if (CCellLayout* cached = CellOf(cachedCell_); cached && cached->Row() == row) {
    if (spanning && cached->CoversColumn(column)) return CellOf(cached->GetBlockCell());
    if (!spanning && cached->Column() == column) return cached;
  }
  CTableIndexChunk* chunk =
      cachedRowChunk_ && cachedRowChunk_->Covers(row) ? cachedRowChunk_ : FindOrBuildRowChunk(row);
  CRowLayout* found = chunk ? RowOf(chunk->Get(row)) : nullptr;
  if (!found) return nullptr;
  CCellLayout* cell = found->FindCellByColumn(column, spanning);
  if (cell) SetCachedCell(cell->Handle());
  return cell;
}

CCellLayout* CTable::GetOrCreateCell(uint16_t row, uint8_t column, bool spanning) {
  if (CCellLayout* found = GetCell(row, column, spanning)) return found;
  // Null content makes CreateCell give the cell a new, empty story, marked as changed.
  return CreateCell(row, column, nullptr, 0, true);
}

CCellLayout* CTable::GetFirstCellOfRow(uint16_t row) {
  CRowLayout* found = GetRow(row);
  return found ? found->FirstCell() : nullptr;
}

// The last row that has a layout, which may lie before the table's last row, or kNoTableRow when
// no row has one.
uint16_t CTable::LastRowLayoutNumber() const {
  CTableLayout* layout = GetTableLayout();
  CRowLayout* last = layout ? RowOf(layout->Children().LastHandle()) : nullptr;
  return last ? last->Index() : kNoTableRow;
}

// Makes the row first if it is missing; that row stays even if the cell then fails. With content
// given the cell shows it, otherwise a new story. Does not check for a cell already there:
// GetOrCreateCell does that first.
CCellLayout* CTable::CreateCell(uint16_t row, uint8_t column, CObjectHandle* content, uint32_t position, bool mark) {
  if (row >= rowCount_ || column >= columnCount_) return nullptr;
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  CRowLayout* rowLayout = GetOrCreateRow(row, 1);
  if (!rowLayout || !foundry) return nullptr;
  CObjRef made = MakeCellLayout(*foundry, row, column);
  CCellLayout* cell = CellOf(made.Handle());
  if (!cell) return nullptr;
  // Holds back invalidation until style and content are both set. Every path from here passes
  // ResumeInvalidation before it returns, so a failed story is noted in made_content instead of
  // returning at once.
  cell->SuspendInvalidation();
  if (CObjectHandle* style = GetCellStyleForColumn(column)) cell->SetStyle(style, true, true, true, content != nullptr);
  bool made_content = true;
  CObjRef story;
  if (!content) {
    story = foundry->NewStory(nullptr, true);
    if (CStory* text = CStory::FromHandle(story.Handle())) {
      cell->SetContent(story.Handle(), true);
      if (mark) text->MarkChanged();
    } else {
      made_content = false;
    }
  } else {
    cell->SetContent(content, false);
  }
  cell->ResumeInvalidation();
  if (!made_content) return nullptr;
  rowLayout->AddChild(cell, nullptr, false, static_cast<uint16_t>(position));
  // A row that did not take the cell is not its parent, and the cell is then given up before the
  // content or the caches are touched.
  if (cell->ParentHandle() != rowLayout->Handle()) return nullptr;
  // The content also becomes a child of the table, beside being shown by the cell, unless it is
  // one already.
  if (CTreeObject* shown = CTreeObject::Of(cell->GetContent()); shown && shown->ParentHandle() != Handle())
    AdoptChild(shown);
  // Making the row may have added chunks, so the chunk is looked up again. Both caches then point
  // at the new cell, which callers tend to ask for next.
  if (CTableIndexChunk* chunk = FindChunk(rowChunks_, row, cachedRowChunk_)) SetCachedRowChunk(chunk);
  SetCachedCell(cell->Handle());
  return cell;
}

// The order matters: markers are removed while the cell still knows its rows and columns, then the
// row's and the table's caches let go of it, and then it is detached. Its content leaves its
// parent last.
void CTable::RemoveCell(CCellLayout* cell) {
  if (!cell) return;
  if (auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr) {
    CCellRange span(cell->Row(), cell->Column(), cell->GetBottomRow(), cell->GetLastColumn());
    foundry->RemoveTableMarkersInRange(Handle(), span);
  }
  if (auto* row = dynamic_cast<CRowLayout*>(cell->Parent())) row->ClearCellCacheIf(cell);
  if (cachedCell_ == cell->Handle()) SetCachedCell(nullptr);
  // Keeps the cell alive while it is detached from the row, which may hold the last other
  // reference to it.
  CObjRef hold(cell->Handle());
  CObjectHandle* content = cell->GetContent();
  CBaseLayout::DetachIfAttached(cell, true);
  if (CTreeObject* shown = CTreeObject::Of(content)) CTreeObject::RemoveFromParent(shown, LinkNotice::kNotify);
}

// Takes the corners in either order and searches row by row from the top, along each row's cell
// chain. Rows without a layout are passed over.
CCellLayout* CTable::FirstCellInRange(const CCellRange& range, bool spanning) {
  const uint16_t top = std::min(range.First().row, range.Last().row);
  const uint16_t bottom = std::max(range.First().row, range.Last().row);
  const uint8_t left = std::min(range.First().column, range.Last().column);
  const uint8_t right = std::max(range.First().column, range.Last().column);
  // The counter is wider than a row number, so that it can pass a bottom of 65535 and end the
  // loop.
  for (uint32_t row = top; row <= bottom && row < rowCount_; ++row) {
    CRowLayout* found = GetRow(static_cast<uint16_t>(row));
    CCellLayout* at = found ? found->FirstCell() : nullptr;
    for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = CellOf(at->NextHandle())) {
      // With spanning an overlap is enough: a cell over columns 1 to 3 meets a range of 2 to 4.
      // Without it the cell's own column, here 1, must lie in the range, and this one does not.
      const bool meets = spanning ? at->Column() <= right && at->GetLastColumn() >= left
                                  : at->Column() >= left && at->Column() <= right;
      if (meets) return at;
    }
  }
  return nullptr;
}

// Grows the range until no block sticks out of it. Looking at the four edges is enough, since a
// block that crosses the border has a cell on one of them.
void CTable::ExpandRangeToSpans(CCellRange& range) {
  range.Normalise();
  if (rowCount_ == 0 || columnCount_ == 0) return;
  auto extendAt = [&](uint32_t row, uint32_t column) {
    if (row >= rowCount_ || column >= columnCount_) return false;
    CCellLayout* cell = GetCell(static_cast<uint16_t>(row), static_cast<uint8_t>(column), true);
    return cell && cell->ExtendRangeToBlock(range);
  };
  // Each extension grows the range inside the table, so the rounds end.
  for (size_t rounds = 0; rounds < size_t{kMaxRows} + kMaxColumns; ++rounds) {
    // One growth can reach a further block, so each move starts the edges over. From rows and
    // columns 0 to 1, a block over columns 1 to 2 takes the range to column 2, and there a block
    // over rows 1 to 3 takes it down to row 3.
    bool moved = false;
    for (uint32_t column = range.First().column; !moved && column <= range.Last().column; ++column)
      moved = extendAt(range.First().row, column) || extendAt(range.Last().row, column);
    for (uint32_t row = range.First().row; !moved && row <= range.Last().row; ++row)
      moved = extendAt(row, range.First().column) || extendAt(row, range.Last().column);
    if (!moved) return;
  }
}

// Joins the text of the cells into one new story owned by the target, in the order of the layout
// tree. The table itself stays as it is, since each cell's story is duplicated before it is
// inserted.
CObjRef CTable::ConvertToStory(CFoundry& target) {
  CObjRef made = target.NewStory(nullptr, true);
  CStory* story = CStory::FromHandle(made.Handle());
  if (!story) return CObjRef();
  // Depth first over the layout tree, each layout once: a tree read from
  // a damaged file may loop.
  std::vector<CBaseLayout*> pending;
  std::vector<const CBaseLayout*> seen;
  if (CBaseLayout* layout = CBaseLayout::Of(layout_)) pending.push_back(layout);
  CCharAttributeSet attributes;
  while (!pending.empty() && seen.size() < 0xFFFFF) {
    CBaseLayout* at = pending.back();
    pending.pop_back();
    if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
    seen.push_back(at);
    auto* styled = dynamic_cast<CStyledLayout*>(at);
    // A layout whose content is this table shows the table and no cell text, so it adds nothing
    // itself, but its children are still visited.
    CStory* cell = styled && styled->GetContent() != Handle() ? CStory::FromHandle(styled->GetContent()) : nullptr;
    if (cell) {
      CObjRef copy = cell->Duplicate(target);
      if (CStory* text = CStory::FromHandle(copy.Handle())) {
        CTextPosition end;
        // Goes to the start first to bind the position to the new story, then to its end, so that
        // each cell's text follows the text before it.
        end.SetToStoryStart(*story, nullptr);
        end.SetToStoryEnd(nullptr);
        end.InsertStory(attributes, *text, true, false);
        // The text is in the new story by now, so the duplicate is taken out of its parent again.
        CTreeObject::RemoveFromParent(text, LinkNotice::kNotify);
      }
    }
    // Children are pushed last first, so that the first is taken next.
    std::vector<CBaseLayout*> children;
    CObjectHandle* child = at->Children().FirstHandle();
    for (size_t steps = 0; child && steps < 0xFFFFF; ++steps) {
      if (CBaseLayout* layout = CBaseLayout::Of(child)) children.push_back(layout);
      CChainedObject* element = CChainedObject::Of(child);
      child = element ? element->NextHandle() : nullptr;
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return made;
}

CObjRef CTable::MakeCellLayout(CFoundry& foundry, uint16_t row, uint8_t column) const {
  return foundry.NewCellLayout(row, column);
}

// Ties each class id to the function that reads its objects, for tables and what belongs to them.
// This has to run before a document with tables is read.
void BindTableReadingCreators() {
  BindRowAndColumnReadingCreators();
  BindReadingCreator(CTable::kClassId, &CTable::Read);
  BindReadingCreator(CTableLayout::kClassId, &CTableLayout::Read);
  BindReadingCreator(CTableHint::kClassId, &CTableHint::Read);
  BindReadingCreator(CContentHint::kClassId, &CContentHint::Read);
  BindReadingCreator(CCellLayout::kClassId, &CCellLayout::Read);
  BindReadingCreator(CSuperTableLayout::kClassId, &CSuperTableLayout::Read);
  BindReadingCreator(CSuperTable::kClassId, &CSuperTable::Read);
  BindFormulaReadingCreators();
}

}  // namespace scx
