/*
 * Keeps a document's edit history as a list of entries from newest to oldest and moves a current
 * position along it. Opening a step appends an entry that holds object copies; undo, redo and
 * version moves walk the list and tell those copies; an entry that loses its last use can merge
 * its copies into a neighbour and be freed. Several managers form a chain whose first one holds
 * nesting, suspension and typing state for all. Code that moves between existing entries must take
 * a use on the new one and set it current before it releases the old.
 */
#include "document/history/VersionManager.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "core/object/PersistentObject.h"
#include "core/runtime/Resources.h"
#include "core/strings/DynString.h"
#include "platform/Clock.h"
#include "routing/ProtocolIds.h"
#include "storage/FileStatus.h"
#include "storage/ObjectFile.h"

namespace scx {

namespace {

constexpr uint16_t kOriginalVersionName = 6092;

uint32_t g_busyCount = 0;
// At 0 no step is opened, and OpenStep under recording drops the steps still held.
uint16_t g_undoLevelLimit = 0;

uint32_t Now() { return static_cast<uint32_t>(platform::CurrentTimeSeconds()); }

// The copies attached to an entry, both lists, taken before any of them is
// told something that may change the lists.
std::vector<CPersistentObject*> CopiesOf(const CHistoryEntry& entry) {
  std::vector<CPersistentObject*> copies;
  for (CPersistentObject* c = entry.savedObjects; c; c = c->NextInEntry()) copies.push_back(c);
  for (CPersistentObject* c = entry.inEffectObjects; c; c = c->NextInEntry()) copies.push_back(c);
  return copies;
}

// Compares addresses and never looks into the copy, so it may be asked about one that has just
// been destroyed.
bool HoldsCopy(const CHistoryEntry& entry, const CPersistentObject* copy) {
  for (CPersistentObject* list : {entry.savedObjects, entry.inEffectObjects}) {
    for (CPersistentObject* c = list; c; c = c->NextInEntry()) {
      if (c == copy) return true;
    }
  }
  return false;
}

// Visits every copy of the entry once. Releasing one copy can free others of
// the same entry (an older document version lets go of its tree, and its
// handle of its tombstone): the lists are then read again, without the
// copies already visited.
template <typename Visit>
void VisitCopies(const CHistoryEntry& entry, Visit&& visit) {
  std::vector<CPersistentObject*> copies = CopiesOf(entry);
  std::unordered_set<const CPersistentObject*> visited;
  for (size_t i = 0; i < copies.size();) {
    CPersistentObject* copy = copies[i++];
    visited.insert(copy);
    const uint64_t before = CPersistentObject::DestroyedCount();
    visit(*copy);
    // One destroyed object is taken to be the visited copy itself. With more, pointers still
    // waiting in the list may be stale, so the list is rebuilt from the entry and the loop starts
    // again at 0; the visited set keeps a copy that survived its visit from being visited twice.
    if (CPersistentObject::DestroyedCount() - before <= 1) continue;
    std::vector<CPersistentObject*> left;
    for (CPersistentObject* c : CopiesOf(entry)) {
      if (!visited.count(c)) left.push_back(c);
    }
    copies.swap(left);
    i = 0;
  }
}

// The handle chooses its version again on next use.
void Reselect(CPersistentObject& copy) {
  if (CObjectHandle* handle = copy.Handle()) handle->SetStamp(CObjectHandle::kReselect);
}

}  // namespace

uint32_t HistoryBusyCount() { return g_busyCount; }
uint16_t UndoLevelLimit() { return g_undoLevelLimit; }
void SetUndoLevelLimit(uint16_t limit) { g_undoLevelLimit = limit; }

CVersionSite::~CVersionSite() = default;
void CVersionSite::LoadAllBeforeEdit() {}
void CVersionSite::NotifyStepOpened() {}
CRefCounted* CVersionSite::TakePendingSelection() { return nullptr; }
bool CVersionSite::IsSameSelection(CRefCounted* a, CRefCounted* b) { return a == b; }
void CVersionSite::OfferDeselectAll() {}
void CVersionSite::OfferPositionNotice() {}
void CVersionSite::ClearStackCache() {}
void CVersionSite::SendToEngine(uint16_t, uint32_t) {}
// UndoRedo and FinishVersionMove clear the mark on the whole chain before this call, so an
// override has to set it for the managers that take part; here all from first on get it.
void CVersionSite::MarkVersionSelection(CVersionManager& first) {
  for (CVersionManager* m = &first; m; m = m->Next()) m->SetVersionSelection(true);
}
void CVersionSite::NoteChange(uint32_t) {}
void CVersionSite::RaiseLock() {}
void CVersionSite::LowerLock() {}
void CVersionSite::PurgeUnused() {}
const char* CVersionSite::UserName() { return nullptr; }
const char* CVersionSite::UserInitials() { return nullptr; }

// The history starts with one stored version as its root, so the first edit step has an older
// entry to go back to. complete_ is false when the version ends up without a name.
CVersionManager::CVersionManager(CVersionSite* site) : site_(site) {
  state_.stampingFlags = CHistoryState::kStampingOn;
  flags_ = kVersionSelection;
  char name[64];
  LoadResourceText(kOriginalVersionName, name, sizeof name);
  ++versionCounter_;
  auto* version = new CStoredVersion;
  version->versionNumber = versionCounter_;
  AppendEntry(version);
  Take(version);
  version->SetName(name);
  complete_ = version->GetName() != nullptr;
  version->creationTime = Now();
  version->revisionTime = version->creationTime;
  FillAuthor(*version);
}

CVersionManager::~CVersionManager() {
  FreeAllEntries(false);
  if (prev_) prev_->next_ = next_;
  if (next_) next_->prev_ = prev_;
}

// --- The object layer's view ---

CHistoryEntry* CVersionManager::FindEntry(uint32_t number) { return FindEntryByNumber(number, false); }

CVersionEntry* CVersionManager::FindEntryByNumber(uint32_t number, bool skipDeleted) {
  for (CVersionEntry* e = newest_; e; e = e->Older()) {
    if (e->number == number && !(skipDeleted && e->Has(CVersionEntry::kDeleted))) return e;
  }
  return nullptr;
}

// Swaps the position without touching use counts or the remembered limit, which sets it apart from
// SetCurrent plus a release. The answer lets the caller put the old entry back.
CHistoryEntry* CVersionManager::ExchangeCurrentEntry(CHistoryEntry* entry) {
  CVersionEntry* old = current_;
  current_ = static_cast<CVersionEntry*>(entry);
  state_.currentEntryNumber = current_ ? current_->number : 0;
  state_.selectedVersion = !current_ || !current_->newer ? kNewestVersion : current_->number;
  return old;
}

bool CVersionManager::IsRecording() { return (First()->flags_ & kRecording) != 0; }

CHistoryEntry* CVersionManager::FindVersionEntry(uint32_t versionNumber) {
  CHistoryEntry* found = nullptr;
  // The walk does not stop at a match, so the oldest entry wins. NewStoredVersion raises the
  // counter before it adds its entry, and later steps carry the same number, so the version comes
  // before them.
  for (CVersionEntry* e = newest_; e; e = e->Older()) {
    if (e->versionNumber == versionNumber) found = e;
  }
  return found;
}

void CVersionManager::FinalReleaseWithoutRecording(CPersistentObject& object) {
  Busy(true);
  object.CallFinalRelease();
  Busy(false);
}

// Nests: only the outermost pair changes the flag and the global count. An extra call with false
// at depth 0 does nothing.
void CVersionManager::Busy(bool on) {
  if (on) {
    if (busyDepth_++ == 0) {
      ++g_busyCount;
      state_.stampingFlags |= CHistoryState::kBusy;
    }
  } else if (busyDepth_ && --busyDepth_ == 0) {
    state_.stampingFlags &= ~CHistoryState::kBusy;
    --g_busyCount;
  }
}

// The depth lies in the first manager, the flag in each of them, so any manager of the chain may
// make either call.
void CVersionManager::SuspendStamping() {
  CVersionManager* first = First();
  if (first->stampingSuspensions_++ == 0) {
    for (CVersionManager* m = first; m; m = m->next_) m->state_.stampingFlags &= ~CHistoryState::kStampingOn;
  }
}

void CVersionManager::ResumeStamping() {
  CVersionManager* first = First();
  if (first->stampingSuspensions_ == 0) return;
  if (--first->stampingSuspensions_ == 0) {
    for (CVersionManager* m = first; m; m = m->next_) {
      if (!(m->state_.stampingFlags & CHistoryState::kReleased)) m->state_.stampingFlags |= CHistoryState::kStampingOn;
    }
  }
}

// --- The chain of managers ---

CVersionManager* CVersionManager::First() {
  CVersionManager* m = this;
  while (m->prev_) m = m->prev_;
  return m;
}

// Puts the whole chain that starts at other between this manager and its next one: with A, B and
// C, D, linking C after A gives A, C, D, B. other must be the first of its chain, since its prev_
// is overwritten.
void CVersionManager::LinkAfter(CVersionManager* other) {
  if (!other || other == this) return;
  CVersionManager* last = other;
  while (last->next_) last = last->next_;
  last->next_ = next_;
  if (next_) next_->prev_ = last;
  next_ = other;
  other->prev_ = this;
}

// --- Step control ---

void CVersionManager::BeginStep(uint16_t code, bool merge) {
  CVersionManager* first = First();
  // An open typing step holds the nesting at 1; without closing it the count below would become 2
  // and no step would open.
  first->CloseAutomaticStep();
  // Inner calls only count, so an operation made of others ends up as one step in the history.
  if (++first->nesting_ != 1) return;
  if (first->site_) first->site_->LoadAllBeforeEdit();
  if (first->flags_ & kRecording) first->rememberedLimit_ = UndoLevelLimit();
  for (CVersionManager* m = first; m; m = m->next_) {
    m->AddUse();
    m->OpenStep(code, merge, m == first);
    m->ReleaseUse();
  }
}

void CVersionManager::BeginNamedStep(const char* text) {
  CVersionManager* first = First();
  first->BeginStep(kNamedStepCode);
  if (first->nesting_ == 1 && first->current_ && first->current_->code == kNamedStepCode && first->current_->IsStep() &&
      first->current_->useCount > 1) {
    first->current_->SetName(text);
  }
}

// An EndStep without an open step just clears the typing flag. The last one closes nothing in the
// entry itself, which stays current until another is added or the position moves.
void CVersionManager::EndStep() {
  CVersionManager* first = First();
  first->flags_ &= ~kTypingStepOpen;
  if (first->nesting_ == 0) return;
  if (--first->nesting_ == 0 && (first->flags_ & kRecording) && UndoLevelLimit() != 0) {
    for (CVersionManager* m = first; m; m = m->next_) m->rememberedLimit_ = 0;
  }
}

void CVersionManager::BeginTypingStep() {
  CVersionManager* first = First();
  if (first->typingBlocks_) return;
  // A typing step stays open after this call with nesting at 1, so typing that follows takes the
  // other branch and joins the same step. BeginStep, UndoRedo and GoToVersion close it.
  if (first->nesting_ == 0 && UndoLevelLimit() != 0 && (first->flags_ & kRecording) &&
      !(first->flags_ & kTypingStepOpen)) {
    first->BeginStep(kTypingStepCode);
    // Set after BeginStep, whose CloseAutomaticStep would otherwise clear it again.
    first->flags_ |= kTypingStepOpen;
  } else {
    first->rememberedLimit_ = UndoLevelLimit();
  }
}

void CVersionManager::CloseAutomaticStep() {
  CVersionManager* first = First();
  if (first->flags_ & kTypingStepOpen) first->EndStep();
}

void CVersionManager::SuspendRecording() {
  CVersionManager* first = First();
  if (first->recordingSuspensions_++ == 0) {
    for (CVersionManager* m = first; m; m = m->next_) m->flags_ &= ~kRecording;
    first->rememberedLimit_ = UndoLevelLimit();
  }
}

void CVersionManager::ResumeRecording() {
  CVersionManager* first = First();
  if (first->recordingSuspensions_ == 0) return;
  if (--first->recordingSuspensions_ == 0) {
    for (CVersionManager* m = first; m; m = m->next_) m->flags_ |= kRecording;
    first->rememberedLimit_ = 0;
  }
}

void CVersionManager::BlockTypingSteps() { ++First()->typingBlocks_; }

void CVersionManager::UnblockTypingSteps() {
  CVersionManager* first = First();
  if (first->typingBlocks_) --first->typingBlocks_;
}

bool CVersionManager::TypingStepsAllowed() { return First()->typingBlocks_ == 0; }

void CVersionManager::AddTypedText(const uint8_t* bytes, const uint8_t* kinds, size_t n) {
  CVersionManager* first = First();
  if ((first->flags_ & kTypingStepOpen) && first->current_) first->current_->AppendTyped(bytes, kinds, n);
}

void CVersionManager::RemoveTypedCharacter() {
  CVersionManager* first = First();
  if ((first->flags_ & kTypingStepOpen) && first->current_) first->current_->RemoveLastTyped();
}

void CVersionManager::OpenStep(uint16_t code, bool merge, bool isFirst) {
  // Undos asked for beyond the held steps are forgotten: the new step
  // drops the undone ones below and the history goes on.
  surplus_ = 0;
  const uint16_t limit = UndoLevelLimit();
  // Makes room for one more step: with a limit of 20 and 20 held, the oldest goes and the new one
  // brings the count back to 20. With a limit of 0 the loop empties the history of steps and
  // nothing is opened.
  if (flags_ & kRecording) {
    if (undoable_ != held_) DropUndoneSteps();
    while (held_ != 0 && held_ >= limit) DropOldestStep();
  }
  if ((flags_ & kDiscarding) || limit == 0) return;
  CRefCounted* selection = nullptr;
  // Only the first manager asks the site, so the steps of the others carry no selection, and
  // AddEntry does not merge them.
  if (isFirst && site_) {
    site_->NotifyStepOpened();
    selection = site_->TakePendingSelection();
  }
  if (!AddEntry(code, selection, merge, nullptr) || (flags_ & kDiscarding) || !current_) return;
  CVersionEntry* entry = current_;
  if (held_ == 0) oldestStep_ = entry;
  Take(entry);
  entry->flags |= CHistoryEntry::kStepEntry;
  ++held_;
  ++undoable_;
  // Without recording nothing was dropped above. With 5 held and 3 undoable the new step makes 6
  // and 4, and dropping the 2 undone ones leaves 4 and 4.
  if (!(flags_ & kRecording)) DropUndoneSteps();
}

// Answers null when memory runs out; the selection then still belongs to the caller.
// CStoredVersion takes no selection when built, so it is put in afterwards and released by the
// base destructor.
CVersionEntry* CVersionManager::MakeEntry(uint16_t code, CRefCounted* selection) {
  CVersionEntry* entry = nullptr;
  switch (code) {
    case kNamedStepCode:
      entry = new (std::nothrow) CVersionNumberEntry(selection);
      break;
    case kTypingStepCode:
      entry = new (std::nothrow) CVersionTextEntry(selection);
      break;
    case kStoredVersionCode:
      entry = new (std::nothrow) CStoredVersion;
      if (entry) entry->selection = selection;
      break;
    default:
      entry = new (std::nothrow) CVersionEntry(code, selection);
      break;
  }
  return entry;
}

// Takes over the count on the selection on each path: the entry keeps it, or it is released here.
// Merging needs a selection on both sides that the site calls the same, and stored versions never
// merge.
int CVersionManager::AddEntry(uint16_t code, CRefCounted* selection, bool merge, const char* name) {
  if (merge && code != kStoredVersionCode && current_ && current_->code == code && selection && current_->selection &&
      site_ && site_->IsSameSelection(current_->selection, selection)) {
    selection->ReleaseRef();
    return 0;
  }
  CVersionEntry* entry = MakeEntry(code, selection);
  if (!entry) {
    if (selection) selection->ReleaseRef();
    return 0;
  }
  entry->versionNumber = versionCounter_;
  if (name) entry->SetName(name);
  AppendEntry(entry);
  return 1;
}

void CVersionManager::AppendEntry(CVersionEntry* entry) {
  entry->manager = this;
  entry->state = &state_;
  if (CVersionEntry* old = current_) {
    // Cleared before the release because ReleaseEntryUse does not free the current entry. The
    // release may free old and change newest_, so the new entry is linked after it.
    current_ = nullptr;
    ReleaseEntryUse(*old, 0);
  }
  if (flags_ & kDiscarding) {
    delete entry;
    SetCurrent(nullptr);
    return;
  }
  // Numbers rise toward the newest entry; MoveTo relies on this to choose its direction.
  entry->number = nextEntryNumber_++;
  entry->older = newest_;
  if (newest_) newest_->newer = entry;
  newest_ = entry;
  SetCurrent(entry);
  Take(entry);
}

// Moves no use counts: the caller takes the new entry and releases the old. Only the first manager
// updates its remembered limit: 0 when it records, no step is open and a limit is set, else the
// limit itself.
void CVersionManager::SetCurrent(CVersionEntry* entry) {
  current_ = entry;
  state_.currentEntryNumber = entry ? entry->number : 0;
  state_.selectedVersion = !entry || !entry->newer ? kNewestVersion : entry->number;
  if (!prev_) {
    const uint16_t limit = UndoLevelLimit();
    rememberedLimit_ = nesting_ == 0 && (flags_ & kRecording) && limit != 0 ? 0 : limit;
  }
}

void CVersionManager::DropUndoneSteps() {
  for (CVersionEntry* e = newest_; e;) {
    CVersionEntry* older = e->Older();
    if (e->IsStep() && e->Has(CVersionEntry::kUndone) && e != current_) {
      e->flags &= static_cast<uint16_t>(~CHistoryEntry::kStepEntry);
      e->flags |= CVersionEntry::kDead;
      --held_;
      if (oldestStep_ == e) oldestStep_ = nullptr;
      ReleaseEntryUse(*e, 2);
    }
    e = older;
  }
  undoable_ = std::min(undoable_, held_);
  if (!oldestStep_) {
    for (CVersionEntry* e = newest_; e; e = e->Older()) {
      if (e->IsStep()) oldestStep_ = e;
    }
  }
  // The current entry may have lost everything newer, so its selected version has to be worked out
  // again.
  SetCurrent(current_);
}

// Turns the oldest step into a plain entry: it can no longer be undone, but its changes stay. The
// next newer step is found before the release, which may free the entry.
void CVersionManager::DropOldestStep() {
  CVersionEntry* oldest = oldestStep_;
  if (!oldest) {
    held_ = 0;
    undoable_ = 0;
    return;
  }
  oldest->flags &= static_cast<uint16_t>(~CHistoryEntry::kStepEntry);
  --held_;
  if (undoable_) --undoable_;
  oldestStep_ = nullptr;
  for (CVersionEntry* e = oldest->Newer(); e; e = e->Newer()) {
    if (e->IsStep()) {
      oldestStep_ = e;
      break;
    }
  }
  ReleaseEntryUse(*oldest, 1);
}

// --- Entries going ---

bool CVersionManager::HoldsEntry(const CVersionEntry* entry) const {
  if (!entry) return false;
  for (const CVersionEntry* e = newest_; e; e = e->Older()) {
    if (e == entry) return true;
  }
  return false;
}

// The entry may be deleted when this returns, so callers must treat it as gone. A deletion step
// that loses its last use without having been undone makes its deletions final; an undone one has
// already shown its versions again. The current entry stays even with no uses left.
void CVersionManager::ReleaseEntryUse(CVersionEntry& entry, int code) {
  if (entry.useCount) --entry.useCount;
  if (entry.useCount || &entry == current_) return;
  if (!entry.Has(CVersionEntry::kUndone)) {
    entry.DiscardPass();
    if (entry.selection) {
      entry.selection->ReleaseRef();
      entry.selection = nullptr;
    }
  }
  // The oldest entry carries the states everything else starts from.
  if (!entry.older && !entry.Has(CVersionEntry::kDead)) return;
  if (!entry.IsHidden()) HandOver(entry);
  FreeEntry(entry, code);
}

// The copies of a step that can no longer be undone take effect at its
// neighbour: merged into the older entry when that is no step, else from
// the newer one on. A copy that the neighbour already supersedes goes.
void CVersionManager::HandOver(CVersionEntry& entry) {
  CVersionEntry* older = entry.Older();
  CVersionEntry* newer = entry.Newer();
  // A deleted version's states are gone; what survives it lives on after it.
  const bool towardNewer = entry.Has(CVersionEntry::kDeleted | CVersionEntry::kUndone) || !older || older->IsStep();
  CVersionEntry* target = towardNewer ? newer : older;
  if (!target) return;
  Busy(true);
  VisitCopies(entry, [&](CPersistentObject& copy) {
    if (towardNewer) {
      CPersistentObject* next = copy.NewerVersion();
      if (next && next->Entry() == target) {
        copy.CallFinalRelease();
        return;
      }
    } else if (CPersistentObject* previous = copy.OlderVersion(); previous && previous->Entry() == target) {
      // If entries 4 and 5 both hold a state of one object and 5 merges into 4, the state in 4 is
      // released and that of 5 moves there. The release can take the copy along, so its address is
      // looked up before it is used.
      const uint64_t before = CPersistentObject::DestroyedCount();
      previous->CallFinalRelease();
      // A tombstone goes with the last state it stood for.
      if (CPersistentObject::DestroyedCount() - before > 1 && !HoldsCopy(entry, &copy)) return;
    }
    copy.JoinEntry(target, CHistoryEntry::List::kSaved);
    copy.ReorderVersion();
    Reselect(copy);
  });
  Busy(false);
}

void CVersionManager::FreeEntry(CVersionEntry& entry, int code) {
  if (!(flags_ & kMovingInternally)) {
    for (CPersistentObject* copy : CopiesOf(entry)) copy->OnStorageEvent(code);
  }
  // Copies left are the entry's own states: an undone or deleted entry
  // takes its changes with it; otherwise only states something newer
  // supersedes go.
  const bool revert = entry.Has(CVersionEntry::kUndone | CVersionEntry::kDeleted);
  Busy(true);
  VisitCopies(entry, [revert](CPersistentObject& copy) {
    // A copy with nothing to fall back on, or nothing newer in its place, is not destroyed: it
    // leaves the entry and its handle chooses again.
    if (revert ? copy.OlderVersion() != nullptr : copy.NewerVersion() != nullptr) {
      copy.CallFinalRelease();
    } else {
      copy.LeaveEntry();
      Reselect(copy);
    }
  });
  Busy(false);
  UnlinkEntry(entry);
  delete &entry;
}

void CVersionManager::UnlinkEntry(CVersionEntry& entry) {
  if (entry.older) entry.older->newer = entry.newer;
  if (entry.newer) entry.newer->older = entry.older;
  if (newest_ == &entry) newest_ = entry.Older();
  if (oldestStep_ == &entry) oldestStep_ = nullptr;
  // Deletion steps forget a version that went before them.
  for (CVersionEntry* e = newest_; e; e = e->Older()) {
    auto& list = e->deletedVersions;
    list.erase(std::remove(list.begin(), list.end(), &entry), list.end());
  }
  entry.older = entry.newer = nullptr;
  if (current_ == &entry) SetCurrent(nullptr);
}

void CVersionManager::FreeAllEntries(bool tellCopies) {
  flags_ |= kMovingInternally;
  if (tellCopies) {
    for (CVersionEntry* e = newest_; e; e = e->Older()) {
      for (CPersistentObject* copy : CopiesOf(*e)) copy->OnStorageEvent(kHistoryEventReleased);
    }
  }
  for (CVersionEntry* e = newest_; e; e = e->Older()) {
    e->deletedVersions.clear();
    if (e->selection) {
      e->selection->ReleaseRef();
      e->selection = nullptr;
    }
  }
  Busy(true);
  // No entry is current while they go: a tombstone made for an object whose
  // last use goes with a freed copy (the records of a removed division kept
  // by an older step) joins no entry, and goes with its handle.
  current_ = nullptr;
  // Newest first: each object's newest version is left to its owner, every
  // older one was the history's.
  while (CVersionEntry* e = newest_) {
    // Releasing one copy may free others of the entry (a removed division
    // kept by a step takes its records with it).
    VisitCopies(*e, [](CPersistentObject& copy) {
      if (copy.NewerVersion()) {
        copy.CallFinalRelease();
      } else {
        copy.LeaveEntry();
        Reselect(copy);
      }
    });
    newest_ = e->Older();
    if (newest_) newest_->newer = nullptr;
    delete e;
  }
  Busy(false);
  current_ = nullptr;
  oldestStep_ = nullptr;
  held_ = undoable_ = surplus_ = 0;
  state_.currentEntryNumber = 0;
  state_.selectedVersion = kNewestVersion;
  flags_ &= ~kMovingInternally;
}

void CVersionManager::Release(bool tellCopies) {
  flags_ |= kMovingInternally;
  state_.stampingFlags &= ~CHistoryState::kStampingOn;
  FreeAllEntries(tellCopies);
  flags_ |= kReleased | kMovingInternally;
  state_.stampingFlags |= CHistoryState::kReleased;
  if (prev_) prev_->next_ = next_;
  if (next_) next_->prev_ = prev_;
  prev_ = next_ = nullptr;
}

void CVersionManager::ReleaseChain() {
  CVersionManager* first = First();
  first->SuspendRecording();
  // Release unlinks a manager, so the chain is copied first and then released from the last to the
  // first. Copies in all managers are told before any entry is freed, which is why Release gets
  // false.
  std::vector<CVersionManager*> chain;
  for (CVersionManager* m = first; m; m = m->next_) {
    for (CVersionEntry* e = m->newest_; e; e = e->Older()) {
      for (CPersistentObject* copy : CopiesOf(*e)) copy->OnStorageEvent(kHistoryEventReleased);
    }
    m->flags_ |= kChainReleased;
    chain.push_back(m);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!((*it)->flags_ & kReleased)) (*it)->Release(false);
  }
}

