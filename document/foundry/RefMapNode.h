// A node of a small key-to-value list: the key is an object handle, the
// value 32 bits.
#ifndef SCX_DOCUMENT_REFMAPNODE_H
#define SCX_DOCUMENT_REFMAPNODE_H

#include <cstdint>

#include "core/containers/ListNode.h"

namespace scx {

class CObjectHandle;

class CRefMapNode : public CListNode {
 public:
  CRefMapNode(const CObjectHandle* key, uint32_t value) : key_(key), value_(value) {}
  // Along the next links from the first node: the value of the first node
  // of the key; 0 (the null reference) when none.
  static uint32_t FindValue(const CRefMapNode* first, const CObjectHandle* key) {
    for (const CListNode* node = first; node; node = node->GetNext()) {
      const auto* entry = static_cast<const CRefMapNode*>(node);
      if (entry->key_ == key) return entry->value_;
    }
    return 0;
  }
  const CObjectHandle* GetKey() const { return key_; }
  uint32_t GetValue() const { return value_; }

 private:
  const CObjectHandle* key_;
  uint32_t value_;
};

}  // namespace scx

#endif
