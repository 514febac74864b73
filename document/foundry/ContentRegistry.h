// A foundry's registry of content objects: the root of the content tree,
// the ends of the chains of all contents, of graphics and of OLE objects,
// and the count of OLE objects made. Stored as a section of the foundry's
// part of the document record.
#ifndef SCX_DOCUMENT_CONTENTREGISTRY_H
#define SCX_DOCUMENT_CONTENTREGISTRY_H

#include <array>
#include <cstdint>

#include "core/object/ObjRef.h"

namespace scx {

class CObjectOwner;
class CObjectStream;
class CRecountWorkList;

class CContentRegistry {
 public:
  static constexpr int kReferenceCount = 8;
  static constexpr int kRootContent = 0;
  // The chain ends: first and last content, graphic and OLE object.
  static constexpr int kFirstContent = 1;
  static constexpr int kLastContent = 2;
  static constexpr int kOleCounter = 3;
  static constexpr int kFirstGraphic = 4;
  static constexpr int kLastGraphic = 5;
  static constexpr int kFirstOle = 6;
  static constexpr int kLastOle = 7;

  CContentRegistry() = default;
  CContentRegistry(const CContentRegistry&) = delete;
  CContentRegistry& operator=(const CContentRegistry&) = delete;
  ~CContentRegistry() { Release(); }

  // A new registry: root content, counter and the six chain ends, each
  // bound to the foundry.
  void Init(CObjectOwner* foundry);
  // Reads the registry's section; false when the section runs past the
  // record. Older formats without picture chains leave those ends empty.
  bool Read(CObjectOwner* foundry, CObjectStream& stream);
  // The section: root, content chain ends, counter, and with format 11 and
  // later the picture chain ends; then u16 0.
  void Write(CObjectStream& stream) const;
  // Once every object is loaded: a root, content chain end or counter that
  // did not resolve to an object of its class gets a new empty one. Empty
  // picture chain ends stay empty (the walks then scan the content chain).
  void FinishReading(CObjectOwner* foundry);

  // A new story whose paragraphs take the style, in the chain of all
  // contents and (registered) the last child of the root content; none when
  // no story can be made.
  CObjRef NewStory(CObjectHandle* paragraphStyle, bool registered);
  // The other contents, entered the same way; none when the class makes
  // none.
  CObjRef NewTable(bool registered);
  CObjRef NewParallelColumns(bool registered);
  CObjRef NewGlossary(bool registered);
  CObjRef NewTableHeading(bool registered);
  CObjRef NewSuperTable(bool registered);
  CObjRef NewGroupFrame(bool registered);
  CObjRef NewFootnoteTable(bool registered);
  // A new graphic; only a linked one enters the chain of all contents (and,
  // registered, the root's children) and the graphics chain when there is
  // one. None when no graphic can be made.
  CObjRef NewGraphic(bool linked, bool registered);
  // A new OLE object in the chain of all contents (registered when asked)
  // and, when the registry keeps one, the OLE chain; the OLE count goes up.
  CObjRef NewOleObject(bool registered);
  // The graphic after the current one (the first for an empty current):
  // along the graphics chain, or, without one (a file from before it), the
  // next graphic found in the chain of all contents.
  CObjRef NextGraphic(const CObjRef& current) const;
  // The same for OLE objects, along the OLE chain.
  CObjRef NextOleObject(const CObjRef& current) const;
  // Takes the graphic out of the graphics chain.
  void UnlinkGraphic(const CObjRef& graphic);
  // Appends a content to the chain of all contents and, registered, makes
  // it the last child of the root content.
  void Enter(const CObjRef& content, bool registered);
  // Moves the content under the root content, at the end of its children;
  // false for an empty reference.
  bool Register(const CObjRef& content);
  CObjRef FirstRegistered() const;
  // The content after the current one in the content chain; the first for
  // an empty current.
  CObjRef NextContent(const CObjRef& current) const;
  bool HasGraphicsChain() const { return !refs_[kFirstGraphic].IsEmpty(); }
  bool HasOleChain() const { return !refs_[kFirstOle].IsEmpty(); }
  int32_t OleObjectCount() const;
  // An OLE object went.
  void CountOleObjectGone();
  // Takes registered contents that nothing else holds out of the root's
  // children: one per call without all (answering 0 after it), every one
  // with all; 1 when the walk ends.
  uint16_t PurgeUnused(bool all);

  // Takes the registered contents out and empties the chain ends; a final
  // clear that is no unloading drops the root as well.
  void Clear(bool final, bool unloading);
  void Release();
  // The contents stop updating the chain's ends (the holders are going).
  void ForgetChain();
  // Unpins and counts down every reference, leaving the words.
  void UnpinAll();
  void ForgetAll();
  void CountReferences(CRecountWorkList& work) const;
  const CPinnedObjRef& Reference(int index) const { return refs_[static_cast<size_t>(index)]; }
  CPinnedObjRef& MutableReference(int index) { return refs_[static_cast<size_t>(index)]; }

 private:
  CObjRef Entered(CObjRef made, bool registered);

  std::array<CPinnedObjRef, kReferenceCount> refs_;
};

}  // namespace scx

#endif