void CVersionManager::ExcludeCurrentStep() {
  if (!current_ || !current_->IsStep() || current_->IsStoredVersion()) return;
  current_->flags |= CHistoryEntry::kExcluded;
  for (CPersistentObject* c = current_->savedObjects; c; c = c->NextInEntry()) Reselect(*c);
}

// --- Moving the position ---

void CVersionManager::TellCopies(CVersionEntry& entry, int savedCode, int inEffectCode) {
  std::vector<CPersistentObject*> saved;
  std::vector<CPersistentObject*> inEffect;
  for (CPersistentObject* c = entry.savedObjects; c; c = c->NextInEntry()) saved.push_back(c);
  for (CPersistentObject* c = entry.inEffectObjects; c; c = c->NextInEntry()) inEffect.push_back(c);
  for (CPersistentObject* c : saved) c->OnStorageEvent(savedCode);
  for (CPersistentObject* c : inEffect) c->OnStorageEvent(inEffectCode);
}

void CVersionManager::TellNextVisible(CVersionEntry& entry, int code) {
  // For each copy of the entry the next newer version whose entry is not hidden is wanted; objects
  // without one get no event. The list is complete before the first event is sent.
  std::vector<CPersistentObject*> next;
  for (CPersistentObject* copy : CopiesOf(entry)) {
    CPersistentObject* v = copy->NewerVersion();
    while (v && v->Entry()->IsHidden()) v = v->NewerVersion();
    if (v) next.push_back(v);
  }
  for (CPersistentObject* v : next) v->OnStorageEvent(code);
}

