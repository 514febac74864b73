// A growable byte buffer that grows in fixed steps.
#ifndef SCX_CORE_CONTAINERS_BYTEBUFFER_H
#define SCX_CORE_CONTAINERS_BYTEBUFFER_H

#include <cstddef>
#include <cstdint>

namespace scx {

class CByteBuffer {
 public:
  // Starts with one step allocated (capacity 0 when that fails).
  explicit CByteBuffer(uint32_t step);
  ~CByteBuffer();
  CByteBuffer(const CByteBuffer&) = delete;
  CByteBuffer& operator=(const CByteBuffer&) = delete;

  // Reallocates to exactly n bytes (none for 0), keeping the first bytes; the
  // used count is cut to n. False, and nothing changed, when it fails.
  bool SetCapacity(uint32_t n);
  // Makes room for n more bytes; the capacity always ends above used + n.
  bool Reserve(uint32_t n);
  bool Append(const void* bytes, uint32_t n);
  // Counts n more bytes as used without writing them.
  bool Extend(uint32_t n);
  // Drops everything and appends the other's used bytes.
  bool Assign(const CByteBuffer& other);
  bool AppendRepeated(const void* bytes, uint32_t length, uint32_t count);
  bool AppendFill(uint8_t byte, uint32_t n);

  uint8_t* GetData() const { return data_; }
  uint32_t GetUsed() const { return used_; }
  uint32_t GetCapacity() const { return capacity_; }
  uint32_t GetStep() const { return step_; }

 private:
  uint32_t capacity_ = 0;
  uint32_t used_ = 0;
  uint32_t step_;
  uint8_t* data_ = nullptr;
};

}  // namespace scx

#endif
