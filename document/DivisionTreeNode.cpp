/*
 * Stores, copies and takes apart a document's tree links. Reaching a neighbour takes two steps,
 * from its handle to the CDocument and from there to its node. Write may empty some links while
 * the record is written, and the link hooks are passed on to the document.
 */
#include "document/DivisionTreeNode.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "document/Document.h"

namespace scx {

namespace {

CDivisionTreeNode* NodeOfDocument(CObjectHandle* document) {
  CDocument* doc = document ? dynamic_cast<CDocument*>(document->GetObject()) : nullptr;
  return doc ? doc->GetTreeNode() : nullptr;
}

}  // namespace

// The base reads its fields first, then the document reference and the trailing blocks follow, the
// order Write stores them in.
CDivisionTreeNode::CDivisionTreeNode(CObjectStream& stream, CObjectHandle& handle) : CNamedTreeObject(stream, handle) {
  stream.ReadRef(document_);
  stream.SkipExtensionBlocks();
}

CDivisionTreeNode::CDivisionTreeNode(VersionCopyTag tag, CDivisionTreeNode& original)
    : CNamedTreeObject(tag, original), document_(original.document_) {}

CDivisionTreeNode::~CDivisionTreeNode() {
  if (borrowedLinks_ || HistoryBusy()) return;
  // Each following document is held while its node lets go of its own next.
  CObjRef at(NextHandle());
  for (size_t guard = 0; !at.IsEmpty() && guard < (size_t{1} << 32); ++guard) {
    CDivisionTreeNode* node = NodeOfDocument(at.Handle());
    // A document without a node ends the walk, and so does a ring that leads back here.
    if (!node || node == this) break;
    // Taken before SetNext clears the link, or the rest of the run would be out of reach. With B
    // and C following, at holds B and after holds C; B drops its links, then at moves on to C.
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

uint16_t CDivisionTreeNode::Write(CObjectStream& stream, WriteForm form) {
  CDocument* document = document_ ? dynamic_cast<CDocument*>(document_->GetObject()) : nullptr;
  // Links that must not be stored are emptied for the write and put back
  // after it, without stamping a version.
  const bool apart = document && document->HasBaseFlag(CDocument::kBaseChildrenApart) && FirstChild();
  // The parent is left out only when the children are not, so at most one of the two cases
  // applies. Either one implies a document, which the calls below rely on.
  const bool ownData = document && !apart && !document->TakesDataFromOwner() && ParentHandle();
  CObjectHandle* first = FirstChild();
  CObjectHandle* last = LastChild();
  CObjectHandle* parent = ParentHandle();
  if (apart || ownData) document->SuspendVersionStamping();
  // first is a bare handle; this reference keeps the child alive while the node's own links are
  // empty.
  CObjRef keepFirst(first);
  if (apart) SetChildren(nullptr, nullptr);
  if (ownData) SetParent(nullptr);
  uint16_t status = WriteRecordPart(stream, form, kTag, *this, [&] {
    CNamedTreeObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(document_);
    stream.WriteEndOfBlocks();
  });
  if (apart) SetChildren(first, last);
  if (ownData) SetParent(parent);
  // Stamping resumes only after the links are back, because restoring them is a change like any
  // other.
  if (apart || ownData) document->ResumeVersionStamping();
  return status;
}

int CDivisionTreeNode::SaveVersionCopy() {
  new CDivisionTreeNode(VersionCopyTag{}, *this);
  return 1;
}

// Does nothing when document_ is null or names an object of another class.
void CDivisionTreeNode::OnLinked() {
  if (CDocument* document = document_ ? dynamic_cast<CDocument*>(document_->GetObject()) : nullptr)
    document->OnLinked();
}

void CDivisionTreeNode::OnUnlinked() {
  if (CDocument* document = document_ ? dynamic_cast<CDocument*>(document_->GetObject()) : nullptr)
    document->OnUnlinked();
}

}  // namespace scx