// Needs a current entry with an older one; MoveTo checks both. The copies are told while their
// entry is still current, the versions after them once the position has moved. The release comes
// last, since it may free the entry.
void CVersionManager::StepOlder() {
  CVersionEntry* entry = current_;
  CVersionEntry* older = entry->Older();
  const bool visible = !entry->IsHidden();
  if (visible) TellCopies(*entry, kHistoryEventLeaves, kHistoryEventLeaves);
  SetCurrent(older);
  Take(older);
  if (visible) TellNextVisible(*entry, kHistoryEventNextShown);
  ReleaseEntryUse(*entry, 0);
}

void CVersionManager::StepNewer() {
  CVersionEntry* entry = current_->Newer();
  CVersionEntry* old = current_;
  const bool visible = !entry->IsHidden();
  if (visible) TellNextVisible(*entry, kHistoryEventNextHidden);
  SetCurrent(entry);
  Take(entry);
  ReleaseEntryUse(*old, 0);
  if (visible) TellCopies(*entry, kHistoryEventReturns, kHistoryEventReturns);
}

// Goes entry by entry so the copies of each visible one are told on the way. It changes neither
// kUndone nor the step counts: looking at an older version is not an undo.
void CVersionManager::MoveTo(CVersionEntry* target) {
  if (!target || !current_ || target == current_) return;
  Busy(true);
  if (target->number < current_->number) {
    while (current_ != target && current_->older) StepOlder();
  } else {
    while (current_ != target && current_->newer) StepNewer();
  }
  Busy(false);
}

