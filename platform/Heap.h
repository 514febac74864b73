// Blocks from the process heap (malloc), the stand-in for the system heap.
// Every allocation passes the fault-injection seam.
#ifndef SCX_PLATFORM_HEAP_H
#define SCX_PLATFORM_HEAP_H

#include <cstddef>

namespace scx::platform {

// A block of at least one byte, or null when the allocation fails.
void* HeapAllocate(size_t bytes);
// The block resized, keeping its first bytes; null (the old block untouched)
// when it fails. A null block allocates.
void* HeapReallocate(void* block, size_t bytes);
void HeapFree(void* block);

}  // namespace scx::platform

#endif
