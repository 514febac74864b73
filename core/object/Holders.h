// Small stored holders of relations without a class of their own: a 'Hold'
// list element naming one object, a holder of one counted reference, and a
// holder of a list.
#ifndef SCX_CORE_OBJECT_HOLDERS_H
#define SCX_CORE_OBJECT_HOLDERS_H

#include <cstdint>

#include "core/object/LinkedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"

namespace scx {

struct CReadContext;

// Makes a new T and pins it into out, which holds its only count.
template <typename T>
void CreatePinnedInto(CPinnedObjRef& out) {
  CObjRef made;
  made.AttachPointer((new T)->Handle());
  out.Assign(made.Handle());
}

// Keeps a reference read from a file that names a T; one that names nothing
// (or another class) gets a new T bound to the owner. The reference given
// up is forgotten, not counted down: its count came from the file and may
// be wrong, and the document's manager frees the handle at the end. True
// when it was kept.
template <typename T>
bool EnsurePinnedOf(CPinnedObjRef& ref, CObjectOwner* owner) {
  if (ref.Get() && dynamic_cast<T*>(ref.Get()->GetObject())) return true;
  ref.Forget();
  T::CreateInto(ref);
  if (ref.Get()) ref.Get()->SetOwner(owner);
  return false;
}

// A list element that names an object without counting it.
class CHoldBase : public CLinkedObject {
 public:
  static constexpr uint16_t kClassId = 98;

  explicit CHoldBase(CObjectHandle* held = nullptr) : held_(held) {}
  CHoldBase(CObjectStream& stream, CObjectHandle& handle) : CLinkedObject(stream, handle) {}
  CHoldBase(VersionCopyTag tag, CHoldBase& original) : CLinkedObject(tag, original), held_(original.held_) {}
  uint16_t GetClassId() const override { return kClassId; }

  CObjectHandle* Held() const { return held_; }
  void SetHeld(CObjectHandle* held);

 protected:
  CObjectHandle* held_ = nullptr;
};

class CHold : public CHoldBase {
 public:
  static constexpr uint16_t kClassId = 133;
  static constexpr uint32_t kTag = RecordTag("Hold");

  explicit CHold(CObjectHandle* held = nullptr) : CHoldBase(held) {}
  // The linked part, then the held reference.
  CHold(CObjectStream& stream, CObjectHandle& handle);
  CHold(VersionCopyTag tag, CHold& original) : CHoldBase(tag, original) {}
  ~CHold() override;
  // A new 'Hold' of the object; the creation count is the answer's.
  static CObjRef Create(CObjectHandle* held);
  static CPersistentObject* Read(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
};

// One counted reference. Its owner word and held reference have the shape
// of a chain head, so it also heads a chain whose first element is held.
class CRefHolder : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 90;
  static constexpr uint32_t kTag = RecordTag("HHld");

  CRefHolder() = default;
  // Whether the stored record ends with u16 0 after the reference.
  enum class HolderEnd : uint8_t { kTerminated, kBare };
  CRefHolder(CObjectStream& stream, CObjectHandle& handle, HolderEnd end = HolderEnd::kTerminated);
  CRefHolder(VersionCopyTag tag, CRefHolder& original);
  ~CRefHolder() override;
  static CPersistentObject* Read(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;

  CObjectHandle* Held() const { return held_.Get(); }
  void SetHeld(CObjectHandle* held);
  CPinnedObjRef& HeldRef() { return held_; }
  static void CreateInto(CPinnedObjRef& out) { CreatePinnedInto<CRefHolder>(out); }

 protected:
  // The record under the given tag: the held reference, then u16 0.
  uint16_t WriteAs(CObjectStream& stream, WriteForm form, uint32_t tag);

 private:
  CPinnedObjRef held_;
  bool borrowed_ = false;
};

// A holder of a list.
class CListHolder : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 169;
  static constexpr uint32_t kTag = RecordTag("HTHr");

  CListHolder() : list_(this) {}
  CListHolder(CObjectStream& stream, CObjectHandle& handle);
  CListHolder(VersionCopyTag tag, CListHolder& original);
  static CPersistentObject* Read(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;

  CObjectList& List() { return list_; }

  // Helpers on a holder named by a reference, a CListHolder or a
  // CRefHolder alike: they touch only the owner and the first reference.
  static void ClearItems(const CObjRef& holder);
  static void ReleaseItems(const CObjRef& holder);
  // Links the element at the front, with notification.
  static void AddItem(const CObjRef& holder, CLinkedObject* element);
  static void RemoveItem(const CObjRef& holder, CLinkedObject* element);
  static void CreateInto(CPinnedObjRef& out) { CreatePinnedInto<CListHolder>(out); }
  static void CreateInto(CObjRef& out);

 private:
  CObjectList list_;
};

}  // namespace scx

#endif