void CVersionManager::UndoSteps(uint32_t n) {
  CVersionEntry* target = newest_;
  while (target && target->Has(CVersionEntry::kUndone)) target = target->Older();
  MoveTo(target);
  // With 2 undoable and 5 asked, 2 are undone and 3 kept as surplus. A later redo of 4 uses up
  // those 3 and redoes 1, so a manager with fewer steps stays in line with the others.
  if (undoable_ < n) {
    surplus_ += n - undoable_;
    n = undoable_;
  }
  Busy(true);
  // Entries that are no steps are undone on the way without being counted. The oldest entry is
  // never undone, as the loop needs an older one.
  for (uint32_t counted = 0; counted < n && current_ && current_->older;) {
    CVersionEntry* entry = current_;
    if (entry->IsStep()) {
      --undoable_;
      ++counted;
    }
    TellCopies(*entry, kHistoryEventLeaves, kHistoryEventLeaves);
    entry->UndoPass();
    // Must be set before the release: with no use left, ReleaseEntryUse would otherwise make the
    // deletions of this entry final.
    entry->flags |= CVersionEntry::kUndone;
    CVersionEntry* older = entry->Older();
    SetCurrent(older);
    Take(older);
    TellNextVisible(*entry, kHistoryEventNextShown);
    ReleaseEntryUse(*entry, 0);
    flags_ |= kMoved;
  }
  Busy(false);
}

