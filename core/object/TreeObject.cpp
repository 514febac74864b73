/*
 * Keeps stored objects in a tree, where each has a parent handle and a list of children chained by
 * their own links. The insert methods set the child's parent before linking it, and moves are a
 * removal followed by an insert. Parent and sibling links read from a file may loop, so the walks
 * are bounded by a count of distinct handles or by a set of those seen.
 */
#include "core/object/TreeObject.h"

#include <unordered_set>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"

namespace scx {

namespace {

CObjectHandle* ParentOf(CObjectHandle* handle) {
  CTreeObject* tree = CTreeObject::Of(handle);
  return tree ? tree->ParentHandle() : nullptr;
}

CObjectHandle* NextSibling(CObjectHandle* handle) {
  CChainedObject* element = CChainedObject::Of(handle);
  return element ? element->NextHandle() : nullptr;
}

}  // namespace

CTreeObject::CTreeObject(CObjectStream& stream, CObjectHandle& handle)
    : CLinkedObject(stream, handle), children_(this) {
  children_.Read(stream);
  stream.ReadRef(parent_);
  // The order children, parent matches Write; only older formats have blocks to skip at this
  // level.
  if (stream.FormatVersion() < kFirstUnblockedFormat) stream.SkipExtensionBlocks();
}

CTreeObject::CTreeObject(VersionCopyTag tag, CTreeObject& original, uint32_t entryNumber)
    : CLinkedObject(tag, original, entryNumber), children_(this, original.children_), parent_(original.parent_) {}

CTreeObject::~CTreeObject() {
  CObjectHandle* first = children_.FirstHandle();
  // Borrowed links belong to another version's chain, so they are not cut here.
  if (!first || borrowedLinks_ || HistoryBusy()) return;
  if (GoesWithHandle()) {
    children_.Forget();
    return;
  }
  // Children in memory forget this parent before the child chain is cut.
  size_t n = DistinctRunLength(first, [](CObjectHandle* h) {
    CChainedObject* element = CChainedObject::LoadedOf(h);
    return element ? element->NextHandle() : nullptr;
  });
  CObjectHandle* at = first;
  for (size_t i = 0; i < n && at; ++i) {
    CChainedObject* element = CChainedObject::LoadedOf(at);
    // A child that already names another parent keeps it. The field is set directly, so the
    // child's BeforeModify does not run during destruction.
    if (auto* child = dynamic_cast<CTreeObject*>(element); child && child->parent_ == Handle())
      child->parent_ = nullptr;
    at = element ? element->NextHandle() : nullptr;
  }
  CutChainFrom(first, this);
  children_.ReleaseFirst();
}

uint16_t CTreeObject::Write(CObjectStream& stream, WriteForm) {
  CLinkedObject::Write(stream, WriteForm::kFields);
  children_.Write(stream);
  stream.WriteRef(parent_);
  return kStreamOk;
}

void CTreeObject::CountReferences(CRecountWorkList& work) {
  CLinkedObject::CountReferences(work);
  // The parent reference is not passed on for counting; only the links downward are.
  children_.CountReferences(work);
}

// By default an object owns nothing beyond its children, and the 0 below lets GetTopOfWalk pass
// through it.
const CObjRef& CTreeObject::OwnsObject(const CObjRef&) { return NullObjRef(); }
int CTreeObject::StopsParentWalk() { return 0; }
int CTreeObject::TreeHook() { return 1; }

CTreeObject* CTreeObject::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CTreeObject*>(handle->GetObject()) : nullptr;
}

void CTreeObject::SetParent(CObjectHandle* parent) {
  // An unchanged parent returns before BeforeModify, so the object is not reported as modified.
  if (parent == parent_) return;
  BeforeModify();
  parent_ = parent;
}

void CTreeObject::InsertChildBetween(CTreeObject* element, CTreeObject* previous, CTreeObject* next,
                                     LinkNotice notice) {
  element->SetParent(Handle());
  // The previous element decides when both neighbours are given; with neither, the child goes
  // last.
  if (previous)
    children_.InsertAfter(element, previous, notice);
  else if (next)
    children_.InsertBefore(element, next, notice);
  else
    children_.Append(element, notice);
}

void CTreeObject::InsertChildFirst(CTreeObject* element) {
  element->SetParent(Handle());
  children_.InsertFirst(element);
}

