// Persistent objects in a tree: a linked object that keeps a list of
// children and an uncounted link to its parent. Children live through the
// child list; dropping a tree releases it without recursion.
#ifndef SCX_CORE_OBJECT_TREEOBJECT_H
#define SCX_CORE_OBJECT_TREEOBJECT_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/object/LinkedObject.h"

namespace scx {

class CTreeObject : public CLinkedObject {
 public:
  explicit CTreeObject(uint32_t entryNumber = kNoEntryNumber) : CLinkedObject(entryNumber), children_(this) {}
  CTreeObject(CObjectStream& stream, CObjectHandle& handle);
  // The child list is borrowed, the parent copied.
  CTreeObject(VersionCopyTag tag, CTreeObject& original, uint32_t entryNumber = kNoEntryNumber);
  ~CTreeObject() override;

  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  // A class that holds the given object itself answers a non-empty reference.
  virtual const CObjRef& OwnsObject(const CObjRef& ref);
  // 1 where a walk up the parents stops (header layouts and contents).
  virtual int StopsParentWalk();
  virtual int TreeHook();

  // Sets the element's parent to this, then links it between previous and
  // next, or at the end when neither is given.
  void InsertChildBetween(CTreeObject* element, CTreeObject* previous, CTreeObject* next,
                          LinkNotice notice = LinkNotice::kNotify);
  void InsertChildFirst(CTreeObject* element);
  void InsertChildBefore(CTreeObject* element, CTreeObject* before);
  void AppendChild(CTreeObject* element);
  void InsertChildAfter(CTreeObject* element, CTreeObject* after);
  // Out of its parent's child list; the parent link stays.
  static void RemoveFromParent(CTreeObject* element, LinkNotice notice);
  static void MoveTo(CTreeObject* element, const std::function<CTreeObject*()>& newParent, CTreeObject* previous,
                     CTreeObject* next);
  // Moves the element here without notifications, then tells it.
  void AdoptChild(CTreeObject* element);

  // This object when asked and it owns the referenced object itself; else
  // the first child that is the object or (recursively) contains it.
  CObjectHandle* FindChildContaining(const CObjRef& ref, bool askSelf, bool recursive);
  bool IsSelfOrDescendantOf(const CObjRef& ref);
  size_t Depth();
  // From this object up: the first without a parent, or whose parent
  // stops the walk.
  CTreeObject* GetTopOfWalk();

  CObjectList& Children() { return children_; }
  const CObjectList& Children() const { return children_; }
  CObjectHandle* ParentHandle() const { return parent_; }
  CTreeObject* Parent() const { return Of(parent_); }
  void SetParent(CObjectHandle* parent);

  static CTreeObject* Of(CObjectHandle* handle);

 protected:
  // Sets the parent link without the change hook: a link put right after a
  // read, not an edit.
  void RestoreParentLink(CObjectHandle* parent) { parent_ = parent; }

 private:
  CObjectList children_;
  CObjectHandle* parent_ = nullptr;
};

}  // namespace scx

#endif
