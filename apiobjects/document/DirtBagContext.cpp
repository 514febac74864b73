/*
 * Lets API requests read, fill, empty, rewind, remove and name a byte bag held by reference.
 * Handle looks the bag up first and declines the request if there is none, so the helpers that
 * take a bag can rely on it. The read position lives in the bag and not in this object, so two API
 * objects on one bag would move the same position. A read starts where the previous one stopped.
 */
#include "apiobjects/document/DirtBagContext.h"

#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/DirtBag.h"
#include "document/foundry/Foundry.h"

namespace scx {

namespace {

constexpr uint16_t kOpRead = 123;
constexpr uint16_t kOpAppend = 124;
constexpr uint16_t kOpEmpty = 62;
constexpr uint16_t kOpRewind = 103;
constexpr uint16_t kOpRemove = 6;

constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropSize = 30;

constexpr uint16_t kLocked = kBlockedWhenLocked;

// clang-format off
constexpr uint16_t kClassTable[] = {CDirtBagContext::kApiType, CDirtBagContext::kApiType, 0, 21050, 0};
// A row holds the id, the argument count, that many type codes, the lock flag and the name id. The
// count must match the types that follow, or the rows after it would be read out of step. Reading
// carries no lock flag, so it differs from the operations that change the bag or its position.
constexpr uint16_t kPrimitiveTable[] = {
    CDirtBagContext::kApiType,
    kOpRead, 1, kValueLong, 0, 19527,
    kOpAppend, 2, kValueText, kValueLong, kLocked, 19528,
    kOpEmpty, 0, kLocked, 19529,
    kOpRewind, 0, kLocked, 19530,
    kOpRemove, 0, kLocked, 20152,
    0};
constexpr uint16_t kPropertyTable[] = {
    CDirtBagContext::kApiType,
    kPropName, kValueText, kAccessReadWrite, kLocked, 21051,
    kPropSize, kValueLong, kAccessRead, 0, 21052,
    0};
// clang-format on

}  // namespace

void CDirtBagContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CDirtBagContext", buffer, size); }

const uint16_t* CDirtBagContext::ClassTable() { return kClassTable; }
const uint16_t* CDirtBagContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CDirtBagContext::PropertyTable() { return kPropertyTable; }

Decision CDirtBagContext::IsPrimitiveEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }
Decision CDirtBagContext::IsPropertyEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }

CContext* CDirtBagContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // The object stands in as its own child for type 601, so nothing is allocated and no second
  // reference is taken.
  return childType == kApiType ? this : nullptr;
}

// The lookup is repeated for each request rather than cached. An empty handle and an object of
// another type both give null.
CDirtBag* CDirtBagContext::Bag() const {
  CObjectHandle* handle = bag_.Handle();
  return handle ? dynamic_cast<CDirtBag*>(handle->GetObject()) : nullptr;
}

RequestStatus CDirtBagContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CDirtBag* bag = Bag();
  if (!bag) return RequestStatus::kNotMine;
  switch (operation) {
    case kOpRead:
      return Read(*bag, request);
    case kOpAppend:
      return Append(*bag, request);
    case kOpEmpty:
      bag->Clear();
      return RequestStatus::kDone;
    case kOpRewind:
      bag->Rewind();
      return RequestStatus::kDone;
    case kOpRemove:
      return Remove();
    case kOpGetProperty:
      return GetProperty(*bag, request);
    case kOpSetProperty:
      return SetProperty(*bag, request);
    default:
      return RequestStatus::kNotMine;
  }
}

// A count past the bytes left reads what is left, and a read never answers
// more than one result holds: the position advances by what was answered.
RequestStatus CDirtBagContext::Read(CDirtBag& bag, CRequest& request) {
  int32_t count = 0;
  if (!ReadValueArg(request, 1, &count) || count < 0) return RequestStatus::kFailed;
  const uint32_t size = bag.GetSize();
  // The comparison comes first because the subtraction is unsigned: size 10 with position 12 would
  // wrap to a huge number. With size 100, position 90 and a count of 50, n is 10.
  uint32_t n = size > bag.GetReadPosition() ? size - bag.GetReadPosition() : 0;
  if (static_cast<uint32_t>(count) < n) n = static_cast<uint32_t>(count);
  if (n > kMaxReadBytes) n = kMaxReadBytes;
  // A length of 0 would have the list measure the bytes as a terminated text.
  const bool added =
      n ? request.AddResultString(reinterpret_cast<const char*>(bag.GetReadPointer()), n) : request.AddResultString("");
  if (!added) return RequestStatus::kFailed;
  // The position moves only after the result was stored, so a failed answer leaves the same bytes
  // for the next read.
  bag.Advance(n);
  return RequestStatus::kDone;
}

// Only bytes the text holds are taken: a count past its end, or below 0,
// is refused and nothing is appended.
RequestStatus CDirtBagContext::Append(CDirtBag& bag, CRequest& request) {
  CRequestValue text(nullptr);
  int32_t count = 0;
  if (!request.Args().GetValue(1, kValueText, &text) || !ReadValueArg(request, 2, &count)) {
    return RequestStatus::kFailed;
  }
  // The stored length counts the terminator.
  const size_t length = text.DataSize() ? text.DataSize() - 1 : 0;
  // The text "abc" has a data size of 4 and a length of 3, so counts 0 to 3 pass and 4 fails.
  if (count < 0 || static_cast<size_t>(count) > length) return RequestStatus::kFailed;
  return bag.Append(text.Text(), static_cast<uint32_t>(count)) ? RequestStatus::kDone : RequestStatus::kFailed;
}

RequestStatus CDirtBagContext::Remove() {
  CObjectHandle* handle = bag_.Handle();
  // The foundry that owns the bag is found through the handle, as this object keeps no pointer to
  // it. Without one nothing is removed, yet the request still counts as done.
  if (auto* foundry = handle ? dynamic_cast<CFoundry*>(handle->Owner()) : nullptr) foundry->RemoveDirtBag(bag_);
  return RequestStatus::kDone;
}

RequestStatus CDirtBagContext::GetProperty(CDirtBag& bag, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(id)) {
    case kPropName:
      return AnswerText(request, bag.GetName().c_str());
    case kPropSize:
      return AnswerLong(request, static_cast<int32_t>(bag.GetSize()));
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDirtBagContext::SetProperty(CDirtBag& bag, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  // The size follows from the bytes held, so the name is the one property that can be set.
  if (static_cast<uint16_t>(id) != kPropName) return RequestStatus::kNotMine;
  const char* name = nullptr;
  if (!request.GetArgString(2, &name)) return RequestStatus::kFailed;
  bag.SetName(name, CDirtBag::Register::kYes);
  return RequestStatus::kDone;
}

}  // namespace scx
