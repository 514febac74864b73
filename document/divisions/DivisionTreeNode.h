// The node that carries a document's place in the division tree ('DSox').
// Its links name documents, not nodes: the node of document D says which
// documents are D's siblings, children and parent, and a neighbour's links
// are reached through that document's own node.
#ifndef SCX_DOCUMENT_DIVISIONTREENODE_H
#define SCX_DOCUMENT_DIVISIONTREENODE_H

#include <cstdint>
#include <memory>

#include "core/object/NamedTreeObject.h"
#include "core/object/ObjectId.h"
#include "core/object/ObjectStream.h"

namespace scx {

struct CReadContext;

class CDivisionTreeNode : public CNamedTreeObject {
 public:
  static constexpr uint16_t kClassId = 155;
  static constexpr uint32_t kTag = RecordTag("DSox");

  CDivisionTreeNode() = default;
  CDivisionTreeNode(CObjectStream& stream, CObjectHandle& handle);
  CDivisionTreeNode(VersionCopyTag tag, CDivisionTreeNode& original);
  // Cuts the run of following siblings one link at a time, so that a long
  // run of divisions is not released by recursion.
  ~CDivisionTreeNode() override;
  // A new node for the document's handle.
  static CObjRef Create(CObjectHandle* document);
  static CPersistentObject* Read(CReadContext& context);
  static CDivisionTreeNode* Of(CObjectHandle* handle);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void OnLinked() override;
  void OnUnlinked() override;

  // The document back reference. It is not counted: the document holds its
  // node, and a count back would keep both alive for ever.
  CObjectHandle* Document() const { return document_; }
  void SetDocument(CObjectHandle* document) { document_ = document; }

  // The counted links (next, first child) as stored. The uncounted ones
  // (previous, last child, parent) of a node read from a file are kept by id
  // until the counted links bear them out: a damaged file may name a parent
  // that does not list the document, or a previous sibling whose next is
  // another, and such a document may go while this node stays. Until then
  // each use looks the id up again (none once its handle has gone); links
  // the counted ones contradict read as none. Nothing is read for a check.
  CObjectHandle* NextDocument() const { return NextHandle(); }
  CObjectHandle* PreviousDocument() const;
  CObjectHandle* FirstChild() const { return Children().FirstHandle(); }
  CObjectHandle* LastChild() const;
  CObjectHandle* ParentDocument() const;
  // Each change runs this node's hook first.
  void SetNextDocument(CObjectHandle* next) { SetNext(next); }
  void SetPreviousDocument(CObjectHandle* previous);
  void SetChildren(CObjectHandle* first, CObjectHandle* last);
  void SetParentDocument(CObjectHandle* parent);
  // Lets go of the children; those that stay (held elsewhere) forget this
  // document as their parent.
  void ReleaseChildren();
  // The document goes: the tree's links that name it go first (its
  // children's parent links, its next sibling's previous link, the node's
  // back reference), also when the node stays. The node is the one the
  // handle names, if it is in memory.
  static void ForgetDocument(CObjectHandle* node, CObjectHandle* document);

 private:
  // The uncounted links as read and not borne out yet, by id (null: none
  // open).
  struct ReadLinks {
    CObjectId parent;
    CObjectId previous;
    CObjectId last;
    bool Open() const { return !parent.IsNull() || !previous.IsNull() || !last.IsNull(); }
  };
  CObjectHandle* FindRead(const CObjectId& id) const;
  // Each answers the link: borne out (then kept as a link), contradicted
  // (none), or still open (the handle the id names now).
  CObjectHandle* CheckPrevious();
  CObjectHandle* CheckParent(int depth);
  CObjectHandle* CheckLast();
  void DropReadLinksIfDone();
  // Sets the parent and previous links of every child in memory, and the
  // last link when the whole run is; false when a child not read yet ends
  // the walk.
  bool SetChildLinksFromList();
  void TakeLinksFromList(CObjectHandle* parent, CObjectHandle* previous);
  void ForgetChildrenParentLinksTo(CObjectHandle* document);

  CObjectHandle* document_ = nullptr;
  std::unique_ptr<ReadLinks> readLinks_;
};

}  // namespace scx

#endif