void CVersionManager::RedoSteps(uint32_t n) {
  CVersionEntry* target = newest_;
  while (target && target->Has(CVersionEntry::kNotPresent)) target = target->Older();
  MoveTo(target);
  while (surplus_ && n) {
    --surplus_;
    --n;
  }
  Busy(true);
  while (n && current_ && current_->newer) {
    CVersionEntry* entry = current_->Newer();
    TellNextVisible(*entry, kHistoryEventNextHidden);
    CVersionEntry* old = current_;
    SetCurrent(entry);
    Take(entry);
    ReleaseEntryUse(*old, 0);
    entry->RedoPass();
    entry->flags &= static_cast<uint16_t>(~CVersionEntry::kUndone);
    TellCopies(*entry, kHistoryEventReturns, kHistoryEventReturns);
    if (entry->IsStep()) {
      ++undoable_;
      --n;
    }
    flags_ |= kMoved;
  }
  Busy(false);
}

int CVersionManager::UndoRedo(int n) {
  CVersionManager* first = First();
  if (first != this) return first->UndoRedo(n);
  // A positive n undoes, a negative one redoes. The counts of the first manager decide for the
  // chain whether there is anything to do.
  if (n == 0 || (n > 0 && undoable_ == 0) || (n < 0 && undoable_ == held_)) return 0;
  CloseAutomaticStep();
  if (site_) {
    site_->OfferDeselectAll();
    site_->OfferPositionNotice();
  }
  for (CVersionManager* m = this; m; m = m->next_) {
    // The detour over int64_t lets the lowest int be negated without overflow.
    if (n > 0)
      m->UndoSteps(static_cast<uint32_t>(n));
    else
      m->RedoSteps(static_cast<uint32_t>(-static_cast<int64_t>(n)));
  }
  for (CVersionManager* m = this; m; m = m->next_) m->flags_ &= ~kVersionSelection;
  if (site_) site_->MarkVersionSelection(*this);
  for (CVersionManager* m = this; m; m = m->next_) {
    if ((m->flags_ & kMoved) && (m->flags_ & kVersionSelection) && site_) site_->NoteChange(kVersionChange);
    m->flags_ &= ~kMoved;
  }
  if (site_) {
    site_->ClearStackCache();
    site_->SendToEngine(kOpHistoryMoved, 0);
    site_->SendToEngine(kOpHistoryMovedFollowUp, 0);
  }
  return 1;
}

