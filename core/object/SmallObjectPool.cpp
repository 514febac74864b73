#include "core/object/SmallObjectPool.h"

#include <cstdlib>
#include <unordered_set>

#if defined(__SANITIZE_ADDRESS__)
#define SCX_POOL_PLAIN_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCX_POOL_PLAIN_NEW 1
#endif
#endif

namespace scx {

namespace {

// Plain data with no destructor: objects may still go while static objects
// are destroyed.
constinit CSmallObjectPool g_handles{};
constinit CSmallObjectPool g_objects{};

}  // namespace

CSmallObjectPool& CSmallObjectPool::Of(Kind kind) { return kind == Kind::kHandles ? g_handles : g_objects; }

#if defined(SCX_POOL_PLAIN_NEW)

void* CSmallObjectPool::Allocate(size_t size) { return ::operator new(size); }
void* CSmallObjectPool::TryAllocate(size_t size) noexcept { return ::operator new(size, std::nothrow); }
void CSmallObjectPool::Free(void* block, size_t) noexcept { ::operator delete(block); }
void CSmallObjectPool::FreeUnsized(void* block) noexcept { ::operator delete(block); }
void CSmallObjectPool::Trim() noexcept {}
bool CSmallObjectPool::IsPooling() { return false; }

#else

struct FreeBlock {
  FreeBlock* next;
};

// At the start of every slab; the slabs are aligned to their size, so a
// block finds its slab by masking its address.
struct CSmallObjectPool::Slab {
  CSmallObjectPool* pool;
  Slab* prev;
  Slab* next;        // in its class's list of slabs with freed blocks
  FreeBlock* freed;  // blocks given back, taken again first
  char* unused;      // the first block never handed out
  char* end;
  uint32_t live;
  uint16_t sizeClass;
  bool listed;
};

namespace {

using Slab = CSmallObjectPool::Slab;
constexpr size_t kFirstBlock = (sizeof(Slab) + 15) / 16 * 16;

// Where every slab starts, for a free that does not know the block's size.
// Never destroyed, like the pools.
std::unordered_set<uintptr_t>& SlabStarts() {
  static auto* starts = new std::unordered_set<uintptr_t>;
  return *starts;
}

size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / CSmallObjectPool::kGrain; }
size_t BlockSizeOf(size_t index) { return (index + 1) * CSmallObjectPool::kGrain; }

Slab* SlabOf(void* block) {
  return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{CSmallObjectPool::kSlabBytes} - 1));
}

template <typename SizeClass>
void Unlist(SizeClass& sizeClass, Slab* slab) {
  if (slab->prev)
    slab->prev->next = slab->next;
  else
    sizeClass.open = slab->next;
  if (slab->next) slab->next->prev = slab->prev;
  slab->prev = slab->next = nullptr;
  slab->listed = false;
}

template <typename SizeClass>
void List(SizeClass& sizeClass, Slab* slab) {
  slab->prev = nullptr;
  slab->next = sizeClass.open;
  if (sizeClass.open) sizeClass.open->prev = slab;
  sizeClass.open = slab;
  slab->listed = true;
}

void ResetSlab(Slab* slab) {
  slab->freed = nullptr;
  slab->unused = reinterpret_cast<char*>(slab) + kFirstBlock;
  slab->live = 0;
}

void* TakeFrom(Slab* slab, size_t blockSize) {
  if (FreeBlock* block = slab->freed) {
    slab->freed = block->next;
    ++slab->live;
    return block;
  }
  if (slab->unused == slab->end) return nullptr;
  void* block = slab->unused;
  slab->unused += blockSize;
  ++slab->live;
  return block;
}

}  // namespace

CSmallObjectPool::Slab* CSmallObjectPool::NewSlab(size_t index) noexcept {
  void* memory = std::aligned_alloc(kSlabBytes, kSlabBytes);
  if (!memory) return nullptr;
  try {
    SlabStarts().insert(reinterpret_cast<uintptr_t>(memory));
  } catch (const std::bad_alloc&) {
    std::free(memory);
    return nullptr;
  }
  auto* slab = static_cast<Slab*>(memory);
  slab->pool = this;
  slab->prev = slab->next = nullptr;
  slab->sizeClass = static_cast<uint16_t>(index);
  slab->listed = false;
  ResetSlab(slab);
  const size_t blocks = (kSlabBytes - kFirstBlock) / BlockSizeOf(index);
  slab->end = slab->unused + blocks * BlockSizeOf(index);
  ++slabs_;
  return slab;
}

void CSmallObjectPool::FreeInSlab(Slab* slab, void* block) noexcept {
  CSmallObjectPool& pool = *slab->pool;
  SizeClass& sizeClass = pool.classes_[slab->sizeClass];
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = slab->freed;
  slab->freed = freed;
  if (--slab->live != 0) {
    if (slab != sizeClass.current && !slab->listed) List(sizeClass, slab);
    return;
  }
  // Empty: the current slab starts again from its first block, any other
  // goes back to the heap.
  if (slab == sizeClass.current) {
    ResetSlab(slab);
    return;
  }
  if (slab->listed) Unlist(sizeClass, slab);
  pool.GiveBack(slab);
}

void CSmallObjectPool::GiveBack(Slab* slab) noexcept {
  SlabStarts().erase(reinterpret_cast<uintptr_t>(slab));
  --slabs_;
  std::free(slab);
}

void* CSmallObjectPool::TryAllocate(size_t size) noexcept {
  if (size > kLargestPooled) return ::operator new(size, std::nothrow);
  const size_t index = ClassOf(size);
  SizeClass& sizeClass = classes_[index];
  if (sizeClass.current) {
    if (void* block = TakeFrom(sizeClass.current, BlockSizeOf(index))) return block;
  }
  // The current slab is full: it stays unlisted until a block of it is
  // freed. Slabs with freed blocks are filled before a new one is taken.
  Slab* next = sizeClass.open;
  if (next)
    Unlist(sizeClass, next);
  else if (!(next = NewSlab(index)))
    return nullptr;
  sizeClass.current = next;
  return TakeFrom(next, BlockSizeOf(index));
}

void* CSmallObjectPool::Allocate(size_t size) {
  void* block = TryAllocate(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void CSmallObjectPool::Free(void* block, size_t size) noexcept {
  if (!block) return;
  if (size > kLargestPooled)
    ::operator delete(block);
  else
    FreeInSlab(SlabOf(block), block);
}

void CSmallObjectPool::FreeUnsized(void* block) noexcept {
  if (!block) return;
  Slab* slab = SlabOf(block);
  if (SlabStarts().count(reinterpret_cast<uintptr_t>(slab)))
    FreeInSlab(slab, block);
  else
    ::operator delete(block);
}

void CSmallObjectPool::Trim() noexcept {
  for (SizeClass& sizeClass : classes_) {
    Slab* slab = sizeClass.current;
    if (!slab || slab->live != 0) continue;
    sizeClass.current = nullptr;
    GiveBack(slab);
  }
}

bool CSmallObjectPool::IsPooling() { return true; }

#endif

}  // namespace scx
