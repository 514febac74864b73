/*
 * Carries property, author and reset requests to a document's information record, and hands out a
 * field manager for the same document. Handle is the gate: without a record it declines the
 * request, so GetProperty, SetProperty and Authors use info_ untested and must be reached through
 * it. It also reads the property id, while the helpers read the remaining arguments. Changes go
 * straight to the record, and nothing is cached here.
 */
#include "apiobjects/document/DocInfoContext.h"

#include <new>

#include "apiobjects/document/DocInfoFieldManagerContext.h"
#include "application/PropertyAnswer.h"
#include "application/UIDocContext.h"
#include "document/app/Application.h"
#include "document/info/DocInfo.h"
#include "routing/EngineRequests.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kOpAddAuthor = 162;
// Author changes are primitives and not property sets because they carry two texts, a name and
// initials, where a property set carries one value.
constexpr uint16_t kOpSetAuthor = 189;
constexpr uint16_t kOpResetForNewDocument = 137;

constexpr uint16_t kPropName = 29;
// Property ids and primitive ids are separate number ranges: 162 is also kOpAddAuthor. Handle
// switches on the operation, and the property helpers switch on argument 1.
constexpr uint16_t kPropDescription = 162;
constexpr uint16_t kPropSecondText = 197;
constexpr uint16_t kPropAuthor = 523;
constexpr uint16_t kPropCreationTime = 198;
constexpr uint16_t kPropRevisionTime = 211;
constexpr uint16_t kPropEditMinutes = 213;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CDocInfoContext::kApiType,
    CDocInfoContext::kApiType, 0, 0,
    CDocInfoFieldManagerContext::kApiType, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {
    CDocInfoContext::kApiType,
    kOpAddAuthor, 2, kValueText, kValueText, kLocked, 0,
    kOpSetAuthor, 2, kValueText, kValueText, kLocked, 0,
    kOpResetForNewDocument, 0, kLocked, 0,
    0};

// The access column has to agree with SetProperty: the author, the creation time and the edit
// minutes are read-only here and have no case there.
constexpr uint16_t kPropertyTable[] = {
    CDocInfoContext::kApiType,
    kPropName, kValueText, kAccessReadWrite, kLocked, 0,
    kPropDescription, kValueText, kAccessReadWrite, kLocked, 0,
    kPropSecondText, kValueText, kAccessReadWrite, kLocked, 0,
    kPropAuthor, kValueText, kAccessRead, kLocked, 0,
    kPropCreationTime, kValueLong, kAccessRead, kLocked, 0,
    kPropRevisionTime, kValueLong, kAccessReadWrite, kLocked, 0,
    kPropEditMinutes, kValueLong, kAccessRead, kLocked, 0,
    0};
// clang-format on

}  // namespace

void CDocInfoContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CDocInfoContext", buffer, size); }

const uint16_t* CDocInfoContext::ClassTable() { return kClassTable; }
const uint16_t* CDocInfoContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CDocInfoContext::PropertyTable() { return kPropertyTable; }

// A null answer stands for an unknown type as well as for a failed allocation, since the new
// object is made with nothrow.
CContext* CDocInfoContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  if (childType == CDocInfoFieldManagerContext::kApiType)
    return new (std::nothrow) CDocInfoFieldManagerContext(document_);
  return nullptr;
}

RequestStatus CDocInfoContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (!info_) return RequestStatus::kNotMine;
  // Declared ahead of the switch because C++ does not let a case label be reached by jumping past
  // an initialised variable. The braces of the reset case serve the same purpose.
  int16_t id = 0;
  switch (operation) {
    case kOpGetProperty:
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      return GetProperty(static_cast<uint16_t>(id), request);
    case kOpSetProperty:
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      return SetProperty(static_cast<uint16_t>(id), request);
    case kOpAddAuthor:
    case kOpSetAuthor:
      return Authors(operation, request);
    case kOpResetForNewDocument: {
      CApplication* application = GetApplication();
      if (!application) return RequestStatus::kFailed;
      // The reset takes its starting values from the application's defaults, so it fails without
      // an application and leaves the record as it was.
      info_->ResetForNewDocument(application->Defaults());
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocInfoContext::GetProperty(uint16_t property, CRequest& request) {
  switch (property) {
    case kPropName:
      return AnswerText(request, info_->GetName());
    case kPropDescription:
      return AnswerText(request, info_->GetDescription());
    case kPropSecondText:
      return AnswerText(request, info_->GetSecondText());
    case kPropAuthor:
      return AnswerText(request, info_->GetAuthor());
    case kPropCreationTime:
      return AnswerLong(request, static_cast<int32_t>(info_->GetCreationTime()));
    case kPropRevisionTime:
      return AnswerLong(request, static_cast<int32_t>(info_->GetRevisionTime()));
    case kPropEditMinutes:
      return AnswerLong(request, static_cast<int32_t>(info_->GetTotalEditMinutes()));
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocInfoContext::SetProperty(uint16_t property, CRequest& request) {
  // A document whose user-interface record is frozen keeps its values.
  if (CUIDocContext::IsCurrentRecordFrozen()) return RequestStatus::kDone;
  const char* text = nullptr;
  int32_t value = 0;
  switch (property) {
    case kPropName:
    case kPropDescription:
    case kPropSecondText:
      // The text is fetched once for the three properties before a setter runs, so a missing
      // argument changes nothing.
      if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
      if (property == kPropName) {
        info_->SetName(text);
      } else if (property == kPropDescription) {
        info_->SetDescription(text);
      } else {
        info_->SetSecondText(text);
      }
      return RequestStatus::kDone;
    case kPropRevisionTime:
      if (!request.GetArgLong(2, &value)) return RequestStatus::kFailed;
      // Long arguments are signed, and the cast restores times above 2147483647: an argument of -1
      // becomes 4294967295. GetProperty casts the opposite way.
      info_->SetRevisionTime(static_cast<uint32_t>(value));
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocInfoContext::Authors(uint16_t operation, CRequest& request) {
  const char* name = nullptr;
  const char* initials = nullptr;
  // Both texts are read before either call, so a request with a name but no initials leaves the
  // authors untouched.
  if (!request.GetArgString(1, &name) || !request.GetArgString(2, &initials)) return RequestStatus::kFailed;
  if (operation == kOpAddAuthor) {
    info_->AddAuthor(name, initials);
  } else {
    info_->SetAuthor(name, initials);
  }
  return RequestStatus::kDone;
}

}  // namespace scx
