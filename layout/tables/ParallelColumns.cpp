/*
 * Gives a table its own cell styles for the first and last columns, and adds the table layout and
 * cell records that go with it. The table pins two style references beside the default cell style
 * kept by its base class: column lookups pick one of the three, while inset and border queries
 * measure them all and keep the largest. In each class the stream constructor and Write handle the
 * same parts in the same order, so the two must change together. Objects enter from a stream
 * through the Read functions, which give back the construction count on the handle.
 */
#include "layout/tables/ParallelColumns.h"

#include <algorithm>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/values/BorderSides.h"
#include "document/foundry/Foundry.h"
#include "layout/StoreTeardown.h"

namespace scx {

// --- Parallel columns ---

CParallelColumn::CParallelColumn(CObjectStream& stream, CObjectHandle& handle) : CTable(stream, handle) {
  // Left before right, straight after the table's own fields: Write uses the same order, and
  // swapping the two here would exchange the styles of saved tables.
  stream.ReadRef(leftColumnStyle_);
  stream.ReadRef(rightColumnStyle_);
  stream.SkipExtensionBlocks();
}

CPersistentObject* CParallelColumn::Read(CReadContext& context) {
  auto* object = new CParallelColumn(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

CParallelColumn::~CParallelColumn() {
  ReleaseOrForget(*this, leftColumnStyle_);
  ReleaseOrForget(*this, rightColumnStyle_);
}

uint16_t CParallelColumn::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    // The base class is asked for its fields alone, since the record around them already carries
    // this class's tag.
    CTable::Write(stream, WriteForm::kFields);
    stream.WriteRef(leftColumnStyle_);
    stream.WriteRef(rightColumnStyle_);
    stream.WriteEndOfBlocks();
  });
}

CParallelColumn* CParallelColumn::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CParallelColumn*>(handle->GetObject()) : nullptr;
}

void CParallelColumn::CountReferences(CRecountWorkList& work) {
  CTable::CountReferences(work);
  // The base class knows nothing of these two references, so a recount would miss them if they
  // were not added here.
  CountPinnedReference(leftColumnStyle_, work);
  CountPinnedReference(rightColumnStyle_, work);
}

void CParallelColumn::SetColumnStyles(CObjectHandle* column, CObjectHandle* left, CObjectHandle* right) {
  // Set ahead of the comparison below, so that a call changing only the default style still takes
  // effect before the early return.
  SetCellStyle(column);
  if (left == leftColumnStyle_.Get() && right == rightColumnStyle_.Get()) return;
  BeforeModify();
  leftColumnStyle_.Assign(left);
  rightColumnStyle_.Assign(right);
}

// With four columns, column 0 gives the left style, 1 and 2 the default and 3 the right one. In a
// table of one column the left style wins, as column 0 is tested first. The count is checked
// before the last column is asked for, because an empty table has none.
CObjectHandle* CParallelColumn::GetCellStyleForColumn(uint8_t column) const {
  if (column == 0) return GetLeftColumnStyle();
  if (GetColumnCount() > 0 && column == GetLastColumn()) return GetRightColumnStyle();
  return GetCellStyle();
}

// A range is judged by its ends, left first: of four columns, 0 to 3 gives the left style, 1 to 3
// the right one and 1 to 2 the default.
CObjectHandle* CParallelColumn::GetCellStyleForColumns(uint8_t first, uint8_t last) const {
  if (first == 0) return GetLeftColumnStyle();
  if (GetColumnCount() > 0 && last == GetLastColumn()) return GetRightColumnStyle();
  return GetCellStyle();
}

// The answer of one call is the argument of the next. Styles are compared by handle, and a handle
// that matches neither the default nor the left style ends the steps with null.
CObjectHandle* CParallelColumn::GetCellStyleFor(CObjectHandle* style) const {
  if (!style) return GetCellStyle();
  if (style == GetCellStyle()) return GetLeftColumnStyle();
  if (style == GetLeftColumnStyle()) return GetRightColumnStyle();
  return nullptr;
}

