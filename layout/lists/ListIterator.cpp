/*
 * Walks and maintains the chain of paragraph hints for one list cursor in one division: it makes
 * the first hint, seeks by index, steps back from stale hints and corrects a wrong stored end. The
 * seeks build on one another: SeekValid repeats Step, Step calls Seek one index lower, and Seek
 * makes the first hint when the chain is empty. They share current_, the hint last reached, from
 * which Seek goes on when it can. Hints are reached through ChainHolder, not chain_, because the
 * main cursor's chain may be the document's once SetDocument has run.
 */
#include "layout/lists/ListIterator.h"

#include <new>
#include <unordered_set>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/LayoutHintBase.h"
#include "layout/lists/ListCursor.h"
#include "platform/HandleTable.h"
#include "text/ParaHint.h"

namespace scx {

namespace {

const CListItemPlaces* itemPlaces = nullptr;

// Null for no handle and for an object of another class alike, so a link that names something else
// simply ends a walk.
CHintBase* HintOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<CHintBase*>(handle->GetObject()) : nullptr;
}

CListHolder* HolderOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<CListHolder*>(handle->GetObject()) : nullptr;
}

CHintBase* PreviousOf(const CHintBase& hint) { return HintOf(hint.PreviousHandle()); }
CHintBase* NextOf(const CHintBase& hint) { return HintOf(hint.NextHandle()); }

// Visits the paragraph hints of a chain in order, each once: a chain read
// from a file may loop. `visit` answering true ends the walk.
template <typename Visit>
CObjectHandle* WalkChain(CObjectHandle* first, Visit&& visit) {
  // The next link is read after the visit, so a visitor must not unlink the hint it is given.
  std::unordered_set<CObjectHandle*> seen;
  for (CObjectHandle* at = first; at && seen.insert(at).second;) {
    CHintBase* hint = HintOf(at);
    if (!hint) break;
    if (visit(*hint)) return at;
    at = hint->NextHandle();
  }
  return nullptr;
}

}  // namespace

uint16_t GetParagraphHintWord(CObjectHandle* hint) {
  const CHintBase* paragraph = HintOf(hint);
  return paragraph ? paragraph->Key() : 0;
}

const CListItemPlaces* GetListItemPlaces() { return itemPlaces; }
void SetListItemPlaces(const CListItemPlaces* places) { itemPlaces = places; }

// The table stores the CTypedObject base pointer, the same type FromKey asks for; the two must
// change together.
CListIterator::CListIterator(const CListCursor* cursor, CDivisionInfo* owner)
    // Counting the cursor changes nothing it shows.
    : cursor_(const_cast<CListCursor*>(cursor)), owner_(owner), key_(platform::HandleTable::Instance().Add(static_cast<CTypedObject*>(this), platform::HandleKind::kListWatcher)) {
  CListHolder::CreateInto(chain_);
  // Only the main cursor's chain reaches the file.
  if (!IsMain() && chain_.Get()) chain_.Get()->SetFlag(CObjectHandle::kNeverWritten);
}

// The key goes first, so that FromKey no longer finds an iterator that is being taken down.
CListIterator::~CListIterator() {
  platform::HandleTable::Instance().Remove(key_, platform::HandleKind::kListWatcher);
  // While the store deletes every handle at once, the holder's may be gone.
  if (storeGoing_)
    chain_.Forget();
  else
    chain_.Release();
}

void CListIterator::ForgetOwner() {
  // Asked before owner_ is cleared: the destructor has no owner left to ask and goes by
  // storeGoing_ alone.
  if (owner_ && owner_->HistoryState().Busy()) storeGoing_ = true;
  owner_ = nullptr;
  document_ = nullptr;
  current_ = nullptr;
}

CObjRef CListIterator::Create(const CListCursor* cursor, CDivisionInfo* owner) {
  auto* iterator = new CListIterator(cursor, owner);
  if (!iterator) return CObjRef();
  CObjRef made;
  made.AttachPointer(iterator);
  // Without a holder there is no chain to append to, so such an iterator is not handed out.
  if (!iterator->chain_.Get()) return CObjRef();
  return made;
}

CListIterator* CListIterator::FromKey(uint32_t key) {
  auto* object = platform::HandleTable::Instance().ResolveAs<CTypedObject>(key, platform::HandleKind::kListWatcher);
  // The class id is checked before the static_cast, so an object of another class under the same
  // handle kind gives null instead of a wrong pointer.
  return object && object->GetClassId() == kClassId ? static_cast<CListIterator*>(object) : nullptr;
}

