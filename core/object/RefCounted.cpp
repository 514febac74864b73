/*
 * Ends a counted object with delete, so it must come from new.
 */
#include "core/object/RefCounted.h"

namespace scx {

CRefCounted::~CRefCounted() = default;

void CRefCounted::OnFinalRelease() {
  count_ = 1;
  delete this;
}

}  // namespace scx
