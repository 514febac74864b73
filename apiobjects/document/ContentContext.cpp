/*
 * Serves API requests for a content object from three static tables and a little code of its own.
 * Handle keeps the selection hand-over and passes other operations to the base class, while
 * Execute answers gets and sets of four property ids and declines the rest. A hand-over goes from
 * the object's own reference to the pending queue of its root document, and the entry is applied
 * only if it names this object. The two marker functions read one shared table in opposite
 * directions.
 */
#include "apiobjects/document/ContentContext.h"

#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/Document.h"
#include "document/foundry/Selection.h"
#include "routing/ProtocolIds.h"

namespace scx {

namespace {

constexpr uint16_t kPropKind = 479;
constexpr uint16_t kPropCanHoldText = 253;
constexpr uint16_t kPropFirstSwitch = 684;
constexpr uint16_t kPropSecondSwitch = 685;

constexpr uint16_t kTypeKind = 0x8221;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CContentContext::kApiType,
    CContentContext::kApiType, 1, kValueText, 21454,
    0};

// The selection hand-over entries stand twice, as stored.
constexpr uint16_t kPrimitiveTable[] = {
    CContentContext::kApiType,
    kOpTakeSelection, 0, 0, 19514,
    kOpGiveSelection, 0, 0, 19513,
    kOpContentPlacement, 9, 0x2, 0xa4e1, 0xac21, 0x1002, 0x1002, 0x2, 0x1002, 0x1002, 0x2, kBlockedWhenLocked, 19521,
    kOpTakeSelection, 0, 0, 19514,
    kOpGiveSelection, 0, 0, 19513,
    0};

// Being listed here does not mean Execute has a value: ids such as 29 and 411 have no case there
// and come back as kNotMine.
constexpr uint16_t kPropertyTable[] = {
    CContentContext::kApiType,
    kPropKind, kTypeKind, kAccessRead, 0, 21562,
    29, kValueText, kAccessReadWrite, 0, 21051,
    109, kValueText, kAccessReadWrite, 0, 21152,
    411, kTypeBoolean, kAccessRead, 0, 21295,
    41, kTypeBoolean, kAccessRead, 0, 21563,
    kPropCanHoldText, kTypeBoolean, kAccessRead, 0, 21564,
    kPropFirstSwitch, kTypeBoolean, kAccessReadWrite, 0, 22618,
    kPropSecondSwitch, kTypeBoolean, kAccessReadWrite, 0, 22619,
    0};
// clang-format on

struct MarkerKind {
  uint16_t apiType;
  uint16_t kind;
};
// Both lookups take the first match, so each type and each kind must stand here once.
constexpr MarkerKind kMarkerKinds[] = {{309, 1}, {315, 2}, {604, 3}, {608, 4}, {660, 5}};
constexpr uint16_t kPlainMarkerApiType = 474;

}  // namespace

void CContentContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CContentContext", buffer, size); }

Decision CContentContext::IsPropertyEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }

const uint16_t* CContentContext::ClassTable() { return kClassTable; }
const uint16_t* CContentContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CContentContext::PropertyTable() { return kPropertyTable; }

RequestStatus CContentContext::Handle(uint16_t operation, CCommandStack& stack, CRequest& request) {
  if (operation == kOpTakeSelection) return TakePendingSelection(stack, request);
  return CPersistentContext::Handle(operation, stack, request);
}

RequestStatus CContentContext::TakePendingSelection(CCommandStack& stack, CRequest& request) {
  const CObjRef& own = GetObjectRef();
  CObjectHandle* handle = own.Handle();
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  CDocument* root = object ? CDocument::FromRef(object->GetRootDocument()) : nullptr;
  // A null at a step of the chain above ends here as kFailed, and so does an empty queue.
  if (!root || root->FirstPendingObject().IsEmpty()) return RequestStatus::kFailed;
  // This reference keeps the selection alive once it has left the queue, because ApplySelection
  // still needs it.
  CObjRef first = root->FirstPendingObject();
  auto* selection = dynamic_cast<CSelection*>(first.Get());
  // These tests come before the dequeue, so a declined selection stays at the front for another
  // object. Targets are compared by handle, and a selection with a second object is declined too.
  if (!selection || selection->Target().Handle() != handle || selection->SecondObject()) return RequestStatus::kNotMine;
  root->DequeuePendingObject();
  ApplySelection(stack, first);
  request.AddResultShort(1);
  return RequestStatus::kDone;
}

RequestStatus CContentContext::Execute(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpSetProperty && operation != kOpGetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(id)) {
    case kPropFirstSwitch:
    case kPropSecondSwitch:
      // Sets are taken and change nothing; gets read false.
      return operation == kOpSetProperty ? RequestStatus::kDone : AnswerShort(request, 0);
    case kPropCanHoldText:
      return operation == kOpGetProperty ? AnswerShort(request, 1) : RequestStatus::kNotMine;
    case kPropKind:
      // A get of the kind fails outright because this class has no kind to give, while a set is
      // merely declined.
      return operation == kOpGetProperty ? RequestStatus::kFailed : RequestStatus::kNotMine;
    default:
      return RequestStatus::kNotMine;
  }
}

uint16_t CContentContext::MarkerKindFromApiType(uint16_t apiType) {
  for (const MarkerKind& entry : kMarkerKinds) {
    if (entry.apiType == apiType) return entry.kind;
  }
  return 0;
}

uint16_t CContentContext::ApiTypeFromMarkerKind(uint16_t kind) {
  for (const MarkerKind& entry : kMarkerKinds) {
    if (entry.kind == kind) return entry.apiType;
  }
  // Unknown values do not survive a round trip: type 500 gives kind 0, and kind 0 gives 474.
  return kPlainMarkerApiType;
}

}  // namespace scx
