/*
 * Gives the class-id object base its one out-of-line destructor.
 */
#include "core/object/TypedObject.h"

namespace scx {

CTypedObject::~CTypedObject() = default;

}  // namespace scx
