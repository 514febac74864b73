#include "core/TypedObject.h"

namespace scx {

CTypedObject::~CTypedObject() = default;

}  // namespace scx
