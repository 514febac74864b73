/*
 * Reads and writes the line-number record of a document, reached through the held document
 * reference for each request. Handle turns away other operations first, then fails when there is
 * no record, then sorts by property id. A set must pass the id check and the frozen check before
 * its value is read, and the result goes straight into the record, with no copy to write back.
 */
#include "apiobjects/format/LineNumberOptionsContext.h"

#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/app/UIDocData.h"
#include "document/divisions/Document.h"
#include "layout/LineNumberOptions.h"
#include "routing/ProtocolIds.h"

namespace scx {

namespace {

constexpr uint16_t kPropKind = 141;
constexpr uint16_t kPropFlag1 = 234;
constexpr uint16_t kPropFlag2 = 411;
constexpr uint16_t kPropValue = 229;
constexpr uint16_t kPropMeasureA = 174;
constexpr uint16_t kPropMeasureB = 143;

constexpr uint16_t kTypeKind = 0x86C1;
constexpr uint16_t kTypeMeasureValue = 0x1002;
constexpr uint16_t kFlag1 = 0x1;
constexpr uint16_t kFlag2 = 0x2;
// Kinds 0 to 2; a stored kind past them reads 0.
constexpr uint16_t kLastKind = 2;

// clang-format off
constexpr uint16_t kClassTable[] = {CLineNumberOptionsContext::kApiType, CLineNumberOptionsContext::kApiType, 0, 0, 0};

constexpr uint16_t kPropertyTable[] = {
    CLineNumberOptionsContext::kApiType,
    kPropKind, kTypeKind, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropFlag1, kTypeBoolean, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropFlag2, kTypeBoolean, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropValue, kValueShort, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropMeasureA, kTypeMeasureValue, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropMeasureB, kTypeMeasureValue, kAccessReadWrite, kBlockedWhenLocked, 0,
    0};
// clang-format on

}  // namespace

void CLineNumberOptionsContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CLineNumberOptionsContext", buffer, size);
}
const uint16_t* CLineNumberOptionsContext::ClassTable() { return kClassTable; }
const uint16_t* CLineNumberOptionsContext::PropertyTable() { return kPropertyTable; }

CContext* CLineNumberOptionsContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

// Null when the reference leads to no document or the document has no record; Handle turns either
// case into kFailed.
CLineNumberOptions* CLineNumberOptionsContext::Options() const {
  CDocument* document = CDocument::FromRef(document_);
  return document ? document->GetLineNumberOptions() : nullptr;
}

// A document without a user-interface record counts as not frozen, so sets go through.
bool CLineNumberOptionsContext::IsFrozen() const {
  CDocument* document = CDocument::FromRef(document_);
  CUIDocData* record = document ? document->GetUIDocData() : nullptr;
  return record && record->HasFlag(CUIDocData::kFlagFrozen);
}

RequestStatus CLineNumberOptionsContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  CLineNumberOptions* options = Options();
  if (!options) return RequestStatus::kFailed;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (operation == kOpGetProperty) {
    switch (static_cast<uint16_t>(id)) {
      case kPropKind:
        // The record itself is not corrected: a stored kind of 3 is answered as 0 and stays 3
        // until a set replaces it.
        return AnswerShort(request, options->kind <= kLastKind ? static_cast<int16_t>(options->kind) : 0);
      case kPropFlag1:
        return AnswerShort(request, (options->flags & kFlag1) ? 1 : 0);
      case kPropFlag2:
        return AnswerShort(request, (options->flags & kFlag2) ? 1 : 0);
      case kPropValue:
        // The number is kept as an unsigned word but answered as signed: a set of -1 stores 65535,
        // which reads back as -1.
        return AnswerShort(request, static_cast<int16_t>(options->value));
      case kPropMeasureA:
        return AnswerLong(request, options->measureA);
      case kPropMeasureB:
        return AnswerLong(request, options->measureB);
      default:
        return RequestStatus::kNotMine;
    }
  }
  // Ids are screened before the frozen check, so an unknown one gives kNotMine for a frozen
  // document too.
  switch (static_cast<uint16_t>(id)) {
    case kPropKind:
    case kPropFlag1:
    case kPropFlag2:
    case kPropValue:
    case kPropMeasureA:
    case kPropMeasureB:
      break;
    default:
      return RequestStatus::kNotMine;
  }
  // A frozen document drops the set but reports success. The value has not been read yet, so a
  // missing one goes unreported here.
  if (IsFrozen()) return RequestStatus::kDone;
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(id)) {
    case kPropKind:
      // Values outside 0 to 2, such as -1 or 3, are refused rather than clamped, and the stored
      // kind stays.
      if (value < 0 || value > kLastKind) return RequestStatus::kFailed;
      options->kind = static_cast<uint16_t>(value);
      break;
    case kPropFlag1:
    case kPropFlag2: {
      const uint16_t flag = id == kPropFlag1 ? kFlag1 : kFlag2;
      // Any nonzero value sets the bit, and the other flag is kept: with flags 0x3, clearing
      // kFlag2 leaves 0x1.
      options->flags = static_cast<uint16_t>(value ? options->flags | flag : options->flags & ~flag);
      break;
    }
    case kPropValue:
      options->value = static_cast<uint16_t>(value);
      break;
    case kPropMeasureA:
      options->measureA = value;
      break;
    // Only kPropMeasureB can arrive here, because the earlier switch has turned away every id not
    // listed. An id added there needs its own case here, or it would write measureB.
    default:
      options->measureB = value;
      break;
  }
  return RequestStatus::kDone;
}

}  // namespace scx
