#include "apiobjects/application/FileProtectContext.h"

#include <memory>

#include "application/PropertyAnswer.h"
#include "document/app/Application.h"
#include "storage/DocumentStorageCache.h"

namespace scx {

namespace {

constexpr uint16_t kOpReadProtection = 24;
constexpr uint16_t kOpPushSettings = 220;
constexpr uint16_t kOpPopSettings = 221;

constexpr uint16_t kPropFirstRequirement = 323;
constexpr uint16_t kPropSecondRequirement = 71;
constexpr uint16_t kPropMode = 526;
constexpr uint16_t kPropFirstText = 527;
constexpr uint16_t kPropThirdText = 483;

// The reader of the stream answers this for data it could not read.
constexpr uint16_t kProtectionReadError = 1;

constexpr uint16_t kClassTable[] = {CFileProtectContext::kApiType, 0};
// clang-format off
constexpr uint16_t kPrimitiveTable[] = {
    CFileProtectContext::kApiType,
    kOpReadProtection, 2, kValueShort, kValueText, 0, 0,
    kOpPushSettings, 0, 0, 0,
    kOpPopSettings, 0, 0, 0,
    0};
constexpr uint16_t kPropertyTable[] = {
    CFileProtectContext::kApiType,
    kPropFirstRequirement, kTypeBoolean, kAccessReadWrite, 0, 0,
    kPropSecondRequirement, kTypeBoolean, kAccessReadWrite, 0, 0,
    kPropMode, kValueShort, kAccessReadWrite, 0, 0,
    kPropFirstText, kValueText, kAccessReadWrite, 0, 0,
    kPropThirdText, kValueText, kAccessReadWrite, 0, 0,
    0};
// clang-format on

}  // namespace

void CFileProtectContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CFileProtectContext", buffer, size);
}

const uint16_t* CFileProtectContext::ClassTable() { return kClassTable; }
const uint16_t* CFileProtectContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CFileProtectContext::PropertyTable() { return kPropertyTable; }

RequestStatus CFileProtectContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (!application_) return RequestStatus::kNotMine;
  switch (operation) {
    case kOpPushSettings:
      return application_->PushDefaultFileProtectSettings() ? RequestStatus::kDone : RequestStatus::kFailed;
    case kOpPopSettings: {
      // The application's own first record stays.
      CFileProtectSettings* top = application_->TopFileProtectSettings();
      return top && top->GetBelow() && application_->PopSettings() ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpReadProtection:
      return ReadProtection(request);
    default:
      break;
  }
  CFileProtectSettings* settings = application_->TopFileProtectSettings();
  if (!settings) return RequestStatus::kNotMine;
  if (operation == kOpSetProperty) return SetProperty(*settings, request);
  if (operation == kOpGetProperty) return GetProperty(*settings, request);
  return RequestStatus::kNotMine;
}

RequestStatus CFileProtectContext::ReadProtection(CRequest& request) {
  int16_t property = 0;
  const char* name = nullptr;
  if (!request.GetArgShort(1, &property) || property != kPropMode || !request.GetArgString(2, &name)) {
    return RequestStatus::kFailed;
  }
  uint8_t value = 0;
  std::unique_ptr<char[]> first;
  std::unique_ptr<char[]> second;
  // A file that is no document storage keeps no protection data: it is not
  // protected, and the open reports what it is. Only data that is there and
  // cannot be read fails the check.
  const std::string file(name);
  const bool wasOpen = IsCachedDocumentStorage(file, StorageReuse::kAnyMode, StorageMode::kReadOnly);
  FileStatus opened = FileStatus::kDone;
  if (OpenDocumentStorage(file, StorageReuse::kAnyMode, StorageMode::kReadOnly, &opened)) {
    uint16_t status = application_->ReadFileProtectionStream(name, &value, &first, &second);
    if (!wasOpen) CloseDocumentStorage();
    if (status == kProtectionReadError) return RequestStatus::kFailed;
    if (status != 0) value = 0;
  }
  request.AddResultShort(static_cast<int16_t>(value));
  request.AddResultString(first ? first.get() : "");
  request.AddResultString(second ? second.get() : "");
  return RequestStatus::kDone;
}

RequestStatus CFileProtectContext::SetProperty(CFileProtectSettings& settings, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  int16_t word = 0;
  const char* text = nullptr;
  switch (static_cast<uint16_t>(id)) {
    case kPropFirstRequirement:
    case kPropSecondRequirement:
    case kPropMode: {
      if (!request.GetArgShort(2, &word)) return RequestStatus::kFailed;
      uint16_t* field = id == kPropMode               ? &settings.checkMode
                        : id == kPropFirstRequirement ? &settings.firstRequirement
                                                      : &settings.secondRequirement;
      *field = static_cast<uint16_t>(word);
      return RequestStatus::kDone;
    }
    case kPropFirstText:
    case kPropThirdText:
      if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
      if (id == kPropFirstText) {
        settings.SetFirstText(text);
      } else {
        settings.SetThirdText(text);
      }
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFileProtectContext::GetProperty(CFileProtectSettings& settings, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(id)) {
    case kPropFirstRequirement:
      return AnswerShort(request, static_cast<int16_t>(settings.firstRequirement));
    case kPropSecondRequirement:
      return AnswerShort(request, static_cast<int16_t>(settings.secondRequirement));
    case kPropMode:
      return AnswerShort(request, static_cast<int16_t>(settings.checkMode));
    // The user's protection text is never handed back.
    case kPropThirdText:
      return AnswerText(request, settings.GetThirdText());
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
