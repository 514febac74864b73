/*
 * Gives hosts two services: the application's stack of file protection settings, and the
 * protection data stored in a named file. Gets and sets act on the top settings record, which the
 * push and pop operations change, so the same property may read differently after either. Reading
 * a file's protection leaves those records alone: it opens the file's document storage, reads one
 * stream and closes the storage again unless it was open before. The application is borrowed, and
 * without it every operation answers kNotMine.
 */
#include "apiobjects/application/FileProtectContext.h"

#include <memory>

#include "application/PropertyAnswer.h"
#include "document/app/Application.h"
#include "storage/DocumentStorageCache.h"
#include "storage/Win32File.h"

namespace scx {

namespace {

// 24 and 61 take the same arguments and run the same code; 24 puts the protection value ahead of
// the two texts and 61 leaves it out.
constexpr uint16_t kOpReadProtection = 24;
constexpr uint16_t kOpReadTexts = 61;
constexpr uint16_t kOpRefused = 147;
constexpr uint16_t kOpPushSettings = 220;
constexpr uint16_t kOpPopSettings = 221;

constexpr uint16_t kPropFirstRequirement = 323;
constexpr uint16_t kPropSecondRequirement = 71;
constexpr uint16_t kPropMode = 526;
constexpr uint16_t kPropCheckResult = 189;
constexpr uint16_t kPropFirstText = 527;
constexpr uint16_t kPropSecondText = 210;
constexpr uint16_t kPropThirdText = 483;

// The selectors of 24 and 61: both texts, or the second one only.
constexpr int16_t kSelectBothTexts = kPropMode;
// With this selector the first text is not read, and its place in the results holds an empty
// string.
constexpr int16_t kSelectSecondText = 109;

constexpr uint16_t kSelector = 0x83b1;
constexpr uint16_t kModeType = 0x83c1;
constexpr uint16_t kResultType = 0x8e01;
constexpr uint16_t kLocked = kBlockedWhenLocked;

// The reader of the stream answers this for data it could not read.
constexpr uint16_t kProtectionReadError = 1;

// The API type comes first, then entries of id, argument count, argument types and name id, and a
// 0 closes the table. The only entry here is the object itself, with no arguments.
constexpr uint16_t kClassTable[] = {CFileProtectContext::kApiType, CFileProtectContext::kApiType, 0, 21022, 0};
// clang-format off
constexpr uint16_t kPrimitiveTable[] = {
    CFileProtectContext::kApiType,
    kOpReadProtection, 2, kSelector, kValueText, 0, 19650,
    kOpRefused, 2, kSelector, kValueLong, 0, 19651,
    kOpReadTexts, 2, kSelector, kValueText, 0, 19652,
    kOpPushSettings, 0, kLocked, 19653,
    kOpPopSettings, 0, kLocked, 19654,
    0};
// 483 has one entry to read and one to write.
constexpr uint16_t kPropertyTable[] = {
    CFileProtectContext::kApiType,
    kPropFirstText, kValueText, kAccessReadWrite, kLocked, 21464,
    kPropSecondText, kValueText, kAccessRead, kLocked, 21466,
    kPropThirdText, kValueText, kAccessRead, kLocked, 21467,
    kPropThirdText, kValueText, kAccessWrite, kLocked, 21467,
    kPropCheckResult, kResultType, kAccessReadWrite, kLocked, 21465,
    kPropMode, kModeType, kAccessReadWrite, kLocked, 21338,
    kPropFirstRequirement, kTypeBoolean, kAccessReadWrite, kLocked, 21468,
    kPropSecondRequirement, kTypeBoolean, kAccessReadWrite, kLocked, 21469,
    0};
// clang-format on

// Whether the file itself does not open, as against a file that opens but
// holds no document storage; then its status is the answer. A host's
// callback stream counts as one that opens.
bool FileDoesNotOpen(const std::string& name, FileStatus* status) {
  // Compares at most the first two characters of the name with the whole constant, so what follows
  // them does not matter. A name shorter than that is no error.
  if (name.compare(0, 2, kCallbackStreamName) == 0) return false;
  CWin32File file(name);
  // Opened only to learn the status and closed at once; *status is written only when the open
  // fails.
  FileStatus opened = file.Open(kStreamOpenForRead);
  if (IsDone(opened)) {
    file.Close();
    return false;
  }
  *status = opened;
  return true;
}

}  // namespace

void CFileProtectContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CFileProtectContext", buffer, size);
}

const uint16_t* CFileProtectContext::ClassTable() { return kClassTable; }
const uint16_t* CFileProtectContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CFileProtectContext::PropertyTable() { return kPropertyTable; }

// Push, pop and the file operations come before the top record is fetched, because they do not
// need one. Gets and sets work on that record and answer kNotMine when there is none.
RequestStatus CFileProtectContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (!application_) return RequestStatus::kNotMine;
  switch (operation) {
    case kOpPushSettings:
      return application_->PushDefaultFileProtectSettings() ? RequestStatus::kDone : RequestStatus::kFailed;
    case kOpPopSettings: {
      // The application's own first record stays.
      CFileProtectSettings* top = application_->TopFileProtectSettings();
      // A record may go only if another lies below it: with two records a pop leaves one, and the
      // next pop fails.
      return top && top->GetBelow() && application_->PopSettings() ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpReadProtection:
    case kOpReadTexts:
    case kOpRefused:
      return ReadProtection(operation, request);
    default:
      break;
  }
  CFileProtectSettings* settings = application_->TopFileProtectSettings();
  if (!settings) return RequestStatus::kNotMine;
  if (operation == kOpSetProperty) return SetProperty(*settings, request);
  if (operation == kOpGetProperty) return GetProperty(*settings, request);
  return RequestStatus::kNotMine;
}