CListCursor* CListIterator::Cursor() const { return CListCursor::Of(cursor_); }

bool CListIterator::IsMain() const { return Cursor() && Cursor()->IsMain(); }

void CListIterator::SetDocument(CObjectHandle* document) {
  document_ = document;
  CDocument* owner = CDocument::FromHandle(document);
  if (!owner) return;
  if (IsMain() && owner->ListHolder().Get()) {
    // A chain read with the document is taken up again.
    chain_.Release();
    chain_.Assign(owner->ListHolder().Get());
  } else if (chain_.Get()) {
    // Also taken by a main cursor whose document has no holder yet; TellDocument hands this one
    // over at the next Append or Reset.
    chain_.Get()->SetOwner(owner->GetFoundry());
  }
}

void CListIterator::TellDocument() {
  if (!IsMain()) return;
  CDocument* owner = CDocument::FromHandle(document_);
  CObjectHandle* holder = ChainHolder();
  if (!owner || !holder) return;
  // The iterator keeps a count on the chain it serves.
  if (chain_.Get() != holder) chain_.Assign(holder);
  // ChainHolder prefers the document's own holder, so this either sets the same holder again or
  // gives a document without one the iterator's.
  owner->SetListHolder(holder);
}

CObjectHandle* CListIterator::ChainHolder() const {
  // The document's chain holds: a chain read with the document after the
  // iterator was made replaces the one it took.
  if (IsMain()) {
    CDocument* owner = CDocument::FromHandle(document_);
    if (owner && owner->ListHolder().Get()) return owner->ListHolder().Get();
  }
  return chain_.Get();
}

CObjectHandle* CListIterator::FirstHint() const {
  CListHolder* holder = HolderOf(ChainHolder());
  return holder ? holder->List().FirstHandle() : nullptr;
}

CObjectHandle* CListIterator::LastHint() const {
  CListHolder* holder = HolderOf(ChainHolder());
  return holder ? holder->List().LastHandle() : nullptr;
}

uint16_t CListIterator::GetFixedPageLimit() const { return Cursor() ? Cursor()->GetFixedPageLimit(owner_) : 0; }

void CListIterator::Reset() {
  // current_ is a plain pointer into the chain, so it is dropped before the hints are cleared.
  current_ = nullptr;
  if (CObjectHandle* holder = ChainHolder()) CListHolder::ClearItems(CObjRef(holder));
  TellDocument();
}

void CListIterator::ResetAndSeekEnd(bool seekEnd) {
  Reset();
  if (!seekEnd) return;
  uint16_t count = 0;
  // The chain is empty here, so this seek starts by making the hint of index 0 through
  // CreateFirstHint.
  SeekValid(kMostEntries, count);
}

bool CListIterator::CreateFirstHint() {
  if (!owner_ || !owner_->IsFlowDivision() || !Cursor()) return false;
  // The hint is given the iterator's key, not its address; FromKey turns a key back into the
  // iterator while it lives.
  CObjRef made = Cursor()->CreateHint(owner_->PageLayout().Get(), key_, 0, kHintWord);
  CHintBase* hint = HintOf(made.Handle());
  if (!hint) return false;
  if (CDocument* owner = CDocument::FromHandle(document_)) made.Handle()->SetOwner(owner->GetFoundry());
  current_ = made.Handle();
  Append(*hint);
  return true;
}

void CListIterator::Append(CHintBase& hint) {
  CListHolder* holder = HolderOf(ChainHolder());
  if (!holder) return;
  holder->List().Append(&hint);
  TellDocument();
}

// Goes on from current_ when that hint is not stale and lies before the target, else starts again
// at the first hint. With current_ at index 5 and target 8 it follows three links and count ends
// at 8. A looping chain cannot hold it, since count rises with each link until it meets the
// target.
CObjectHandle* CListIterator::Seek(uint16_t target, uint16_t& count, bool stopAtStale) {
  if (!FirstHint() && !CreateFirstHint()) {
    count = 0;
    return nullptr;
  }
  CHintBase* at = HintOf(current_);
  if (!at || at->IsStale()) {
    at = HintOf(FirstHint());
    count = 0;
  } else if (target == at->RecordedCount()) {
    count = target;
    return current_;
  } else if (target < at->RecordedCount()) {
    at = HintOf(FirstHint());
    count = 0;
  } else {
    count = at->RecordedCount();
  }
  current_ = at ? at->Handle() : nullptr;
  while (at && count < target) {
    if (stopAtStale && at->IsStale()) {
      at = PreviousOf(*at);
      current_ = at ? at->Handle() : nullptr;
      // When the first hint itself is stale, current_ becomes null and count wraps from 0 to
      // 65535; the increment in Step brings it back to 0.
      --count;
      return current_;
    }
    CHintBase* next = NextOf(*at);
    // The chain ends before the target: count keeps the index of this last hint, which the stale
    // test above has already passed.
    if (!next) return current_;
    at = next;
    current_ = at->Handle();
    ++count;
  }
  // The loop tests a hint only before leaving it, so the one it lands on at the target is tested
  // here.
  if (stopAtStale && at && at->IsStale()) {
    at = PreviousOf(*at);
    current_ = at ? at->Handle() : nullptr;
    --count;
  }
  return current_;
}

