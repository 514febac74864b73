// Moveable global memory blocks for paragraph text and compiled formulas. A
// failed allocation raises a memory exception and answers no block (0); every
// caller tests for 0 and fails its own operation.
#ifndef SCX_CORE_RUNTIME_GLOBALMEMORY_H
#define SCX_CORE_RUNTIME_GLOBALMEMORY_H

#include <cstddef>
#include <cstdint>

#include "platform/GlobalMemory.h"

namespace scx {

using platform::GlobalHandle;

// Options of GlobalAllocBlock.
constexpr uint32_t kGlobalShared = 0x2;    // the block is shared
constexpr uint32_t kGlobalZeroInit = 0x4;  // the block starts zero-filled

// A moveable block; on failure raises memory exception code 2.
GlobalHandle GlobalAllocBlock(uint32_t options, size_t bytes);
// Resizes a block, new bytes zero-filled; on failure raises code 2.
GlobalHandle GlobalReAllocBlock(GlobalHandle block, size_t bytes);
// The two above, raising code 3 after the inner call's code 2.
GlobalHandle GlobalAllocOrThrow(uint32_t options, size_t bytes);
GlobalHandle GlobalReAllocOrThrow(GlobalHandle block, size_t bytes);

}  // namespace scx

#endif
