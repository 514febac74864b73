#include "core/object/ObjectManager.h"

#include <utility>
#include <vector>

#include "core/object/ObjectOwner.h"
#include "core/object/VersionHistory.h"
#include "platform/Clock.h"

namespace scx {

namespace {

constexpr uint16_t kDocumentStampClassId = 161;
constexpr uint16_t kDivisionTreeNodeClassId = 155;
// Classes the general walk leaves out: documents, the stamp and the tree
// nodes are written on their own, the others never.
constexpr uint16_t kNeverWrittenClasses[] = {kDocumentClassId,     33, 34, 98, 137, kDivisionTreeNodeClassId,
                                             kDocumentStampClassId};

CDocumentLink* ActiveDocument(CObjectHandle* handle) {
  return handle ? DocumentLinkOf(handle->GetActiveTarget()) : nullptr;
}

CObjectManager* ManagerOf(const CObjRef& document) {
  CObjectHandle* handle = document.Handle();
  CPersistentObject* target = handle ? handle->GetActiveTarget() : nullptr;
  CObjectOwner* owner = target ? target->AsObjectOwner() : nullptr;
  return owner ? owner->GetObjectManager() : nullptr;
}

// Skips extension blocks (u16 length, then that many bytes) up to the u16 0.
bool SkipExtensionBlocks(ByteReader& reader) {
  for (;;) {
    uint16_t n = 0;
    if (!reader.ReadU16(n)) return false;
    if (n == 0) return true;
    if (!reader.Skip(n)) return false;
  }
}

}  // namespace

CObjectManager::CObjectManager() : chain_(std::make_shared<Chain>()) { chain_->first = chain_->last = this; }

CObjectManager::~CObjectManager() {
  DeleteAllHandles();
  Destroy();
}

void CObjectManager::Destroy() {
  // The chain keeps its stamps for the managers that stay in it.
  LeaveChain();
  // Handles still listed (left alone by DeleteAllHandles) forget this manager.
  for (CLinkedList<CObjectHandle>* list : {&pending_, &loaded_}) {
    for (CObjectHandle* handle = list->First(); handle; handle = list->Next(handle))
      handle->ClearFlag(CObjectHandle::kHeldByManager);
    list->Clear();
  }
  holding_ = false;
}

void CObjectManager::HoldHandles() {
  holding_ = true;
  for (CLinkedList<CObjectHandle>* list : {&pending_, &loaded_}) {
    for (CObjectHandle* handle = list->First(); handle; handle = list->Next(handle))
      handle->SetFlag(CObjectHandle::kHeldByManager);
  }
}

void CObjectManager::HoldHandlesUntilDeleted() {
  holdsUntilDeleted_ = true;
  HoldHandles();
}

void CObjectManager::ReleaseObjectsOf(CObjectHandle* handle, CLinkedList<CObjectHandle>& released) {
  // Out of the lists while its objects go, so that a release of this manager
  // run inside theirs passes it over; held, so that it stays.
  UnlinkHandle(handle);
  handle->SetFlag(CObjectHandle::kHeldByManager | CObjectHandle::kDestroying | CObjectHandle::kReleasedByManager);
  handle->ForgetOwner();
  if (handle->Stamp() == CObjectHandle::kNeverLoaded) handle->SetStamp(CObjectHandle::kReselect);
  handle->ReleaseVersions();
  if (handle->IsInList())  // filed elsewhere meanwhile
    handle->ClearFlag(CObjectHandle::kDestroying | CObjectHandle::kReleasedByManager);
  else
    released.Append(handle);
}

void CObjectManager::DeleteReleased(CLinkedList<CObjectHandle>& released) {
  // A pass run inside another pass of this manager leaves its handles to the
  // outermost one: objects that pass still releases may name them.
  if (deleting_ > 1) {
    while (CObjectHandle* handle = released.First()) deferred_.Append(handle);
    --deleting_;
    return;
  }
  while (CObjectHandle* handle = deferred_.First()) released.Append(handle);
  while (CObjectHandle* handle = released.First()) {
    index_.RemoveNode(handle);
    UnlinkHandle(handle);
    delete handle;
  }
  if (--deleting_ == 0 && !holdsUntilDeleted_) {
    holding_ = false;
    for (CLinkedList<CObjectHandle>* list : {&pending_, &loaded_}) {
      for (CObjectHandle* handle = list->First(); handle; handle = list->Next(handle))
        handle->ClearFlag(CObjectHandle::kHeldByManager);
    }
  }
}

void CObjectManager::DeleteAllHandles() {
  HoldHandles();
  ++deleting_;
  // Handles of a document still being released stay listed, untouched.
  CLinkedList<CObjectHandle> keptPending;
  CLinkedList<CObjectHandle> keptLoaded;
  CLinkedList<CObjectHandle> released;
  for (;;) {
    CLinkedList<CObjectHandle>* list = !pending_.IsEmpty() ? &pending_ : !loaded_.IsEmpty() ? &loaded_ : nullptr;
    if (!list) break;
    CObjectHandle* handle = list->First();
    if (handle->HasFlag(CObjectHandle::kDocumentReleasing))
      (list == &pending_ ? keptPending : keptLoaded).Append(handle);
    else
      ReleaseObjectsOf(handle, released);
  }
  for (CObjectHandle* handle; (handle = keptPending.First());) pending_.Append(handle);
  for (CObjectHandle* handle; (handle = keptLoaded.First());) loaded_.Append(handle);
  DeleteReleased(released);
}

void CObjectManager::DeleteHandlesOwnedBy(const CObjectOwner* owner) {
  HoldHandles();
  ++deleting_;
  std::vector<std::pair<CObjectHandle*, CObjectId>> owned;
  for (CLinkedList<CObjectHandle>* list : {&pending_, &loaded_}) {
    for (CObjectHandle* handle = list->First(); handle; handle = list->Next(handle)) {
      if (handle->Owner() == owner && !handle->HasFlag(CObjectHandle::kDocumentReleasing))
        owned.emplace_back(handle, handle->Id());
    }
  }
  CLinkedList<CObjectHandle> released;
  for (const auto& [handle, id] : owned) {
    // Only a handle still here under the owner goes: a release run inside
    // another's may have taken it.
    if (index_.Find(id) == handle && handle->Owner() == owner) ReleaseObjectsOf(handle, released);
  }
  DeleteReleased(released);
}

CObjectManager* CObjectManager::ChainFirst() { return chain_->first; }

void CObjectManager::LeaveChain() {
  if (!prev_ && !next_) return;
  if (prev_)
    prev_->next_ = next_;
  else
    chain_->first = next_;
  if (next_)
    next_->prev_ = prev_;
  else
    chain_->last = prev_;
  prev_ = next_ = nullptr;
  chain_ = std::make_shared<Chain>();
  chain_->first = chain_->last = this;
}

CObjectManager* CObjectManager::DataParentManager() {
  CDocumentLink* document = ActiveDocument(document_);
  if (!document || !document->TakesDataFromOwner()) return nullptr;
  CObjectManager* parent = ManagerOf(document->GetParentDocumentRef());
  return parent != this ? parent : nullptr;
}

uint32_t CObjectManager::TakeNewStamp() {
  std::set<uint32_t>& used = chain_->usedStamps;
  uint32_t stamp = static_cast<uint32_t>(stampBase_) + static_cast<uint32_t>(platform::CurrentTimeSeconds());
  if (used.count(stamp)) {
    // The clock repeated: move back as the stored format always did, then
    // on to the first stamp this chain has not used.
    stamp -= kStampStepBack;
    while (used.count(stamp)) --stamp;
  }
  used.insert(stamp);
  return stamp;
}

void CObjectManager::ReserveStamp(uint32_t stamp) { chain_->usedStamps.insert(stamp); }

CObjectId CObjectManager::NextObjectId() {
  if (CObjectManager* parent = DataParentManager()) {
    currentId_ = parent->NextObjectId();
    return currentId_;
  }
  uint16_t previous = currentId_.high;
  currentId_.high = static_cast<uint16_t>(previous + 1);
  if (previous == 0) currentId_.low = TakeNewStamp();
  return currentId_;
}

void CObjectManager::RegisterHandle(CObjectHandle* handle) {
  handle->SetId(NextObjectId());
  IndexInsert(handle);
  AppendLoaded(handle);
}

void CObjectManager::UnregisterHandle(CObjectHandle* handle) {
  UnlinkHandle(handle);
  index_.RemoveNode(handle);
}

void CObjectManager::IndexInsert(CObjectHandle* handle) { index_.Insert(handle); }

void CObjectManager::AppendLoaded(CObjectHandle* handle) {
  if (holding_) handle->SetFlag(CObjectHandle::kHeldByManager);
  loaded_.Append(handle);
}

void CObjectManager::AppendPending(CObjectHandle* handle) {
  if (holding_) handle->SetFlag(CObjectHandle::kHeldByManager);
  pending_.Append(handle);
}

void CObjectManager::UnlinkHandle(CObjectHandle* handle) {
  handle->ClearFlag(CObjectHandle::kHeldByManager);
  handle->LeaveList();
}

CObjectHandle* CObjectManager::FindHandle(const CObjectId& id) {
  if (CObjectHandle* handle = index_.Find(id)) return handle;
  CObjectManager* parent = DataParentManager();
  return parent ? parent->FindHandle(id) : nullptr;
}

CObjectHandle* CObjectManager::FindOrCreateHandle(const CObjectId& id, CObjectOwner* owner) {
  if (CObjectHandle* handle = FindHandle(id)) return handle;
  auto* handle = new CObjectHandle(id, owner);
  IndexInsert(handle);
  AppendPending(handle);
  return handle;
}

void CObjectManager::GetRefById(const CObjectId& id, CObjRef& out) {
  CObjectHandle* handle = index_.Find(id);
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  out.Assign(object && !object->IsTombstone() ? handle : nullptr);
}

bool CObjectManager::ReadState(CRefSource& source) {
  CObjectId stored;
  if (!source.reader.ReadU32(stored.low) || !source.reader.ReadU16(stored.high)) return false;
  uint32_t now = static_cast<uint32_t>(platform::CurrentTimeSeconds());
  // New stamps must lie above the stored one even when the clock is behind it.
  stampBase_ = stored.low < now ? 0 : static_cast<int32_t>(stored.low - now + 1);
  // The stored document reference is not kept: it is read past without
  // making a handle, so that a division read into its own manager gets no
  // second handle of its own id.
  bool named = false;
  if (!CObjectHandle::SkipRef(source, named)) return false;
  if (!SkipExtensionBlocks(source.reader)) return false;
  currentId_ = CObjectId{};
  return true;
}

void CObjectManager::WriteState(CRefSink& sink) const {
  PutU32(sink.bytes, currentId_.low);
  PutU16(sink.bytes, currentId_.high);
  CObjectHandle::WriteRef(document_, sink);
  PutU16(sink.bytes, 0);
}

void CObjectManager::AttachDocument(const CObjRef& document) {
  document_ = document.Handle();
  CPersistentObject* object = document_ ? document_->GetObject() : nullptr;
  foundry_ = object ? object->AsObjectOwner() : nullptr;
  if (CDocumentLink* link = DocumentLinkOf(object)) {
    const CObjRef& dataOwner = link->GetDataOwnerRef();
    CObjectManager* first = dataOwner.Handle() != document_ ? ManagerOf(dataOwner) : nullptr;
    if (first && first != this) JoinChain(first);
  }
}

void CObjectManager::ReattachDocument(const CObjRef& document) {
  CDocumentLink* link = document.Handle() ? DocumentLinkOf(document.Handle()->GetObject()) : nullptr;
  CObjectManager* first = link ? ManagerOf(link->GetDataOwnerRef()) : nullptr;
  if (first && first != this && first != ChainFirst()) JoinChain(first);
}

void CObjectManager::JoinChain(CObjectManager* first) {
  // The stamps a chain's first manager handed out go with it into the new
  // chain; a chain it leaves behind keeps them too.
  const bool wasFirst = chain_->first == this;
  std::shared_ptr<Chain> left = chain_;
  LeaveChain();
  Chain& joined = *first->chain_;
  if (wasFirst && left.get() != &joined) joined.usedStamps.insert(left->usedStamps.begin(), left->usedStamps.end());
  joined.last->next_ = this;
  prev_ = joined.last;
  joined.last = this;
  chain_ = first->chain_;
}

void CObjectManager::ClearWriteMarks() {
  for (CObjectManager* m = this; m; m = m->next_) {
    if (m->foundry_) {
      if (CFontTableMarks* fonts = m->foundry_->GetFontTable()) fonts->ResetWriteMarks();
    }
    m->index_.ClearPassFlags();
  }
}

void CObjectManager::ClearSideStreamMarks() {
  for (CObjectManager* m = this; m; m = m->next_) m->index_.ClearSideStreamMarks();
}

void CObjectManager::SetVersionOwnerAll(CVersionHistory* history) { index_.SetOwnerAll(history); }

template <typename Keep>
uint16_t CObjectManager::WriteObjectsWhere(CObjectStream& stream, Keep&& keep) {
  for (CObjectHandle* h = FirstLoaded(); h; h = NextLoaded(h)) {
    CPersistentObject* object = h->Current();
    if (!object || !keep(h, object->GetClassId())) continue;
    if (uint16_t answer = h->WriteCurrentVersion(stream)) return answer;
  }
  return 0;
}

uint16_t CObjectManager::WriteObjectsOfClass(CObjectStream& stream, uint16_t classId) {
  return WriteObjectsWhere(stream, [&](CObjectHandle*, uint16_t c) { return c == classId; });
}

uint16_t CObjectManager::WriteObjectsExcept(CObjectStream& stream) {
  return WriteObjectsWhere(stream, [](CObjectHandle*, uint16_t c) {
    for (uint16_t skip : kNeverWrittenClasses)
      if (c == skip) return false;
    return true;
  });
}

uint16_t CObjectManager::WriteAllObjects(CObjectStream& stream, std::vector<CObjectHandle*>* documents) {
  // One walk writes the general objects and notes the stamps and tree nodes,
  // which follow in the same order, so that a save visits each object once.
  std::vector<CObjectHandle*> stamps;
  std::vector<CObjectHandle*> nodes;
  uint16_t answer = WriteObjectsWhere(stream, [&](CObjectHandle* handle, uint16_t c) {
    if (c == kDocumentStampClassId) stamps.push_back(handle);
    if (c == kDivisionTreeNodeClassId) nodes.push_back(handle);
    if (c == kDocumentClassId && documents) documents->push_back(handle);
    for (uint16_t skip : kNeverWrittenClasses)
      if (c == skip) return false;
    return true;
  });
  for (const std::vector<CObjectHandle*>* last : {&stamps, &nodes}) {
    for (CObjectHandle* h : *last) {
      if (answer) return answer;
      if (h->Current()) answer = h->WriteCurrentVersion(stream);
    }
  }
  return answer;
}

uint16_t CObjectManager::WriteDocuments(CObjectStream& stream, const std::vector<CObjectHandle*>& documents) {
  for (CObjectHandle* h : documents) {
    CPersistentObject* object = h->Current();
    if (!object || object->GetClassId() != kDocumentClassId) continue;
    if (uint16_t answer = h->WriteCurrentVersion(stream)) return answer;
  }
  return 0;
}

void CObjectManager::SetReadComplete() {
  if (CDocumentLink* link = document_ ? DocumentLinkOf(document_->Current()) : nullptr) link->MarkReadComplete();
}

bool CObjectManager::LoadNextPending(CObjectStream& stream) {
  if (!HasPending()) {
    SetReadComplete();
    return false;
  }
  LoadFirstPending(stream);
  return true;
}

void CObjectManager::LoadAllPending(CObjectStream& stream) {
  while (HasPending()) LoadFirstPending(stream);
  SetReadComplete();
}

void CObjectManager::LoadFirstPending(CObjectStream& stream) {
  CObjectHandle* first = pending_.First();
  first->LoadWith(stream);
  // A handle whose load did not file it elsewhere (no owner to file it
  // under, or a load tried before) leaves the pending list here, so that
  // loading the next or all pending handles ends.
  if (HasPending() && pending_.First() == first) {
    UnlinkHandle(first);
    AppendLoaded(first);
  }
}

bool CObjectManager::LoadAllPendingFor(CObjectStream& stream) {
  CObjRef document(CObjRef(), CObjRef::kBorrow);
  document.SetBorrowed(document_);
  bool answer = CPendingLoadWalker(*this, stream, document, CPendingLoadWalker::Load::kAll).Run();
  document.Clear();
  return answer;
}

CPendingLoadWalker::CPendingLoadWalker(CObjectManager& manager, CObjectStream& stream, const CObjRef& document,
                                       Load load)
    : manager_(manager), stream_(stream), document_(document), load_(load) {}

bool CPendingLoadWalker::Run() {
  Step(&document_, 0);
  return answer_;
}

namespace {
CDocumentLink* LinkOf(const CObjRef* document) {
  CObjectHandle* handle = document ? document->Handle() : nullptr;
  return handle ? DocumentLinkOf(handle->Current()) : nullptr;
}
}  // namespace

int CPendingLoadWalker::Step(const CObjRef* document, int phase) {
  bool inVersionWalk = phase >= 2;
  phase &= 1;
  // A tree is finite; bound the climb against a damaged one.
  for (int steps = 0; steps < 4096 && document && !document->IsEmpty(); ++steps) {
    if (phase == 0) {
      CDocumentLink* active = ActiveDocument(document->Handle());
      if (!active) return inVersionWalk ? 1 : VersionWalk(*document, 0);
      document = &active->GetDataOwnerRef();
      phase = 1;
      continue;
    }
    CDocumentLink* link = LinkOf(document);
    const CObjRef& parent = link ? link->GetParentDocumentRef() : NullObjRef();
    if (parent.IsEmpty()) {
      if (load_ == Load::kAll) {
        answer_ = manager_.HasPending();
        manager_.LoadAllPending(stream_);
      } else {
        answer_ = manager_.LoadNextPending(stream_);
      }
      return 0;
    }
    if (ActiveDocument(parent.Handle()) && link->IsFirstChild()) {
      document = &parent;
      phase = 0;
      continue;
    }
    return inVersionWalk ? 1 : VersionWalk(parent, 0);
  }
  return 1;
}

int CPendingLoadWalker::VersionWalk(const CObjRef& document, int phase) {
  CObjectHandle* handle = document.Handle();
  CVersionHistory* history = handle ? handle->History() : nullptr;
  if (!history) return 1;
  CHistoryState& state = history->State();
  uint32_t selected = state.selectedVersion;
  CHistoryEntry* current = history->CurrentEntry();
  int answer = 1;
  for (CPersistentObject* v = handle->GetNewestVersion(); v && answer != 0; v = v->OlderVersion()) {
    CHistoryEntry* entry = v->Entry();
    history->ExchangeCurrentEntry(entry);
    state.selectedVersion = entry->newer ? entry->number : kNewestVersion;
    answer = Step(&document, phase | 2);
  }
  history->ExchangeCurrentEntry(current);
  state.selectedVersion = selected;
  return answer;
}

}  // namespace scx
