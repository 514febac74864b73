// Recyclers for records that are made and freed often: a cache of one spare
// block, and a cache of up to 1,000 equal-size blocks. Blocks come from and go
// back to the heap of the platform layer.
#ifndef SCX_CORE_CONTAINERS_BLOCKCACHE_H
#define SCX_CORE_CONTAINERS_BLOCKCACHE_H

#include <cstddef>
#include <cstdint>

namespace scx {

class CSingleBlockCache {
 public:
  CSingleBlockCache() = default;
  ~CSingleBlockCache() { Free(); }
  CSingleBlockCache(const CSingleBlockCache&) = delete;
  CSingleBlockCache& operator=(const CSingleBlockCache&) = delete;

  // The spare block (emptying the cache), or a new block of that size.
  void* Take(size_t size);
  // Keeps the block when the cache is empty, else frees it.
  void Give(void* block);
  void Free();

  bool HasSpare() const { return spare_ != nullptr; }

 private:
  void* spare_ = nullptr;
};

class CFreeBlockCache {
 public:
  static constexpr uint16_t kMaxSlots = 1000;

  CFreeBlockCache() = default;
  ~CFreeBlockCache() { FreeAll(); }
  CFreeBlockCache(const CFreeBlockCache&) = delete;
  CFreeBlockCache& operator=(const CFreeBlockCache&) = delete;

  // The cached block of the lowest filled slot, or a new block of that size.
  // The slot at the hint is tried inline: records that are made and freed in
  // turn find it there.
  void* Take(size_t size) {
    if (takeHint_ < count_ && slots_[takeHint_]) return TakeAt(takeHint_);
    return TakeAfterHint(size);
  }
  // Keeps the block in the lowest empty slot, growing the slots one at a time
  // up to the maximum; frees it when the cache is full or cannot grow.
  void Give(void* block) {
    if (block && giveHint_ < count_ && !slots_[giveHint_]) {
      GiveAt(giveHint_, block);
      return;
    }
    GiveAfterHint(block);
  }
  void FreeAll();

  uint16_t GetSlotCount() const { return count_; }
  // Blocks held now.
  uint16_t GetCachedCount() const;

 private:
  void* TakeAt(uint16_t i) {
    void* block = slots_[i];
    slots_[i] = nullptr;
    if (giveHint_ > i) giveHint_ = i;
    takeHint_ = static_cast<uint16_t>(i + 1);
    return block;
  }
  void GiveAt(uint16_t i, void* block) {
    slots_[i] = block;
    if (takeHint_ > i) takeHint_ = i;
    giveHint_ = static_cast<uint16_t>(i + 1);
  }
  void* TakeAfterHint(size_t size);
  void GiveAfterHint(void* block);

  uint16_t count_ = 0;
  uint16_t takeHint_ = 0;  // no filled slot below it
  uint16_t giveHint_ = 0;  // no empty slot below it
  void** slots_ = nullptr;
};

}  // namespace scx

#endif
