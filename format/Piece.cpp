/*
 * Handles the tab rack piece's reference to a rack object, which must be counted, released or
 * forgotten with the piece.
 */
#include "format/Piece.h"

#include "core/object/ChainedObject.h"
#include "format/TabRack.h"

namespace scx {

CTabRackPiece::~CTabRackPiece() {
  if (ObjectGoesWithHandle(this)) {
    value_.ForgetLocked();
  } else {
    value_.ReleaseLocked();
  }
}

void CTabRackPiece::CountReferences(CRecountWorkList& work) {
  TValuePiece::CountReferences(work);
  CObjectHandle* rack = value_.RackHandle();
  if (rack) CountReference(CObjRef(rack), work);
}

bool CTabRackPiece::EqualsValue(const CTabRackOverride& value) const {
  CObjectHandle* mine = value_.RackHandle();
  CObjectHandle* theirs = value.RackHandle();
  // Past this test, either a rack is missing or both have the same owner.
  if (mine && theirs && mine->Owner() != theirs->Owner()) return false;
  return value_.Equals(value);
}

}  // namespace scx
