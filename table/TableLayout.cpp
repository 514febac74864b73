/*
 * Arranges a table's rows and columns for display and answers their sizes. SetContent makes the
 * table point back at this layout, and the destructor takes that link away. InsertChild places a
 * row among the children and then enters it into the table, which is where GetRowHeight looks it
 * up. Column layouts hang on firstColumn_ instead of among the children. Border widths are worked
 * out from the table's cells when first asked for and stay in columnCache_ until they are
 * invalidated or the column count changes.
 */
#include "table/TableLayout.h"

#include <algorithm>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/values/BorderSides.h"
#include "layout/ColumnLayout.h"
#include "layout/StoreTeardown.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/TableStyleLayouts.h"
#include "table/CellRange.h"
#include "table/Table.h"

namespace scx {
namespace {

constexpr size_t kMaxWalk = 0x10000;

CRowLayout* RowOf(CObjectHandle* handle) { return handle ? dynamic_cast<CRowLayout*>(handle->GetObject()) : nullptr; }

CColumnLayout* ColumnOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<CColumnLayout*>(handle->GetObject()) : nullptr;
}

}  // namespace

CTableLayout::CTableLayout(CObjectStream& stream, CObjectHandle& handle) : CLayout(stream, handle) {
  ReadPagedSection(stream);
  if (stream.FormatVersion() < kFirstCompactFormat) {
    // Formats before kFirstCompactFormat carry this block ahead of the column reference, so it
    // must be read to reach that reference, although the values stay in a local. Write puts a
    // default-made block in the same place.
    OldBlockValues values;
    ReadOldBlock(stream, values);
  }
  stream.ReadRef(firstColumn_);
  stream.SkipExtensionBlocks();
}

CPersistentObject* CTableLayout::Read(CReadContext& context) {
  // The platform heap's new answers none when memory runs out.
  auto* object = new CTableLayout(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

CTableLayout::~CTableLayout() {
  if (!StoreIsGoing(*this)) {
    // The table's link is cleared only while it names this layout; another layout may have taken
    // the table over through SetContent.
    if (CTable* table = GetTable(); table && table->GetLayout() == Handle()) table->SetLayout(nullptr);
  }
  ReleaseOrForget(*this, firstColumn_);
}

uint16_t CTableLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WritePagedSection(stream);
    if (stream.FormatVersion() < kFirstCompactFormat) {
      OldBlockValues values;
      WriteOldBlock(stream, values);
    }
    stream.WriteRef(firstColumn_);
    stream.WriteEndOfBlocks();
  });
}

void CTableLayout::CountReferences(CRecountWorkList& work) {
  CLayout::CountReferences(work);
  CountPinnedReference(firstColumn_, work);
}

CTable* CTableLayout::GetTable() const { return CTable::Of(GetContent()); }

void CTableLayout::SetContent(CObjectHandle* content, bool flag) {
  // The base call comes first because GetTable goes by the content it stores.
  CLayout::SetContent(content, flag);
  if (CTable* table = GetTable()) table->SetLayout(Handle());
}

std::vector<CBaseLayout*> CTableLayout::ColumnLayouts() const {
  std::vector<CBaseLayout*> out;
  CObjectHandle* at = firstColumn_.Get();
  // A uint8_t column number has 256 values, so the bound covers a full list. A handle that is no
  // column, or a column already collected, also ends the walk, which keeps a looping list finite.
  for (size_t steps = 0; at && steps < 256; ++steps) {
    CColumnLayout* column = ColumnOf(at);
    if (!column || std::find(out.begin(), out.end(), column) != out.end()) break;
    out.push_back(column);
    at = column->NextHandle();
  }
  return out;
}

void CTableLayout::AddColumnLayout(CBaseLayout& layout) {
  auto* column = dynamic_cast<CColumnLayout*>(&layout);
  if (!column) return;
  BeforeModify();
  CColumnLayout* previous = nullptr;
  CColumnLayout* next = nullptr;
  for (CBaseLayout* at : ColumnLayouts()) {
    auto* existing = static_cast<CColumnLayout*>(at);
    // Only a larger number stops the search, so a column goes behind those with its own number:
    // adding 2 to 0, 2, 5 puts it between the old 2 and the 5.
    if (existing->Column() > column->Column()) {
      next = existing;
      break;
    }
    previous = existing;
  }
  column->LinkBetweenRef(&firstColumn_, previous, next, LinkNotice::kSilent);
  // The column is no child, but it names the table layout as its parent.
  column->SetParent(Handle());
}

