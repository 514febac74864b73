/*
 * Stores each block's size in a 32-bit word in front of it and hands out the address just past
 * that word, which resizing and freeing step back over. A block of 100 bytes takes 104 from the
 * heap.
 */
#include "core/containers/SizedBlock.h"

#include <cstring>

#include "platform/Heap.h"

namespace scx {
namespace {

constexpr size_t kSizeWord = sizeof(uint32_t);

uint8_t* Base(const void* block) { return static_cast<uint8_t*>(const_cast<void*>(block)) - kSizeWord; }

}  // namespace

void* AllocSizedBlock(uint32_t size) {
  auto* base = static_cast<uint8_t*>(platform::HeapAllocate(size + kSizeWord));
  if (!base) return nullptr;
  std::memcpy(base, &size, kSizeWord);
  return base + kSizeWord;
}

void* ReallocSizedBlock(void* block, uint32_t newSize) {
  // A null block has no size word to step back to.
  if (!block) return AllocSizedBlock(newSize);
  auto* base = static_cast<uint8_t*>(platform::HeapReallocate(Base(block), newSize + kSizeWord));
  if (!base) return nullptr;
  std::memcpy(base, &newSize, kSizeWord);
  return base + kSizeWord;
}

void FreeSizedBlock(void* block) {
  if (block) platform::HeapFree(Base(block));
}

}  // namespace scx
