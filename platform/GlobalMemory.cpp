/*
 * Ties each handle to a small record that holds the heap pointer, size, flags and lock count. The
 * calls that take a handle look the record up through the handle table, so a stale handle or one
 * of another kind is answered as not live. Resizing changes the record and not the handle, which
 * is why callers must lock again to get the current pointer.
 */
#include "platform/GlobalMemory.h"

#include <cstring>
#include <new>

#include "platform/Heap.h"

namespace scx::platform {
namespace {

struct GlobalBlock {
  void* data;
  size_t size;
  uint32_t flags;
  uint32_t locks;
};

size_t& LiveBlocks() {
  static size_t count = 0;
  return count;
}

GlobalBlock* Find(GlobalHandle handle) {
  return HandleTable::Instance().ResolveAs<GlobalBlock>(handle, HandleKind::kGlobalMemory);
}

}  // namespace

GlobalHandle GlobalAlloc(uint32_t flags, size_t bytes) {
  void* data = HeapAllocate(bytes);
  if (!data) return kNoHandle;
  if (flags & kGmemZeroInit) std::memset(data, 0, bytes);
  // The record comes from plain new, outside the fault seam, so one GlobalAlloc counts as one
  // allocation there.
  auto* block = new (std::nothrow) GlobalBlock{data, bytes, flags, 0};
  if (!block) {
    HeapFree(data);
    return kNoHandle;
  }
  ++LiveBlocks();
  return HandleTable::Instance().Add(block, HandleKind::kGlobalMemory);
}

GlobalHandle GlobalReAlloc(GlobalHandle handle, size_t bytes, uint32_t flags) {
  GlobalBlock* block = Find(handle);
  if (!block) return kNoHandle;
  void* data = HeapReallocate(block->data, bytes);
  if (!data) return kNoHandle;
  // Needs the old size, so it runs before the record is updated: growing from 16 to 24 bytes
  // clears bytes 16 to 23.
  if ((flags & kGmemZeroInit) && bytes > block->size)
    std::memset(static_cast<char*>(data) + block->size, 0, bytes - block->size);
  block->data = data;
  block->size = bytes;
  return handle;
}

void* GlobalLock(GlobalHandle handle) {
  GlobalBlock* block = Find(handle);
  if (!block) return nullptr;
  ++block->locks;
  return block->data;
}

bool GlobalUnlock(GlobalHandle handle) {
  GlobalBlock* block = Find(handle);
  if (!block || block->locks == 0) return false;
  // False has two meanings: the last lock was released, or there was nothing to unlock.
  return --block->locks != 0;
}

// The lock count is not consulted: a locked block is freed too, and pointers to its bytes die with
// it.
GlobalHandle GlobalFree(GlobalHandle handle) {
  GlobalBlock* block = Find(handle);
  if (!block) return handle;
  HandleTable::Instance().Remove(handle, HandleKind::kGlobalMemory);
  HeapFree(block->data);
  delete block;
  --LiveBlocks();
  return kNoHandle;
}

size_t GlobalSize(GlobalHandle handle) {
  GlobalBlock* block = Find(handle);
  return block ? block->size : 0;
}

uint32_t GlobalAllocFlags(GlobalHandle handle) {
  GlobalBlock* block = Find(handle);
  return block ? block->flags : 0;
}

uint32_t GlobalLockCount(GlobalHandle handle) {
  GlobalBlock* block = Find(handle);
  return block ? block->locks : 0;
}

size_t GlobalBlockCount() { return LiveBlocks(); }

}  // namespace scx::platform