uint32_t CVersionManager::GetUndoCount() { return First()->undoable_; }

uint32_t CVersionManager::GetRedoCount() {
  CVersionManager* first = First();
  return first->held_ - first->undoable_;
}

std::string CVersionManager::GetUndoDescription() {
  CVersionManager* first = First();
  std::string text;
  // Undo first moves to the newest entry not undone, and acts there.
  CVersionEntry* entry = first->newest_;
  while (entry && entry->Has(CVersionEntry::kUndone)) entry = entry->Older();
  if (first->undoable_ && entry) entry->Describe(text);
  return text;
}

std::string CVersionManager::GetRedoDescription() {
  CVersionManager* first = First();
  std::string text;
  CVersionEntry* entry = first->newest_;
  while (entry && entry->Has(CVersionEntry::kNotPresent)) entry = entry->Older();
  if (first->undoable_ != first->held_ && entry && entry->newer) entry->Newer()->Describe(text);
  return text;
}

// --- Stored versions ---

void CVersionManager::FillAuthor(CStoredVersion& version) {
  version.SetAuthor(site_ ? site_->UserName() : nullptr, site_ ? site_->UserInitials() : nullptr);
}

CStoredVersion* CVersionManager::NewStoredVersion(const char* name) {
  if (site_) site_->PurgeUnused();
  ++versionCounter_;
  const bool step = UndoLevelLimit() != 0 && IsRecording();
  // Remembered so that an old entry is not taken for the new one: BeginStep opens nothing inside
  // another step, and the answer is then null.
  CVersionEntry* before = current_;
  if (step)
    BeginStep(kStoredVersionCode);
  else
    AddEntry(kStoredVersionCode, nullptr, false, nullptr);
  CStoredVersion* version = nullptr;
  if (current_ && current_ != before && current_->code == kStoredVersionCode) {
    version = static_cast<CStoredVersion*>(current_);
    // This use keeps the version when the position moves on and its step is dropped; a final
    // deletion gives it back.
    Take(version);
    version->flags |= CHistoryEntry::kStoredVersion;
    version->SetName(name);
    CVersionManager* first = First();
    if (first != this && first->current_) first->current_->SetName(name);
    version->creationTime = Now();
    FillAuthor(*version);
    version->revisionTime = version->creationTime;
  }
  if (step) EndStep();
  return version;
}

uint32_t CVersionManager::CountStoredVersions() {
  uint32_t count = 0;
  for (CVersionEntry* e = GetLatestVersion(); e; e = e->Older()) count += e->IsPresentVersion() ? 1 : 0;
  return count;
}

CStoredVersion* CVersionManager::GetLatestVersion() {
  for (CVersionEntry* e = newest_; e; e = e->Older()) {
    if (e->IsStoredVersion() && e->IsPresentVersion()) return static_cast<CStoredVersion*>(e);
  }
  return nullptr;
}

CStoredVersion* CVersionManager::GetCurrentVersion() {
  for (CVersionEntry* e = current_; e; e = e->Older()) {
    if (e->IsStoredVersion() && e->IsPresentVersion() && !e->IsHidden()) return static_cast<CStoredVersion*>(e);
  }
  return nullptr;
}

// Finds the version in force at a number: with versions 1, 3 and 6, asking for 5 answers 3. Undone
// versions count, since only kDeleted is tested.
CStoredVersion* CVersionManager::FindVersionAt(uint32_t versionNumber) {
  for (CVersionEntry* e = newest_; e; e = e->Older()) {
    if (e->IsStoredVersion() && !e->Has(CVersionEntry::kDeleted) && e->versionNumber <= versionNumber)
      return static_cast<CStoredVersion*>(e);
  }
  return nullptr;
}

CStoredVersion* CVersionManager::FindVersion(uint32_t versionNumber) {
  for (CVersionEntry* e = newest_; e; e = e->Older()) {
    if (e->IsStoredVersion() && e->IsPresentVersion() && e->versionNumber == versionNumber)
      return static_cast<CStoredVersion*>(e);
  }
  return nullptr;
}

// Sets the position without sending the move events of StepOlder and StepNewer or changing step
// counts. The new entry is taken before the old one is released.
CVersionEntry* CVersionManager::SelectVersion(uint32_t entryNumber) {
  CVersionEntry* entry = FindEntryByNumber(entryNumber, false);
  CVersionEntry* old = current_;
  if (!entry || entry == old) return old;
  Take(entry);
  SetCurrent(entry);
  if (old) ReleaseEntryUse(*old, 0);
  return old;
}