void CTableLayout::InsertChild(CBaseLayout* child, CBaseLayout* neighbour, bool before, uint16_t invalidateArg) {
  CRowLayout* row = dynamic_cast<CRowLayout*>(child);
  if (!row) {
    CLayout::InsertChild(child, neighbour, before, invalidateArg);
    return;
  }
  const uint16_t number = row->Index();
  CRowLayout* first = RowOf(Children().FirstHandle());
  CRowLayout* last = RowOf(Children().LastHandle());
  // A neighbour that is already a child here decides the place regardless of row numbers, and the
  // row goes after it even when 'before' is set.
  if (neighbour && neighbour->ParentHandle() == Handle() && neighbour != child) {
    InsertChildAfter(row, neighbour);
  } else if (first && last && number != 0 && number >= first->Index()) {
    if (number > last->Index()) {
      InsertChildAfter(row, last);
    } else if (number - first->Index() < last->Index() - number) {
      // The walk starts from the nearer end. With rows 2, 4, 10, number 5 is 3 from the first and
      // 5 from the last, so it goes forward, stops at 10 and inserts after 4. Rows with the same
      // number are passed, so the new one follows them.
      CRowLayout* at = first;
      for (size_t steps = 0; at && at->Index() <= number && steps < kMaxWalk; ++steps) at = RowOf(at->NextHandle());
      CRowLayout* after = at ? RowOf(at->PreviousHandle()) : last;
      if (after) {
        InsertChildAfter(row, after);
      } else {
        InsertChildFirst(row);
      }
    } else {
      // Number 8 in the same rows is 6 from the first and 2 from the last, so it goes backward
      // past 10 and inserts after 4. Equal numbers are passed here too, which puts the new row
      // ahead of them.
      CRowLayout* at = last;
      for (size_t steps = 0; at && at->Index() >= number && steps < kMaxWalk; ++steps) at = RowOf(at->PreviousHandle());
      if (at) {
        InsertChildAfter(row, at);
      } else {
        InsertChildFirst(row);
      }
    }
  } else {
    // Reached with no rows yet, with number 0, or with a number below the first row's.
    InsertChildFirst(row);
  }
  if (invalidateArg) row->Invalidate(kReasonInserted, invalidateArg);
  if (CTable* table = GetTable()) table->EnterRow(*row);
}

CRowLayout* CTableLayout::FindRowByNumber(uint16_t number) const {
  CRowLayout* at = RowOf(Children().FirstHandle());
  for (size_t steps = 0; at && steps < kMaxWalk; ++steps, at = RowOf(at->NextHandle())) {
    if (at->Index() == number) return at;
  }
  return nullptr;
}

int32_t CTableLayout::GetRowHeight(uint16_t number) {
  CTable* table = GetTable();
  // Without a table the children are searched instead, and a row not found then has height 0.
  CRowLayout* row = table ? table->GetRow(number) : FindRowByNumber(number);
  if (row) return row->GetHeight();
  return table ? table->GetDefaultRowHeight() : 0;
}

int32_t CTableLayout::GetWidth() const {
  CTable* table = GetTable();
  const int32_t columns = table ? table->GetTotalColumnsWidth() : 0;
  return WrapSum(columns, GetHorizontalInsets(nullptr));
}

void CTableLayout::GetSize(int32_t* width, int32_t* height) const {
  CLayout::GetSize(nullptr, height);
  if (width) *width = GetWidth();
}

// --- Column cache ---

void CTableLayout::RebuildColumnCache() {
  CTable* table = GetTable();
  columnCache_.assign(table ? table->GetColumnCount() : 0, ColumnValues{});
}

void CTableLayout::RaiseColumnBorder(uint8_t column, uint16_t side, int32_t width) {
  if (columnCache_.empty() || !GetTable() || column >= columnCache_.size()) return;
  auto raise = [&](int32_t& value) { value = std::max(value, width); };
  if (side == 1) {
    raise(columnCache_[column].leftBorder);
    // Neighbouring columns share an edge: raising the left border of column 2 to 5 also lifts the
    // right border of column 1 to at least 5. Larger values stay.
    if (column > 0) raise(columnCache_[column - 1].rightBorder);
  } else if (side == 2) {
    raise(columnCache_[column].rightBorder);
    if (column + 1u < columnCache_.size()) raise(columnCache_[column + 1].leftBorder);
  }
}

void CTableLayout::InvalidateColumnBorder(uint8_t column, uint16_t side) {
  if (column >= columnCache_.size()) return;
  (side == 1 ? columnCache_[column].leftBorder : columnCache_[column].rightBorder) = -1;
}

void CTableLayout::InvalidateBorderCache() {
  for (ColumnValues& values : columnCache_) values.leftBorder = values.rightBorder = -1;
}

int32_t CTableLayout::CachedColumnBorder(uint8_t column, uint16_t side) const {
  if (column >= columnCache_.size()) return -1;
  return side == 1 ? columnCache_[column].leftBorder : columnCache_[column].rightBorder;
}

int32_t CTableLayout::GetColumnBorderWidth(uint8_t column, uint16_t side) {
  CTable* table = GetTable();
  if (!table || column >= table->GetColumnCount()) return 0;
  if (int32_t known = CachedColumnBorder(column, side); known >= 0) return known;
  // A cache of another size is rebuilt, which makes the index below valid but also drops what was
  // known of the other columns.
  if (columnCache_.size() != table->GetColumnCount()) RebuildColumnCache();
  ColumnValues& values = columnCache_[column];
  values.leftBorder = values.rightBorder = 0;
  for (uint32_t row = 0; row < table->GetRowCount(); ++row) {
    CCellLayout* cell = table->GetCell(static_cast<uint16_t>(row), column, true);
    if (!cell) continue;
    CBorderSides border;
    cell->GetEffectiveBorder(border, 15);
    // A cell spanning columns 1 to 3 counts for the left border of 1 and the right border of 3,
    // and for neither side of 2. A column without such cells keeps 0, which counts as known next
    // time.
    if (cell->Column() == column) values.leftBorder = std::max(values.leftBorder, border.GetEffectiveWidth(1));
    if (cell->GetLastColumn() == column) values.rightBorder = std::max(values.rightBorder, border.GetEffectiveWidth(2));
  }
  return side == 1 ? values.leftBorder : values.rightBorder;
}

}  // namespace scx
