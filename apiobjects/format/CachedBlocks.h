// Value objects are made for every request a host sends them: each class
// keeps its last freed block in a single-block cache of its own, so that a
// select-edit-deselect cycle allocates nothing after the first.
#ifndef SCX_APIOBJECTS_FORMAT_CACHEDBLOCKS_H
#define SCX_APIOBJECTS_FORMAT_CACHEDBLOCKS_H

#include <cstddef>
#include <new>

#include "core/containers/BlockCache.h"

namespace scx {

template <class T>
class CCachedBlocks {
 public:
  static void* operator new(size_t size) {
    void* block = Take(size);
    if (!block) throw std::bad_alloc();
    return block;
  }
  static void* operator new(size_t size, const std::nothrow_t&) noexcept { return Take(size); }
  static void operator delete(void* block, size_t size) noexcept { Give(block, size); }
  static void operator delete(void* block, size_t size, const std::nothrow_t&) noexcept { Give(block, size); }

  // Blocks the cache could not give, since the process started.
  static size_t Misses() { return misses_; }

 private:
  static CSingleBlockCache& Cache() {
    static CSingleBlockCache cache;
    return cache;
  }
  // A class that inherits the operator without declaring its own has
  // another size: it goes to the heap instead of the cache.
  static void* Take(size_t size) noexcept {
    if (size != sizeof(T)) return ::operator new(size, std::nothrow);
    if (!Cache().HasSpare()) ++misses_;
    return Cache().Take(size);
  }
  static void Give(void* block, size_t size) noexcept {
    if (!block) return;
    if (size != sizeof(T)) {
      ::operator delete(block);
      return;
    }
    Cache().Give(block);
  }

  static inline size_t misses_ = 0;
};

}  // namespace scx

#endif
