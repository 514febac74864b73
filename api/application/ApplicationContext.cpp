#include "api/application/ApplicationContext.h"

#include <new>

#include "api/application/DebugContext.h"
#include "document/Application.h"

namespace scx {

namespace {

// The release the library reports to hosts.
constexpr uint16_t kReleaseMajor = 97;
constexpr uint16_t kReleaseMinor = 0;

constexpr uint16_t kLocked = kBlockedWhenLocked;

// Help ids live in a resource module outside the library; none are known
// here. The children 165, 70, 217, 218, 31, 670 and 602 and the properties
// 264 and 254 are listed for hosts only: no API object of this library
// answers them, and nothing here gives them a meaning.
// clang-format off
constexpr uint16_t kClassTable[] = {
    CApplicationContext::kApiType,
    kApiTypeApplication, 0, 0,
    kApiTypeFoundry, 0, 0,
    kApiTypeDefaultFoundry, 0, 0,
    kApiTypeScratchFoundry, 0, 0,
    kApiTypeAppPreferences, 0, 0,
    165, 0, 0,
    70, 0, 0,
    217, 0, 0,
    218, 0, 0,
    31, 0, 0,
    670, 1, kTypeLanguage, 0,
    602, 0, 0,
    602, 1, kValueText, 0,
    kApiTypeActiveFoundry, 0, 0,
    kApiTypeFileProtection, 0, 0,
    kApiTypeDocument, 0, 0,
    kApiTypeDebugTrace, 0, 0,
    0};
// clang-format on

// The nine argument types of the content placement are not known; they
// read as 0.
// clang-format off
constexpr uint16_t kPrimitiveTable[] = {
    CApplicationContext::kApiType,
    kOpListStackKeys, 1, kValueShort, 0, 0,
    kOpMakeStackCurrent, 2, kTypeStackSelector, kValueLong, 0, 0,
    kOpContentPlacement, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, kLocked, 0,
    251, 0, kLocked, 0,
    kOpClearScratchFoundry, 0, kLocked, 0,
    kOpGetNamedProperty, 1, kValueText, 0, 0,
    kOpSetNamedProperty, 2, kValueText, kValueText, kLocked, 0,
    kOpListNamedProperties, 0, 0, 0,
    kOpRemoveNamedProperty, 1, kValueText, kLocked, 0,
    kOpHasNamedProperty, 1, kValueText, kLocked, 0,
    0};
// clang-format on

// clang-format off
constexpr uint16_t kPropertyTable[] = {
    CApplicationContext::kApiType,
    kPropLanguage, kTypeLanguage, kAccessReadWrite, kLocked, 0,
    kPropTargetKind, kValueShort, kAccessReadWrite, kLocked, 0,
    kPropHasDocumentJustRead, kValueShort, kAccessRead, kLocked, 0,
    kPropLibraryFileName, kValueText, kAccessRead, kLocked, 0,
    264, kTypeBoolean, kAccessRead, kLocked, 0,
    kPropCurrentDirectoryAlias, kValueText, kAccessRead, kLocked, 0,
    kPropReleaseMajor, kValueShort, kAccessRead, kLocked, 0,
    kPropReleaseMinor, kValueShort, kAccessRead, kLocked, 0,
    kPropCurrentDirectory, kValueText, kAccessRead, kLocked, 0,
    kPropProgramDirectory, kValueText, kAccessRead, kLocked, 0,
    254, kTypeBoolean, kAccessRead, kLocked, 0,
    kPropWindowsDirectory, kValueText, kAccessRead, kLocked, 0,
    0};
// clang-format on

}  // namespace

void CApplicationContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CApplicationContext", buffer, size);
}

const uint16_t* CApplicationContext::ClassTable() { return kClassTable; }
const uint16_t* CApplicationContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CApplicationContext::PropertyTable() { return kPropertyTable; }

CContext* CApplicationContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // The other children are the API objects of foundries, documents and
  // preferences, made as those objects come.
  if (childType == kApiTypeDebugTrace) return new (std::nothrow) CDebugContext();
  return childType == kApiType ? this : nullptr;
}

RequestStatus CApplicationContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  switch (operation) {
    case kOpSetProperty:
      return SetProperty(request);
    case kOpGetProperty:
      return GetProperty(request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CApplicationContext::SetProperty(CRequest& request) {
  int16_t id = 0;
  int16_t value = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (!application_) return RequestStatus::kNotMine;
  switch (static_cast<uint16_t>(id)) {
    case kPropLanguage:
      if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
      application_->SetLanguage(static_cast<uint16_t>(value));
      return RequestStatus::kDone;
    case kPropTargetKind:
      if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
      application_->SetTargetKind(static_cast<uint16_t>(value));
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CApplicationContext::GetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (!application_) return RequestStatus::kNotMine;
  uint16_t value = 0;
  switch (static_cast<uint16_t>(id)) {
    case kPropTargetKind:
      value = application_->TargetKind();
      break;
    case kPropHasDocumentJustRead:
      value = application_->HasDocumentJustRead() ? 1 : 0;
      break;
    case kPropLanguage:
      value = application_->Language();
      break;
    case kPropReleaseMajor:
      value = kReleaseMajor;
      break;
    case kPropReleaseMinor:
      value = kReleaseMinor;
      break;
    default:
      // Directory paths and the library's file name come with their services.
      return RequestStatus::kNotMine;
  }
  request.AddResultShort(1);
  request.AddResultShort(static_cast<int16_t>(value));
  return RequestStatus::kDone;
}

RequestStatus CApplicationContext::AfterDescribe(CCommandStack&, CRequest& request) {
  request.AddResultShort(0);
  return RequestStatus::kDone;
}

Decision CApplicationContext::IsPrimitiveEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }
Decision CApplicationContext::IsPropertyEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }

}  // namespace scx