CObjectHandle* CListIterator::Step(uint16_t target, uint16_t& count, bool stopAtStale) {
  // Target 0 is kept at 0, as 0 - 1 would wrap to 65535. With hints 0 to 2, a target of 5 seeks
  // index 4, reaches index 2 and leaves count at 3; a count below the target thus tells that the
  // chain ended early.
  CObjectHandle* reached = Seek(target > 0 ? static_cast<uint16_t>(target - 1) : 0, count, stopAtStale);
  ++count;
  return reached;
}

CObjectHandle* CListIterator::SeekValid(uint16_t target, uint16_t& count) {
  CObjectHandle* reached = Step(target, count, true);
  while (count != target && reached) {
    CHintBase* hint = HintOf(reached);
    // A valid hint ends the loop even when it lies short of the target.
    if (!hint || hint->IsValid()) break;
    const uint16_t before = count;
    CObjectHandle* again = Step(target, count, true);
    // A chain whose last hint is invalid answers the same hint and count
    // for ever: that hint is the answer.
    if (again == reached && count == before) break;
    reached = again;
  }
  return reached;
}

CObjectHandle* CListIterator::SeekEnd() {
  uint16_t count = 0;
  // Run for its effect on the chain and current_; the answer is the holder's stored last hint,
  // which need not be the hint reached.
  SeekValid(kMostEntries, count);
  return LastHint();
}

uint16_t CListIterator::CountEntries() {
  uint16_t count = 0;
  SeekValid(kMostEntries, count);
  // Step leaves count one past the index reached, so three valid hints, 0 to 2, give 2.
  return static_cast<uint16_t>(count - 1);
}

uint16_t CListIterator::GetLastIndex(bool validOnly) {
  // Avoids a seek when the stored last hint will do. An answer of 0 can mean a single hint of
  // index 0 or no hint at all.
  if (CHintBase* last = HintOf(LastHint()); last && (!validOnly || last->IsValid())) return last->RecordedCount();
  if (!validOnly) return 0;
  CHintBase* end = HintOf(SeekEnd());
  return end ? end->RecordedCount() : 0;
}

void CListIterator::DropHintsForLayout(const CObjectHandle* layout) {
  WalkChain(FirstHint(), [layout](CHintBase& hint) {
    // The visitor answers false throughout, so the walk goes on to the end of the chain.
    hint.RemoveChildHintsForLayout(layout);
    return false;
  });
}

CObjectHandle* CListIterator::FindDivisionHint(const CTextPosition& position, const CObjectHandle* content,
                                               bool& found) {
  found = false;
  CObjectHandle* start = nullptr;
  // The walk's own answer is the paragraph hint and is not used; what counts is the child hint
  // left in start, the first one found for the content.
  WalkChain(FirstHint(), [&](CHintBase& hint) {
    start = hint.FindChildHint(content);
    return start != nullptr;
  });
  return start ? CLayoutHintBase::FindHintAfter(position, start, found) : nullptr;
}

bool CListIterator::CheckLastHint(bool repair) {
  CListHolder* holder = HolderOf(ChainHolder());
  if (!holder) return false;
  CObjectHandle* last = nullptr;
  // The true last is the last hint reached before the links end, loop back or name something that
  // is no hint.
  WalkChain(FirstHint(), [&last](CHintBase& hint) {
    last = hint.Handle();
    return false;
  });
  if (last == holder->List().LastHandle()) return false;
  if (repair) {
    // The holder keeps the stored last: its old state goes to the history.
    holder->BeforeModify();
    holder->List().RestoreLast(last);
  }
  // Also true after a repair: the answer tells what was found, not what is left.
  return true;
}

}  // namespace scx
