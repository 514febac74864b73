// A plain list of transient nodes: no hooks, no stored form. Unless told
// otherwise it owns its nodes.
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

}  // namespace scx

#endif
