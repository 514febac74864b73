/*
 * Counts references afresh from the root, then has each index reconcile its stored counts with the
 * result. The work list carries handles still to be followed, and the loop runs until it is empty.
 * The whole pass may repeat, because a repair can change what the next count finds.
 */
#include "core/object/ReferenceRecount.h"

#include "core/object/ObjectIdIndex.h"

namespace scx {

uint16_t RunRecountPasses(const CRecountPass& settings, const std::function<uint16_t(CRecountPass&)>& pass) {
  uint16_t all = 0;
  for (int n = 0; n < kMaxRecountPasses; ++n) {
    CRecountPass current = settings;
    current.repairs = 0;
    uint16_t bits = pass(current);
    all |= bits;
    // Bit 1 alone asks for no further pass: bits 1 stop here, bits 3 with a repair made go round
    // again.
    if (!current.Repairing() || (bits & ~uint16_t{1}) == 0 || current.repairs == 0) break;
  }
  return all;
}

uint16_t RecountReferences(std::span<CObjectIdIndex* const> indexes, const CRecountPass& settings) {
  return RunRecountPasses(settings, [&](CRecountPass& pass) -> uint16_t {
    for (CObjectIdIndex* index : indexes) index->BeginRecount();
    CRecountWorkList work;
    CObjectHandle* rootHandle = pass.root ? pass.root->Handle() : nullptr;
    if (CPersistentObject* root = rootHandle ? rootHandle->Current() : nullptr) {
      // A division's root is referenced once by its parent.
      if (pass.rootHasParent)
        CPersistentObject::CountReference(*pass.root, work, 1);
      else
        root->CountReferences(work);
    }
    while (!work.IsEmpty()) {
      if (CPersistentObject* object = work.Pop()->Current()) object->CountReferences(work);
    }
    uint16_t bits = 0;
    for (CObjectIdIndex* index : indexes) bits |= index->ReconcileAll(pass);
    return bits;
  });
}

}  // namespace scx
