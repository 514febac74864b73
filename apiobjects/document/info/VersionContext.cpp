/*
 * Answers API requests about one stored version of a document: its name, author, dates, numbers
 * and the editors noted in it. The constructor registers a use of the version with the history and
 * the destructor gives it back. Handle calls Version() before it passes a request on, so the
 * private request methods use version_ and history_ without tests of their own and must be reached
 * through Handle. Changes go straight into the stored version, with no copy kept here.
 */
#include "apiobjects/document/info/VersionContext.h"

#include <new>

#include "application/PropertyAnswer.h"
#include "core/strings/DynString.h"
#include "core/values/NamedListNode.h"
#include "document/app/AppDefaults.h"
#include "document/history/StoredVersion.h"
#include "document/history/VersionEditorEntry.h"
#include "document/history/VersionManager.h"

namespace scx {

namespace {

constexpr uint16_t kLong = kValueLong;
constexpr uint16_t kText = kValueText;
constexpr uint16_t kShort = kValueShort;

constexpr uint16_t kOpDescribe = 32;
constexpr uint16_t kOpAddEditor = 131;
constexpr uint16_t kOpSetAuthor = 189;
constexpr uint16_t kOpFromPreferences = 137;

// Kinds of primitive 32.
constexpr int16_t kDescribeEditors = 515;
constexpr int16_t kDescribeInitials = 610;

constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropLatest = 53;
constexpr uint16_t kPropRevisionCount = 196;
constexpr uint16_t kPropCreationDate = 200;
constexpr uint16_t kPropRevisionDate = 201;
constexpr uint16_t kPropAddInitials = 202;
constexpr uint16_t kPropRevisionTime = 211;
constexpr uint16_t kPropRevisionTimeText = 212;
constexpr uint16_t kPropCreationTimeText = 214;
constexpr uint16_t kPropNumber = 454;
constexpr uint16_t kPropAuthor = 523;
constexpr uint16_t kPropCreationTime = 531;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CVersionContext::kApiType,
    0};

// A row holds the operation, its argument count, that many value types, the lock flag and a
// number. The three operations that change the version carry kBlockedWhenLocked; describing it
// does not.
constexpr uint16_t kPrimitiveTable[] = {
    CVersionContext::kApiType,
    kOpDescribe, 1, kShort, 0, 19519,
    kOpAddEditor, 3, kText, kLong, kText, kBlockedWhenLocked, 20056,
    kOpSetAuthor, 2, kText, kText, kBlockedWhenLocked, 19723,
    kOpFromPreferences, 0, kBlockedWhenLocked, 19609,
    0};

// 196 and 211 have an entry to read and one to write.
constexpr uint16_t kPropertyTable[] = {
    CVersionContext::kApiType,
    kPropName, kText, kAccessReadWrite, 0, 22218,
    kPropLatest, kShort, kAccessRead, 0, 22221,
    kPropRevisionCount, kLong, kAccessRead, 0, 22111,
    kPropRevisionCount, kLong, kAccessWrite, 0, 22111,
    kPropCreationDate, kText, kAccessRead, 0, 22378,
    kPropRevisionDate, kText, kAccessRead, 0, 22380,
    kPropAddInitials, kText, kAccessWrite, 0, 21240,
    kPropRevisionTime, kLong, kAccessRead, 0, 22399,
    kPropRevisionTime, kLong, kAccessWrite, 0, 22399,
    kPropRevisionTimeText, kText, kAccessRead, 0, 22379,
    kPropCreationTimeText, kText, kAccessRead, 0, 22377,
    kPropNumber, kLong, kAccessRead, 0, 22528,
    kPropAuthor, kText, kAccessRead, 0, 21777,
    kPropCreationTime, kLong, kAccessRead, 0, 22398,
    0};
// clang-format on

using DateText = void (CStoredVersion::*)(CDynString&) const;

// The formatter comes in as a member pointer, so the four date and time texts share this one path.
RequestStatus AnswerDate(CRequest& request, const CStoredVersion& version, DateText format) {
  CDynString text;
  (version.*format)(text);
  return AnswerText(request, text.GetText());
}

}  // namespace

