// Plain lists of transient nodes: no hooks, no stored form. CIntrusiveList
// holds CListNode elements and, unless told otherwise, owns them;
// CLinkedList<T> holds elements that carry their own links.
#ifndef SCX_CORE_CONTAINERS_INTRUSIVELIST_H
#define SCX_CORE_CONTAINERS_INTRUSIVELIST_H

#include <cstdint>

#include "core/containers/ListNode.h"

namespace scx {

class CIntrusiveList {
 public:
  enum Mode : uint16_t { kOwnsElements = 0, kDoesNotOwn = 1 };

  explicit CIntrusiveList(uint16_t mode = kOwnsElements) : mode_(mode) {}
  CIntrusiveList(const CIntrusiveList&) = delete;
  CIntrusiveList& operator=(const CIntrusiveList&) = delete;
  virtual ~CIntrusiveList();

  CListNode* Append(CListNode* node);
  CListNode* Prepend(CListNode* node);
  void Remove(CListNode* node);
  // Deletes every element, front first, unless the list does not own them.
  void DeleteAll();
  uint16_t Count() const;
  CListNode* GetAt(uint16_t index) const;

  CListNode* First() const { return first_; }
  CListNode* Last() const { return last_; }
  uint16_t GetMode() const { return mode_; }

 private:
  uint16_t mode_;
  CListNode* first_ = nullptr;
  CListNode* last_ = nullptr;
};

// The links an element embeds (as a base class) to sit in one CLinkedList.
// An element can leave its list without knowing which list holds it, and
// leaves it when destroyed.
class CListLink {
 public:
  CListLink() = default;
  CListLink(const CListLink&) = delete;
  CListLink& operator=(const CListLink&) = delete;
  ~CListLink() { LeaveList(); }

  bool IsInList() const { return next_ != nullptr; }
  // Nothing when the element is in no list.
  void LeaveList() {
    if (!next_) return;
    prev_->next_ = next_;
    next_->prev_ = prev_;
    prev_ = next_ = nullptr;
  }

 private:
  template <typename T>
  friend class CLinkedList;

  CListLink* prev_ = nullptr;
  CListLink* next_ = nullptr;
};

// A list of elements of T (a class derived from CListLink) around a sentinel
// link. It never owns its elements: clearing or destroying it only unlinks.
template <typename T>
class CLinkedList {
 public:
  CLinkedList() { head_.prev_ = head_.next_ = &head_; }
  CLinkedList(const CLinkedList&) = delete;
  CLinkedList& operator=(const CLinkedList&) = delete;
  ~CLinkedList() { Clear(); }

  bool IsEmpty() const { return head_.next_ == &head_; }
  T* First() const { return ElementAt(head_.next_); }
  // The element after that one; none at the end or when it is in no list.
  T* Next(const T* element) const { return ElementAt(static_cast<const CListLink*>(element)->next_); }
  // Moves the element to the end of this list, out of any list it was in.
  void Append(T* element) {
    CListLink* link = element;
    link->LeaveList();
    link->prev_ = head_.prev_;
    link->next_ = &head_;
    head_.prev_->next_ = link;
    head_.prev_ = link;
  }
  void Clear() {
    while (!IsEmpty()) head_.next_->LeaveList();
  }

 private:
  T* ElementAt(CListLink* link) const { return link == &head_ ? nullptr : static_cast<T*>(link); }

  mutable CListLink head_;
};

}  // namespace scx

#endif