// Answers the protection value, for operation 24 only, and then two texts. On a failure to open or
// read, the single result is the status number instead, so a host must look at the request's
// status before it reads the results.
RequestStatus CFileProtectContext::ReadProtection(uint16_t operation, CRequest& request) {
  // 147 is listed for hosts but refused whatever it is given.
  if (operation == kOpRefused) return RequestStatus::kFailed;
  int16_t selector = 0;
  const char* name = nullptr;
  if (!request.GetArgShort(1, &selector) || !request.GetArgString(2, &name)) return RequestStatus::kFailed;
  const bool bothTexts = selector == kSelectBothTexts;
  // Only 526 and 109 are accepted; any other selector fails before the file is touched.
  if (!bothTexts && selector != kSelectSecondText) return RequestStatus::kFailed;
  uint8_t value = 0;
  std::unique_ptr<char[]> first;
  std::unique_ptr<char[]> second;
  // A file that opens but is no document storage keeps no protection data:
  // it is not protected, and the open reports what it is. A file that does
  // not open, or data that is there and cannot be read, fails with its
  // status.
  const std::string file(name);
  // Has to be asked before the open below, which would make the answer yes in any case.
  const bool wasOpen = IsCachedDocumentStorage(file, StorageReuse::kAnyMode, StorageMode::kReadOnly);
  FileStatus opened = FileStatus::kDone;
  if (OpenDocumentStorage(file, StorageReuse::kAnyMode, StorageMode::kReadOnly, &opened)) {
    // A null in place of the first holder tells the reader that this text is not wanted.
    uint16_t status = application_->ReadFileProtectionStream(name, &value, bothTexts ? &first : nullptr, &second);
    // Storage that was open already belongs to some other user, so only storage opened by this
    // call is closed. This comes before the status is looked at, so the failing path closes it
    // too.
    if (!wasOpen) CloseDocumentStorage();
    if (status == kProtectionReadError) {
      request.AddResultShort(static_cast<int16_t>(status));
      return RequestStatus::kFailed;
    }
    // Any status other than 0 and the read error counts as not protected, whatever the reader may
    // have left in value.
    if (status != 0) value = 0;
  } else if (FileDoesNotOpen(file, &opened)) {
    // FileDoesNotOpen has replaced the storage status with that of the plain file, and this is the
    // one reported.
    request.AddResultShort(static_cast<int16_t>(opened));
    return RequestStatus::kFailed;
  }
  // A file that opens but holds no document storage also arrives here, with value still 0 and both
  // texts missing.
  if (operation == kOpReadProtection) request.AddResultShort(static_cast<int16_t>(value));
  // Missing texts are sent as empty strings, which keeps the count and order of the results fixed:
  // three for 24 and two for 61.
  request.AddResultString(first ? first.get() : "");
  request.AddResultString(second ? second.get() : "");
  return RequestStatus::kDone;
}

// Changes the top record in place, so the new value is gone once that record is popped.
RequestStatus CFileProtectContext::SetProperty(CFileProtectSettings& settings, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  int16_t word = 0;
  const char* text = nullptr;
  switch (static_cast<uint16_t>(id)) {
    case kPropFirstRequirement:
    case kPropSecondRequirement:
    case kPropMode:
    case kPropCheckResult: {
      // The four word properties share this read, and the word is stored as it comes, with no
      // check of its range.
      if (!request.GetArgShort(2, &word)) return RequestStatus::kFailed;
      // The last arm needs no test: of the four ids that reach this case only 71 is left.
      uint16_t* field = id == kPropMode               ? &settings.checkMode
                        : id == kPropCheckResult      ? &settings.checkResult
                        : id == kPropFirstRequirement ? &settings.firstRequirement
                                                      : &settings.secondRequirement;
      *field = static_cast<uint16_t>(word);
      return RequestStatus::kDone;
    }
    case kPropFirstText:
      // Unlike the third text below, this one is required; without it the record keeps its old
      // text.
      if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
      settings.SetFirstText(text);
      return RequestStatus::kDone;
    // The user's name may be missing: the field is then left empty.
    case kPropThirdText:
      // The outcome is left unchecked on purpose, and text starts as null for the case that the
      // argument is missing.
      request.GetArgString(2, &text);
      settings.SetThirdText(text);
      return RequestStatus::kDone;
    default:
      // The second text, 210, ends here as well: the table lists it for reading only.
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFileProtectContext::GetProperty(CFileProtectSettings& settings, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(id)) {
    case kPropFirstRequirement:
      // The casts keep all 16 bits, so a word of 0xffff goes out as -1 and comes back through
      // SetProperty as 0xffff.
      return AnswerShort(request, static_cast<int16_t>(settings.firstRequirement));
    case kPropSecondRequirement:
      return AnswerShort(request, static_cast<int16_t>(settings.secondRequirement));
    case kPropMode:
      return AnswerShort(request, static_cast<int16_t>(settings.checkMode));
    case kPropCheckResult:
      return AnswerShort(request, static_cast<int16_t>(settings.checkResult));
    case kPropFirstText:
      return AnswerText(request, settings.GetFirstText());
    case kPropSecondText:
      return AnswerText(request, settings.GetSecondText());
    case kPropThirdText:
      return AnswerText(request, settings.GetThirdText());
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
