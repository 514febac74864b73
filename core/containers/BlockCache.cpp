/*
 * Keeps freed blocks for reuse and goes to the heap only when none is cached. The slot cache
 * searches upward from two hints, one for filled and one for empty slots, which the inline Take
 * and Give try first. With slots 0 to 2 filled, a take empties slot 0 and sets the hints to 1 and
 * 0; the next give refills slot 0 and swaps them back.
 */
#include "core/containers/BlockCache.h"

#include <cstring>

#include "platform/Heap.h"

namespace scx {

void* CSingleBlockCache::Take(size_t size) {
  // The spare is handed out whatever size is asked, so one cache must serve one block size.
  if (void* block = spare_) {
    spare_ = nullptr;
    return block;
  }
  return platform::HeapAllocate(size);
}

void CSingleBlockCache::Give(void* block) {
  if (!spare_)
    spare_ = block;
  else
    platform::HeapFree(block);
}

void CSingleBlockCache::Free() {
  platform::HeapFree(spare_);
  spare_ = nullptr;
}

void* CFreeBlockCache::TakeAfterHint(size_t size) {
  for (uint16_t i = takeHint_; i < count_; ++i) {
    if (slots_[i]) return TakeAt(i);
  }
  return platform::HeapAllocate(size);
}

void CFreeBlockCache::GiveAfterHint(void* block) {
  if (!block) return;
  for (uint16_t i = giveHint_; i < count_; ++i) {
    if (!slots_[i]) {
      GiveAt(i, block);
      return;
    }
  }
  // No slot is empty here, so the block needs a new slot or goes back to the heap.
  if (count_ >= kMaxSlots) {
    platform::HeapFree(block);
    return;
  }
  auto** grown = static_cast<void**>(platform::HeapAllocate(sizeof(void*) * (count_ + 1u)));
  if (!grown) {
    platform::HeapFree(block);
    return;
  }
  if (count_) std::memcpy(grown, slots_, sizeof(void*) * count_);
  grown[count_] = block;
  platform::HeapFree(slots_);
  slots_ = grown;
  if (takeHint_ > count_) takeHint_ = count_;
  ++count_;
  // All slots are now filled, so the hint points past the last one.
  giveHint_ = count_;
}

void CFreeBlockCache::FreeAll() {
  for (uint16_t i = 0; i < count_; ++i) platform::HeapFree(slots_[i]);
  platform::HeapFree(slots_);
  slots_ = nullptr;
  count_ = takeHint_ = giveHint_ = 0;
}

uint16_t CFreeBlockCache::GetCachedCount() const {
  uint16_t held = 0;
  for (uint16_t i = 0; i < count_; ++i) held += slots_[i] != nullptr;
  return held;
}

}  // namespace scx
