/*
 * Holds bytes in one heap block, with separate used and allocated counts. Every append goes
 * through Reserve, which rounds growth up to whole steps and leaves the reallocation to
 * SetCapacity; only then are bytes written and counted. A failed Reserve therefore leaves contents
 * and counts as they were.
 */
#include "core/containers/ByteBuffer.h"

#include <cstring>
#include <limits>

#include "platform/Heap.h"

namespace scx {

// A step of 0 would divide by zero when the buffer grows.
CByteBuffer::CByteBuffer(uint32_t step) : step_(step == 0 ? 1 : step) { SetCapacity(step_); }

CByteBuffer::~CByteBuffer() { platform::HeapFree(data_); }

bool CByteBuffer::SetCapacity(uint32_t n) {
  if (n == 0) {
    platform::HeapFree(data_);
    data_ = nullptr;
  } else {
    void* grown = platform::HeapReallocate(data_, n);
    // The old block is still held by data_ when reallocation fails, so nothing is lost.
    if (!grown) return false;
    data_ = static_cast<uint8_t*>(grown);
  }
  capacity_ = n;
  if (used_ > n) used_ = n;
  return true;
}

bool CByteBuffer::Reserve(uint32_t n) {
  // The sum is taken in 64 bits, as two 32-bit counts can overflow.
  uint64_t needed = uint64_t{used_} + n;
  if (needed < capacity_) return true;
  // With step 16, capacity 16, 10 used and n = 6, needed is 16, which is not below the capacity,
  // so it grows to 32.
  uint64_t grown = capacity_ + uint64_t{step_} * ((needed - capacity_) / step_ + 1);
  if (grown > std::numeric_limits<uint32_t>::max()) return false;
  return SetCapacity(static_cast<uint32_t>(grown));
}

bool CByteBuffer::Append(const void* bytes, uint32_t n) {
  if (!Reserve(n)) return false;
  // The target address is computed after Reserve, which may have moved the block.
  if (n) std::memcpy(data_ + used_, bytes, n);
  used_ += n;
  return true;
}

bool CByteBuffer::Extend(uint32_t n) {
  if (!Reserve(n)) return false;
  used_ += n;
  return true;
}

bool CByteBuffer::Assign(const CByteBuffer& other) {
  if (&other == this) return true;
  // The old contents go first, so a failed append leaves the buffer empty.
  SetCapacity(0);
  return Append(other.data_, other.used_);
}

bool CByteBuffer::AppendRepeated(const void* bytes, uint32_t length, uint32_t count) {
  uint64_t total = uint64_t{length} * count;
  if (total > std::numeric_limits<uint32_t>::max()) return false;
  if (!Reserve(static_cast<uint32_t>(total))) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (length) std::memcpy(data_ + used_, bytes, length);
    used_ += length;
  }
  return true;
}

bool CByteBuffer::AppendFill(uint8_t byte, uint32_t n) {
  if (!Reserve(n)) return false;
  // Four bytes at a time, then the rest.
  uint32_t word = 0x01010101u * byte;
  uint32_t i = 0;
  // Copying through memcpy allows any alignment of the used end. For n = 10 this writes two words,
  // and the next loop the last two bytes.
  for (; i + 4 <= n; i += 4) std::memcpy(data_ + used_ + i, &word, 4);
  for (; i < n; ++i) data_[used_ + i] = byte;
  used_ += n;
  return true;
}

}  // namespace scx
