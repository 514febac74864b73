// The division tree's links and searches on CDocument. Every link lives in
// the documents' tree nodes; a neighbour's links are reached through its own
// node. Trees read from a file may loop, so every walk is bounded.
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/DivisionWalk.h"
#include "document/divisions/Document.h"

namespace scx {
namespace {

// Bounds each climb over parent links. A chain that loops, or has more than 1024 levels, ends the
// search as if nothing was found.
constexpr int kMaxDepth = 1024;
// Here the bound is on repeated hits, not on siblings walked: 2^24 is 16,777,216 rounds before
// FindNextUnmarkedGroupDivision gives up.
constexpr size_t kMaxSiblings = size_t{1} << 24;

CDivisionTreeNode* NodeOf(const CDocument* document) { return document ? document->GetTreeNode() : nullptr; }

// Every bit in `flags` must be set, not just one of them. A null document or one without division
// info never matches.
bool HasInfoFlags(CDocument* document, uint16_t flags) {
  CDivisionInfo* info = document ? document->GetDivisionInfo() : nullptr;
  return info && (info->GetFlags() & flags) == flags;
}

constexpr uint16_t kGroup = CDivisionInfo::kFlagGroup;
// Holds the group bit as well, so whatever matches kFlow also matches kGroup, and a division with
// the flow bit alone matches neither.
constexpr uint16_t kFlow = CDivisionInfo::kFlagGroup | CDivisionInfo::kFlagFlow;
constexpr uint16_t kMarked = 0x20;

// The first match of `test` in the subtree, depth first, first to last
// (or last to first).
template <typename Test>
CDocument* SearchSubtree(CDocument* from, bool backwards, Test&& test) {
  CDocument* found = nullptr;
  if (!from) return nullptr;
  WalkDivisionTree(*from, DivisionWalk{.backwards = backwards}, [&](CDocument& at) {
    // A document is tested before its children are entered, so `from` itself can be the result,
    // and a matching parent wins over a matching child in both directions.
    if (!test(&at)) return WalkOn::kDescend;
    found = &at;
    return WalkOn::kStop;
  });
  return found;
}

}  // namespace

CDocument* CDocument::FirstChild() const {
  CDivisionTreeNode* node = NodeOf(this);
  // The node stores handles, not document pointers, so each link is resolved on every call. A
  // document without a node reads as having no children.
  return node ? FromHandle(node->FirstChild()) : nullptr;
}

CDocument* CDocument::LastChild() const {
  CDivisionTreeNode* node = NodeOf(this);
  return node ? FromHandle(node->LastChild()) : nullptr;
}

CDocument* CDocument::NextSibling() const {
  CDivisionTreeNode* node = NodeOf(this);
  return node ? FromHandle(node->NextDocument()) : nullptr;
}

CDocument* CDocument::PreviousSibling() const {
  CDivisionTreeNode* node = NodeOf(this);
  return node ? FromHandle(node->PreviousDocument()) : nullptr;
}

// The set ends the count when a sibling chain loops: A, B, then A again gives 2. The count stops
// at 65535 rather than wrapping to 0.
uint16_t CDocument::CountChildren() const {
  uint16_t count = 0;
  std::unordered_set<const CDocument*> seen;
  for (CDocument* child = FirstChild(); child && count < UINT16_MAX && seen.insert(child).second;
       child = child->NextSibling())
    ++count;
  return count;
}

// Joins the child between two neighbours, which must be adjacent children of this document, or
// null at an end. Links the child had elsewhere are overwritten without mending its old
// neighbours, so it has to be removed from there first.
void CDocument::LinkChild(CDocument* child, CDocument* previous, CDocument* next) {
  CDivisionTreeNode* node = NodeOf(this);
  CDivisionTreeNode* childNode = NodeOf(child);
  if (!node || !childNode || child == this) return;
  // Keeps a count on the child while its links are being rewritten.
  CObjRef hold(child->Handle());
  childNode->SetParentDocument(Handle());
  childNode->SetPreviousDocument(previous ? previous->Handle() : nullptr);
  childNode->SetNextDocument(next ? next->Handle() : nullptr);
  if (next) NodeOf(next)->SetPreviousDocument(child->Handle());
  CObjectHandle* first = node->FirstChild();
  CObjectHandle* last = node->LastChild();
  if (previous) {
    NodeOf(previous)->SetNextDocument(child->Handle());
  } else {
    // With no previous the child becomes the first, and with no next the last. Put into an empty
    // parent it becomes both.
    first = child->Handle();
  }
  if (!next) last = child->Handle();
  node->SetChildren(first, last);
  childNode->OnLinked();
}

void CDocument::InsertFirstChild(CDocument* child) { LinkChild(child, nullptr, FirstChild()); }

void CDocument::InsertLastChild(CDocument* child) {
  CDocument* last = LastChild();
  if (!last) {
    InsertFirstChild(child);
    return;
  }
  LinkChild(child, last, nullptr);
}

// A null `ref`, or one that is already first, puts the child at the front.
void CDocument::InsertChildBefore(CDocument* child, CDocument* ref) {
  CDocument* previous = ref ? ref->PreviousSibling() : nullptr;
  if (!previous) {
    InsertFirstChild(child);
    return;
  }
  LinkChild(child, previous, ref);
}

// A null `ref`, or one that is already last, puts the child at the end, the opposite of
// InsertChildBefore.
void CDocument::InsertChildAfter(CDocument* child, CDocument* ref) {
  CDocument* next = ref ? ref->NextSibling() : nullptr;
  if (!next) {
    InsertLastChild(child);
    return;
  }
  LinkChild(child, ref, next);
}

void CDocument::RemoveChild(CDocument* child) {
  CDivisionTreeNode* node = NodeOf(this);
  CDivisionTreeNode* childNode = NodeOf(child);
  if (!node || !childNode) return;
  // The child stays alive through the call; the parent link stays.
  CObjRef hold(child->Handle());
  CDocument* previous = child->PreviousSibling();
  CDocument* next = child->NextSibling();
  CObjectHandle* first = node->FirstChild();
  CObjectHandle* last = node->LastChild();
  // Removing C from A, B, C makes B the last child. Removing an only child leaves both ends null.
  if (last == child->Handle()) last = previous ? previous->Handle() : nullptr;
  if (next) NodeOf(next)->SetPreviousDocument(previous ? previous->Handle() : nullptr);
  if (previous) {
    NodeOf(previous)->SetNextDocument(next ? next->Handle() : nullptr);
  } else if (first == child->Handle()) {
    // Reached only if the child really is the recorded first, so a child without a previous link
    // that is not at the front leaves that end alone.
    first = next ? next->Handle() : nullptr;
  }
  node->SetChildren(first, last);
  // Cleared only after both neighbours have been joined to each other. OnUnlinked then sees the
  // child without siblings.
  childNode->SetPreviousDocument(nullptr);
  childNode->SetNextDocument(nullptr);
  childNode->OnUnlinked();
}

// The climb starts at the parent, so a document is not its own ancestor unless its parent links
// loop.
bool CDocument::IsAncestorOf(const CDocument* document) const {
  const CDocument* at = document ? document->GetParentDocument() : nullptr;
  for (int depth = 0; at && depth < kMaxDepth; ++depth) {
    if (at == this) return true;
    at = at->GetParentDocument();
  }
  return false;
}

CDocument* CDocument::FindDivisionByName(const char* name, bool descend) {
  if (!name) return nullptr;
  // The whole name is compared, however long.
  const std::string_view wanted(name);
  // The qualified call uses CNamedTreeObject's own GetName, even if a derived class overrides it.
  auto matches = [&](CDocument* document) { return document->CNamedTreeObject::GetName() == wanted; };
  if (!descend) return matches(this) ? this : nullptr;
  return SearchSubtree(this, false, matches);
}

CDocument* CDocument::FindFirstGroupDivision() {
  return SearchSubtree(this, false, [](CDocument* d) { return HasInfoFlags(d, kGroup); });
}

// The walk runs backwards but still tests parents first: a group whose last child is also a group
// is returned itself, not the child.
CDocument* CDocument::FindLastGroupDivision() {
  return SearchSubtree(this, true, [](CDocument* d) { return HasInfoFlags(d, kGroup); });
}

// Looks through the subtrees of all later siblings, then climbs and does the same for the parent's
// later siblings. This document's own children and its ancestors are not candidates.
CDocument* CDocument::FindNextGroupDivision() {
  CDocument* at = this;
  for (int depth = 0; at && depth < kMaxDepth; ++depth) {
    // Each level starts a fresh set holding the starting document, so a sibling ring ends when it
    // comes back round.
    std::unordered_set<CDocument*> seen{at};
    for (CDocument* sibling = at->NextSibling(); sibling && seen.insert(sibling).second;
         sibling = sibling->NextSibling()) {
      if (CDocument* found = sibling->FindFirstGroupDivision()) return found;
    }
    at = at->GetParentDocument();
  }
  return nullptr;
}

CDocument* CDocument::FindPreviousGroupDivision() {
  // Only the nearest previous sibling is searched at each level.
  CDocument* at = this;
  for (int depth = 0; at && depth < kMaxDepth; ++depth) {
    if (CDocument* previous = at->PreviousSibling()) {
      if (CDocument* found = previous->FindLastGroupDivision()) return found;
    }
    at = at->GetParentDocument();
  }
  return nullptr;
}

CDocument* CDocument::FindNextUnmarkedGroupDivision() {
  CDocument* at = this;
  for (size_t guard = 0; guard < kMaxSiblings; ++guard) {
    // The search resumes from the marked hit, and since it skips that hit's own children, groups
    // below a marked group are passed over too.
    at = at->FindNextGroupDivision();
    if (!at) return nullptr;
    CDivisionInfo* info = at->GetDivisionInfo();
    if (!info || !info->HasFlag(kMarked)) return at;
  }
  return nullptr;
}

// Stays on one level: later siblings are tested themselves, and their subtrees are not entered.
CDocument* CDocument::GetNextGroupSibling() {
  std::unordered_set<CDocument*> seen{this};
  for (CDocument* sibling = NextSibling(); sibling && seen.insert(sibling).second; sibling = sibling->NextSibling()) {
    if (HasInfoFlags(sibling, kGroup)) return sibling;
  }
  return nullptr;
}

CDocument* CDocument::FindPreviousGroupSibling() {
  std::unordered_set<CDocument*> seen{this};
  for (CDocument* sibling = PreviousSibling(); sibling && seen.insert(sibling).second;
       sibling = sibling->PreviousSibling()) {
    if (HasInfoFlags(sibling, kGroup)) return sibling;
  }
  return nullptr;
}

CDocument* CDocument::GetLastGroupSibling() {
  // This document is the answer if no later sibling is a group. For group, plain, group, plain,
  // asked of the first, the third is returned.
  CDocument* last = HasInfoFlags(this, kGroup) ? this : nullptr;
  std::unordered_set<CDocument*> seen{this};
  for (CDocument* sibling = NextSibling(); sibling && seen.insert(sibling).second; sibling = sibling->NextSibling()) {
    if (HasInfoFlags(sibling, kGroup)) last = sibling;
  }
  return last;
}

CDocument* CDocument::FindFirstFlowDivision() {
  return SearchSubtree(this, false, [](CDocument* d) { return HasInfoFlags(d, kFlow); });
}

CDocument* CDocument::FindLastFlowDivision() {
  return SearchSubtree(this, true, [](CDocument* d) { return HasInfoFlags(d, kFlow); });
}

// Unlike FindNextGroupDivision, each level searches only the nearest next sibling's subtree before
// climbing to the parent.
CDocument* CDocument::FindNextFlowDivision() {
  CDocument* at = this;
  for (int depth = 0; at && depth < kMaxDepth; ++depth) {
    if (CDocument* next = at->NextSibling()) {
      if (CDocument* found = next->FindFirstFlowDivision()) return found;
    }
    at = at->GetParentDocument();
  }
  return nullptr;
}

// The mirror of FindNextFlowDivision: the nearest previous sibling's subtree is searched from its
// end, then the climb goes on.
CDocument* CDocument::FindPreviousFlowDivision() {
  CDocument* at = this;
  for (int depth = 0; at && depth < kMaxDepth; ++depth) {
    if (CDocument* previous = at->PreviousSibling()) {
      if (CDocument* found = previous->FindLastFlowDivision()) return found;
    }
    at = at->GetParentDocument();
  }
  return nullptr;
}

}  // namespace scx
