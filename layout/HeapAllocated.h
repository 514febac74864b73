// Layouts and contents whose class creators answer none when memory runs
// out: they come from the platform heap, whose allocations can fail, and
// go back to it. A persistent object has the small-object pool's operator
// new and delete too, so such a class names these with using-declarations.
#ifndef SCX_LAYOUT_HEAPALLOCATED_H
#define SCX_LAYOUT_HEAPALLOCATED_H

#include <cstddef>
#include <utility>

#include "core/object/ObjRef.h"
#include "core/object/ObjectHandle.h"
#include "platform/Heap.h"

namespace scx {

class CHeapAllocated {
 public:
  // A failed allocation makes the new expression answer null.
  static void* operator new(size_t bytes) noexcept { return platform::HeapAllocate(bytes); }
  static void operator delete(void* block) noexcept { platform::HeapFree(block); }
};

// A counted reference to a new object of the class (its creation count
// taken over), or none when it cannot be allocated.
template <typename T, typename... Args>
CObjRef CreateHeapObject(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  CObjRef made;
  if (object) made.AttachPointer(object->Handle());
  return made;
}

}  // namespace scx

#endif