CObjRef CParallelColumn::MakeCellLayout(CFoundry& foundry, uint16_t row, uint8_t column) const {
  return foundry.NewParallelColumnsBlockLayout(row, column);
}

template <typename Measure>
int32_t CParallelColumn::LargestOfStyles(Measure measure) const {
  // Starting at zero means that absent styles, and negative measures, never pull the result below
  // zero. Measures of 100 and 250 with no right style give 250.
  int32_t largest = 0;
  for (CObjectHandle* style : {GetCellStyle(), leftColumnStyle_.Get(), rightColumnStyle_.Get()}) {
    if (const CCellLayout* cell = CCellLayout::Of(style)) largest = std::max(largest, measure(*cell));
  }
  return largest;
}

int32_t CParallelColumn::GetHorizontalInsets() const {
  // Each style's horizontal figure is taken whole before the largest is chosen. The result can
  // therefore differ from the left inset plus the right inset, whose maxima may come from two
  // different styles.
  return LargestOfStyles([](const CCellLayout& style) { return style.GetHorizontalInsets(nullptr); });
}

int32_t CParallelColumn::GetTopInset() const {
  return LargestOfStyles([](const CCellLayout& style) {
    int32_t top = 0;
    style.GetInsets(nullptr, &top, nullptr, nullptr, nullptr);
    return top;
  });
}

int32_t CParallelColumn::GetBottomInset() const {
  return LargestOfStyles([](const CCellLayout& style) {
    int32_t bottom = 0;
    // The results run left, top, right, bottom, so the bottom is the fourth; null is passed for
    // those not wanted.
    style.GetInsets(nullptr, nullptr, nullptr, &bottom, nullptr);
    return bottom;
  });
}

int32_t CParallelColumn::GetLeftInset() const {
  return LargestOfStyles([](const CCellLayout& style) {
    int32_t left = 0;
    style.GetInsets(&left, nullptr, nullptr, nullptr, nullptr);
    return left;
  });
}

int32_t CParallelColumn::GetRightInset() const {
  return LargestOfStyles([](const CCellLayout& style) {
    int32_t right = 0;
    style.GetInsets(nullptr, nullptr, &right, nullptr, nullptr);
    return right;
  });
}

int32_t CParallelColumn::GetBorderWidth(uint16_t side) const {
  return LargestOfStyles([side](const CCellLayout& style) {
    CBorderSides border;
    style.GetEffectiveBorder(border, 15);
    // The side is a bit of the presence mask; a style without a border there counts as zero wide.
    return border.GetPresenceMask() & side ? border.GetWidth(side) : 0;
  });
}

// --- Their table layout ---

CParallelColumnsLayout::CParallelColumnsLayout(CObjectStream& stream, CObjectHandle& handle)
    : CTableLayout(stream, handle) {
  stream.SkipExtensionBlocks();
}

CPersistentObject* CParallelColumnsLayout::Read(CReadContext& context) {
  auto* object = new CParallelColumnsLayout(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

uint16_t CParallelColumnsLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CTableLayout::Write(stream, WriteForm::kFields);
    stream.WriteEndOfBlocks();
  });
}

// --- Their cells ---

CObjRef CParallelColumnsBlock::Create(uint16_t row, uint16_t column) {
  CObjRef made = CreateHeapObject<CParallelColumnsBlock>();
  // The position is set only if an object was made; otherwise the reference goes back as it is.
  // The column is narrowed to eight bits, so it must not exceed 255.
  if (auto* block = dynamic_cast<CParallelColumnsBlock*>(made.Handle() ? made.Handle()->GetObject() : nullptr))
    block->SetCell(row, static_cast<uint8_t>(column));
  return made;
}

CParallelColumnsBlock::CParallelColumnsBlock(CObjectStream& stream, CObjectHandle& handle)
    : CCellLayout(stream, handle) {
  stream.SkipExtensionBlocks();
}

CPersistentObject* CParallelColumnsBlock::Read(CReadContext& context) {
  auto* object = new CParallelColumnsBlock(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

uint16_t CParallelColumnsBlock::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteCellFields(stream);
    stream.WriteEndOfBlocks();
  });
}

}  // namespace scx
