#include "document/divisions/DivisionTreeNode.h"

#include <unordered_set>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "document/divisions/Document.h"

namespace scx {

namespace {

// Children runs read from a file may loop or be long: walks are bounded.
constexpr size_t kMaxRun = size_t{1} << 24;
// How many previous siblings a check asks in turn before it takes the
// parent's whole run instead.
constexpr int kMaxCheckDepth = 32;

CDivisionTreeNode* NodeOfDocument(CObjectHandle* document) {
  CDocument* doc = document ? dynamic_cast<CDocument*>(document->GetObject()) : nullptr;
  return doc ? doc->GetTreeNode() : nullptr;
}

CPersistentObject* LoadedObjectOf(CObjectHandle* handle) {
  return handle && handle->Stamp() != CObjectHandle::kNeverLoaded ? handle->GetObject() : nullptr;
}

// The node of a document already read, reading nothing.
CDivisionTreeNode* LoadedNodeOfDocument(CObjectHandle* document) {
  auto* doc = dynamic_cast<CDocument*>(LoadedObjectOf(document));
  return doc ? dynamic_cast<CDivisionTreeNode*>(LoadedObjectOf(doc->TreeNodeRef().Get())) : nullptr;
}

}  // namespace

CDivisionTreeNode::CDivisionTreeNode(CObjectStream& stream, CObjectHandle& handle) : CNamedTreeObject(stream, handle) {
  stream.ReadRef(document_);
  stream.SkipExtensionBlocks();
  // The uncounted links are kept by id until the counted ones bear them out.
  CObjectHandle* parent = ParentHandle();
  CObjectHandle* previous = PreviousHandle();
  CObjectHandle* last = Children().LastHandle();
  if (last == FirstChild()) last = nullptr;
  if (parent || previous || last) {
    readLinks_ = std::make_unique<ReadLinks>();
    if (parent) readLinks_->parent = parent->Id();
    if (previous) readLinks_->previous = previous->Id();
    if (last) readLinks_->last = last->Id();
  }
  RestoreParentLink(nullptr);
  RestorePreviousLink(nullptr);
  if (last) Children().RestoreLast(nullptr);
}

CDivisionTreeNode::CDivisionTreeNode(VersionCopyTag tag, CDivisionTreeNode& original)
    : CNamedTreeObject(tag, original), document_(original.document_) {
  if (original.readLinks_) readLinks_ = std::make_unique<ReadLinks>(*original.readLinks_);
}

CDivisionTreeNode::~CDivisionTreeNode() {
  if (borrowedLinks_ || HistoryBusy() || GoesWithHandle()) return;
  ForgetChildrenParentLinksTo(document_);
  // Each following document is held while its node lets go of its own next.
  CObjRef at(NextHandle());
  for (size_t guard = 0; !at.IsEmpty() && guard < (size_t{1} << 32); ++guard) {
    CDivisionTreeNode* node = NodeOfDocument(at.Handle());
    if (!node || node == this) break;
    CObjRef after(node->NextHandle());
    node->SetPrevious(nullptr);
    node->SetNext(nullptr);
    at.AssignFrom(after);
  }
}

CObjRef CDivisionTreeNode::Create(CObjectHandle* document) {
  auto* node = new CDivisionTreeNode;
  node->document_ = document;
  CObjRef made;
  made.AttachPointer(node->Handle());
  return made;
}

CPersistentObject* CDivisionTreeNode::Read(CReadContext& context) {
  return CreateFromStreamOf<CDivisionTreeNode>(context);
}

CDivisionTreeNode* CDivisionTreeNode::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CDivisionTreeNode*>(handle->GetObject()) : nullptr;
}

CObjectHandle* CDivisionTreeNode::PreviousDocument() const {
  return readLinks_ ? const_cast<CDivisionTreeNode*>(this)->CheckPrevious() : PreviousHandle();
}

CObjectHandle* CDivisionTreeNode::LastChild() const {
  return readLinks_ ? const_cast<CDivisionTreeNode*>(this)->CheckLast() : Children().LastHandle();
}

CObjectHandle* CDivisionTreeNode::ParentDocument() const {
  return readLinks_ ? const_cast<CDivisionTreeNode*>(this)->CheckParent(0) : ParentHandle();
}

void CDivisionTreeNode::SetPreviousDocument(CObjectHandle* previous) {
  if (readLinks_) readLinks_->previous = CObjectId{};
  DropReadLinksIfDone();
  SetPrevious(previous);
}