void CTreeObject::InsertChildBefore(CTreeObject* element, CTreeObject* before) {
  element->SetParent(Handle());
  children_.InsertBefore(element, before);
}

void CTreeObject::AppendChild(CTreeObject* element) {
  element->SetParent(Handle());
  children_.Append(element);
}

void CTreeObject::InsertChildAfter(CTreeObject* element, CTreeObject* after) {
  element->SetParent(Handle());
  children_.InsertAfter(element, after);
}

void CTreeObject::RemoveFromParent(CTreeObject* element, LinkNotice notice) {
  if (CTreeObject* parent = element->Parent()) parent->children_.Remove(element, notice);
}

void CTreeObject::MoveTo(CTreeObject* element, const std::function<CTreeObject*()>& newParent, CTreeObject* previous,
                         CTreeObject* next) {
  // Keeps the element alive between the two steps, as the old parent's list may have the last
  // reference.
  CObjRef hold(element->Handle());
  RemoveFromParent(element, LinkNotice::kNotify);
  // The new parent is asked for after the removal, so the callback sees the tree without the
  // element. If it answers null, the element stays out of any child list.
  if (CTreeObject* parent = newParent ? newParent() : nullptr) parent->InsertChildBetween(element, previous, next);
}

void CTreeObject::AdoptChild(CTreeObject* element) {
  CObjRef hold(element->Handle());
  RemoveFromParent(element, LinkNotice::kSilent);
  InsertChildBetween(element, nullptr, nullptr, LinkNotice::kSilent);
  // Both moves were silent, so the two notices come together here, once the new parent is in
  // place.
  element->OnUnlinked();
  element->OnLinked();
}

// Answers the direct child whose subtree has the object, not the place where it was found: with
// this over A over B, a search for B answers A. With askSelf, an object that this one owns answers
// its own handle.
CObjectHandle* CTreeObject::FindChildContaining(const CObjRef& ref, bool askSelf, bool recursive) {
  if (askSelf && !OwnsObject(ref).IsEmpty()) return Handle();
  CObjectHandle* target = ref.Handle();
  // Trees read from a file may loop: every object is searched once.
  std::unordered_set<CObjectHandle*> seen{Handle()};
  std::vector<CObjectHandle*> stack;
  for (CObjectHandle* child = children_.FirstHandle(); child && seen.insert(child).second; child = NextSibling(child)) {
    if (child == target) return child;
    // Without recursion just the direct children are compared, and they are not asked what they
    // own.
    if (!recursive) continue;
    // Depth-first through the child's subtree.
    stack.assign(1, child);
    while (!stack.empty()) {
      CTreeObject* tree = Of(stack.back());
      stack.pop_back();
      if (!tree) continue;
      if (!tree->OwnsObject(ref).IsEmpty()) return child;
      for (CObjectHandle* below = tree->children_.FirstHandle(); below; below = NextSibling(below)) {
        if (below == target) return child;
        // A handle seen before ends this chain, since following it further could go round forever.
        if (!seen.insert(below).second) break;
        stack.push_back(below);
      }
    }
  }
  return nullptr;
}

bool CTreeObject::IsSelfOrDescendantOf(const CObjRef& ref) {
  CObjectHandle* at = Handle();
  size_t n = DistinctRunLength(at, ParentOf);
  for (size_t i = 0; i < n && at; ++i, at = ParentOf(at)) {
    // The object counts as its own descendant; an empty reference matches nothing.
    if (at == ref.Handle()) return true;
  }
  return false;
}

// The run starts at the parent, so a root has depth 0 and its child 1.
size_t CTreeObject::Depth() { return DistinctRunLength(parent_, ParentOf); }

CTreeObject* CTreeObject::GetTopOfWalk() {
  CTreeObject* at = this;
  size_t n = DistinctRunLength(Handle(), ParentOf);
  // A run of n handles has n - 1 steps between them, so a chain of 3 climbs at most twice, even in
  // a loop.
  for (size_t i = 1; i < n; ++i) {
    CTreeObject* parent = at->Parent();
    // A parent that stops the walk is left out: the answer is the object just below it.
    if (!parent || parent->StopsParentWalk()) return at;
    at = parent;
  }
  return at;
}

}  // namespace scx
