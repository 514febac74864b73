/*
 * Keeps an object's versions, history entry and counts in agreement while it is created, changed,
 * recounted and destroyed. A change first passes through BeforeModify, which may ask the class for
 * a copy; the version-copy constructor then gives the old state to the new object and moves the
 * original on. Versions share one handle and are chained from older to newer, while entries hold
 * them in separate lists of saved and in-effect objects. In a recount, CountReference gathers
 * counts and ReconcileRefCount settles them against savedCount_. The tombstone makers must be
 * installed before a tombstone is asked for.
 */
#include "core/object/PersistentObject.h"

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectOwner.h"
#include "core/object/ReferenceRecount.h"

namespace scx {

namespace {

TombstoneFactory g_tombstones;
uint64_t g_destroyed = 0;

}  // namespace

void SetTombstoneFactory(const TombstoneFactory& factory) { g_tombstones = factory; }

CPersistentObject* NewTombstoneFor(CPersistentObject& replaced) { return g_tombstones.replacing(replaced); }

CPersistentObject* NewTombstoneVersionOf(CPersistentObject& object, uint32_t entryNumber) {
  return g_tombstones.versionOf(object, entryNumber);
}

// Like the other constructors, starts on the base entry, so entry_ is never null; EntryNumber,
// HistoryState and BeforeModify follow it unchecked.
CPersistentObject::CPersistentObject(uint32_t entryNumber) : entry_(&BaseHistoryEntry()) {
  SetSelfTarget(new CObjectHandle(this, entryNumber, CObjectHandle::FirstVersion::kJoinEntry));
}

CPersistentObject::CPersistentObject(CObjectHandle* handle, uint32_t storedCount, CHistoryEntry* entry)
    : entry_(&BaseHistoryEntry()) {
  SetRefCount(storedCount);
  SetSelfTarget(handle);
  if (entry) JoinEntry(entry, CHistoryEntry::List::kSaved);
  handle->InsertVersion(this);
  // The construction count: the reading creator gives it back to the handle.
  handle->AddRef();
}

CPersistentObject::CPersistentObject(TombstoneTag, CPersistentObject& replaced) : entry_(&BaseHistoryEntry()) {
  SetRefCount(replaced.RefCount());
  SetSelfTarget(replaced.Handle());
}

CPersistentObject::CPersistentObject(VersionCopyTag, CPersistentObject& original, uint32_t entryNumber)
    : entry_(&BaseHistoryEntry()) {
  SetRefCount(original.RefCount());
  CObjectHandle* handle = original.Handle();
  SetSelfTarget(handle);
  // While MakeTombstone has the replacing flag set, the new object is attached under entryNumber
  // and the exchange of entries below is skipped.
  if (handle->HasFlag(CObjectHandle::kReplacing)) {
    handle->AttachVersion(this, entryNumber);
    return;
  }
  // The copy keeps the old state under the old entry; the original, which
  // everybody holds, moves on to the new entry and stays current.
  CHistoryEntry* oldEntry = original.entry_;
  // Entry and list are both noted before LeaveEntry, which resets them to the base entry and
  // kNone.
  CHistoryEntry::List oldList = original.list_;
  original.LeaveEntry();
  JoinEntry(oldEntry, oldList);
  handle->AssignVersion(&original, entryNumber);
  // The original's entry number may have changed, so its place in the chain is put right before
  // the copy is inserted.
  original.ReorderVersion();
  handle->InsertVersion(this);
  handle->MakeCurrent(&original);
}

uint64_t CPersistentObject::DestroyedCount() { return g_destroyed; }

CObjectHandle* CPersistentObject::Handle() const { return SelfRef().Handle(); }

CPersistentObject::~CPersistentObject() {
  ++g_destroyed;
  // Leaving the list first keeps the entry from pointing at a destroyed object.
  LeaveEntry();
  if (CObjectHandle* handle = Handle()) handle->RemoveVersion(this);
}

void CPersistentObject::OnFinalRelease() {
  going_ = true;
  CTypedObject::OnFinalRelease();
}

uint16_t CPersistentObject::Write(CObjectStream&, WriteForm) { return 0; }
int CPersistentObject::SaveVersionCopy() { return 0; }
bool CPersistentObject::IsTombstone() const { return false; }
int CPersistentObject::OnStorageEvent(int) { return 0; }

// A count of 1 stands with no reference at all, so 2 means one reference. Answers 1 for an object
// at that base count, unless it is a tombstone or a document that does not take its data from its
// owner.
int CPersistentObject::CheckIntegrity(std::string*, IntegrityRepair) {
  if (IsTombstone() || StoredCount() > 1) return 0;
  uint16_t classId = GetClassId();
  if (classId == kTombstoneClassId) return 0;
  if (classId == kDocumentClassId) {
    CDocumentLink* link = AsDocumentLink();
    if (!link || !link->TakesDataFromOwner()) return 0;
  }
  return 1;
}

void CPersistentObject::CountReferences(CRecountWorkList&) {}
bool CPersistentObject::IsLayout() const { return false; }
bool CPersistentObject::IsContent() const { return false; }
CDocumentLink* CPersistentObject::AsDocumentLink() { return nullptr; }
CObjectOwner* CPersistentObject::AsObjectOwner() { return nullptr; }

void CPersistentObject::BeforeModify() {
  const CHistoryState& state = *entry_->state;
  if (!state.Stamping()) return;
  CObjectHandle* handle = Handle();
  // The old state is kept once per entry: an object at entry 7 with 9 current is copied, and once
  // it has moved on to 9 further changes make no copy.
  if (entry_->number != state.currentEntryNumber &&
      !handle->HasFlag(CObjectHandle::kMakingCopy | CObjectHandle::kLoading)) {
    SaveMarkedVersionCopy();
  }
  // An older state is shown: the change is also kept for the newer entries.
  if (state.selectedVersion != 0 && state.selectedVersion != kNewestVersion) handle->RecordChange();
}

void CPersistentObject::SaveMarkedVersionCopy() {
  CObjectHandle* handle = Handle();
  handle->SetFlag(CObjectHandle::kMakingCopy);
  SaveVersionCopy();
  handle->ClearFlag(CObjectHandle::kMakingCopy);
}

// Entry numbers rise from older to newer. If this object gets 9 in the chain 3, 9, 5, it walks
// past 5 and is linked again as 3, 5, 9. Equal numbers do not trade places.
void CPersistentObject::ReorderVersion() {
  uint32_t n = EntryNumber();
  if (newer_ && newer_->EntryNumber() < n) {
    CPersistentObject* after = newer_;
    while (after->newer_ && after->newer_->EntryNumber() < n) after = after->newer_;
    UnlinkVersion();
    LinkVersionBetween(after, after->newer_);
  } else if (older_ && older_->EntryNumber() > n) {
    CPersistentObject* before = older_;
    while (before->older_ && before->older_->EntryNumber() > n) before = before->older_;
    UnlinkVersion();
    LinkVersionBetween(before->older_, before);
  }
}

void CPersistentObject::UnlinkVersion() {
  if (older_) older_->newer_ = newer_;
  if (newer_) newer_->older_ = older_;
  older_ = nullptr;
  newer_ = nullptr;
}

void CPersistentObject::LinkVersionBetween(CPersistentObject* older, CPersistentObject* newer) {
  older_ = older;
  newer_ = newer;
  if (older) older->newer_ = this;
  if (newer) newer->older_ = this;
}

const CObjRef& CPersistentObject::GetDocument() const {
  CObjectHandle* handle = Handle();
  CObjectOwner* owner = handle ? handle->Owner() : nullptr;
  return owner ? owner->GetDocumentRef() : NullObjRef();
}

// Climbs from document to parent until one has no parent. That one is the root, unless it takes
// its data from an owner; then there is no root to name and the null reference is returned.
const CObjRef& CPersistentObject::GetRootDocument() const {
  const CObjRef* document = &GetDocument();
  while (!document->IsEmpty()) {
    CPersistentObject* target = document->Handle()->GetActiveTarget();
    CDocumentLink* link = DocumentLinkOf(target);
    if (!link) return NullObjRef();
    const CObjRef& parent = link->GetParentDocumentRef();
    if (parent.IsEmpty()) return link->TakesDataFromOwner() ? NullObjRef() : *document;
    document = &parent;
  }
  return NullObjRef();
}

CPiecePool* CPersistentObject::GetPiecePool() const {
  CObjectOwner* owner = Handle()->Owner();
  return owner ? owner->GetPiecePool() : nullptr;
}

void CPersistentObject::BeginTypingStep() {
  if (CVersionHistory* history = Handle()->History()) history->BeginTypingStep();
}

void CPersistentObject::MakeTombstone(uint32_t entryNumber) {
  CObjectHandle* handle = Handle();
  // The flag leads the version-copy constructor to its attach branch, so this object keeps its own
  // entry instead of handing it to the tombstone.
  handle->SetFlag(CObjectHandle::kReplacing);
  NewTombstoneVersionOf(*this, entryNumber);
  handle->ClearFlag(CObjectHandle::kReplacing);
}

uint32_t CPersistentObject::GetStoredVersion() const { return entry_->StoredVersionNumber(); }

void CPersistentObject::CountReference(const CObjRef& ref, CRecountWorkList& work, uint32_t n) {
  CObjectHandle* handle = ref.Handle();
  CPersistentObject* object = handle ? handle->Current() : nullptr;
  if (!object || !object->HistoryState().Admits(object->EntryNumber())) return;
  uint32_t before = object->RefCount();
  object->SetRefCount(before + n);
  // A count of 1 before adding means this is the first reference found, so the object is queued to
  // have its own references counted. Going from 2 to 3 queues nothing, which also ends the walk on
  // circular references.
  if (before == 1) work.Push(handle);
}

// On entry RefCount holds what the recount found and savedCount_ the count to compare it with.
// Paths that change nothing put the saved count back.
uint16_t CPersistentObject::ReconcileRefCount(CRecountPass& pass) {
  CObjectHandle* handle = Handle();
  const uint32_t found = RefCount();
  const uint32_t saved = savedCount_;
  const bool repairing = pass.Repairing();

  if (IsTombstone()) {
    SetRefCount(saved);
    if (found == 1) return 0;
    if (!repairing) return kRecountLiveTombstone;
    CPersistentObject* older = older_;
    // Only a live older version can take over the references; without one the problem bit reports
    // that no repair was made.
    if (!older || older->IsTombstone()) return kRecountLiveTombstone | kRecountProblem;
    // The references found belong to the older version, which lives again.
    uint32_t olderCount = older->RefCount();
    // The final release resets the tombstone's count to 1 before it leaves
    // the chain; the handle gives up the rest of it here.
    handle->SetRefCount(handle->RefCount() - (saved - 1));
    CallFinalRelease();  // `this` is gone
    ++pass.repairs;
    if (found != olderCount) {
      older->SaveMarkedVersionCopy();
      // Unsigned wrap-around carries a decrease too: found 2 against 4 gives 0xFFFFFFFE, and
      // adding that to 4 yields 2.
      uint32_t diff = found - olderCount;
      older->SetRefCount(older->RefCount() + diff);
      handle->SetRefCount(handle->RefCount() + diff);
    }
    older->savedCount_ = older->RefCount();
    return kRecountLiveTombstone;
  }

  bool isRoot = pass.root && pass.root->Handle() == handle;
  uint16_t bits = 0;
  if (isRoot) {
    // The root is checked against a fixed count, the base 1 and one more when it has a parent, so
    // it is never reported as unreachable.
    uint32_t expected = pass.rootHasParent ? 2 : 1;
    bits = found != expected || saved != found ? kRecountCountDiffers : 0;
  } else if (found == 1) {
    bits = kRecountUnreachable;
  } else if (found != saved) {
    bits = kRecountCountDiffers;
  }
  if (bits == 0 || !repairing) {
    SetRefCount(saved);
    return bits;
  }
  ++pass.repairs;

  if (bits == kRecountUnreachable) {
    // The handle keeps only the counts that no stored object explains.
    handle->SetRefCount(handle->RefCount() - (saved - 1));
    // An object already of the pass's stored version can be dropped in place. One from another
    // version stays in the chain as the older state, under a tombstone made for the current entry.
    if (GetStoredVersion() == pass.storedVersion) {
      SetRefCount(1);
      savedCount_ = 1;
      // Transient holders may still name it; it then goes with the last of them.
      if (handle->RefCount() == 0) {
        // Either release may destroy this object, so only the local bits are used afterwards.
        if (CVersionHistory* history = handle->History())
          history->FinalReleaseWithoutRecording(*this);
        else
          CallFinalRelease();
      }
      return bits;
    }
    MakeTombstone(HistoryState().currentEntryNumber);
    // Restored only after the tombstone is made, because the version-copy constructor takes
    // RefCount as it stands, here the found 1.
    SetRefCount(saved);
    return bits;
  }

  // The saved count is back before a copy is made, so the kept state carries the old count and
  // only the original receives the difference. With saved 5 and found 3, the copy has 5 and the
  // original ends at 3.
  SetRefCount(saved);
  if (GetStoredVersion() != pass.storedVersion) { SaveMarkedVersionCopy(); }
  uint32_t diff = found - saved;
  SetRefCount(RefCount() + diff);
  if (!isRoot) handle->SetRefCount(handle->RefCount() + diff);
  savedCount_ = RefCount();
  return bits;
}

void CPersistentObject::JoinEntry(CHistoryEntry* entry, CHistoryEntry::List list) {
  LeaveEntry();
  entry_ = entry;
  // The base entry is shared and keeps no lists; list_ stays kNone, which tells LeaveEntry that
  // there is nothing to unlink.
  if (entry == &BaseHistoryEntry() || list == CHistoryEntry::List::kNone) return;
  CPersistentObject*& head = list == CHistoryEntry::List::kSaved ? entry->savedObjects : entry->inEffectObjects;
  // The old head is taken as the next object before head is overwritten; new members go to the
  // front.
  nextInEntry_ = head;
  prevInEntry_ = nullptr;
  if (head) head->prevInEntry_ = this;
  head = this;
  list_ = list;
}

// Can be called repeatedly: with list_ at kNone it only sets the base entry. The list head is
// found through entry_, so entry_ is reset last.
void CPersistentObject::LeaveEntry() {
  if (list_ != CHistoryEntry::List::kNone) {
    CPersistentObject*& head = list_ == CHistoryEntry::List::kSaved ? entry_->savedObjects : entry_->inEffectObjects;
    if (prevInEntry_)
      prevInEntry_->nextInEntry_ = nextInEntry_;
    else
      head = nextInEntry_;
    if (nextInEntry_) nextInEntry_->prevInEntry_ = prevInEntry_;
    prevInEntry_ = nullptr;
    nextInEntry_ = nullptr;
    list_ = CHistoryEntry::List::kNone;
  }
  entry_ = &BaseHistoryEntry();
}

}  // namespace scx
