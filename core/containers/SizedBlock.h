// Heap blocks that remember their own size, so that growing one copies the
// old contents without the caller keeping the size.
#ifndef SCX_CORE_CONTAINERS_SIZEDBLOCK_H
#define SCX_CORE_CONTAINERS_SIZEDBLOCK_H

#include <cstdint>

namespace scx {

// A block of size bytes (contents not cleared), or null when memory is exhausted.
void* AllocSizedBlock(uint32_t size);
// A block of newSize bytes holding the smaller size's worth of the old
// contents; the old block is freed. Null when memory is exhausted, and the
// old block is then left as it was.
void* ReallocSizedBlock(void* block, uint32_t newSize);
void FreeSizedBlock(void* block);

}  // namespace scx

#endif
