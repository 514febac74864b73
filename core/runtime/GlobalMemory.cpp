/*
 * Allocates and resizes moveable blocks in two layers: the plain calls turn a failed platform call
 * into a raise of code 2, and the throwing calls wrap them and add code 3. Control may leave
 * through a catching try frame, so a caller sees 0 only when the raise returns.
 */
#include "core/runtime/GlobalMemory.h"

#include "core/runtime/Exception.h"

namespace scx {
namespace {

GlobalHandle RaiseMemoryException(uint32_t code) {
  CMemoryException exception(code);
  ThrowException(exception);
  return platform::kNoHandle;
}

}  // namespace

GlobalHandle GlobalAllocBlock(uint32_t options, size_t bytes) {
  uint32_t flags = platform::kGmemMoveable;
  if (options & kGlobalZeroInit) flags |= platform::kGmemZeroInit;
  if (options & kGlobalShared) flags |= platform::kGmemShare;
  GlobalHandle block = platform::GlobalAlloc(flags, bytes);
  return block ? block : RaiseMemoryException(kMemoryCodeAllocation);
}

GlobalHandle GlobalReAllocBlock(GlobalHandle block, size_t bytes) {
  GlobalHandle resized = platform::GlobalReAlloc(block, bytes, platform::kGmemMoveable | platform::kGmemZeroInit);
  return resized ? resized : RaiseMemoryException(kMemoryCodeAllocation);
}

GlobalHandle GlobalAllocOrThrow(uint32_t options, size_t bytes) {
  GlobalHandle block = GlobalAllocBlock(options, bytes);
  // Code 3 is raised only after the code 2 raise has returned, and then replaces it as the current
  // exception.
  return block ? block : RaiseMemoryException(kMemoryCodeThrowing);
}

GlobalHandle GlobalReAllocOrThrow(GlobalHandle block, size_t bytes) {
  GlobalHandle resized = GlobalReAllocBlock(block, bytes);
  return resized ? resized : RaiseMemoryException(kMemoryCodeThrowing);
}

}  // namespace scx