void CDivisionTreeNode::SetChildren(CObjectHandle* first, CObjectHandle* last) {
  if (readLinks_) readLinks_->last = CObjectId{};
  DropReadLinksIfDone();
  Children().SetEnds(first, last);
}

void CDivisionTreeNode::SetParentDocument(CObjectHandle* parent) {
  if (readLinks_) readLinks_->parent = CObjectId{};
  DropReadLinksIfDone();
  SetParent(parent);
}

void CDivisionTreeNode::ReleaseChildren() {
  if (!FirstChild()) return;
  if (!HistoryBusy()) ForgetChildrenParentLinksTo(document_);
  if (readLinks_) readLinks_->last = CObjectId{};
  DropReadLinksIfDone();
  // The first child holds the run of its siblings; its node cuts that run
  // link by link as it goes.
  Children().SetEnds(nullptr, nullptr);
}

void CDivisionTreeNode::DropReadLinksIfDone() {
  if (readLinks_ && !readLinks_->Open()) readLinks_.reset();
}

CObjectHandle* CDivisionTreeNode::FindRead(const CObjectId& id) const {
  CObjectOwner* owner = Handle() ? Handle()->Owner() : nullptr;
  CObjectManager* manager = owner ? owner->GetObjectManager() : nullptr;
  return manager && !id.IsNull() ? manager->FindHandle(id) : nullptr;
}

CObjectHandle* CDivisionTreeNode::CheckPrevious() {
  if (!readLinks_ || readLinks_->previous.IsNull()) return PreviousHandle();
  CObjectHandle* previous = FindRead(readLinks_->previous);
  CDivisionTreeNode* node = previous && previous != document_ ? LoadedNodeOfDocument(previous) : nullptr;
  // Open while the previous sibling is not read yet.
  if (previous && previous != document_ && !node) return previous;
  if (!node || node->NextDocument() != document_) previous = nullptr;
  RestorePreviousLink(previous);
  readLinks_->previous = CObjectId{};
  DropReadLinksIfDone();
  return previous;
}

CObjectHandle* CDivisionTreeNode::CheckParent(int depth) {
  if (!readLinks_ || readLinks_->parent.IsNull()) return ParentHandle();
  CObjectHandle* stored = FindRead(readLinks_->parent);
  CObjectHandle* previous = CheckPrevious();
  const bool previousOpen = readLinks_ && !readLinks_->previous.IsNull();
  if (previous && !previousOpen && depth < kMaxCheckDepth) {
    // A later child has its previous sibling's parent (a short run of
    // siblings is asked in turn).
    CDivisionTreeNode* previousNode = LoadedNodeOfDocument(previous);
    CObjectHandle* parent = previousNode ? previousNode->CheckParent(depth + 1) : nullptr;
    if (previousNode && previousNode->readLinks_ && !previousNode->readLinks_->parent.IsNull()) return stored;
    if (!readLinks_ || readLinks_->parent.IsNull()) return ParentHandle();
    RestoreParentLink(parent);
    readLinks_->parent = CObjectId{};
    DropReadLinksIfDone();
    return ParentHandle();
  }
  CDivisionTreeNode* node = stored && stored != document_ ? LoadedNodeOfDocument(stored) : nullptr;
  // Open while the parent is not read yet.
  if (stored && stored != document_ && !node) return stored;
  if (node && !(node->FirstChild() == document_ && !previous)) {
    // Else the parent's run decides: it sets this node's links when it
    // lists it, and leaves it open when a child not read yet ends it.
    if (!node->SetChildLinksFromList()) return stored;
    if (!readLinks_ || readLinks_->parent.IsNull()) return ParentHandle();
    node = nullptr;
  }
  RestoreParentLink(node ? stored : nullptr);
  readLinks_->parent = CObjectId{};
  DropReadLinksIfDone();
  return ParentHandle();
}

CObjectHandle* CDivisionTreeNode::CheckLast() {
  if (!readLinks_ || readLinks_->last.IsNull()) return Children().LastHandle();
  if (!SetChildLinksFromList()) return FindRead(readLinks_->last);
  return Children().LastHandle();
}

