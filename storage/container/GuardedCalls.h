// Guarded calls: each CMW function keeps a frame on the calling thread's chain
// while it runs the plain function; CMExcThrowException unwinds to the
// innermost frame with its code, running every destructor on the way.
#ifndef SCX_STORAGE_CONTAINER_GUARDEDCALLS_H
#define SCX_STORAGE_CONTAINER_GUARDEDCALLS_H

#include <cstdint>

#include "CMApi.h"

namespace scx::container {

struct CMWFrame {
  uint8_t signature[8];
  CMErrorNbr error;
  CMWFrame* outer;  // the guarded call this one runs inside
};

// The innermost live guarded call of this thread, or null.
CMWFrame* InnermostGuardedFrame();

}  // namespace scx::container

#endif
