/*
 * Answers a host's requests on the version history of a document. Handle marks the object as
 * running and passes the operation to Run, which rejects a missing history and picks the method.
 * The methods walk the chain of history entries through Older and Newer, passing over those that
 * do not fit the request, and move the history by version number. A move can deselect this object
 * in the middle of its own request, so OnDeselected notes that and Handle completes it once the
 * answer is ready. CreateChild hands one version to an object of its own, together with the
 * document reference.
 */
#include "apiobjects/document/info/VersionManagerContext.h"

#include <new>
#include <string>

#include "apiobjects/document/info/VersionContext.h"
#include "application/PropertyAnswer.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStackSet.h"

namespace scx {

namespace {

constexpr uint16_t kLong = kValueLong;
constexpr uint16_t kText = kValueText;
constexpr uint16_t kShort = kValueShort;
constexpr uint16_t kVersionKind = 0x8e11;

constexpr uint16_t kOpNewVersion = 21;
constexpr uint16_t kOpDeleteVersion = 6;
constexpr uint16_t kOpDescribe = 32;
constexpr uint16_t kOpCount = 133;
constexpr uint16_t kOpNewer = 72;
constexpr uint16_t kOpOlder = 130;
constexpr uint16_t kOpOldest = 36;
constexpr uint16_t kOpLatest = 37;

constexpr uint16_t kPropUndoText = 504;
constexpr uint16_t kPropRedoText = 505;
constexpr uint16_t kPropCurrentVersion = 454;
constexpr uint16_t kPropCounter = 249;
constexpr uint16_t kPropLatestVersion = 149;

// Kinds of primitives 133 and 32: the stored versions; the undo and redo
// lists.
constexpr int16_t kKindVersions = 492;
constexpr int16_t kDescribeUndoSteps = 48;
constexpr int16_t kDescribeRedoSteps = 49;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CVersionManagerContext::kApiType,
    CVersionManagerContext::kChildVersionByNumber, 1, kLong, 22550,
    CVersionManagerContext::kChildCurrentVersion, 0, 22222,
    0};

// A row holds the operation, the count of its arguments, one type for each argument, a lock flag
// and a number; a zero ends the table. Rows therefore differ in length: kOpNewVersion with one
// argument takes five words, kOpNewer with none takes four.
constexpr uint16_t kPrimitiveTable[] = {
    CVersionManagerContext::kApiType,
    kOpNewVersion, 1, kText, kBlockedWhenLocked, 20057,
    kOpDeleteVersion, 1, kLong, 0, 20058,
    kOpDescribe, 1, kShort, 0, 19519,
    kOpCount, 1, kVersionKind, 0, 20059,
    kOpNewer, 0, 0, 20110,
    kOpOlder, 0, 0, 20111,
    kOpOldest, 0, 0, 20179,
    kOpLatest, 0, 0, 20112,
    0};

// Rows here have a fixed length of five words. The current version is the one writable entry,
// matching the single id that SetProperty accepts, so a new writable property needs a change in
// both places.
constexpr uint16_t kPropertyTable[] = {
    CVersionManagerContext::kApiType,
    kPropUndoText, kText, kAccessRead, kBlockedWhenLocked, 22223,
    kPropRedoText, kText, kAccessRead, kBlockedWhenLocked, 22224,
    kPropCurrentVersion, kLong, kAccessReadWrite, 0, 22528,
    kPropCounter, kLong, kAccessRead, kBlockedWhenLocked, 21293,
    kPropLatestVersion, kLong, kAccessRead, kBlockedWhenLocked, 21292,
    0};
// clang-format on

int32_t NumberOf(const CStoredVersion* version) { return version ? static_cast<int32_t>(version->versionNumber) : 0; }

}  // namespace

void CVersionManagerContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CVersionManagerContext", buffer, size);
}

const uint16_t* CVersionManagerContext::ClassTable() { return kClassTable; }
const uint16_t* CVersionManagerContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CVersionManagerContext::PropertyTable() { return kPropertyTable; }

CStoredVersion* CVersionManagerContext::Latest() const { return history_ ? history_->GetLatestVersion() : nullptr; }

// Walks from the latest version to the old end of the chain and lets each present stored version
// replace the one found before. If the walk meets 5, 3 and 1, the result is 1. Without a history
// or a present version it is null.
CStoredVersion* CVersionManagerContext::Oldest() const {
  CStoredVersion* oldest = nullptr;
  for (CVersionEntry* e = Latest(); e; e = e->Older()) {
    if (e->IsStoredVersion() && e->IsPresentVersion()) oldest = static_cast<CStoredVersion*>(e);
  }
  return oldest;
}

