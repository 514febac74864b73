/*
 * Manages one heap block that is replaced, never grown in place: Assign resizes first and then
 * fills. The old block is freed before the new one is requested, so a failed Resize loses the old
 * contents.
 */
#include "core/containers/Blob.h"

#include <cstring>

#include "platform/Heap.h"

namespace scx {

bool CBlob::Resize(uint32_t size) {
  // An unchanged size keeps the block and its old bytes.
  if (size == size_) return size == 0 || data_ != nullptr;
  Free();
  if (size == 0) return true;
  data_ = static_cast<uint8_t*>(platform::HeapAllocate(size));
  if (!data_) return false;
  size_ = size;
  return true;
}

bool CBlob::Fill(const void* bytes) {
  if (!data_) return size_ == 0;
  std::memcpy(data_, bytes, size_);
  return true;
}

bool CBlob::Assign(const CBlob& other) {
  if (&other == this) return true;
  if (!Resize(other.size_)) return false;
  return Fill(other.data_);
}

void CBlob::Free() {
  platform::HeapFree(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace scx
