/*
 * Lets a host read and change one bookmark through numbered properties. The constructor settles
 * which bookmark the object stands for and keeps a reference to it, not the foundry. Handle passes
 * on just the two property operations, and each of them gets the bookmark from the reference again
 * before using it, so an object without a bookmark can exist but fails its known properties.
 * Values travel as short integers, including the option bits, which are read as 0 or 1.
 */
#include "apiobjects/document/markers/BookMarkContext.h"

#include <string>

#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "text/markers/BookMark.h"

namespace scx {

namespace {

// Ids above 32767 do not fit the signed short in which a request carries them: 32855 arrives as
// -32681. The property methods therefore cast the id back to uint16_t before comparing it.
constexpr uint16_t kPropValue = 32855;
constexpr uint16_t kPropUnanswered = 32856;
constexpr uint16_t kPropTransient = 32857;
constexpr uint16_t kPropFirstOption = 512;
constexpr uint16_t kPropBothOptions = 653;
constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropMarkerName = 317;
constexpr uint16_t kPropFailing = 643;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CBookMarkContext::kApiType,
    CBookMarkContext::kApiType, 0, 22485,
    CBookMarkContext::kChildByMarkerName, 0, 22486,
    0};

constexpr uint16_t kPrimitiveTable[] = {CBookMarkContext::kApiType, 0};

constexpr uint16_t kPropertyTable[] = {
    CBookMarkContext::kApiType,
    kPropValue, kTypeBoolean, kAccessReadWrite, 0, 21061,
    kPropUnanswered, kTypeBoolean, kAccessReadWrite, 0, 21062,
    kPropTransient, kTypeBoolean, kAccessReadWrite, 0, 21063,
    kPropFirstOption, kTypeBoolean, kAccessReadWrite, 0, 21064,
    kPropBothOptions, kTypeBoolean, kAccessReadWrite, 0, 22557,
    kPropName, kValueText, kAccessReadWrite, 0, 21051,
    kPropMarkerName, kValueText, kAccessRead, 0, 21065,
    kPropFailing, kValueLong, kAccessRead, 0, 22400,
    0};
// clang-format on

}  // namespace

CBookMarkContext::CBookMarkContext(const CFoundry& foundry, const char* name, uint16_t type) {
  if (name && *name)
    bookmark_ = type == kApiType ? FindBookmarkByName(foundry, name) : FindBookmarkByMarkerName(foundry, name);
  // Covers a missing name as well as a search without result. If the foundry has no bookmark at
  // all, the reference stays empty.
  if (bookmark_.IsEmpty()) {
    if (CBookMark* first = FirstBookmark(foundry)) bookmark_ = CObjRef(first->Handle());
  }
}

void CBookMarkContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CBookMarkContext", buffer, size); }

const uint16_t* CBookMarkContext::ClassTable() { return kClassTable; }
const uint16_t* CBookMarkContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CBookMarkContext::PropertyTable() { return kPropertyTable; }

// Both types lead back to this same object, so nothing is allocated and the type does not change
// which bookmark it shows.
CContext* CBookMarkContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType || childType == kChildByMarkerName ? this : nullptr;
}

RequestStatus CBookMarkContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  switch (operation) {
    case kOpGetProperty:
      return GetProperty(request);
    case kOpSetProperty:
      return SetProperty(request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CBookMarkContext::GetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  CBookMark* bookmark = CBookMark::Of(bookmark_.Handle());
  // This first switch separates the two refusals: an unknown id is kNotMine whether or not there
  // is a bookmark, while a known id without a bookmark is kFailed. The second switch can then use
  // the pointer without a test.
  switch (static_cast<uint16_t>(id)) {
    case kPropValue:
    case kPropTransient:
    case kPropFirstOption:
    case kPropBothOptions:
    case kPropName:
    case kPropMarkerName:
    case kPropFailing:
      if (!bookmark) return RequestStatus::kFailed;
      break;
    default:
      return RequestStatus::kNotMine;
  }
  switch (static_cast<uint16_t>(id)) {
    case kPropValue:
      return AnswerShort(request, static_cast<int16_t>(bookmark->Value()));
    case kPropTransient:
      return AnswerShort(request, static_cast<int16_t>(bookmark->Transient()));
    case kPropFirstOption:
      return AnswerShort(request, (bookmark->Options() & CBookMark::kOption1) ? 1 : 0);
    case kPropBothOptions:
      return AnswerShort(request, (bookmark->Options() & CBookMark::kOption2) ? 1 : 0);
    case kPropName:
      return AnswerText(request, bookmark->OwnName().c_str());
    case kPropMarkerName:
      return AnswerText(request, bookmark->GetMarkerName().c_str());
    default:
      // Declared readable, answered by nobody.
      return RequestStatus::kFailed;
  }
}

RequestStatus CBookMarkContext::SetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  // Ids outside these four are turned away before the bookmark or the value is looked at, so they
  // get kNotMine even when both are missing.
  if (property != kPropValue && property != kPropTransient && property != kPropFirstOption &&
      property != kPropBothOptions)
    return RequestStatus::kNotMine;
  CBookMark* bookmark = CBookMark::Of(bookmark_.Handle());
  int16_t value = 0;
  if (!bookmark || !request.GetArgShort(2, &value)) return RequestStatus::kFailed;
  const auto word = static_cast<uint16_t>(value);
  switch (property) {
    case kPropValue:
      bookmark->SetValue(word);
      break;
    case kPropTransient:
      bookmark->SetTransient(word);
      break;
    case kPropFirstOption: {
      // SetOptions takes the whole option word, so the present bits are read first and only
      // kOption1 is changed. Passing the single bit alone would wipe the others. Any nonzero value
      // sets it, and zero clears it.
      const uint16_t options = bookmark->Options();
      bookmark->SetOptions(
          static_cast<uint16_t>(word ? options | CBookMark::kOption1 : options & ~CBookMark::kOption1));
      break;
    }
    // Only kPropBothOptions can arrive here, given the test at the top. A property added to that
    // test needs its own case, or it would change these two option bits.
    default: {
      constexpr uint16_t both = CBookMark::kOption1 | CBookMark::kOption2;
      const uint16_t options = bookmark->Options();
      bookmark->SetOptions(static_cast<uint16_t>(word ? options | both : options & ~both));
      break;
    }
  }
  return RequestStatus::kDone;
}

}  // namespace scx