void CVersionManager::RestoreVersion(CVersionEntry* entry) {
  CVersionEntry* old = current_;
  if (!entry || entry == old) return;
  Take(entry);
  SetCurrent(entry);
  if (old) ReleaseEntryUse(*old, 0);
}

// In V1, step A, step B undone, V2 the end of V1 is step A. A version without later entries is its
// own end.
CVersionEntry* CVersionManager::EndOfVersion(CStoredVersion& version) {
  CVersionEntry* last = &version;
  for (CVersionEntry* e = version.Newer(); e; e = e->Newer()) {
    if (e->IsHidden() || e->Has(CVersionEntry::kUndone)) continue;
    if (e->IsStoredVersion()) break;
    last = e;
  }
  return last;
}

CStoredVersion* CVersionManager::NextPresentVersion(CVersionEntry* from, bool newer) {
  for (CVersionEntry* e = newer ? from->Newer() : from->Older(); e; e = newer ? e->Newer() : e->Older()) {
    if (e->IsStoredVersion() && e->IsPresentVersion() && !e->IsHidden()) return static_cast<CStoredVersion*>(e);
  }
  return nullptr;
}

// The lock is up while some selected manager stands before a present newer entry, that is, while
// an older state is shown; undone steps ahead do not count. kLockRaised makes each raise meet one
// lower.
void CVersionManager::UpdateLock() {
  CVersionManager* first = First();
  bool older = false;
  for (CVersionManager* m = first; m && !older; m = m->next_) {
    if (!(m->flags_ & kVersionSelection) || !m->current_) continue;
    for (CVersionEntry* e = m->current_->Newer(); e; e = e->Newer()) {
      if (!e->IsHidden() && !e->Has(CVersionEntry::kNotPresent)) {
        older = true;
        break;
      }
    }
  }
  if (older && !(first->flags_ & kLockRaised)) {
    first->flags_ |= kLockRaised;
    if (first->site_) first->site_->RaiseLock();
  } else if (!older && (first->flags_ & kLockRaised)) {
    first->flags_ &= ~kLockRaised;
    if (first->site_) first->site_->LowerLock();
  }
}

void CVersionManager::FinishVersionMove() {
  CVersionManager* first = First();
  for (CVersionManager* m = first; m; m = m->next_) m->flags_ &= ~kVersionSelection;
  if (first->site_) {
    first->site_->MarkVersionSelection(*first);
    first->site_->SendToEngine(kOpHistoryMoved, 0);
    first->site_->SendToEngine(kOpHistoryMovedFollowUp, 0);
  } else {
    for (CVersionManager* m = first; m; m = m->next_) m->flags_ |= kVersionSelection;
  }
  // Comes last, because it reads the kVersionSelection marks set above.
  UpdateLock();
}

void CVersionManager::GoToVersion(uint32_t versionNumber) {
  CVersionManager* first = First();
  if (UndoLevelLimit() != 0 && (first->flags_ & kTypingStepOpen)) first->EndStep();
  // A number without a version of its own leads to the nearest one below. Only this manager's
  // position moves; the other managers stay where they are.
  CStoredVersion* version = FindVersionAt(versionNumber);
  if (!version) return;
  if (first->site_) {
    first->site_->ClearStackCache();
    first->site_->OfferDeselectAll();
    first->site_->OfferPositionNotice();
  }
  MoveTo(EndOfVersion(*version));
  FinishVersionMove();
}

bool CVersionManager::DeleteVersion(uint32_t versionNumber) {
  CStoredVersion* version = FindVersion(versionNumber);
  if (!version) return false;
  // The writer stores the documents at every present version; with none
  // left there would be nothing to store.
  uint32_t present = 0;
  for (CVersionEntry* e = newest_; e; e = e->Older()) present += e->IsStoredVersion() && e->IsPresentVersion() ? 1 : 0;
  if (present <= 1) return false;

  // Worked out before anything is hidden, as OwningVersion passes over hidden versions. When the
  // view shows the version to be deleted, it is to move to the next newer present version, or else
  // to an older one.
  CStoredVersion* shown = current_ ? current_->OwningVersion() : nullptr;
  CStoredVersion* next = nullptr;
  if (shown == version) {
    next = NextPresentVersion(version, true);
    if (!next) next = NextPresentVersion(version, false);
  }
  auto goTo = [this](CStoredVersion* target) {
    if (!target) return;
    Busy(true);
    MoveTo(EndOfVersion(*target));
    Busy(false);
  };
  if (UndoLevelLimit() != 0) {
    CVersionEntry* before = current_;
    BeginStep(kDeleteVersionCode);
    // Null when an enclosing step is already open, or when no entry could be added; the deletion
    // then has no step that could undo it.
    CVersionEntry* step = current_ != before && current_ && current_->code == kDeleteVersionCode ? current_ : nullptr;
    version->HideRange();
    if (step) step->deletedVersions.push_back(version);
    EndStep();
    if (!step) {
      // Nothing can bring it back: the deletion is final.
      version->ShowRange();
      // The position leaves first, since the current entry is not freed. kDead lets even the
      // oldest entry go, and kDeleted makes HandOver and FreeEntry treat its states as gone.
      goTo(next);
      version->flags |= CVersionEntry::kDead | CVersionEntry::kDeleted;
      ReleaseEntryUse(*version, 0);
    } else {
      goTo(next);
    }
  } else {
    goTo(next);
    version->flags |= CVersionEntry::kDead | CVersionEntry::kDeleted;
    ReleaseEntryUse(*version, 0);
  }
  CStoredVersion* fallback = nullptr;
  bool move = !current_;
  // The position can still lie on an entry just hidden. A hidden one looks for an older version,
  // one not present for a newer one, and both fall back to the latest.
  if (current_ && current_->IsHidden()) {
    fallback = NextPresentVersion(current_, false);
    move = true;
  } else if (current_ && current_->Has(CVersionEntry::kNotPresent)) {
    fallback = NextPresentVersion(current_, true);
    move = true;
  }
  if (move) {
    if (!fallback) fallback = GetLatestVersion();
    if (current_) goTo(fallback);
  }
  FinishVersionMove();
  return true;
}

