// Container lists: for each container (a story's top object) the notes or
// sections anchored in it, in text order, and the transient manager that
// keeps one chain of such lists.
#ifndef SCX_CORE_OBJECT_CONTAINERLIST_H
#define SCX_CORE_OBJECT_CONTAINERLIST_H

#include <cstdint>

#include "core/object/Holders.h"

namespace scx {

class CAnchorPosition;
class CElementBase;

// What the container lists ask of a container that is a content; the
// layout model's contents implement it.
class CContainerContent {
 public:
  virtual ~CContainerContent();
  // One of the content's layouts lacks layout flag 4.
  virtual bool HasActiveLayout() = 0;
  // A layout that shows the content lies in a style.
  virtual bool IsShownInStyle() = 0;
};

// The elements anchored in one container; the held reference names it.
class CContainerList : public CHold {
 public:
  static constexpr uint16_t kClassId = 100;
  static constexpr uint32_t kTag = RecordTag("LtLt");

  explicit CContainerList(CObjectHandle* container = nullptr) : CHold(container), elements_(this) {}
  CContainerList(CObjectStream& stream, CObjectHandle& handle);
  CContainerList(VersionCopyTag tag, CContainerList& original);
  ~CContainerList() override;
  static CPersistentObject* Read(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;

  CObjectList& Elements() { return elements_; }
  CObjectHandle* Container() const { return Held(); }

 protected:
  // The 'LtLt' part: the 'Hold' part, the list head, u16 0.
  void WriteListPart(CObjectStream& stream);

 private:
  CObjectList elements_;
};

// A container list of notes, with a value its creator gives it.
class CNoteContainerList : public CContainerList {
 public:
  static constexpr uint16_t kClassId = 93;
  static constexpr uint32_t kTag = RecordTag("FtLt");

  explicit CNoteContainerList(CObjectHandle* container = nullptr, uint16_t extra = 0)
      : CContainerList(container), extra_(extra) {}
  CNoteContainerList(CObjectStream& stream, CObjectHandle& handle);
  CNoteContainerList(VersionCopyTag tag, CNoteContainerList& original);
  static CPersistentObject* Read(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  size_t StoredSize(CObjectStream& stream) const;

  uint16_t Extra() const { return extra_; }
  void SetExtra(uint16_t extra);

 private:
  uint16_t extra_ = 0;
};

// Keeps the elements of a foundry in the container lists of their
// containers, through a 'HHld' whose held reference starts the chain of
// lists.
class CContainerManager {
 public:
  // The holder belongs to the given foundry, when there is one.
  explicit CContainerManager(CObjectOwner* foundry = nullptr);
  CContainerManager(const CContainerManager&) = delete;
  CContainerManager& operator=(const CContainerManager&) = delete;
  virtual ~CContainerManager();

  virtual void Insert(CElementBase* element);
  virtual void Remove(CElementBase* element);
  // A new list for the element's container, in the element's foundry.
  virtual CContainerList* CreateList(CElementBase* element);
  // The first list whose container is the element's, none included: an
  // element not anchored yet waits in the list without a container.
  virtual CContainerList* FindList(CElementBase* element);

  void Destroy();
  // Stored form inside the owner's record: the holder reference.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

  CContainerList* FindListOfContainer(CObjectHandle* container);
  CObjectHandle* FirstElementOf(CObjectHandle* container);
  // The last element of the position's container list whose anchor lies
  // before the position; none when the list is missing or empty.
  CObjectHandle* FindElementBefore(const CAnchorPosition& position);
  // The first list after the given one (or from the start) whose container
  // is a content with an active layout that is not shown in a style.
  CContainerList* NextListFrom(CContainerList* list);
  // The element's successor, or the first element of the next such list.
  CObjectHandle* FirstElementFrom(CElementBase* element);

  CRefHolder* Holder() const;
  CPinnedObjRef& HolderRef() { return holder_; }
  CContainerList* FirstList() const;
  size_t ListCount() const;

 private:
  CPinnedObjRef holder_;
};

}  // namespace scx

#endif
