/*
 * Gives a document its own foundry, finds its place in the division tree and passes edit-history
 * calls on to that foundry. Init makes the foundry first, then the options, division info, stamp
 * and user-interface record, and binds their handles to it. ReleaseOwnData takes this apart in an
 * order that leaves no handle naming a destroyed foundry; it serves a failed Init, an early
 * release and the destructor alike. The history calls go through foundry_, so they do nothing or
 * answer empty once it is null.
 */
#include "document/Document.h"

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/DivOpts.h"
#include "document/DivisionInfo.h"
#include "document/DocStamp.h"
#include "document/Foundry.h"
#include "document/UIDocData.h"
#include "document/VersionManager.h"
#include "platform/HandleTable.h"

namespace scx {
namespace {

// Division trees read from a file may loop: walks up stop after this many.
constexpr int kMaxDepth = 1024;

}  // namespace

CDocument::CDocument(uint32_t flags, const CObjRef& parent) : flags_(flags), parent_(parent) {
  // Made with no foundry around; SetHolderOwner binds it to one and ReleaseOwnData unbinds it.
  CListHolder::CreateInto(listHolder_);
}

// Loading is released first, while the foundry still exists. ReleaseOwnData may have run before:
// it then finds empty references, a zero handle and no foundry, and returns early.
CDocument::~CDocument() {
  ReleaseLoading();
  ReleaseOwnData();
}

// The flags 0x2000004 hold neither 0x10 nor 0x800, so the new document counts as uninitialised and
// as its own data owner until something changes them.
CObjRef CDocument::Create() {
  CObjRef made;
  made.AttachPointer((new CDocument(kNewDocumentFlags))->Handle());
  return made;
}

// Goes from the object to its handle, from there to the owning foundry and back to a document; a
// gap at the handle or the owner gives null.
CDocument* CDocument::OfObject(const CPersistentObject& object) {
  CObjectHandle* handle = object.Handle();
  CObjectOwner* owner = handle ? handle->Owner() : nullptr;
  return owner ? FromRef(owner->GetDocumentRef()) : nullptr;
}

// The cast makes a reference to an object of another class answer null, just like an empty one.
CDocument* CDocument::FromRef(const CObjRef& ref) {
  CObjectHandle* handle = ref.Handle();
  return handle ? dynamic_cast<CDocument*>(handle->GetObject()) : nullptr;
}

// A second call finds the foundry and answers true without rebuilding anything. After a failure
// ownFoundry_ is empty again, so Init may be tried once more.
bool CDocument::Init() {
  if (ownFoundry_) return true;
  ownFoundry_.reset(new (std::nothrow) CFoundry());
  if (!ownFoundry_ || ownFoundry_->Init(this) != FoundryInitStatus::kOk) {
    ReleaseOwnData();
    return false;
  }
  // The division options, division info and stamp live in this
  // document's foundry.
  divOpts_ = CDivOpts::Create();
  divisionInfo_ = CDivisionInfo::Create();
  if (auto* info =
          divisionInfo_.Handle() ? dynamic_cast<CDivisionInfo*>(divisionInfo_.Handle()->GetObject()) : nullptr) {
    // The root layout is a separate object that the binding loop below does not reach, so its
    // handle gets the foundry here.
    info->SetOwnerDocument(Handle());
    if (CObjectHandle* root = info->RootLayout().Get()) root->SetOwner(ownFoundry_.get());
  }
  AttachToHistory();
  stamp_ = CDocStamp::Create();
  // Failing to get this record does not fail Init: the document goes on without one and its handle
  // stays 0.
  if (!uiDocData_) uiDocData_.reset(new (std::nothrow) CUIDocData());
  if (uiDocData_ && !uiDocDataHandle_) {
    uiDocDataHandle_ = platform::HandleTable::Instance().Add(uiDocData_.get(), platform::HandleKind::kDocumentRecord);
  }
  for (const CObjRef* made : {&divOpts_, &divisionInfo_, &stamp_}) {
    if (CObjectHandle* handle = made->Handle()) handle->SetOwner(ownFoundry_.get());
  }
  liveUpdate_ = 0;
  property49_ = 0;
  // No reader: nothing is left to read.
  flags_ |= kFlagInitialised | kFlagReaderDone;
  // Cleared last, so that IsChanged answers false for a fresh document whatever the set-up above
  // marked.
  flags_ &= ~(kFlagChanged | kFlagChangedToo);
  return true;
}

void CDocument::ReleaseOwnData() {
  DetachFromHistory();
  // The table holds the bare pointer, so the entry goes before the record is freed; otherwise the
  // handle would still lead to freed memory.
  if (uiDocDataHandle_)
    platform::HandleTable::Instance().Remove(uiDocDataHandle_, platform::HandleKind::kDocumentRecord);
  uiDocDataHandle_ = 0;
  uiDocData_.reset();
  // The root layout is reached through the division info, so it is unbound before that reference
  // is released.
  if (auto* info =
          divisionInfo_.Handle() ? dynamic_cast<CDivisionInfo*>(divisionInfo_.Handle()->GetObject()) : nullptr) {
    if (CObjectHandle* root = info->RootLayout().Get()) root->SetOwner(nullptr);
  }
  // Other references may keep these handles alive, so each loses its owner before the foundry is
  // destroyed.
  for (CObjRef* made : {&divOpts_, &divisionInfo_, &stamp_}) {
    if (CObjectHandle* handle = made->Handle()) handle->SetOwner(nullptr);
    made->Release();
  }
  if (!ownFoundry_) return;
  // The named properties pin handles of the foundry's object manager: they
  // go before it does.
  Destroy();
  ownFoundry_->Release(this);
  // The document's own handle and its list holder outlive the foundry and must stop naming it
  // before it is freed.
  if (CObjectHandle* handle = Handle()) handle->SetOwner(nullptr);
  SetHolderOwner(nullptr);
  ownFoundry_->DestroyObjectManager();
  ownFoundry_.reset();
  foundry_ = nullptr;
}

// The lock that counts is the data owner's. A division with 0x800 set, under an initialised parent
// with lock count 2, is locked even if its own count is 0. A count on an uninitialised owner is
// ignored.
bool CDocument::IsLockedForEngine() {
  CDocument* owner = GetDataOwner();
  if (!owner) owner = this;
  return owner->HasFlag(kFlagInitialised) && owner->lockCount_ != 0;
}

CDivisionInfo* CDocument::GetDivisionInfo() const {
  CObjectHandle* handle = divisionInfo_.Handle();
  return handle ? dynamic_cast<CDivisionInfo*>(handle->GetObject()) : nullptr;
}

uint16_t CDocument::GetEndnotePlacement() const {
  CDivisionInfo* info = GetDivisionInfo();
  int32_t kind = info ? info->GetKind().GetAtom() : kNoAtom;
  // No kind is no placement, whether or not the kind texts were ever
  // interned (an absent text's lookup answers none as well).
  if (kind == kNoAtom) return 0;
  struct Placement {
    const char* kind;
    uint16_t placement;
  };
  static constexpr Placement kPlacements[] = {
      {"DivisionEndnote", 194}, {"DivisionGroupEndnote", 195}, {"DocumentEndnote", 196}};
  // By atom identity, without interning the texts.
  for (const Placement& entry : kPlacements) {
    // Without the early return above, a missing kind would equal the failed lookup of a text not
    // yet interned and could answer 194.
    if (FindAtom(entry.kind) == kind) return entry.placement;
  }
  return 0;
}

CDocStamp* CDocument::GetStamp() const {
  CObjectHandle* handle = stamp_.Handle();
  return handle ? dynamic_cast<CDocStamp*>(handle->GetObject()) : nullptr;
}

CDocument* CDocument::GetParentDocument() const {
  CObjectHandle* handle = parent_.Handle();
  return handle ? dynamic_cast<CDocument*>(handle->GetObject()) : nullptr;
}

// Climbs while 0x800 is set: from a flagged division through a flagged group to an unflagged top,
// it answers the top. A flagged document without a parent answers itself, and a looping tree gives
// whichever document the walk has reached after 1024 steps.
CDocument* CDocument::GetDataOwner() {
  CDocument* at = this;
  for (int depth = 0; at && at->TakesDataFromOwner() && depth < kMaxDepth; ++depth) {
    CDocument* parent = at->GetParentDocument();
    if (!parent) return at;
    at = parent;
  }
  return at;
}

const CObjRef& CDocument::GetDataOwnerRef() {
  CDocument* owner = GetDataOwner();
  return owner ? owner->SelfRef() : NullObjRef();
}

// Unlike GetDataOwner this ignores 0x800 and climbs until there is no parent document, under the
// same depth limit.
CDocument* CDocument::GetRootDocument() {
  CDocument* at = this;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    CDocument* parent = at->GetParentDocument();
    if (!parent) break;
    at = parent;
  }
  return at;
}

