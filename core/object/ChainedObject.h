// Singly linked persistent objects and the chain head that owners embed.
// The next link is counted and pins the next object, so an element lives
// through its predecessor (or the head); dropping a chain releases it from
// the front, element by element.
#ifndef SCX_CORE_OBJECT_CHAINEDOBJECT_H
#define SCX_CORE_OBJECT_CHAINEDOBJECT_H

#include <cstddef>
#include <cstdint>

#include "core/object/AnchorableObject.h"
#include "core/object/ObjRef.h"

namespace scx {

class CObjectStream;
class CStampTable;

// The number of distinct handles reached from `first` by `step` (none ends
// the run). Links come from files: a run that comes back on itself counts
// each handle once. Constant memory (Brent's cycle detection). With
// loops, tells whether the run came back on itself.
template <typename Step>
size_t DistinctRunLength(CObjectHandle* first, Step&& step, bool* loops = nullptr) {
  if (loops) *loops = false;
  if (!first) return 0;
  size_t power = 1, lambda = 1, steps = 1;
  CObjectHandle* tortoise = first;
  CObjectHandle* hare = step(first);
  while (hare && hare != tortoise) {
    if (power == lambda) {
      tortoise = hare;
      power *= 2;
      lambda = 0;
    }
    hare = step(hare);
    ++lambda;
    ++steps;
  }
  if (!hare) return steps;
  if (loops) *loops = true;
  tortoise = hare = first;
  for (size_t i = 0; i < lambda; ++i) hare = step(hare);
  size_t mu = 0;
  for (; tortoise != hare; ++mu) {
    tortoise = step(tortoise);
    hare = step(hare);
  }
  return mu + lambda;
}

// The first handle from `first` on, by `step`, for which `matches` answers
// true; none at the end. One pass; a run that comes back on itself ends
// once the loop is found (an element may be asked twice before that).
template <typename Step, typename Matches>
CObjectHandle* FindInRun(CObjectHandle* first, Step&& step, Matches&& matches) {
  CObjectHandle* mark = first;
  size_t power = 1, lambda = 0;
  for (CObjectHandle* at = first; at;) {
    if (matches(at)) return at;
    CObjectHandle* next = step(at);
    if (next == mark) return nullptr;
    if (++lambda == power) {
      mark = next;
      power *= 2;
      lambda = 0;
    }
    at = next;
  }
  return nullptr;
}

// Whether the object goes with its handle, deleted one by one with others
// of its manager (not held while all their objects go), or as a half-read
// object dropped: its links may name handles that are gone already.
bool ObjectGoesWithHandle(const CPersistentObject* object);

// Counts a pinned word for the recount.
void CountPinnedReference(const CPinnedObjRef& ref, CRecountWorkList& work);

class CChainedObject : public CAnchorableObject {
 public:
  explicit CChainedObject(uint32_t entryNumber = kNoEntryNumber) : CAnchorableObject(entryNumber) {}
  // Reads the persistent part and the next reference.
  CChainedObject(CObjectStream& stream, CObjectHandle& handle);
  // The version copy borrows the next link without a count.
  CChainedObject(VersionCopyTag tag, CChainedObject& original, uint32_t entryNumber = kNoEntryNumber);
  ~CChainedObject() override;

  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  // After the object was linked into or unlinked from a list or chain.
  virtual void OnLinked();
  virtual void OnUnlinked();

  CObjectHandle* NextHandle() const { return next_.Get(); }
  // The next element, loaded; none at the end.
  CChainedObject* Next() const;
  // Sets the next link (counted), under this object's hook.
  void SetNext(CObjectHandle* next);
  size_t StoredSize(uint16_t format, const CStampTable* stamps) const;
  size_t OldStoredSize() const;
  // The owning document's history moves or releases objects itself: links
  // are then only forgotten.
  bool HistoryBusy() const;
  // The object goes with its handle (ObjectGoesWithHandle): the handles
  // its links name may be gone already, so the links are only forgotten.
  bool GoesWithHandle() const;

  // The chained object of a handle (loaded), or none.
  static CChainedObject* Of(CObjectHandle* handle);
  // Of a handle already in memory, without loading it.
  static CChainedObject* LoadedOf(CObjectHandle* handle);
  // Clears every element's links from `from` on, front first, so that the
  // chain is released element by element without recursion. `dying` (the
  // object being destroyed) is never counted down.
  static void CutChainFrom(CObjectHandle* from, const CPersistentObject* dying);

 protected:
  friend class CObjectChain;
  friend class CLinkedObject;
  friend class CObjectList;
  // The destruction of the links: cut and release, or only forget.
  void DestroyLinks();
  // Drops the next link: released, or forgotten when it was borrowed.
  void DropNext();

  CPinnedObjRef next_;
  // A version copy's links carry no counts.
  bool borrowedLinks_ = false;
};

// Cuts the chain that starts at the reference's element.
void CutChain(const CObjRef& from);

// A singly linked chain head embedded in its owner.
class CObjectChain {
 public:
  explicit CObjectChain(CPersistentObject* owner) : owner_(owner) {}
  CObjectChain(const CObjectChain&) = delete;
  CObjectChain& operator=(const CObjectChain&) = delete;
  ~CObjectChain() { Release(); }

  void PushFront(CChainedObject* element);
  // In front when there is no after element.
  void InsertAfter(CChainedObject* element, CChainedObject* after);
  void Remove(CChainedObject* element);
  // None for an empty chain.
  CObjectHandle* GetLast() const;
  size_t Count() const;
  // Drops first; only forgets it while the history is busy or the owner
  // goes with its handle.
  void Release();

  CObjectHandle* First() const { return first_.Get(); }
  CPinnedObjRef& FirstRef() { return first_; }
  CPersistentObject* Owner() const { return owner_; }

 private:
  void OwnerHook();
  CPersistentObject* owner_;
  CPinnedObjRef first_;
};

}  // namespace scx

#endif