// A version given without a history is dropped. A non-null version_ thus means that history_ is
// set too, and the destructor and Version() rely on this when they call history_ after testing
// only version_.
CVersionContext::CVersionContext(CVersionManager* history, CStoredVersion* version, const CObjRef& document)
    : document_(document), history_(history), version_(history ? version : nullptr) {
  if (version_) history_->AddEntryUse(*version_);
}

// Gives back the use taken in the constructor. HoldsEntry has to come first, because the release
// works on the entry itself.
CVersionContext::~CVersionContext() {
  // A history that let its entries go freed this one with them.
  if (version_ && history_->HoldsEntry(version_)) history_->ReleaseEntryUse(*version_, 0);
}

CStoredVersion* CVersionContext::Version() const {
  // This test gets only the pointer, while the next two read the entry, which may already be
  // freed. Swapping them would read freed memory.
  if (!version_ || !history_->HoldsEntry(version_)) return nullptr;
  // A version that is still held but not present, or marked dead, counts as gone for requests. The
  // destructor does not apply this test and still releases its use.
  if (!version_->IsPresentVersion() || version_->Has(CVersionEntry::kDead)) return nullptr;
  return version_;
}

void CVersionContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CVersionContext", buffer, size); }

const uint16_t* CVersionContext::ClassTable() { return kClassTable; }
const uint16_t* CVersionContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CVersionContext::PropertyTable() { return kPropertyTable; }

