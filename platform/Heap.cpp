/*
 * Wraps malloc, realloc and free, asking the fault seam first and turning a size of 0 into 1, so
 * that null always means failure.
 */
#include "platform/Heap.h"

#include <cstdlib>

#include "platform/FaultInjection.h"

namespace scx::platform {

void* HeapAllocate(size_t bytes) {
  if (ShouldFail(Fault::kAllocation)) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* HeapReallocate(void* block, size_t bytes) {
  if (ShouldFail(Fault::kAllocation)) return nullptr;
  return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void HeapFree(void* block) { std::free(block); }

}  // namespace scx::platform
