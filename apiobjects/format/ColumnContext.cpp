/*
 * Gives a host access to the width and following gap of one layout column. The object stores a
 * layout reference and an index, not the measures, so each request looks the layout up again and
 * works on its present state. Create turns the host's number, counted from 1, into the index
 * counted from 0 that the layout calls use.
 */
#include "apiobjects/format/ColumnContext.h"

#include <new>

#include "application/PropertyAnswer.h"
#include "layout/BaseLayout.h"

namespace scx {

namespace {

constexpr uint16_t kPropWidth = 11;
constexpr uint16_t kPropGap = 68;
constexpr uint16_t kTypeMeasurement = 0x1002;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CColumnContext::kApiType,
    CColumnContext::kApiType, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {CColumnContext::kApiType, 0};

constexpr uint16_t kPropertyTable[] = {
    CColumnContext::kApiType,
    kPropWidth, kTypeMeasurement, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropGap, kTypeMeasurement, kAccessReadWrite, kBlockedWhenLocked, 0,
    0};
// clang-format on

}  // namespace

CColumnContext* CColumnContext::Create(const CObjRef& layout, int32_t hostNumber) {
  const CBaseLayout* shown = CBaseLayout::Of(layout.Handle());
  // The bounds are tested while the number is still signed and counted from 1; 0 or a negative
  // number would otherwise wrap when cut to 16 bits.
  if (!shown || hostNumber < 1 || hostNumber > shown->GetColumnCount()) return nullptr;
  // In a layout of three columns the host's column 3 becomes index 2, the highest one valid.
  return new (std::nothrow) CColumnContext(layout, static_cast<uint16_t>(hostNumber - 1));
}

void CColumnContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CColumnContext", buffer, size); }

const uint16_t* CColumnContext::ClassTable() { return kClassTable; }
const uint16_t* CColumnContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CColumnContext::PropertyTable() { return kPropertyTable; }

CContext* CColumnContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CColumnContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  // The id is checked before the layout, so an unknown property is kNotMine even when the column
  // is gone.
  if (property != kPropWidth && property != kPropGap) return RequestStatus::kNotMine;
  // The layout's columns may have fallen below this one since it was made.
  CBaseLayout* layout = CBaseLayout::Of(layout_.Handle());
  // This test has to come before each use of index_, as the layout calls below take it unchecked
  // by this method.
  if (!layout || index_ >= layout->GetColumnCount()) return RequestStatus::kFailed;
  if (operation == kOpGetProperty) {
    return AnswerLong(request,
                      property == kPropWidth ? layout->GetColumnWidth(index_) : layout->GetColumnGapAt(index_));
  }
  int32_t value = 0;
  // The value is read before the layout is touched, so an unreadable argument leaves the columns
  // as they were.
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  if (property == kPropWidth) {
    layout->SetColumnWidth(index_, value, ColumnKeep::kTakeOver);
  } else {
    layout->SetColumnGapAt(index_, value, ColumnKeep::kTakeOver);
  }
  // A column change ends in a count set, which lets the layout settle the
  // other columns around it.
  layout->SetColumnCount(layout->GetColumnCount());
  return RequestStatus::kDone;
}

}  // namespace scx