RequestStatus CVersionContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  // Made before the operation is looked at, so once the version is gone even an unknown operation
  // answers kFailed and not kNotMine.
  if (!Version()) return RequestStatus::kFailed;
  switch (operation) {
    case kOpAddEditor:
      return AddEditor(request);
    case kOpSetAuthor:
      return SetAuthor(request);
    case kOpFromPreferences:
      return ResetFromPreferences();
    case kOpDescribe:
      return Describe(request);
    case kOpGetProperty:
      return GetProperty(request);
    case kOpSetProperty:
      return SetProperty(request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CVersionContext::AddEditor(CRequest& request) {
  const char* name = nullptr;
  const char* initials = nullptr;
  int32_t value = 0;
  // The three arguments are read before anything is allocated, so a failed read leaves the list
  // unchanged and nothing to free.
  if (!request.GetArgString(1, &name) || !ReadValueArg(request, 2, &value) || !request.GetArgString(3, &initials)) {
    return RequestStatus::kFailed;
  }
  auto* editor = new (std::nothrow) CVersionEditorEntry;
  if (!editor) return RequestStatus::kFailed;
  editor->name.SetTextOrNone(name);
  editor->initials.SetTextOrNone(initials);
  editor->value = static_cast<uint32_t>(value);
  // The new entry goes in front, so Describe reports the editor added last first. Names are not
  // compared here, so adding the same one twice makes two entries.
  version_->Editors().Prepend(editor);
  return RequestStatus::kDone;
}

RequestStatus CVersionContext::SetAuthor(CRequest& request) {
  const char* name = nullptr;
  const char* initials = nullptr;
  if (!request.GetArgString(1, &name) || !request.GetArgString(2, &initials)) return RequestStatus::kFailed;
  // Every editor takes the initials too; the author's list then holds them once.
  for (CListNode* n = version_->Editors().First(); n; n = n->GetNext()) {
    // The cast is unchecked and relies on the list holding only CVersionEditorEntry nodes, as
    // AddEditor puts in. Another node type in this list would break this loop and the one in
    // Describe.
    static_cast<CVersionEditorEntry*>(n)->initials.SetTextOrNone(initials);
  }
  version_->SetAuthor(name, initials);
  return RequestStatus::kDone;
}

// Without application defaults the reset still runs, with null for both the name and the initials.
RequestStatus CVersionContext::ResetFromPreferences() {
  CAppDefaults* defaults = CAppDefaults::Current();
  version_->ResetFromPreferences(defaults ? defaults->UserName().Get() : nullptr,
                                 defaults ? defaults->UserInitials().Get() : nullptr);
  return RequestStatus::kDone;
}

RequestStatus CVersionContext::Describe(CRequest& request) {
  int16_t kind = 0;
  if (!request.GetArgShort(1, &kind)) return RequestStatus::kFailed;
  // Each editor adds three results in a fixed order: name, value, initials. Two editors give six
  // results, and a version without editors gives none and still answers kDone.
  if (kind == kDescribeEditors) {
    for (CListNode* n = version_->Editors().First(); n; n = n->GetNext()) {
      auto* editor = static_cast<CVersionEditorEntry*>(n);
      // A missing name is added as an empty text. Leaving it out would shift the results behind it
      // and break the groups of three.
      request.AddResultString(editor->name.GetAtom() == kNoAtom ? "" : editor->name.GetText());
      request.AddResultLong(static_cast<int32_t>(editor->value));
      request.AddResultString(editor->initials.GetAtom() == kNoAtom ? "" : editor->initials.GetText());
    }
    return RequestStatus::kDone;
  }
  if (kind == kDescribeInitials) {
    for (uint16_t i = 0; i < version_->CountInitials(); ++i) {
      const char* initials = version_->InitialsAt(i);
      // Null becomes an empty text as well, so there is one result for each index up to
      // CountInitials().
      request.AddResultString(initials ? initials : "");
    }
    return RequestStatus::kDone;
  }
  return RequestStatus::kNotMine;
}

RequestStatus CVersionContext::GetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(id)) {
    case kPropName:
      return AnswerText(request, version_->GetName());
    case kPropLatest:
      // Compares addresses, so 1 is answered only for the very entry that the history gives as its
      // latest.
      return AnswerShort(request, history_->GetLatestVersion() == version_ ? 1 : 0);
    case kPropRevisionCount:
      // The stored number is unsigned and the answer signed, so a count of 2147483648 or more
      // appears negative. The times and the version number are converted the same way.
      return AnswerLong(request, static_cast<int32_t>(version_->revisionCount));
    case kPropCreationDate:
      return AnswerDate(request, *version_, &CStoredVersion::FormatCreationDate);
    case kPropRevisionDate:
      return AnswerDate(request, *version_, &CStoredVersion::FormatRevisionDate);
    case kPropRevisionTimeText:
      return AnswerDate(request, *version_, &CStoredVersion::FormatRevisionTime);
    case kPropCreationTimeText:
      return AnswerDate(request, *version_, &CStoredVersion::FormatCreationTime);
    case kPropRevisionTime:
      return AnswerLong(request, static_cast<int32_t>(version_->revisionTime));
    case kPropNumber:
      return AnswerLong(request, static_cast<int32_t>(version_->versionNumber));
    case kPropAuthor:
      return AnswerText(request, version_->GetAuthor());
    case kPropCreationTime:
      return AnswerLong(request, static_cast<int32_t>(version_->creationTime));
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CVersionContext::SetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  // These two take a text as argument 2, the other writable properties a number, so they are
  // handled before ReadValueArg is called. Property 202 has no case in GetProperty and can only be
  // written.
  if (property == kPropName || property == kPropAddInitials) {
    const char* text = nullptr;
    if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
    if (property == kPropName)
      version_->SetName(text);
    else
      version_->AddAuthorInitials(text);
    return RequestStatus::kDone;
  }
  // Lets only the revision count and the revision time through. The assignment below depends on
  // it, since it treats whatever is not the count as the time. The creation time and the version
  // number end here with kNotMine.
  if (property != kPropRevisionCount && property != kPropRevisionTime) return RequestStatus::kNotMine;
  int32_t value = 0;
  // A negative number is stored as a large unsigned one: -1 becomes 4294967295, and GetProperty
  // turns it back into -1.
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  (property == kPropRevisionCount ? version_->revisionCount : version_->revisionTime) = static_cast<uint32_t>(value);
  return RequestStatus::kDone;
}

}  // namespace scx