bool CDivisionTreeNode::SetChildLinksFromList() {
  std::unordered_set<CObjectHandle*> seen;
  CObjectHandle* previous = nullptr;
  CObjectHandle* at = FirstChild();
  for (; at && seen.size() < kMaxRun && seen.insert(at).second;) {
    CDivisionTreeNode* node = LoadedNodeOfDocument(at);
    if (!node) {
      // A child not read yet: the rest of the run stays as it is.
      if (at->Stamp() == CObjectHandle::kNeverLoaded) return false;
      previous = at;
      break;
    }
    if (node != this) node->TakeLinksFromList(document_, previous);
    previous = at;
    at = node->NextDocument();
  }
  // The last is the end of the run (a child that is no document, or the
  // one before a repeat, ends it too).
  Children().RestoreLast(previous);
  if (readLinks_) readLinks_->last = CObjectId{};
  DropReadLinksIfDone();
  return true;
}

void CDivisionTreeNode::TakeLinksFromList(CObjectHandle* parent, CObjectHandle* previous) {
  RestoreParentLink(parent);
  RestorePreviousLink(previous);
  if (!readLinks_) return;
  readLinks_->parent = readLinks_->previous = CObjectId{};
  DropReadLinksIfDone();
}

void CDivisionTreeNode::ForgetChildrenParentLinksTo(CObjectHandle* document) {
  if (!document) return;
  std::unordered_set<CObjectHandle*> seen;
  for (CObjectHandle* at = FirstChild(); at && seen.size() < kMaxRun && seen.insert(at).second;) {
    CDivisionTreeNode* node = LoadedNodeOfDocument(at);
    if (!node || node == this) break;
    if (node->ParentHandle() == document) node->RestoreParentLink(nullptr);
    at = node->NextDocument();
  }
}

void CDivisionTreeNode::ForgetDocument(CObjectHandle* nodeHandle, CObjectHandle* document) {
  auto* node = dynamic_cast<CDivisionTreeNode*>(LoadedObjectOf(nodeHandle));
  if (!node || !document) return;
  node->ForgetChildrenParentLinksTo(document);
  CDivisionTreeNode* next = LoadedNodeOfDocument(node->NextDocument());
  if (next && next != node && next->PreviousHandle() == document) next->RestorePreviousLink(nullptr);
  if (node->document_ == document) node->document_ = nullptr;
}

uint16_t CDivisionTreeNode::Write(CObjectStream& stream, WriteForm form) {
  // Links still open are stored as their ids name them now.
  CObjectHandle* parent = ParentDocument();
  CObjectHandle* previous = PreviousDocument();
  CObjectHandle* first = FirstChild();
  CObjectHandle* last = LastChild();
  CObjectHandle* keptParent = ParentHandle();
  CObjectHandle* keptPrevious = PreviousHandle();
  CObjectHandle* keptLast = Children().LastHandle();
  CDocument* document = document_ ? dynamic_cast<CDocument*>(document_->GetObject()) : nullptr;
  // Links that must not be stored are emptied for the write and put back
  // after it, without stamping a version.
  const bool apart = document && document->HasBaseFlag(CDocument::kBaseChildrenApart) && first;
  const bool ownData = document && !apart && !document->TakesDataFromOwner() && parent;
  if (apart) document->SuspendVersionStamping();
  CObjRef keepFirst(apart ? first : nullptr);
  if (apart)
    Children().SetEnds(nullptr, nullptr);
  else
    Children().RestoreLast(last);
  RestoreParentLink(ownData ? nullptr : parent);
  RestorePreviousLink(previous);
  uint16_t status = WriteRecordPart(stream, form, kTag, *this, [&] {
    CNamedTreeObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(document_);
    stream.WriteEndOfBlocks();
  });
  if (apart) {
    Children().SetEnds(first, keptLast);
    document->ResumeVersionStamping();
  } else {
    Children().RestoreLast(keptLast);
  }
  RestoreParentLink(keptParent);
  RestorePreviousLink(keptPrevious);
  return status;
}

int CDivisionTreeNode::SaveVersionCopy() {
  new CDivisionTreeNode(VersionCopyTag{}, *this);
  return 1;
}

void CDivisionTreeNode::OnLinked() {
  if (CDocument* document = document_ ? dynamic_cast<CDocument*>(document_->GetObject()) : nullptr)
    document->OnLinked();
}

void CDivisionTreeNode::OnUnlinked() {
  if (CDocument* document = document_ ? dynamic_cast<CDocument*>(document_->GetObject()) : nullptr)
    document->OnUnlinked();
}

}  // namespace scx