void CDocument::SetOwnerFoundry(CObjectOwner* foundry) {
  if (CObjectHandle* handle = Handle()) handle->SetOwner(foundry);
}

void CDocument::SetHolderOwner(CObjectOwner* foundry) {
  if (CObjectHandle* handle = listHolder_.Get()) handle->SetOwner(foundry);
}

// --- Forwarding to the edit history ---

CVersionManager* CDocument::GetVersionManager() const { return foundry_ ? foundry_->GetVersionManager() : nullptr; }

// Tests this document's own lock count, not the data owner's as IsLockedForEngine does. Begin and
// end test it separately, so locks taken inside a step must be lowered again before EndEditStep,
// or the end is not passed on.
void CDocument::BeginEditStep(uint16_t code, bool merge) {
  if (CVersionManager* history = GetVersionManager(); history && lockCount_ == 0) history->BeginStep(code, merge);
}

void CDocument::BeginNamedEditStep(const char* text) {
  if (CVersionManager* history = GetVersionManager(); history && lockCount_ == 0) history->BeginNamedStep(text);
}

void CDocument::EndEditStep() {
  if (CVersionManager* history = GetVersionManager(); history && lockCount_ == 0) history->EndStep();
}

// Not held back by the lock count, unlike the step calls above; 0 also stands for no history.
int CDocument::UndoRedo(int n) {
  CVersionManager* history = GetVersionManager();
  return history ? history->UndoRedo(n) : 0;
}