// Starts beside the shown version, not at it, and stops at the first present stored version in the
// wanted direction. With 3 shown, 2 deleted and 1 present, the older neighbour is 1. Null means
// that there is none on that side or that no version is shown.
CStoredVersion* CVersionManagerContext::Neighbour(bool newer) const {
  CStoredVersion* shown = history_ ? history_->GetCurrentVersion() : nullptr;
  if (!shown) return nullptr;
  for (CVersionEntry* e = newer ? shown->Newer() : shown->Older(); e; e = newer ? e->Newer() : e->Older()) {
    if (e->IsStoredVersion() && e->IsPresentVersion()) return static_cast<CStoredVersion*>(e);
  }
  return nullptr;
}

// Uses the same searches as Run, so a command is offered when it has somewhere to go. Without a
// history both sides of the first two comparisons are null, and the four moves are disabled.
Decision CVersionManagerContext::IsPrimitiveEnabled(uint16_t id, CRequest&) {
  CStoredVersion* shown = history_ ? history_->GetCurrentVersion() : nullptr;
  switch (id) {
    case kOpOldest:
      return Oldest() != shown ? Decision::kYes : Decision::kNo;
    case kOpLatest:
      return Latest() != shown ? Decision::kYes : Decision::kNo;
    case kOpNewer:
      return Neighbour(true) ? Decision::kYes : Decision::kNo;
    case kOpOlder:
      return Neighbour(false) ? Decision::kYes : Decision::kNo;
    default:
      return Decision::kYes;
  }
}

// Asking for this object's own type gives the object itself; the other two types make a new object
// for one version. Null is the answer for an unknown type, a version that is not found and a
// failed allocation.
CContext* CVersionManagerContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  if (!history_) return nullptr;
  CStoredVersion* version = nullptr;
  if (childType == kChildCurrentVersion) {
    version = history_->GetCurrentVersion();
  } else if (childType == kChildVersionByNumber) {
    int32_t number = 0;
    // Zero is no version number here: NumberOf gives it for a missing version.
    if (!ReadValueArg(request, 2, &number) || number == 0) return nullptr;
    version = history_->FindVersionAt(static_cast<uint32_t>(number));
  }
  if (!version) return nullptr;
  // The new object gets the document reference too, since it may outlive this one and still needs
  // the history.
  return new (std::nothrow) CVersionContext(history_, version, document_);
}

// While a request runs, the base class must not let the object go, because Run and its callees
// still use the members. The flag leaves that step to Handle.
void CVersionManagerContext::OnDeselected(CCommandStack& stack, CRequest& request) {
  if (running_) {
    deselectedWhileRunning_ = true;
    return;
  }
  CTransientContext::OnDeselected(stack, request);
}

RequestStatus CVersionManagerContext::Handle(uint16_t operation, CCommandStack& stack, CRequest& request) {
  // A nested call leaves the flags to the outer one. If it cleared running_ itself, a later
  // deselect could end the object while the outer request is still at work.
  if (running_) return Run(operation, request);
  running_ = true;
  const RequestStatus status = Run(operation, request);
  running_ = false;
  if (deselectedWhileRunning_) {
    // Cleared before the base call, since no member may be touched once the object has been let
    // go. The status is already in a local for the same reason.
    deselectedWhileRunning_ = false;
    // Nothing refers to this object any more: it goes as a deselect would
    // have let it go.
    CTransientContext::OnDeselected(stack, request);
  }
  return status;
}

