// The typed value lists that carry a request's arguments and results. Most
// requests hold an operation id and a few integers, so the first ten values
// sit in inline slots; the rest go to a data buffer of at most 0xFF00 bytes,
// and a list that outgrows it continues in chained overflow lists.
#ifndef SCX_API_REQUESTS_REQUESTVALUELIST_H
#define SCX_API_REQUESTS_REQUESTVALUELIST_H

#include <cstddef>
#include <cstdint>

#include "core/containers/ByteCoding.h"

namespace scx {

class CRefCounted;

// Value types of a list.
constexpr uint16_t kValueNone = 0;
constexpr uint16_t kValueShort = 1;
constexpr uint16_t kValueLong = 2;
constexpr uint16_t kValueText = 3;
constexpr uint16_t kValueRef = 6;

// One value as it is laid out in a list: a 16-bit type word, then its data.
// A view over bytes owned by the list; it is good until the list changes.
class CRequestValue {
 public:
  static constexpr size_t kTypeWordBytes = 2;

  explicit CRequestValue(const uint8_t* bytes) : bytes_(bytes) {}

  // Bytes the value takes in a data buffer (0 for an unknown type).
  static size_t StoredSize(uint16_t type, const void* data, size_t length);

  uint16_t Type() const { return DecodeU16(bytes_); }
  // Bytes a reader copies: 2, 4, the stored text length (text plus its
  // terminator) or 0.
  size_t DataSize() const;
  // The value's data: the integer, the stored text or the stored reference
  // handle; null for other types.
  const uint8_t* GetData() const;

  uint16_t ShortValue() const { return DecodeU16(bytes_ + kTypeWordBytes); }
  uint32_t LongValue() const { return DecodeU32(bytes_ + kTypeWordBytes); }
  const char* Text() const;
  // The object a reference value counts on (null when none).
  CRefCounted* RefTarget() const;

 private:
  const uint8_t* bytes_;
};

class CRequestValueList {
 public:
  static constexpr uint16_t kInlineSlots = 10;
  static constexpr size_t kMaxBufferBytes = 0xFF00;
  static constexpr size_t kFirstBufferBytes = 32;
  static constexpr size_t kFirstOffsetEntries = 6;
  // The most one value may take: what a new list can hold beside its first buffer.
  static constexpr size_t kMaxValueBytes = kMaxBufferBytes - kFirstBufferBytes;
  // The longest text one value may hold: its type word, length word and
  // terminator take the rest, rounded up to an even size.
  static constexpr size_t kMaxTextBytes = kMaxValueBytes - 5;

  CRequestValueList();
  ~CRequestValueList();
  CRequestValueList(const CRequestValueList&) = delete;
  CRequestValueList& operator=(const CRequestValueList&) = delete;

  // Values in this list and its overflow chain.
  size_t Count() const;
  // Value i, or false when there is none. Inline because every handler a
  // request passes reads its first values.
  bool GetEntry(size_t index, const uint8_t** bytes) const {
    if (index < count_ && index < kInlineSlots && DecodeU16(slots_[index].bytes) != kValueNone) {
      *bytes = slots_[index].bytes;
      return true;
    }
    return GetEntryBeyondSlots(index, bytes);
  }
  bool GetValue(size_t index, uint16_t type, CRequestValue* value) const {
    const uint8_t* bytes = nullptr;
    if (!GetEntry(index, &bytes) || DecodeU16(bytes) != type) return false;
    *value = CRequestValue(bytes);
    return true;
  }

  // Overwrites value i, which must be a 16- or 32-bit value of that type.
  bool SetInteger(size_t index, uint16_t type, uint32_t value);

  // Empties the list (releasing held references); buffers and overflow lists stay.
  void Clear();
  // Clears and deletes the overflow chain. Inline because every request
  // given back to the pool clears both its lists, mostly empty ones.
  void ClearAndTrim() {
    if (count_ != 0 || overflow_) ClearAndTrimHeld();
  }

  // Appends to the data buffer. False when the value is too large or memory
  // runs out; the values already held are unchanged.
  bool Append(uint16_t type, const void* data, size_t length);
  // A 16- or 32-bit value: inline while there is a free slot, else buffered.
  bool AppendInteger(uint16_t type, uint32_t value) {
    if ((type != kValueShort && type != kValueLong) || count_ >= kInlineSlots || overflow_) {
      return AppendIntegerBuffered(type, value);
    }
    uint8_t* slot = slots_[count_].bytes;
    EncodeU16(slot, type);
    if (type == kValueShort) {
      EncodeU16(slot + CRequestValue::kTypeWordBytes, static_cast<uint16_t>(value));
      EncodeU16(slot + CRequestValue::kTypeWordBytes + 2, 0);
    } else {
      EncodeU32(slot + CRequestValue::kTypeWordBytes, value);
    }
    ++count_;
    return true;
  }

  uint16_t LocalCount() const { return count_; }
  uint16_t BufferCapacity() const { return capacity_; }
  uint16_t BytesUsed() const { return used_; }
  const CRequestValueList* Overflow() const { return overflow_; }

 private:
  struct Slot {
    uint8_t bytes[6];  // type word, then a 16- or 32-bit value
  };

  enum class AppendResult { kDone, kNoRoom, kNoMemory };
  bool GetEntryBeyondSlots(size_t index, const uint8_t** bytes) const;
  void ClearAndTrimHeld();
  bool AppendIntegerBuffered(uint16_t type, uint32_t value);
  AppendResult AppendHere(uint16_t type, const void* data, size_t length, size_t size);
  bool GrowOffsets();
  void ReleaseValues();

  uint16_t count_ = 0;
  uint8_t* buffer_ = nullptr;
  uint16_t capacity_ = 0;
  uint16_t used_ = 0;
  uint16_t* offsets_ = nullptr;
  uint16_t offsetCapacity_ = 0;
  Slot slots_[kInlineSlots] = {};
  CRequestValueList* overflow_ = nullptr;
};

}  // namespace scx

#endif
