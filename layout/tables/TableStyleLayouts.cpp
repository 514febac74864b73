#include "layout/tables/TableStyleLayouts.h"

#include "core/object/ObjectHandle.h"
#include "core/values/BorderSides.h"
#include "layout/tables/RowLayouts.h"
#include "table/Table.h"
#include "table/TableLayout.h"

namespace scx {
namespace {

constexpr uint32_t kValueKindEntry = RecordTag("LLdr");
constexpr int kValueKindOverride = 13;
// Files of format 5 and earlier carry one more reference after the column.
constexpr uint16_t kLastFormatWithCellExtra = 5;

template <typename T>
CObjRef CreateCell(uint16_t row, uint8_t column) {
  CObjRef made = CreateLayout<T>();
  auto* cell = static_cast<T*>(CBaseLayout::Of(made.Handle()));
  cell->SetCell(row, column);
  return made;
}

}  // namespace

CSuperTableLayout::CSuperTableLayout(CObjectStream& stream, CObjectHandle& handle) : CStyledLayout(stream, handle) {
  ReadPlaceableSection(stream);
  stream.SkipExtensionBlocks();
}

CPersistentObject* CSuperTableLayout::Read(CReadContext& context) {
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

CCellLayout::CCellLayout(CObjectStream& stream, CObjectHandle& handle) : CStyledLayout(stream, handle) {
  const uint16_t format = stream.FormatVersion();
  if (format < kFirstCompactFormat) {
    OldBlockValues values;
    ReadOldBlock(stream, values);
  }
  uint16_t column = 0;
  stream.ReadU16(row_);
  stream.ReadU16(column);
  column_ = static_cast<uint8_t>(column);
  if (format >= kFirstCompactFormat) {
    stream.ReadU16(valueKind_);
    stream.SkipExtensionBlocks();
    // Numeric formats and cell lines are not kept as pieces yet.
    bool named = false;
    stream.SkipRef(named);
    stream.SkipRef(named);
  } else if (format <= kLastFormatWithCellExtra) {
    bool named = false;
    stream.SkipRef(named);
  }
  stream.SkipExtensionBlocks();
}

CPersistentObject* CCellLayout::Read(CReadContext& context) {
  auto* object = new (std::nothrow) CCellLayout(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

uint16_t CCellLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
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
      stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
      stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
    }
    stream.WriteEndOfBlocks();
  });
}

void CCellLayout::WriteOwnOldEntries(CObjectStream& stream) {
  if (!HasOverride(kValueKindOverride)) return;
  stream.WriteU32(kValueKindEntry);
  stream.WriteU16(valueKind_);
  stream.WriteEndOfBlocks();
  stream.WriteEndOfBlocks();
}

bool CCellLayout::ReadOwnOldEntry(CObjectStream& stream, uint32_t tag) {
  if (tag != kValueKindEntry) return false;
  stream.ReadU16(valueKind_);
  stream.SkipExtensionBlocks();
  stream.SkipExtensionBlocks();
  return true;
}

uint16_t CCellLayout::IsBefore(CBaseLayout* other) {
  const auto* cell = dynamic_cast<const CCellLayout*>(other);
  if (!cell) return 1;
  return row_ < cell->row_ || (row_ == cell->row_ && column_ < cell->column_) ? 1 : 0;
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