// --- The history block ---

uint16_t CVersionManager::WriteHistoryBlock(CObjectStream& stream, uint32_t versionLimit) {
  std::vector<CStoredVersion*> versions;
  for (CVersionEntry* e = GetLatestVersion(); e; e = e->Older()) {
    if (e->IsStoredVersion() && e->IsPresentVersion() && e->versionNumber <= versionLimit)
      versions.push_back(static_cast<CStoredVersion*>(e));
  }
  std::reverse(versions.begin(), versions.end());
  // The block lies in one record's body: a history that does not fit fails
  // the write rather than storing a cut length.
  size_t total = 8;
  // The 8 is the counter (4 bytes), the count (2) and the end word (2). A record may take up to
  // 65535 + 6 = 65541 bytes. All checks come before the first write, so a failure leaves no part
  // of the block in the stream.
  for (CStoredVersion* v : versions) {
    size_t size = v->RecordSize(stream);
    if (size - 6 > 0xFFFF) return static_cast<uint16_t>(FileStatus::kFailed);
    total += size;
  }
  if (versions.size() > 0xFFFF || stream.WriteBody().size() + total > CObjectFile::kBodyLimit)
    return static_cast<uint16_t>(FileStatus::kFailed);
  stream.WriteU32(versionLimit == kNewestVersion ? versionCounter_ : versionLimit);
  stream.WriteU16(static_cast<uint16_t>(versions.size()));
  for (CStoredVersion* v : versions) v->WriteRecord(stream);
  stream.WriteEndOfBlocks();
  return kStreamOk;
}

bool CVersionManager::ReadHistoryBlock(CObjectStream& stream) {
  uint32_t counter = 0;
  uint16_t count = 0;
  if (!stream.ReadU32(counter) || !stream.ReadU16(count)) return false;
  // Versions are gathered here until the block has been read to its end; a cut block frees them
  // and leaves the present history untouched.
  std::vector<std::unique_ptr<CStoredVersion>> read;
  uint32_t highest = 0;
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t tag = 0;
    uint16_t length = 0;
    if (!stream.ReadU32(tag) || !stream.ReadU16(length)) return false;
    if (tag != CStoredVersion::kTag) {
      if (!stream.ReadBody().Skip(length)) return false;
      continue;
    }
    auto version = std::make_unique<CStoredVersion>();
    if (!version->ReadFields(stream, length)) return false;
    highest = std::max(highest, version->versionNumber);
    read.push_back(std::move(version));
  }
  if (!stream.SkipExtensionBlocks()) return false;
  if (read.empty()) return true;
  FreeAllEntries(false);
  // A counter below a number read would hand that number out again.
  versionCounter_ = std::max(counter, highest);
  for (auto& owned : read) {
    CStoredVersion* version = owned.release();
    version->flags |= CVersionEntry::kReadFromFile | CHistoryEntry::kStoredVersion;
    // A use that stands for the reading itself; ReleaseReadUses gives it back.
    version->useCount = 1;
    AppendEntry(version);
    Take(version);
  }
  return true;
}

void CVersionManager::ReleaseReadUses() {
  // Gathered first, because a release can free an entry. The flag goes down with the use, so a
  // second call releases nothing.
  std::vector<CVersionEntry*> read;
  for (CVersionEntry* e = newest_; e; e = e->Older()) {
    if (e->Has(CVersionEntry::kReadFromFile)) read.push_back(e);
  }
  for (CVersionEntry* e : read) {
    e->flags &= static_cast<uint16_t>(~CVersionEntry::kReadFromFile);
    ReleaseEntryUse(*e, 0);
  }
}

// --- Functors ---

bool CVersionManager::ApplyAtEveryVersion(const VersionCallback& apply, uint32_t versionLimit, bool markWritten) {
  if (markWritten) {
    for (CVersionEntry* e = newest_; e; e = e->Older())
      e->flags &= static_cast<uint16_t>(~CHistoryEntry::kWrittenByVersion);
  }
  std::vector<CStoredVersion*> versions;
  for (CVersionEntry* e = newest_; e; e = e->Older()) {
    if (e->IsStoredVersion() && e->IsPresentVersion() && e->versionNumber <= versionLimit)
      versions.push_back(static_cast<CStoredVersion*>(e));
  }
  std::reverse(versions.begin(), versions.end());
  CVersionEntry* saved = current_;
  // Held across the run, since moving away would otherwise free an entry whose last use was being
  // current.
  if (saved) Take(saved);
  flags_ |= kMovingInternally;
  bool completed = true;
  for (CStoredVersion* version : versions) {
    // The callback sees the document at the end of the version, with the steps that followed it,
    // not at the version's own entry.
    CVersionEntry* end = EndOfVersion(*version);
    RestoreVersion(end);
    if (!apply(*version)) {
      completed = false;
      break;
    }
    if (markWritten) {
      // Marks the version and what follows it up to the next stored version that is not hidden. A
      // version whose callback failed is not marked, but those before it are.
      for (CVersionEntry* e = version; e; e = e->Newer()) {
        if (e != version && e->IsStoredVersion() && !e->IsHidden()) break;
        e->flags |= CHistoryEntry::kWrittenByVersion;
      }
    }
  }
  RestoreVersion(saved);
  flags_ &= ~kMovingInternally;
  if (saved) ReleaseEntryUse(*saved, 0);
  return completed;
}

// Works from the newest entry to the oldest, hidden and undone ones included. A use on each keeps
// the list valid while the callback runs.
bool CVersionManager::ApplyAtEveryEntry(const std::function<bool(CVersionEntry&)>& apply) {
  std::vector<CVersionEntry*> entries;
  for (CVersionEntry* e = newest_; e; e = e->Older()) entries.push_back(e);
  CVersionEntry* saved = current_;
  for (CVersionEntry* e : entries) Take(e);
  flags_ |= kMovingInternally;
  bool completed = true;
  for (CVersionEntry* e : entries) {
    RestoreVersion(e);
    if (!apply(*e)) {
      completed = false;
      break;
    }
  }
  RestoreVersion(saved);
  flags_ &= ~kMovingInternally;
  for (CVersionEntry* e : entries) ReleaseEntryUse(*e, 0);
  return completed;
}

}  // namespace scx
