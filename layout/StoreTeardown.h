// While an object store deletes every handle at once (its objects' handles
// have lost their owner first), objects die in any order: the references a
// dying object holds may name handles already gone, so they are forgotten,
// not counted down.
#ifndef SCX_LAYOUT_STORETEARDOWN_H
#define SCX_LAYOUT_STORETEARDOWN_H

#include "core/object/ObjRef.h"
#include "core/object/ObjectHandle.h"
#include "core/object/PersistentObject.h"

namespace scx {

inline bool StoreIsGoing(const CPersistentObject& object) {
  return !object.Handle() || !object.Handle()->Owner() || object.HistoryState().Busy();
}

inline void ReleaseOrForget(const CPersistentObject& holder, CPinnedObjRef& ref) {
  if (StoreIsGoing(holder)) {
    ref.Forget();
  } else {
    ref.Release();
  }
}

}  // namespace scx

#endif
