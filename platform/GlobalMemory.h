// Global memory blocks as the engine's callers know them: a block is named by
// a 32-bit handle (from the handle table), locked to reach its bytes and
// unlocked again. Blocks are moveable: resizing may move the bytes, so a
// pointer from GlobalLock is good only until the next resize.
#ifndef SCX_PLATFORM_GLOBALMEMORY_H
#define SCX_PLATFORM_GLOBALMEMORY_H

#include <cstddef>
#include <cstdint>

#include "platform/HandleTable.h"

namespace scx::platform {

using GlobalHandle = Handle32;

// Allocation flags, with the values the callers' options map onto.
constexpr uint32_t kGmemMoveable = 0x0002;
constexpr uint32_t kGmemZeroInit = 0x0040;
constexpr uint32_t kGmemShare = 0x2000;

// A new block of that many bytes, or 0 when the allocation fails.
GlobalHandle GlobalAlloc(uint32_t flags, size_t bytes);
// Resizes the block, keeping its first bytes; with kGmemZeroInit the new bytes
// are zero. The handle stays the same. 0, and the block untouched, on failure
// or for a handle that is not a live block.
GlobalHandle GlobalReAlloc(GlobalHandle block, size_t bytes, uint32_t flags);
// The block's bytes, its lock count raised; null for a handle that is not live.
void* GlobalLock(GlobalHandle block);
// Lowers the lock count (never below 0); true while the block stays locked.
bool GlobalUnlock(GlobalHandle block);
// Frees the block; answers 0, or the handle itself when it was not live.
GlobalHandle GlobalFree(GlobalHandle block);
// The block's size in bytes; 0 for a handle that is not live.
size_t GlobalSize(GlobalHandle block);
// The flags the block was made with; 0 for a handle that is not live.
uint32_t GlobalAllocFlags(GlobalHandle block);
// How often the block is locked now; 0 for a handle that is not live.
uint32_t GlobalLockCount(GlobalHandle block);

// Blocks alive now; tests use it to see that nothing leaked.
size_t GlobalBlockCount();

}  // namespace scx::platform

#endif