void CDocument::CloseAutomaticStep() {
  if (CVersionManager* history = GetVersionManager()) history->CloseAutomaticStep();
}

uint32_t CDocument::GetUndoCount() const {
  CVersionManager* history = GetVersionManager();
  return history ? history->GetUndoCount() : 0;
}

uint32_t CDocument::GetRedoCount() const {
  CVersionManager* history = GetVersionManager();
  return history ? history->GetRedoCount() : 0;
}

// CVersionManager::IsRecording answers false, so for now this is false with or without a history.
bool CDocument::IsEditRecordingOn() const {
  CVersionManager* history = GetVersionManager();
  return history && history->IsRecording();
}

void CDocument::SuspendEditRecording() {
  if (CVersionManager* history = GetVersionManager()) history->SuspendRecording();
}

void CDocument::ResumeEditRecording() {
  if (CVersionManager* history = GetVersionManager()) history->ResumeRecording();
}

// Suspensions nest and need matching resumptions: after two of them, the first
// ResumeVersionStamping only lowers the count.
void CDocument::SuspendVersionStamping() {
  if (CVersionManager* history = GetVersionManager()) history->SuspendStamping();
}

void CDocument::ResumeVersionStamping() {
  if (CVersionManager* history = GetVersionManager()) history->ResumeStamping();
}

void CDocument::SuspendTypingStep() {
  if (CVersionManager* history = GetVersionManager()) history->BlockTypingSteps();
}

void CDocument::ResumeTypingStep() {
  if (CVersionManager* history = GetVersionManager()) history->UnblockTypingSteps();
}

CVersionEntry* CDocument::SelectVersion(uint32_t entryNumber) {
  CVersionManager* history = GetVersionManager();
  return history ? history->SelectVersion(entryNumber) : nullptr;
}

void CDocument::RestoreVersion(CVersionEntry* entry) {
  if (CVersionManager* history = GetVersionManager()) history->RestoreVersion(entry);
}

// The object gets its final release either way. With a history the call runs under the busy count
// and busy flag, which keep object hooks from recording it.
void CDocument::FinalReleaseUnrecorded(CPersistentObject& object) {
  if (CVersionManager* history = GetVersionManager())
    history->FinalReleaseWithoutRecording(object);
  else
    object.CallFinalRelease();
}

}  // namespace scx
