// A cast by exact type for the final persistent classes that a walk looks up
// once for every object it passes.
#ifndef SCX_CORE_OBJECT_EXACTCAST_H
#define SCX_CORE_OBJECT_EXACTCAST_H

#include <type_traits>
#include <typeinfo>

#include "core/object/PersistentObject.h"

namespace scx {

// The object as a T when it is one. T is final, so its exact type answers as
// a dynamic cast would, without walking the class tree.
template <typename T>
T* ExactCast(CPersistentObject* object) {
  static_assert(std::is_final_v<T>, "only a final class is known by its exact type");
  return object && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
}

}  // namespace scx

#endif
