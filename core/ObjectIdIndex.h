// The object-id index: a red-black tree whose nodes are the handles
// themselves, so indexing a handle costs no allocation.
#ifndef SCX_CORE_OBJECTIDINDEX_H
#define SCX_CORE_OBJECTIDINDEX_H

#include <cstdint>

#include "core/ObjectHandle.h"

namespace scx {

// The concrete class of every object handle, and a node of the index.
class CObjectIdIndexNode : public CObjectHandle {
 public:
  CObjectIdIndexNode();
  CObjectIdIndexNode(CPersistentObject* object, uint32_t entryNumber, bool attachOnly);
  CObjectIdIndexNode(const CObjectId& id, CObjectOwner* owner);

  bool IsRed() const { return HasFlag(kRed); }
  void SetRed(bool red) { red ? SetFlag(kRed) : ClearFlag(kRed); }
  bool IsNil() const;

  CObjectIdIndexNode* left;
  CObjectIdIndexNode* right;

 private:
  friend CObjectIdIndexNode* NilIndexNode();
  struct NilTag {};
  explicit CObjectIdIndexNode(NilTag);
};

// The shared black leaf of every tree.
CObjectIdIndexNode* NilIndexNode();

}  // namespace scx

#endif
