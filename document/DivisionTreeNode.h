// The node that carries a document's place in the division tree ('DSox').
// Its links name documents, not nodes: the node of document D says which
// documents are D's siblings, children and parent, and a neighbour's links
// are reached through that document's own node.
#ifndef SCX_DOCUMENT_DIVISIONTREENODE_H
#define SCX_DOCUMENT_DIVISIONTREENODE_H

#include <cstdint>

#include "core/object/NamedTreeObject.h"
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

  CObjectHandle* NextDocument() const { return NextHandle(); }
  CObjectHandle* PreviousDocument() const { return PreviousHandle(); }
  CObjectHandle* FirstChild() const { return Children().FirstHandle(); }
  CObjectHandle* LastChild() const { return Children().LastHandle(); }
  CObjectHandle* ParentDocument() const { return ParentHandle(); }
  // Each change runs this node's hook first.
  void SetNextDocument(CObjectHandle* next) { SetNext(next); }
  void SetPreviousDocument(CObjectHandle* previous) { SetPrevious(previous); }
  void SetChildren(CObjectHandle* first, CObjectHandle* last) { Children().SetEnds(first, last); }
  void SetParentDocument(CObjectHandle* parent) { SetParent(parent); }

 private:
  CObjectHandle* document_ = nullptr;
};

}  // namespace scx

#endif
