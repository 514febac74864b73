// Free-form named properties of stored objects: 'Prop' entries (a name and
// a value text each) in a list that the carrying object makes on first use.
#ifndef SCX_CORE_OBJECT_NAMEDPROPERTY_H
#define SCX_CORE_OBJECT_NAMEDPROPERTY_H

#include <cstdint>

#include "core/object/LinkedObject.h"
#include "core/object/ObjectStream.h"
#include "core/strings/AtomString.h"

namespace scx {

struct CReadContext;

class CNamedProperty : public CLinkedObject {
 public:
  static constexpr uint16_t kClassId = 165;
  static constexpr uint32_t kTag = RecordTag("Prop");

  CNamedProperty() = default;
  // The linked part, the name, the value, then extension blocks.
  CNamedProperty(CObjectStream& stream, CObjectHandle& handle);
  CNamedProperty(VersionCopyTag tag, CNamedProperty& original);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;

  const CAtomString& Name() const { return name_; }
  const CAtomString& Value() const { return value_; }
  void SetName(const char* text);
  // Under the object's hook.
  void SetValue(const char* text);
  void SetNameAtom(int32_t atom);
  void SetValueAtom(int32_t atom);

 private:
  CAtomString name_;
  CAtomString value_;
};

// The entries of one carrier; new entries go in front.
class CNamedPropertyList {
 public:
  explicit CNamedPropertyList(CPersistentObject* owner) : owner_(owner) {}
  // The other list's entries borrowed without a count (a version copy's).
  CNamedPropertyList(CPersistentObject* owner, const CNamedPropertyList& other);
  CNamedPropertyList(const CNamedPropertyList&) = delete;
  CNamedPropertyList& operator=(const CNamedPropertyList&) = delete;
  // Drops the first entry; only forgets it when borrowed or while the
  // owner's history is busy.
  ~CNamedPropertyList();

  // A counted reference to the entry of that name, or the null reference.
  CObjRef Find(const char* name) const;
  // Sets the value of the entry of that name, or links a new entry in front.
  bool Set(const char* name, const char* value);
  // Whether an entry has that name (no reference is taken).
  bool Contains(const char* name) const { return FindEntry(name) != nullptr; }
  // The value's text; none when there is no such entry.
  const char* GetValue(const char* name) const;
  // With a name, unlinks that entry (false when absent); without one,
  // removes every entry.
  bool Remove(const char* name);
  // The name of the entry after the named one (none at the end or when the
  // name is absent); without a name the first entry's name.
  const char* NextName(const char* name) const;
  bool IsEmpty() const { return first_.IsEmpty(); }
  CObjectHandle* FirstHandle() const { return first_.Get(); }
  // The stored first entry, read with the owner (its count is stored).
  void SetStoredFirst(CObjectHandle* first) { first_.SetStored(first); }
  void WriteFirst(CObjectStream& stream) const { stream.WriteRef(first_); }
  void CountReferences(CRecountWorkList& work) const;

 private:
  CNamedProperty* FindEntry(const char* name) const;
  void OwnerHook();
  void OwnFirst();
  // Links a new entry in front.
  void LinkNew(int32_t name, int32_t value);
  CPersistentObject* owner_;
  CPinnedObjRef first_;
  bool borrowed_ = false;
};

}  // namespace scx

#endif
