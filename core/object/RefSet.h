// A set of references embedded in its owner: one reference inline, or from
// the second on a list of 'Hold' elements. References are not counted.
#ifndef SCX_CORE_OBJECT_REFSET_H
#define SCX_CORE_OBJECT_REFSET_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/object/LinkedObject.h"

namespace scx {

class CHold;

class CRefSet {
 public:
  explicit CRefSet(CPersistentObject* owner) : owner_(owner) {}
  // The single reference copied; a new list copied from the other's.
  CRefSet(CPersistentObject* owner, const CRefSet& other);
  CRefSet(const CRefSet&) = delete;
  CRefSet& operator=(const CRefSet&) = delete;
  ~CRefSet();

  void Add(CObjectHandle* ref);
  // A 'Hold' that something else references stays in the set.
  void Remove(CObjectHandle* ref);
  // The reference after the given one: the first for none, none after the last.
  CObjectHandle* Next(CObjectHandle* ref) const;
  size_t Count() const;
  bool Contains(CObjectHandle* ref) const;
  bool IsEmpty() const { return !single_ && !list_; }

  // Stored form: the single reference, the list head (empty without a
  // list), u16 0.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t StreamSize() const;
  void CountReferences(CRecountWorkList& work) const;

  CObjectHandle* Single() const { return single_; }
  const CObjectList* List() const { return list_.get(); }

 private:
  void OwnerHook();
  CHold* FindHold(CObjectHandle* ref) const;
  CObjRef NewHold(CObjectHandle* ref);

  CPersistentObject* owner_;
  CObjectHandle* single_ = nullptr;
  std::unique_ptr<CObjectList> list_;
};

}  // namespace scx

#endif