RequestStatus CVersionManagerContext::Run(uint16_t operation, CRequest& request) {
  // This check lets the methods below use history_ without testing it again.
  if (!history_) return RequestStatus::kFailed;
  switch (operation) {
    case kOpNewVersion:
      return NewVersion(request);
    case kOpDeleteVersion:
      return DeleteVersion(request);
    case kOpDescribe:
      return Describe(request);
    case kOpCount: {
      int16_t kind = 0;
      if (!request.GetArgShort(1, &kind) || kind != kKindVersions) return RequestStatus::kNotMine;
      request.AddResultLong(static_cast<int32_t>(history_->CountStoredVersions()));
      return RequestStatus::kDone;
    }
    case kOpOldest:
      return GoTo(Oldest());
    case kOpLatest:
      return GoTo(Latest());
    case kOpNewer:
      return GoTo(Neighbour(true));
    case kOpOlder:
      return GoTo(Neighbour(false));
    case kOpGetProperty:
      return GetProperty(request);
    case kOpSetProperty:
      return SetProperty(request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CVersionManagerContext::NewVersion(CRequest& request) {
  const char* name = nullptr;
  if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
  CStoredVersion* version = history_->NewStoredVersion(name);
  if (!version) return RequestStatus::kFailed;
  // The number goes into the caller's request before the notice below is sent. That notice is a
  // separate request, so its arguments and results do not mix with the caller's.
  request.AddResultLong(NumberOf(version));
  if (CFoundry* core = GetDocumentCore()) {
    if (CDocument* document = core->GetOwnerDocument()) document->NoteChange(CVersionManager::kVersionChange);
  }
  if (CCommandEngine* engine = CCommandEngine::Instance()) {
    CRequest notice(0);
    if (notice.AddArgShort(static_cast<int16_t>(kOpHistoryMovedFollowUp)) && notice.AddArgLong(0)) {
      // Handle is still running at this point, so a deselect caused by the notice is put off until
      // the caller has its answer.
      engine->StackSet().Dispatch(notice, DocumentLock::kUnlocked);
    }
  }
  return RequestStatus::kDone;
}

// Number 0 and a number without a version both fail before the history is asked to delete. The
// deletion goes by the number stored in the version that was found.
RequestStatus CVersionManagerContext::DeleteVersion(CRequest& request) {
  int32_t number = 0;
  if (!ReadValueArg(request, 1, &number)) return RequestStatus::kFailed;
  CStoredVersion* version = number ? history_->FindVersionAt(static_cast<uint32_t>(number)) : nullptr;
  // The only version present stays: the history is written at its versions.
  if (!version || !history_->DeleteVersion(version->versionNumber)) return RequestStatus::kFailed;
  return RequestStatus::kDone;
}

RequestStatus CVersionManagerContext::Describe(CRequest& request) {
  int16_t kind = 0;
  if (!request.GetArgShort(1, &kind)) return RequestStatus::kFailed;
  auto listed = [](const CVersionEntry& e) { return e.IsStep() && !e.Has(CVersionEntry::kDeleted); };
  switch (kind) {
    case kDescribeUndoSteps:
    case kDescribeRedoSteps: {
      // The current entry is the newest step that can be undone, so the undo list starts with it
      // and the redo list one entry newer. With steps A, B and C and B current, undo gives B, A
      // and redo gives C. No current entry gives an empty list, which still counts as done.
      CVersionEntry* current = history_->Current();
      const bool undo = kind == kDescribeUndoSteps;
      CVersionEntry* from = current ? (undo ? current : current->Newer()) : nullptr;
      for (CVersionEntry* e = from; e; e = undo ? e->Older() : e->Newer()) {
        if (!listed(*e)) continue;
        std::string text;
        e->Describe(text);
        request.AddResultString(text.c_str());
      }
      return RequestStatus::kDone;
    }
    case kKindVersions:
      // The numbers come out from the latest to the oldest, for example 5, 3, 1 when 4 and 2 are
      // deleted.
      for (CVersionEntry* e = Latest(); e; e = e->Older()) {
        if (e->IsStoredVersion() && e->IsPresentVersion())
          request.AddResultLong(static_cast<int32_t>(e->versionNumber));
      }
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

// Null is accepted and answered as done, so asking for a newer version when the newest is shown
// changes nothing and is no error.
RequestStatus CVersionManagerContext::GoTo(CStoredVersion* version) {
  if (version) history_->GoToVersion(version->versionNumber);
  return RequestStatus::kDone;
}

RequestStatus CVersionManagerContext::GetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(id)) {
    case kPropUndoText:
      return AnswerText(request, FillDescription(kNamedStepCode, history_->GetUndoDescription()).c_str());
    case kPropRedoText:
      return AnswerText(request, FillDescription(kRedoFrameCode, history_->GetRedoDescription()).c_str());
    case kPropCurrentVersion:
    case kPropLatestVersion: {
      // A history with no version has no number to give.
      CStoredVersion* version =
          id == kPropCurrentVersion ? history_->GetCurrentVersion() : history_->GetLatestVersion();
      return version ? AnswerLong(request, NumberOf(version)) : RequestStatus::kFailed;
    }
    case kPropCounter:
      return AnswerLong(request, static_cast<int32_t>(history_->VersionCounter()));
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CVersionManagerContext::SetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (static_cast<uint16_t>(id) != kPropCurrentVersion) return RequestStatus::kNotMine;
  int32_t number = 0;
  if (!ReadValueArg(request, 2, &number)) return RequestStatus::kFailed;
  // Zero leaves the history where it is. The status then depends on whether a version is shown
  // afterwards.
  if (number != 0) history_->GoToVersion(static_cast<uint32_t>(number));
  return history_->GetCurrentVersion() ? RequestStatus::kDone : RequestStatus::kFailed;
}

}  // namespace scx
