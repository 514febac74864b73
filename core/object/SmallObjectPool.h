// Blocks for the engine's small counted objects, by size class, in slabs of
// 32 KiB: one pool for object handles, one for persistent objects. A slab
// whose blocks are all freed goes back to the heap at once, so the objects
// of a tree made after a large one was released lie together in fresh
// slabs, in the order they were made, instead of in whatever the C library
// heap kept of the old tree; and a manager's walk over its handles reads
// memory with nothing else between them. Under AddressSanitizer every block
// comes from plain new and goes back with plain delete, so uses after free
// stay caught.
//
// One thread at a time, as every object graph of the engine.
#ifndef SCX_CORE_OBJECT_SMALLOBJECTPOOL_H
#define SCX_CORE_OBJECT_SMALLOBJECTPOOL_H

#include <cstddef>
#include <cstdint>
#include <new>

namespace scx {

class CSmallObjectPool {
 public:
  enum class Kind : uint8_t { kHandles, kObjects };
  // Blocks up to this size come from slabs; larger ones from plain new.
  static constexpr size_t kLargestPooled = 1024;
  static constexpr size_t kSlabBytes = 32 * 1024;
  // Sizes step by 8 bytes; a block whose size is a multiple of 16 is
  // aligned to 16.
  static constexpr size_t kGrain = 8;

  static CSmallObjectPool& Of(Kind kind);

  // Throws std::bad_alloc when no slab can be had.
  void* Allocate(size_t size);
  // Null in place of the exception.
  void* TryAllocate(size_t size) noexcept;
  // The size must be the one allocated.
  void Free(void* block, size_t size) noexcept;
  // For a block whose size is not known: slower, it asks which slab holds it.
  static void FreeUnsized(void* block) noexcept;

  // Gives back the slabs blocks would be taken from next when they hold none.
  void Trim() noexcept;

  // Whether blocks come from slabs in this build (not under AddressSanitizer).
  static bool IsPooling();
  // Slabs this pool holds now.
  size_t SlabCount() const { return slabs_; }

  // Defined where the pool is.
  struct Slab;

 private:
  static constexpr size_t kClassCount = kLargestPooled / kGrain;
  struct SizeClass {
    Slab* current;  // the slab blocks are taken from
    Slab* open;     // other slabs with freed blocks
  };

  Slab* NewSlab(size_t index) noexcept;
  void GiveBack(Slab* slab) noexcept;
  static void FreeInSlab(Slab* slab, void* block) noexcept;

  SizeClass classes_[kClassCount];
  size_t slabs_;
};

// A base that gives a class the pool's operator new and delete. The sized
// delete is the usual one, so a virtual destructor passes the size of the
// object's own class.
template <CSmallObjectPool::Kind kKind>
class CSmallPooled {
 public:
  static void* operator new(std::size_t size) { return CSmallObjectPool::Of(kKind).Allocate(size); }
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CSmallObjectPool::Of(kKind).TryAllocate(size);
  }
  static void operator delete(void* block, std::size_t size) noexcept { CSmallObjectPool::Of(kKind).Free(block, size); }
  // Only when a constructor throws out of a nothrow new.
  static void operator delete(void* block, const std::nothrow_t&) noexcept { CSmallObjectPool::FreeUnsized(block); }
};

}  // namespace scx

#endif
