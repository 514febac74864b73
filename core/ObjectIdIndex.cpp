/*
 * Builds index nodes whose child links start at one shared nil node instead of null, so a tree
 * walk can follow a link without a null test. Nil is recognised by its address.
 */
#include "core/ObjectIdIndex.h"

namespace scx {

CObjectIdIndexNode::CObjectIdIndexNode() : left(NilIndexNode()), right(NilIndexNode()) {}

CObjectIdIndexNode::CObjectIdIndexNode(CPersistentObject* object, uint32_t entryNumber, bool attachOnly)
    : CObjectHandle(object, entryNumber, attachOnly), left(NilIndexNode()), right(NilIndexNode()) {}

CObjectIdIndexNode::CObjectIdIndexNode(const CObjectId& id, CObjectOwner* owner)
    : CObjectHandle(id, owner), left(NilIndexNode()), right(NilIndexNode()) {}

bool CObjectIdIndexNode::IsNil() const { return this == NilIndexNode(); }

// Nil links to itself. The default constructor would call NilIndexNode() again while its static is
// still being initialised.
CObjectIdIndexNode::CObjectIdIndexNode(NilTag) : left(this), right(this) {}

CObjectIdIndexNode* NilIndexNode() {
  static CObjectIdIndexNode nil{CObjectIdIndexNode::NilTag{}};
  return &nil;
}

}  // namespace scx
