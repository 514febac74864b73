/*
 * Links and unlinks watchers in chains whose head and next references hold the counts, while back
 * pointers and the tail pointer hold none. Link changes are ordered so that a node keeps a count
 * until the call is done with it, and the hooks run after the links are settled. Destructors cut
 * the chain behind them in a loop, not by nested releases.
 */
#include "core/object/Watcher.h"

#include "core/object/ObjectHandle.h"
#include "core/object/TreeObject.h"

namespace scx {

namespace {

// Walks a chain with two counted references, clearing each node's links
// before moving on; `clear` takes a node's next link into `out`.
template <typename T, typename Clear>
void CutAfter(CObjRef& first, Clear&& clear) {
  CObjRef current;
  current.Attach(first);
  while (current) {
    CObjRef next;
    // The next node moves out first, so the node released by the following Attach has an empty
    // link and its destructor finds no chain to walk. With B and C behind A, B is let go while
    // `next` holds C, then C goes alone.
    clear(current.As<T>(), next);
    current.Attach(next);
  }
}

}  // namespace

CWatcher::~CWatcher() { CutChain(); }

void CWatcher::OnWatched() {}
void CWatcher::OnUnwatched() {}

void CWatcher::CutChain() {
  CutAfter<CWatcher>(next_, [](CWatcher* w, CObjRef& next) { next.Attach(w->next_); });
}

void CWatcher::LinkAfter(CObjRef* head, CWatcher* previous) {
  if (previous) {
    // This watcher takes over the old successor before the predecessor's link is overwritten, or
    // the count on that successor would be lost.
    next_.Attach(previous->next_);
    previous->next_.Assign(this);
  } else if (head) {
    CObjRef self(this);
    next_.Attach(*head);
    head->Attach(self);
  } else {
    next_.Release();
  }
  OnWatched();
}

void CWatcher::Append(CObjRef& head) { LinkAfter(&head, GetLast(head)); }

void CWatcher::Unlink(CObjRef* head, CWatcher* previous) {
  CObjRef self(this);  // the chain's count of this watcher goes during the call
  if (!previous && head) previous = FindPrevious(*head);
  if (previous) {
    // A `previous` that does not directly precede this watcher keeps its link.
    if (previous->next_.Get() == this) previous->next_.Attach(next_);
  } else if (head && head->Get() == this) {
    head->Attach(next_);
  }
  next_.Release();
  OnUnwatched();
}

CWatcher* CWatcher::GetLast(const CObjRef& head) {
  CWatcher* w = head.As<CWatcher>();
  while (w && w->Next()) w = w->Next();
  return w;
}

CWatcher* CWatcher::FindPrevious(const CObjRef& head) const {
  for (CWatcher* w = head.As<CWatcher>(); w; w = w->Next()) {
    if (w->Next() == this) return w;
  }
  return nullptr;
}

// CutChain is not virtual: this one runs first to clear the back pointers too, and the base
// destructor then finds the link empty.
CLinkedWatcher::~CLinkedWatcher() { CutChain(); }

void CLinkedWatcher::CutChain() {
  CutAfter<CLinkedWatcher>(next_, [](CLinkedWatcher* w, CObjRef& next) {
    w->previous_ = nullptr;
    next.Attach(w->next_);
  });
}

void CLinkedWatcher::LinkBetween(CObjRef* head, CLinkedWatcher* previous, CLinkedWatcher* next) {
  // Counts the successor before the predecessor or head drops its reference to it below.
  next_.Assign(next);
  previous_ = previous;
  if (next) next->previous_ = this;
  if (previous)
    previous->next_.Assign(this);
  else if (head)
    head->Assign(this);
  OnWatched();
}

void CLinkedWatcher::LinkFirst(CObjRef* head) { LinkBetween(head, nullptr, head->As<CLinkedWatcher>()); }

void CLinkedWatcher::Unlink(CObjRef* head) {
  CObjRef self(this);
  CLinkedWatcher* next = Next();
  if (next) next->previous_ = previous_;
  if (previous_)
    previous_->next_.Attach(next_);
  else if (head && head->Get() == this)
    head->Attach(next_);
  next_.Release();
  previous_ = nullptr;
  OnUnwatched();
}

void CLinkedWatcher::PrependTo(CWatchChainHead& chain) {
  LinkFirst(&chain.first);
  if (!chain.last) chain.last = this;
}

void CLinkedWatcher::AppendTo(CWatchChainHead& chain) {
  if (!chain.last) {
    PrependTo(chain);
    return;
  }
  LinkBetween(&chain.first, chain.last, nullptr);
  chain.last = this;
}

void CLinkedWatcher::RemoveFrom(CWatchChainHead& chain) {
  // Must come before Unlink, which clears previous_ and may drop the last count of this watcher.
  if (chain.last == this) chain.last = previous_;
  Unlink(&chain.first);
}

CWatchMarkHolder::~CWatchMarkHolder() = default;

const CObjRef& CLinkedWatcher::WatchedRef() const { return NullObjRef(); }

void CLinkedWatcher::RemoveWatcherOf(CWatchChainHead& chain, const CObjRef& ref) {
  for (CLinkedWatcher* at = chain.first.As<CLinkedWatcher>(); at; at = at->Next()) {
    if (at->WatchedRef() == ref) {
      at->RemoveFrom(chain);
      return;
    }
  }
}

void CLinkedWatcher::RemoveWatchersUnder(CWatchChainHead& chain, const CObjRef& ref) {
  for (CLinkedWatcher* at = chain.first.As<CLinkedWatcher>(); at;) {
    // Read ahead, because RemoveFrom clears the link of `at` and may destroy it.
    CLinkedWatcher* next = at->Next();
    CObjectHandle* watched = at->WatchedRef().Handle();
    CPersistentObject* object = watched ? watched->GetObject() : nullptr;
    auto* tree = dynamic_cast<CTreeObject*>(object);
    if (tree && tree->IsSelfOrDescendantOf(ref)) {
      if (auto* marked = dynamic_cast<CWatchMarkHolder*>(object)) {
        if (uint16_t* mark = marked->WatchMark()) *mark = 0;
      }
      at->RemoveFrom(chain);
    }
    at = next;
  }
}

const CObjRef& CWatchLink::Create() {
  auto* link = new CWatchLink;
  // The caller's Assign then brings the count to one, so that reference alone keeps the link
  // alive.
  link->SetRefCount(0);
  return link->SelfRef();
}

CWatchLink::~CWatchLink() {
  CutAfter<CWatchLink>(next, [](CWatchLink* w, CObjRef& out) {
    w->previous = nullptr;
    out.Attach(w->next);
  });
}

}  // namespace scx
