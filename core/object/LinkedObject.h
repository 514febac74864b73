// Doubly linked persistent objects and the list head that owners embed:
// next links are counted, previous links and the head's last are not.
// Invariants: first is empty exactly when last is; the last element's next
// and the first element's previous are empty.
#ifndef SCX_CORE_OBJECT_LINKEDOBJECT_H
#define SCX_CORE_OBJECT_LINKEDOBJECT_H

#include <cstddef>
#include <cstdint>

#include "core/object/ChainedObject.h"

namespace scx {

// Whether linking or unlinking an element calls its OnLinked or OnUnlinked.
enum class LinkNotice : uint8_t { kSilent, kNotify };

class CObjectList;

class CLinkedObject : public CChainedObject {
 public:
  explicit CLinkedObject(uint32_t entryNumber = kNoEntryNumber) : CChainedObject(entryNumber) {}
  CLinkedObject(CObjectStream& stream, CObjectHandle& handle);
  CLinkedObject(VersionCopyTag tag, CLinkedObject& original, uint32_t entryNumber = kNoEntryNumber);
  ~CLinkedObject() override;

  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  size_t StreamSize(uint16_t format, const CStampTable* stamps) const;

  // Links this object between previous and next: next's previous and
  // previous's next (or the head's first) become this. The head's last is
  // left to the list operations.
  void LinkBetween(CObjectList* list, CLinkedObject* previous, CLinkedObject* next, LinkNotice notice);
  // The same with a plain counted word as the head.
  void LinkBetweenRef(CPinnedObjRef* head, CLinkedObject* previous, CLinkedObject* next, LinkNotice notice);
  void LinkAtFront(CObjectList& list);
  void AppendToList(CObjectList& list);
  // Takes this object out: its neighbours (or the head) skip it and its
  // own links are cleared. The object survives the call.
  void Unlink(CObjectList* list, LinkNotice notice);
  void UnlinkFromRef(CPinnedObjRef* head, LinkNotice notice);

  CObjectHandle* PreviousHandle() const { return previous_; }
  CLinkedObject* Previous() const { return Of(previous_); }
  CLinkedObject* NextLinked() const { return Of(NextHandle()); }
  void SetPrevious(CObjectHandle* previous);

  static CLinkedObject* Of(CObjectHandle* handle);

 protected:
  // Sets the previous link without the change hook: a link put right after
  // a read, not an edit.
  void RestorePreviousLink(CObjectHandle* previous) { previous_ = previous; }

 private:
  friend class CChainedObject;
  friend class CObjectList;
  void LinkWithHead(CPinnedObjRef* head, CPersistentObject* headOwner, CLinkedObject* previous, CLinkedObject* next,
                    LinkNotice notice);
  void UnlinkWithHead(CPinnedObjRef* head, CPersistentObject* headOwner, LinkNotice notice);

  CObjectHandle* previous_ = nullptr;
};

class CObjectList {
 public:
  explicit CObjectList(CPersistentObject* owner) : owner_(owner) {}
  // First borrowed without a count, last copied (a version copy's list).
  CObjectList(CPersistentObject* owner, const CObjectList& other);
  CObjectList(const CObjectList&) = delete;
  CObjectList& operator=(const CObjectList&) = delete;
  // Releases first; only forgets it while the history is busy, when the
  // first was borrowed or when the owner goes with its handle.
  ~CObjectList();

  // Takes the other head's first and last without counts.
  void TakeOver(CObjectList& other);
  // First copied with a count, and last; the owner's hook first.
  void Assign(const CObjectList& other);

  size_t Count() const;
  // None past the end.
  CLinkedObject* GetAt(size_t index) const;
  void InsertFirst(CLinkedObject* element, LinkNotice notice = LinkNotice::kNotify);
  // At the front when there is no before element.
  void InsertBefore(CLinkedObject* element, CLinkedObject* before, LinkNotice notice = LinkNotice::kNotify);
  void Append(CLinkedObject* element, LinkNotice notice = LinkNotice::kNotify);
  // At the end when there is no after element.
  void InsertAfter(CLinkedObject* element, CLinkedObject* after, LinkNotice notice = LinkNotice::kNotify);
  void Remove(CLinkedObject* element, LinkNotice notice = LinkNotice::kNotify);
  // First released, last forgotten; the elements stay chained.
  void Clear();
  // At the first element the list is cleared; else the element's
  // predecessor becomes last and the element's previous is cleared.
  void TruncateBefore(CLinkedObject* element);
  // Joins the neighbours around the run from..to and clears the run's
  // outer links. The answer holds the run's first element.
  CObjRef DetachRun(CLinkedObject* from, CLinkedObject* to);
  void ReleaseFirst();
  // Forgets first and last without counting down (the store is being torn
  // down and frees the elements itself).
  void Forget();
  // Links the element first without notification.
  void LinkFirst(CLinkedObject* element);
  // Sets both ends directly, first counted, the owner's hook first: for
  // holders whose elements keep their links elsewhere.
  void SetEnds(CObjectHandle* first, CObjectHandle* last);
  // Sets the uncounted last link without the owner's hook: a link put right
  // after a read, not an edit.
  void RestoreLast(CObjectHandle* last) { last_ = last; }
  void UnlinkRef(CLinkedObject* element);
  // After a read: an element whose record could not be read leaves a handle
  // that holds no object, and its neighbours' links run through it. The run
  // reached from the first is linked to the run that reaches back from the
  // last as far as such a handle; elements between two of them are lost with
  // the record that linked them. Without such a handle nothing changes.
  // An element of another kind than `belongs` takes (a damaged link naming
  // another object) counts as unread too. Returns whether the list changed.
  bool LinkAroundUnreadElements(bool (*belongs)(CObjectHandle*) = nullptr);
  // After a read, once linked around: a run from the first that comes back
  // on itself is cut where it closes, each element's previous link names
  // the element before it and the last names the run's end, so that walks
  // either way end. The run stops at an element `belongs` refuses. Returns
  // whether the list changed.
  bool CutLoopAndLinkBack(bool (*belongs)(CObjectHandle*) = nullptr);

  // Stored form: first, and last when first is set (always in format 5 and
  // earlier).
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  static bool Skip(CObjectStream& stream);
  size_t StoredSize(uint16_t format, const CStampTable* stamps) const;
  void CountReferences(CRecountWorkList& work) const;

  bool IsEmpty() const { return first_.IsEmpty(); }
  CObjectHandle* FirstHandle() const { return first_.Get(); }
  CObjectHandle* LastHandle() const { return last_; }
  CLinkedObject* First() const { return CLinkedObject::Of(first_.Get()); }
  CLinkedObject* Last() const { return CLinkedObject::Of(last_); }
  CPersistentObject* Owner() const { return owner_; }
  void SetOwner(CPersistentObject* owner) { owner_ = owner; }

 private:
  friend class CLinkedObject;
  void OwnerHook();
  bool Busy() const;
  void SetLast(CObjectHandle* last);

  CPersistentObject* owner_;
  CPinnedObjRef first_;
  CObjectHandle* last_ = nullptr;
  bool borrowedFirst_ = false;
};

}  // namespace scx

#endif
