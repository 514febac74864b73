/*
 * Loads a persistent object when its handle is first asked for it, keeps the object's versions
 * linked in order of entry number and picks the one that fits the selected version. GetObject is
 * the main way in: a stamp of kNeverLoaded leads through LoadUsing to a read, and a stamp that
 * differs from the selected version leads to a new walk of the chain. Versions come in through
 * AttachVersion and go out through RemoveVersion, which may delete the handle. The handle's count
 * moves with the current object's stored count, so switching versions shifts it too. The last part
 * turns references into their two stored forms and back.
 */
#include "core/object/ObjectHandle.h"

#include "core/object/ObjectManager.h"
#include "core/object/ObjectOwner.h"
#include "core/object/ObjectStream.h"

namespace scx {

CObjectHandle::CObjectHandle() : left(NilIndexNode()), right(NilIndexNode()) {}

CObjectHandle::CObjectHandle(CPersistentObject* object, uint32_t entryNumber, FirstVersion first)
    : left(NilIndexNode()), right(NilIndexNode()), current_(object), state_(State::kSingle) {
  // The object is the first version: nothing to count against.
  if (first == FirstVersion::kJoinEntry) AssignVersion(object, entryNumber);
  // owner_ is still null here, so the number comes from the object's own history state, and the
  // object counts as already selected for it.
  stamp_ = SelectedVersion();
}

CObjectHandle::CObjectHandle(const CObjectId& id, CObjectOwner* owner)
    : left(NilIndexNode()),
      right(NilIndexNode()),
      owner_(owner),
      id_(id),
      stamp_(kNeverLoaded),
      state_(State::kPending) {
  // The count of a handle without an object and without references. Loading swaps
  // kMissingObjectCount for the object's stored count: with a stored count of 3 this becomes
  // 0x7FFFFFFF + 3 - 0x80000000 = 2, the stored count less the one that stands for the handle
  // itself. References taken before the load stay on top of that.
  SetRefCount(kMissingObjectCount - 1);
}

// Links to itself, so a walk that steps below a leaf stays on the leaf. It can't call
// NilIndexNode() as the other constructors do: that would re-enter the initialization of the
// static being built.
CObjectHandle::CObjectHandle(NilTag) : left(this), right(this) {}

CObjectHandle* NilIndexNode() {
  static CObjectHandle nil{CObjectHandle::NilTag{}};
  return &nil;
}

bool CObjectHandle::IsNil() const { return this == NilIndexNode(); }

CObjectHandle::~CObjectHandle() {
  // Set first: the releases below come back through RemoveVersion, which would otherwise delete
  // the handle a second time.
  SetFlag(kDestroying);
  // An object that was referenced but not yet read is brought in now, so that ReleaseVersions can
  // run its final release too.
  if ((state_ == State::kPending || state_ == State::kCheckingPending) && stamp_ == kNeverLoaded) Load();
  ReleaseVersions();
  LeaveOwnerManager();
}

void CObjectHandle::ReleaseVersions() {
  // The oldest version is looked up afresh in each round, because a final release may change the
  // chain. A version still in place afterwards is taken out by hand, or the loop would not end.
  while (CPersistentObject* oldest = GetOldestVersion()) {
    oldest->CallFinalRelease();
    if (GetOldestVersion() == oldest) {
      // The object outlived its final release; it no longer belongs here.
      if (current_ == oldest) current_ = oldest->newer_;
      oldest->UnlinkVersion();
      oldest->LeaveEntry();
    }
  }
}

void CObjectHandle::LeaveOwnerManager() {
  if (CObjectManager* manager = owner_ ? owner_->GetObjectManager() : nullptr) {
    manager->UnregisterHandle(this);
    return;
  }
  ClearFlag(kHeldByManager);
  LeaveList();
}

CVersionHistory* CObjectHandle::History() const { return owner_ ? owner_->GetVersionHistory() : nullptr; }

// An owner's history decides. Without one the current object's own history state answers, and
// without an object the base entry's, so there is a number in every case.
uint32_t CObjectHandle::SelectedVersion() const {
  if (CVersionHistory* history = History()) return history->State().selectedVersion;
  return current_ ? current_->HistoryState().selectedVersion : BaseHistoryEntry().state->selectedVersion;
}

void CObjectHandle::MakeCurrent(CPersistentObject* object) {
  if (object == current_) return;
  // While loading, the load settles the handle count once at its end.
  if (HasFlag(kLoading))
    current_ = object;
  else
    MakeCurrentIgnoringLoad(object);
}

// Brings the state in line with the length of the chain and ends pending. A checking state stays a
// checking one, since only GetObject may leave it, and kBase stays because it handles both loading
// and selection itself.
void CObjectHandle::PlainStateForChain() {
  bool single = IsSingleVersion();
  switch (state_) {
    case State::kCheckingSingle:
    case State::kCheckingMulti:
    case State::kCheckingPending:
      state_ = single ? State::kCheckingSingle : State::kCheckingMulti;
      break;
    case State::kBase:
      break;
    default:
      state_ = single ? State::kSingle : State::kMulti;
      break;
  }
}

CPersistentObject* CObjectHandle::GetObject() {
  switch (state_) {
    case State::kBase:
      if (stamp_ == kNeverLoaded)
        Load();
      else if (stamp_ != SelectedVersion())
        SelectCurrentVersion();
      return current_;
    // A lone version is the answer for whatever version is selected, so the stamp isn't compared.
    case State::kSingle:
      return current_;
    case State::kMulti:
      if (stamp_ != SelectedVersion()) SelectCurrentVersion();
      return current_;
    case State::kPending:
      // After a read that gave no object, the empty chain counts as single. Later calls then
      // answer null from kSingle without reading the record again.
      if (stamp_ == kNeverLoaded || stamp_ != SelectedVersion()) Load();
      PlainStateForChain();
      return current_;
    case State::kCheckingSingle:
    case State::kCheckingMulti:
    case State::kCheckingPending:
      break;
  }
  if (state_ == State::kCheckingPending) {
    if (stamp_ == kNeverLoaded || stamp_ != SelectedVersion()) Load();
  } else if (state_ == State::kCheckingMulti && stamp_ != SelectedVersion()) {
    SelectCurrentVersion();
  }
  // A live object ends the checking. The state changes before OnCheckedAccess, so a call back into
  // GetObject from there takes the plain path. A tombstone or a missing object leaves the check
  // standing for the next call.
  if (current_ && !current_->IsTombstone()) {
    state_ = IsSingleVersion() ? State::kSingle : State::kMulti;
    if (CDocumentLink* document = current_->AsDocumentLink()) document->OnCheckedAccess();
  } else if (state_ == State::kCheckingPending) {
    state_ = IsSingleVersion() ? State::kCheckingSingle : State::kCheckingMulti;
  }
  return current_;
}

void CObjectHandle::EnterCheckedState() {
  switch (state_) {
    case State::kSingle:
      state_ = State::kCheckingSingle;
      break;
    case State::kMulti:
      state_ = State::kCheckingMulti;
      break;
    case State::kPending:
      state_ = State::kCheckingPending;
      break;
    default:
      break;
  }
}

// Declares a pending handle loaded without reading anything: in the plain states GetObject at most
// selects among the versions present.
void CObjectHandle::SetPlainState() {
  if (state_ == State::kPending) state_ = IsSingleVersion() ? State::kSingle : State::kMulti;
}

void CObjectHandle::Load() { LoadUsing(nullptr); }

void CObjectHandle::LoadWith(CObjectStream& stream) { LoadUsing(&stream); }

void CObjectHandle::LoadUsing(CObjectStream* given) {
  // Reading an object can lead back to this handle. Only the outermost load notes the count and
  // settles it; an inner one that settled as well would apply the difference twice.
  bool nested = HasFlag(kLoading);
  uint32_t before = 0;
  if (!nested) {
    SetFlag(kLoading);
    before = current_ ? current_->RefCount() : kMissingObjectCount;
  }
  if (stamp_ == kNeverLoaded) {
    if (CObjectStream* stream = given ? given : owner_ ? owner_->GetObjectStream() : nullptr) {
      // The stream reads into this handle's owner for the time of the load,
      // also a stream the caller gives: the references the object reads
      // belong to the same owner.
      CObjectOwner* streamOwner = stream->GetStreamOwner();
      if (owner_) stream->SetStreamOwner(owner_);
      LoadFromStream(*stream);
      stream->SetStreamOwner(streamOwner);
    }
  }
  SelectCurrentVersion();
  if (!nested) {
    uint32_t after = current_ ? current_->RefCount() : kMissingObjectCount;
    // Moves the handle count by the change in the stored count, in one step for the whole load. If
    // no object came, before and after are equal and the count stays as it was.
    SetRefCount(RefCount() - (before - after));
    ClearFlag(kLoading);
  }
}

void CObjectHandle::LoadFromStream(CObjectStream& stream) {
  // Set before the read, so that a reference met inside the record that leads back here finds the
  // handle already being read and doesn't start the same record again.
  stamp_ = kReselect;
  stream.ReadObject(*this);
  if (CObjectManager* manager = owner_ ? owner_->GetObjectManager() : nullptr) {
    manager->UnlinkHandle(this);
    manager->AppendLoaded(this);
  }
}

// Walks from the current version, not from an end of the chain. With versions 2, 5 and 9, current
// 9 and selected 7, it steps back to 5; with current 2 it steps forward to 5. Hidden or excluded
// entries are then passed over towards older ones.
void CObjectHandle::SelectCurrentVersion() {
  uint32_t selected = SelectedVersion();
  if (stamp_ == selected) return;
  CPersistentObject* version = current_;
  if (version) {
    uint32_t n = version->EntryNumber();
    if (selected < n) {
      while (version && version->EntryNumber() > selected) version = version->older_;
    } else if (selected > n) {
      while (version->newer_ && version->newer_->EntryNumber() <= selected) version = version->newer_;
    }
    while (version && (version->Entry()->IsHidden() || version->Entry()->IsExcluded())) version = version->older_;
    // When no version fits, for instance selected 1 with versions 2 and 5, the current one stays.
    // The stamp is updated all the same, so the walk isn't repeated, and GetVisibleTarget checks
    // the number itself.
    if (version) MakeCurrent(version);
  }
  stamp_ = selected;
}

void CObjectHandle::SetOwner(CObjectOwner* owner) {
  if (owner == owner_) return;
  // Its objects are gone and its manager deletes it: it stays there.
  if (HasFlag(kHeldByManager) && !current_) return;
  CObjectManager* from = owner_ ? owner_->GetObjectManager() : nullptr;
  CObjectManager* to = owner ? owner->GetObjectManager() : nullptr;
  if (from && from == to) {
    // Between two owners of one manager the handle keeps its id and place:
    // under a new id the next reference to the old one would make a second
    // handle and read the same record again (a damaged file naming a
    // document from inside its own part did so without end).
    BindOwnerInPlace(owner);
  } else {
    // Must come before owner_ changes, because the manager to leave is found through the old
    // owner.
    LeaveOwnerManager();
    CVersionHistory* oldHistory = History();
    owner_ = owner;
    CVersionHistory* newHistory = History();
    if (newHistory && newHistory != oldHistory) MoveVersionsTo(newHistory);
    if (to) to->RegisterHandle(this);
  }
  // The current object stays the choice for its history's selected version. Without an object the
  // stamp is kept, so a handle not yet loaded still loads on first use.
  stamp_ = current_ ? current_->HistoryState().selectedVersion : stamp_;
}

void CObjectHandle::BindOwnerInPlace(CObjectOwner* owner) {
  if (owner == owner_) return;
  CVersionHistory* oldHistory = History();
  owner_ = owner;
  CVersionHistory* newHistory = History();
  if (newHistory && newHistory != oldHistory) MoveVersionsTo(newHistory);
}

void CObjectHandle::AttachVersion(CPersistentObject* object, uint32_t entryNumber, CHistoryEntry::List list) {
  // The entry comes first, because InsertVersion sorts by the number the object gets from it.
  AssignVersion(object, entryNumber, list);
  InsertVersion(object);
}

void CObjectHandle::MoveVersionsTo(CVersionHistory* history) {
  for (CPersistentObject* v = GetNewestVersion(); v; v = v->older_) {
    // An object on the base entry has no number of its own to carry over, so it joins the new
    // history's current entry.
    bool numbered = v->Entry() != &BaseHistoryEntry();
    AssignVersionIn(history, v, numbered ? v->EntryNumber() : kNoEntryNumber, CHistoryEntry::List::kSaved);
  }
}

void CObjectHandle::AssignVersion(CPersistentObject* object, uint32_t entryNumber, CHistoryEntry::List list) {
  AssignVersionIn(History(), object, entryNumber, list);
}

void CObjectHandle::AssignVersionIn(CVersionHistory* history, CPersistentObject* object, uint32_t entryNumber,
                                    CHistoryEntry::List list) {
  if (!history) return;
  if (entryNumber == kNoEntryNumber) {
    if (CHistoryEntry* entry = history->CurrentEntry()) object->JoinEntry(entry, CHistoryEntry::List::kSaved);
    // The current entry's version is taken as the selected one. A numbered entry may lie on either
    // side of the selection, so that branch asks for a new choice instead.
    stamp_ = history->State().selectedVersion;
  } else {
    if (CHistoryEntry* entry = history->FindEntry(entryNumber)) object->JoinEntry(entry, list);
    stamp_ = kReselect;
  }
}

void CObjectHandle::InsertVersion(CPersistentObject* object) {
  if (current_ && object != current_) {
    uint32_t n = object->EntryNumber();
    // Read the number first, then unlink: an object already in a chain is moved to its place, not
    // linked twice.
    object->UnlinkVersion();
    // Keeps the chain ascending from older to newer. With 2, 5 and 9 and current 5, a 7 goes
    // between 5 and 9 and a 3 between 2 and 5. A number equal to the current one goes on its newer
    // side.
    if (current_->EntryNumber() < n) {
      CPersistentObject* after = current_;
      while (after->newer_ && after->newer_->EntryNumber() < n) after = after->newer_;
      object->LinkVersionBetween(after, after->newer_);
    } else {
      CPersistentObject* before = current_;
      while (before->older_ && before->older_->EntryNumber() > n) before = before->older_;
      if (before->EntryNumber() > n)
        object->LinkVersionBetween(before->older_, before);
      else
        object->LinkVersionBetween(before, before->newer_);
    }
  }
  if (state_ == State::kSingle && !IsSingleVersionChain(object))
    state_ = State::kMulti;
  else if (state_ == State::kCheckingSingle && !IsSingleVersionChain(object))
    state_ = State::kCheckingMulti;
  // The inserted version becomes current whatever its number; a stamp of kReselect makes the next
  // access choose properly.
  MakeCurrent(object);
  if (object->IsTombstone()) stamp_ = kReselect;
}

bool CObjectHandle::IsSingleVersionChain(const CPersistentObject* object) { return !object->older_ && !object->newer_; }

// May delete the handle when the last version goes, so a caller must not touch it afterwards
// unless one of the flags tested below, or kHeldByManager, rules that out.
void CObjectHandle::RemoveVersion(CPersistentObject* object) {
  if (object == current_) {
    // The neighbour is read before the object is unlinked. It need not fit the selected version,
    // hence the kReselect stamp.
    CPersistentObject* next = object->older_ ? object->older_ : object->newer_;
    MakeCurrentIgnoringLoad(next);
    stamp_ = kReselect;
  }
  object->UnlinkVersion();
  if (HasFlag(kDestroying | kClearingTombstones)) return;
  if (current_ && current_->IsTombstone()) {
    SetFlag(kClearingTombstones);
    bool liveOlder = false;
    for (CPersistentObject* v = current_->older_; v; v = v->older_) liveOlder |= !v->IsTombstone();
    // A tombstone hides older live versions. With none left it has nothing to hide, so tombstones
    // are released from the oldest end up to the first live version. The flag makes the nested
    // RemoveVersion calls stop after unlinking.
    if (!liveOlder) {
      CPersistentObject* oldest = GetOldestVersion();
      while (oldest && oldest->IsTombstone()) {
        // Read before the release, which may free the object.
        CPersistentObject* newer = oldest->newer_;
        oldest->CallFinalRelease();
        oldest = newer;
      }
    }
    ClearFlag(kClearingTombstones);
  }
  if (!current_) {
    // A count read lower than the real uses may free the last version while
    // others still name the handle: a manager going whole keeps it for them.
    if (!HasFlag(kHeldByManager)) delete this;
    return;
  }
  if (IsSingleVersion()) PlainStateForChain();
}

void CObjectHandle::MakeCurrentIgnoringLoad(CPersistentObject* object) {
  uint32_t before = current_ ? current_->RefCount() : kMissingObjectCount;
  uint32_t after = object ? object->RefCount() : kMissingObjectCount;
  // Leaves the references held in memory unchanged. A handle count of 4 over a stored count of 3
  // means two of them (4 - 3 + 1); switching to a version with a stored count of 1 gives 4 + 1 - 3
  // = 2, again two.
  SetRefCount(RefCount() + after - before);
  current_ = object;
}

void CObjectHandle::OnFinalRelease() {
  // A handle that goes releases its versions itself; one being read keeps
  // its object until the read settles the counts.
  if (!current_ || HasFlag(kDestroying | kLoading)) return;
  if (stamp_ != SelectedVersion()) {
    GetObject();
    // Choosing another version shifts the handle count. From 0 over a stored count of 1, a version
    // with a stored count of 3 gives 0 + 3 - 1 = 2: that version is still in use, so nothing goes.
    if (RefCount() != 0 || !current_) return;
  }
  CPersistentObject* object = current_;
  // A tombstone already stands in for the object; a second one would only
  // lengthen the chain each time the handle is dropped again.
  if (object->IsTombstone()) return;
  if (object->RefCount() != 1) {
    // Stored references remain.
    SetRefCount(1);
    return;
  }
  object->BeforeModify();
  SetRefCount(1);
  if (!object->older_) {
    // Its destruction removes the last version, and the handle goes with it.
    object->CallFinalRelease();
    return;
  }
  // Older versions still name the object: a tombstone takes its place.
  CPersistentObject* tombstone = NewTombstoneFor(*object);
  // With the flag set, RemoveVersion only unlinks the object and returns. Otherwise it could sweep
  // away older tombstones before the new one is in the chain.
  SetFlag(kClearingTombstones);
  object->CallFinalRelease();
  ClearFlag(kClearingTombstones);
  AttachVersion(tombstone, kNoEntryNumber);
  // Attaching the tombstone shifted the count by the difference in stored counts; it returns to 0
  // because no reference is left.
  SetRefCount(0);
}

// Needed only when a newer entry exists and has no version of this object yet; otherwise the
// object can change in place.
bool CObjectHandle::RecordChange() {
  if (HasFlag(kLoading) || !owner_ || !current_) return false;
  CVersionHistory* history = History();
  CHistoryEntry* newerEntry = current_->Entry()->newer;
  if (!history || !newerEntry) return false;
  if (current_->newer_ && current_->newer_->Entry() == newerEntry) return false;
  // The newer entry stands in as the current one while the copy is made, so that a version
  // attached without a number joins it. The real current entry must be put back afterwards.
  CHistoryEntry* saved = history->ExchangeCurrentEntry(newerEntry);
  SetFlag(kReplacing);
  current_->SaveVersionCopy();
  ClearFlag(kReplacing);
  history->ExchangeCurrentEntry(saved);
  return true;
}

CPersistentObject* CObjectHandle::ResolveForCount() {
  // A load that gave no object isn't tried again for each count.
  if (!current_ && stamp_ != kNeverLoaded) return nullptr;
  if (stamp_ == kNeverLoaded || stamp_ != SelectedVersion()) return GetObject();
  // Returned without GetObject, so counting alone doesn't end a checking state or report an access
  // to a document.
  return current_;
}

// Changes the stored count alone. A caller that also holds the handle in memory adds to the
// handle's count itself, as CPinnedObjRef does.
void CObjectHandle::AddObjectRefs(uint32_t n) {
  if (CPersistentObject* object = ResolveForCount()) {
    object->BeforeModify();
    object->SetRefCount(object->RefCount() + n);
  }
}

bool CObjectHandle::ReleaseObjectRefs(uint32_t n) {
  CPersistentObject* object = ResolveForCount();
  // A pin on a missing object raised the handle's count alone. True lets the caller take that
  // count back.
  if (!object) return true;
  object->BeforeModify();
  object->SetRefCount(object->RefCount() - n);
  // Zero only when a file counted the object below its uses. While the
  // handle goes it releases every version itself, and an object being read
  // is not whole yet. Otherwise the object goes with the handle's own final
  // release, once no reference held in memory names it.
  if (object->RefCount() == 0 && !HasFlag(kDestroying | kLoading)) {
    // The 1 stands for the handle itself and must remain. With a stored count of 3, releasing 2
    // leaves 1 and answers true; with a stored count of 1, releasing 1 would leave 0, so it is put
    // back and the answer is false.
    object->SetRefCount(1);
    return false;
  }
  return true;
}

void CObjectHandle::DropObjectRef() {
  if (CPersistentObject* object = ResolveForCount()) {
    object->BeforeModify();
    object->SetRefCount(object->RefCount() - 1);
  }
}

uint16_t CObjectHandle::GetObjectClassId() {
  CPersistentObject* object = GetObject();
  return object ? object->GetClassId() : kNoClassId;
}

bool CObjectHandle::IsSingleVersion() const { return !current_ || IsSingleVersionChain(current_); }

bool CObjectHandle::HasSingleLiveVersion() const {
  int live = 0;
  for (CPersistentObject* v = GetNewestVersion(); v; v = v->older_) live += v->IsTombstone() ? 0 : 1;
  return live <= 1;
}

uint32_t CObjectHandle::GetOldestVersionNumber() const {
  CPersistentObject* oldest = GetOldestVersion();
  return oldest ? oldest->EntryNumber() : 2;
}

CPersistentObject* CObjectHandle::GetNewestVersion() const {
  CPersistentObject* v = current_;
  while (v && v->newer_) v = v->newer_;
  return v;
}

CPersistentObject* CObjectHandle::GetOldestVersion() const {
  CPersistentObject* v = current_;
  while (v && v->older_) v = v->older_;
  return v;
}

// Looks at the newest version alone: a tombstone followed by a live version is no deletion. It
// doesn't load, so a pending handle answers 0.
uint32_t CObjectHandle::GetDeletionVersionNumber() const {
  CPersistentObject* newest = GetNewestVersion();
  return newest && newest->IsTombstone() ? newest->EntryNumber() : 0;
}

CPersistentObject* CObjectHandle::GetVisibleTarget() {
  CPersistentObject* object = GetObject();
  // The number is compared because selection keeps the current version when none fits, which can
  // leave one newer than the selected version.
  if (!object || object->IsTombstone() || object->EntryNumber() > SelectedVersion()) return nullptr;
  return object;
}

CPersistentObject* CObjectHandle::GetActiveTarget() {
  CPersistentObject* object = GetObject();
  if (!object || object->IsTombstone()) return nullptr;
  if (CDocumentLink* document = object->AsDocumentLink(); document && document->IsUnloadedInPlace()) return nullptr;
  return object;
}

uint16_t CObjectHandle::WriteCurrentVersion(CObjectStream& stream) {
  if (HasFlag(kNeverWritten)) return 0;
  uint32_t selected = SelectedVersion();
  CPersistentObject* version = GetNewestVersion();
  // From newest to oldest, stopping at the first version that is already written or fits. With 3
  // written, then 6 and 8, selected 7 writes 6, while selected 5 reaches 3 and writes nothing. The
  // current version isn't changed.
  for (; version; version = version->older_) {
    const CHistoryEntry* entry = version->Entry();
    if (entry->flags & CHistoryEntry::kWrittenByVersion) break;
    if (entry->number <= selected && !entry->IsExcluded() && !entry->IsHidden()) break;
  }
  if (!version || (version->Entry()->flags & CHistoryEntry::kWrittenByVersion)) return 0;
  if (version->IsTombstone()) {
    // A tombstone matters only to versions already written.
    bool olderWritten = false;
    for (CPersistentObject* v = version->older_; v && !olderWritten; v = v->older_)
      olderWritten = (v->Entry()->flags & CHistoryEntry::kWrittenByVersion) != 0;
    if (!olderWritten) return 0;
  }
  return version->Write(stream, WriteForm::kRecord);
}

uint16_t CObjectHandle::ClassIdForRef(const CObjectHandle* handle) {
  // The cast is needed because finding the class may load the object, which changes the handle.
  return handle ? const_cast<CObjectHandle*>(handle)->GetObjectClassId() : kNoClassId;
}

void CObjectHandle::WriteRef(const CObjectHandle* handle, CRefSink& sink) {
  // The compact form needs the id alone, so writing it loads nothing.
  if (sink.format >= kFirstCompactFormat) {
    WriteCompactObjectId(sink, handle ? handle->id_ : CObjectId{});
    return;
  }
  // A handle whose object can't be found is written as the null reference, although it has an id.
  // Any other class id means the handle isn't null, so its id can be read below.
  uint16_t classId = ClassIdForRef(handle);
  if (classId == kNoClassId) {
    PutU16(sink.bytes, kOldNullReferenceCode);
    return;
  }
  PutU16(sink.bytes, OldReferenceClassCode(classId));
  PutU32(sink.bytes, handle->id_.low);
  PutU16(sink.bytes, handle->id_.high);
}

namespace {

// Reads the id of a stored reference; the null id for none.
bool ReadRefId(CRefSource& source, CObjectId& id) {
  id = CObjectId{};
  if (source.format >= kFirstCompactFormat) return ReadCompactObjectId(source, id);
  uint16_t code = 0;
  if (!source.reader.ReadU16(code)) return false;
  // The null reference ends after its two-byte code. For others the class code isn't passed on;
  // the id that follows is enough to find the handle.
  if (code == kOldNullReferenceCode) return true;
  // Read into a local first, so a record that ends early leaves the null id in place.
  CObjectId read;
  if (!source.reader.ReadU32(read.low) || !source.reader.ReadU16(read.high)) return false;
  id = read;
  return true;
}

}  // namespace

bool CObjectHandle::ReadRef(CRefSource& source, CObjectHandle*& out) {
  out = nullptr;
  CObjectId id;
  if (!ReadRefId(source, id)) return false;
  if (id.IsNull()) return true;
  // Checked after the null id: without a manager a null reference still reads well, and only one
  // that names an object fails.
  if (!source.manager) return false;
  out = source.manager->FindOrCreateHandle(id, source.owner);
  return true;
}

bool CObjectHandle::SkipRef(CRefSource& source, bool& named) {
  CObjectId id;
  named = false;
  if (!ReadRefId(source, id)) return false;
  named = !id.IsNull();
  return true;
}

// Must agree with WriteRef byte for byte, including the short null form for a handle without an
// object. For the old formats this may load the object.
size_t CObjectHandle::RefStreamSize(const CObjectHandle* handle, uint16_t format, const CStampTable* stamps) {
  if (format >= kFirstCompactFormat) return CompactObjectIdSize(handle ? handle->id_ : CObjectId{}, stamps);
  return ClassIdForRef(handle) != kNoClassId ? kOldReferenceSize : kOldNullReferenceSize;
}

// Handle() casts without a check, so the word must hold an object handle or nothing when its
// stored form is used.
void CObjRef::Write(CRefSink& sink) const { CObjectHandle::WriteRef(Handle(), sink); }

bool CObjRef::Read(CRefSource& source) {
  CObjectHandle* handle = nullptr;
  // On failure the word keeps its old target; a null reference succeeds and empties it.
  if (!CObjectHandle::ReadRef(source, handle)) return false;
  CRefCounted* old = target_;
  target_ = handle;
  if (old) old->ReleaseRef();
  return true;
}

bool CObjRef::Skip(CRefSource& source) {
  // Words read from a stream carry no count, so skipping only forgets.
  Clear();
  bool named = false;
  // A short reference and a null one both answer false.
  return CObjectHandle::SkipRef(source, named) && named;
}

size_t CObjRef::StoredSize(uint16_t format, const CStampTable* stamps) const {
  return CObjectHandle::RefStreamSize(Handle(), format, stamps);
}

size_t CObjRef::OldStoredSize() const {
  // Any format below the first compact one gives the old form, which doesn't use the stamp table.
  return CObjectHandle::RefStreamSize(Handle(), kFirstCompactFormat - 1, nullptr);
}

}  // namespace scx
