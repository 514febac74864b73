/*
 * Keeps one table column's number and width, and stores, copies and checks them. A change of width
 * goes through SetWidth, which invalidates the frame around the table and drops the fixed flag;
 * SetFixedWidth sets that flag and can call SetWidth back for the default width. Create, the
 * stream constructor and CopyContentsTo fill the fields directly, so none of them applies the
 * least width or invalidates.
 */
#include "layout/ColumnLayout.h"

#include <algorithm>

#include "table/Table.h"
#include "table/TableLayout.h"

namespace scx {

CObjRef CColumnLayout::Create(uint8_t column, int32_t width) {
  CObjRef made = CreateHeapObject<CColumnLayout>();
  if (auto* layout = dynamic_cast<CColumnLayout*>(CBaseLayout::Of(made.Handle()))) {
    layout->column_ = column;
    layout->columnWidth_ = width;
  }
  return made;
}

CColumnLayout::CColumnLayout(CObjectStream& stream, CObjectHandle& handle) : CBaseLayout(stream, handle) {
  uint16_t column = 0;
  stream.ReadU16(column);
  stream.ReadI32(columnWidth_);
  column_ = static_cast<uint8_t>(column);
  stream.SkipExtensionBlocks();
}

CPersistentObject* CColumnLayout::Read(CReadContext& context) {
  auto* object = new CColumnLayout(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

uint16_t CColumnLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteLayoutSection(stream);
    stream.WriteU16(column_);
    stream.WriteU32(static_cast<uint32_t>(columnWidth_));
    stream.WriteEndOfBlocks();
  });
}

int CColumnLayout::CheckIntegrity(std::string* report, IntegrityRepair) {
  auto* layout = dynamic_cast<CTableLayout*>(ParentLayout());
  bool listed = false;
  if (layout) {
    // The search compares addresses, so a column whose parent is no table layout, or whose parent
    // does not list it, counts as a problem.
    for (CBaseLayout* column : layout->ColumnLayouts()) listed = listed || column == this;
  }
  if (listed && !HasSecond(kAnchorChanging)) return 0;
  if (report) report->append("column: not in its table layout's column list\n");
  return kRecountProblem;
}

void CColumnLayout::CopyContentsTo(CObjectOwner& foundry, CLayoutCopyMap& map, CBaseLayout& target, uint16_t a,
                                   uint16_t b, uint16_t c) {
  // The fields are written past SetWidth, so the target takes the exact width and its fixed flag
  // is not cleared here; the base then copies the rest.
  if (auto* column = dynamic_cast<CColumnLayout*>(&target); column && column != this) {
    column->BeforeModify();
    column->column_ = column_;
    column->columnWidth_ = columnWidth_;
  }
  CBaseLayout::CopyContentsTo(foundry, map, target, a, b, c);
}

void CColumnLayout::SetColumn(uint8_t column) {
  if (column == column_) return;
  BeforeModify();
  column_ = column;
}

void CColumnLayout::InitColumn(uint8_t column, const CTable& table) {
  SuspendInvalidation();
  BeforeModify();
  column_ = column;
  SetWidth(table.GetDefaultColumnWidth());
  // Must follow SetWidth, which clears the fixed flag whenever it changes the width.
  SetFixedWidth(true, false);
  ResumeInvalidation();
}

void CColumnLayout::GetSize(int32_t* width, int32_t* height) const {
  if (width) *width = columnWidth_;
  if (height) *height = 0;
}

CBaseLayout* CColumnLayout::TableFrame() const {
  // Two steps up: the column's parent is the table layout, and that layout's parent is the frame.
  auto* layout = dynamic_cast<CTableLayout*>(ParentLayout());
  return layout ? CBaseLayout::Of(layout->ParentHandle()) : nullptr;
}

void CColumnLayout::SetWidth(int32_t width) {
  if (!IsEditable() || HasAnySideFlag() || width == columnWidth_) return;
  if (CBaseLayout* frame = TableFrame()) frame->Invalidate(kReasonSize);
  BeforeModify();
  // A request of 1000 is stored as 3276, one of 5000 as it stands.
  columnWidth_ = std::max(width, kLeastWidth);
  SetFixedWidth(false, false);
}

void CColumnLayout::SetFixedWidth(bool fixed, bool reset) {
  SetFlagBits(kSecondFlags, kOption546, fixed);
  auto* layout = dynamic_cast<CTableLayout*>(ParentLayout());
  if (!layout || !layout->ParentHandle()) return;
  if (fixed) {
    if (CBaseLayout* frame = TableFrame()) frame->Invalidate(kReasonSize);
  } else if (reset) {
    // SetWidth calls back with reset false, so the recursion ends there.
    if (CTable* table = layout->GetTable()) SetWidth(table->GetDefaultColumnWidth());
  }
}

}  // namespace scx
