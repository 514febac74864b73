/*
 * Stores typed values as packed records in one growing byte buffer, with a table of 16-bit offsets
 * to find them; integers at the first indexes may sit in inline slots instead. A record starts
 * with its type word, which tells readers where the data lies. When a list can take no more,
 * Append chains another behind it, and an index counts on through the chain. A reference record
 * owns a handle and one count on its object, so records must go through ReleaseValues before they
 * are forgotten.
 */
#include "routing/RequestValueList.h"

#include <cstring>
#include <new>

#include "core/containers/ByteCoding.h"
#include "core/object/RefCounted.h"
#include "platform/HandleTable.h"
#include "platform/Heap.h"

namespace scx {

namespace {

using platform::HandleKind;
using platform::HandleTable;

constexpr size_t kTypeBytes = CRequestValue::kTypeWordBytes;
// Type word, filler and handle take 2 + 2 + 4 bytes, the 8 that StoredSize gives a reference.
constexpr size_t kRefFillerBytes = 2;
constexpr size_t kSmallGrowth = 128;
constexpr size_t kLargeGrowth = 2048;
// From this size on the buffer grows by the exact size: rounding 63,489 up to a multiple of 2048
// would give 65,536, more than a 16-bit capacity can hold.
constexpr size_t kWholeGrowthAbove = 0xF7FF;
constexpr size_t kOffsetGrowth = 128;

// Length 0 means "measure", so data passed with it must be zero-terminated; null counts as no
// characters.
size_t TextLength(const void* data, size_t length) {
  if (length != 0) return length;
  return data ? std::strlen(static_cast<const char*>(data)) : 0;
}

// For example, 130 with step 128 gives 257 / 128 * 128 = 256.
size_t RoundUp(size_t n, size_t step) { return (n + step - 1) / step * step; }

// A reference value keeps its object as a 32-bit handle, the width the
// layout gives it, plus one count on the object.
uint32_t HoldReference(CRefCounted* target) {
  if (!target) return platform::kNoHandle;
  uint32_t handle = HandleTable::Instance().Add(target, HandleKind::kObject);
  if (handle != platform::kNoHandle) target->AddRef();
  return handle;
}

void DropReference(uint32_t handle) {
  if (handle == platform::kNoHandle) return;
  auto* target = HandleTable::Instance().ResolveAs<CRefCounted>(handle, HandleKind::kObject);
  // The target is resolved before this, while the handle still names it, and released after it, so
  // that no handle is left to an object the release may destroy.
  HandleTable::Instance().Remove(handle, HandleKind::kObject);
  if (target) target->ReleaseRef();
}

}  // namespace

size_t CRequestValue::StoredSize(uint16_t type, const void* data, size_t length) {
  switch (type) {
    case kValueShort:
      return 4;
    case kValueLong:
      return 6;
    case kValueRef:
      return 8;
    case kValueText:
      // The 5 bytes are type word, count and terminator. "abc" takes 8 and "abcd" 9, rounded to
      // 10. With all sizes even, each buffered record starts at an even offset.
      return RoundUp(TextLength(data, length) + 5, 2);
    default:
      return 0;
  }
}

size_t CRequestValue::DataSize() const {
  switch (Type()) {
    case kValueShort:
      return 2;
    case kValueLong:
    case kValueRef:
      return 4;
    case kValueText:
      // The stored count includes the terminator: "abc" gives 4.
      return DecodeU16(bytes_ + kTypeBytes);
    default:
      return 0;
  }
}

const uint8_t* CRequestValue::GetData() const {
  switch (Type()) {
    case kValueShort:
    case kValueLong:
      return bytes_ + kTypeBytes;
    case kValueText:
      return bytes_ + kTypeBytes + 2;
    case kValueRef:
      return bytes_ + kTypeBytes + kRefFillerBytes;
    default:
      return nullptr;
  }
}

const char* CRequestValue::Text() const { return reinterpret_cast<const char*>(GetData()); }

// There is no type check: the handle is read from bytes 4 to 7, which lie beyond a 4-byte short
// record. Call it only on a reference value.
CRefCounted* CRequestValue::RefTarget() const {
  uint32_t handle = DecodeU32(bytes_ + kTypeBytes + kRefFillerBytes);
  return HandleTable::Instance().ResolveAs<CRefCounted>(handle, HandleKind::kObject);
}

CRequestValueList::CRequestValueList() {
  buffer_ = static_cast<uint8_t*>(platform::HeapAllocate(kFirstBufferBytes));
  if (buffer_) capacity_ = kFirstBufferBytes;
  offsets_ = static_cast<uint16_t*>(platform::HeapAllocate(kFirstOffsetEntries * sizeof(uint16_t)));
  if (offsets_) offsetCapacity_ = kFirstOffsetEntries;
}

CRequestValueList::~CRequestValueList() {
  ReleaseValues();
  platform::HeapFree(buffer_);
  platform::HeapFree(offsets_);
  // Iterative, so a long chain cannot exhaust the stack.
  CRequestValueList* next = overflow_;
  overflow_ = nullptr;
  while (next) {
    CRequestValueList* after = next->overflow_;
    // The link is cut before the delete; otherwise that destructor would free the rest of the
    // chain and leave after dangling.
    next->overflow_ = nullptr;
    delete next;
    next = after;
  }
}

size_t CRequestValueList::Count() const {
  size_t total = 0;
  for (const CRequestValueList* list = this; list; list = list->overflow_) total += list->count_;
  return total;
}

// With 300 values here and 20 in the next list, index 310 becomes 10 there. Within a list, an
// inline slot whose type word is kValueNone means that the value is in the buffer.
bool CRequestValueList::GetEntryBeyondSlots(size_t index, const uint8_t** bytes) const {
  const CRequestValueList* list = this;
  while (list && index >= list->count_) {
    index -= list->count_;
    list = list->overflow_;
  }
  if (!list) return false;
  if (index < kInlineSlots && DecodeU16(list->slots_[index].bytes) != kValueNone) {
    *bytes = list->slots_[index].bytes;
  } else {
    *bytes = list->buffer_ + list->offsets_[index];
  }
  return true;
}

bool CRequestValueList::SetInteger(size_t index, uint16_t type, uint32_t value) {
  const uint8_t* found = nullptr;
  if ((type != kValueShort && type != kValueLong) || !GetEntry(index, &found)) return false;
  // The new value is written over the old, so the types must match: a long's 4 bytes in a short
  // record would run 2 bytes into whatever follows.
  if (DecodeU16(found) != type) return false;
  // The entry lies in this list's own slots or buffers.
  auto* bytes = const_cast<uint8_t*>(found);
  if (type == kValueShort) {
    EncodeU16(bytes + kTypeBytes, static_cast<uint16_t>(value));
  } else {
    EncodeU32(bytes + kTypeBytes, value);
  }
  return true;
}

// Leaves the records in place, so the caller must zero the counts or destroy the list afterwards;
// a second pass would drop the same handles again.
void CRequestValueList::ReleaseValues() {
  // Only buffered values can hold references.
  if (used_ == 0) return;
  for (uint16_t i = 0; i < count_; ++i) {
    if (i < kInlineSlots && DecodeU16(slots_[i].bytes) != kValueNone) continue;
    const uint8_t* bytes = buffer_ + offsets_[i];
    if (DecodeU16(bytes) == kValueRef) DropReference(DecodeU32(bytes + kTypeBytes + kRefFillerBytes));
  }
}

// Overflow lists stay linked and keep their buffers. Emptied lists count 0 values, so indexes
// still come out right when Append continues at the end of the chain.
void CRequestValueList::Clear() {
  for (CRequestValueList* list = this; list; list = list->overflow_) {
    list->ReleaseValues();
    // Slots past the count are empty already.
    if (list->count_ != 0) std::memset(list->slots_, 0, sizeof(list->slots_));
    list->count_ = 0;
    list->used_ = 0;
  }
}

// Only the overflow lists are given up; this list's own buffer keeps the size it has grown to.
void CRequestValueList::ClearAndTrimHeld() {
  if (!overflow_) {
    ReleaseValues();
    std::memset(slots_, 0, sizeof(slots_));
    count_ = 0;
    used_ = 0;
    return;
  }
  Clear();
  CRequestValueList* chain = overflow_;
  overflow_ = nullptr;
  delete chain;
}

bool CRequestValueList::AppendIntegerBuffered(uint16_t type, uint32_t value) {
  if (type != kValueShort && type != kValueLong) return false;
  uint8_t data[4];
  if (type == kValueShort) {
    EncodeU16(data, static_cast<uint16_t>(value));
  } else {
    EncodeU32(data, value);
  }
  return Append(type, data, 0);
}

bool CRequestValueList::Append(uint16_t type, const void* data, size_t length) {
  if (type != kValueShort && type != kValueLong && type != kValueText && type != kValueRef) return false;
  size_t size = CRequestValue::StoredSize(type, data, length);
  if (size > kMaxValueBytes) return false;
  // Values go to the end of the chain even if an earlier list has space, which keeps index order
  // equal to append order.
  CRequestValueList* last = this;
  while (last->overflow_) last = last->overflow_;
  for (;;) {
    AppendResult result = last->AppendHere(type, data, length, size);
    if (result == AppendResult::kDone) return true;
    if (result == AppendResult::kNoMemory) return false;
    auto* next = new (std::nothrow) CRequestValueList();
    if (!next) return false;
    // Linked before the value is in: if the next try runs out of memory, the new list stays behind
    // empty and adds nothing to Count.
    last->overflow_ = next;
    last = next;
  }
}

CRequestValueList::AppendResult CRequestValueList::AppendHere(uint16_t type, const void* data, size_t length,
                                                              size_t size) {
  if (count_ == UINT16_MAX) return AppendResult::kNoRoom;
  size_t growth = 0;
  // With 120 of 128 bytes used, a 20-byte record grows the buffer by 128 to 256. With 2040 of 2048
  // used, the total of 2060 selects the large step and the buffer grows to 4096. Growth beyond the
  // limit is answered with kNoRoom, which sends the value to another list.
  if (used_ + size > capacity_) {
    size_t step = used_ + size >= kLargeGrowth ? kLargeGrowth : kSmallGrowth;
    growth = size >= kWholeGrowthAbove ? size : RoundUp(size, step);
    if (capacity_ + growth > kMaxBufferBytes) return AppendResult::kNoRoom;
  }
  if (count_ + 1u > offsetCapacity_ && !GrowOffsets()) return AppendResult::kNoMemory;
  if (growth != 0) {
    // Grown in place where the heap can: a long answer grows its buffer in
    // many steps, and copying it each time cost more than the answer.
    auto* grown = static_cast<uint8_t*>(platform::HeapReallocate(buffer_, capacity_ + growth));
    if (!grown) return AppendResult::kNoMemory;
    buffer_ = grown;
    capacity_ = static_cast<uint16_t>(capacity_ + growth);
  }
  uint8_t* at = buffer_ + used_;
  // Zeroing supplies what is not written below: the filler of a reference, a text's terminator and
  // its padding byte. "abcd" fills 2 + 2 + 4 bytes, and the last 2 of its 10 stay zero.
  std::memset(at, 0, size);
  EncodeU16(at, type);
  switch (type) {
    case kValueShort:
    case kValueLong:
      if (data) std::memcpy(at + kTypeBytes, data, type == kValueShort ? 2 : 4);
      break;
    case kValueText: {
      size_t n = TextLength(data, length);
      EncodeU16(at + kTypeBytes, static_cast<uint16_t>(n + 1));
      if (n && data) std::memcpy(at + kTypeBytes + 2, data, n);
      break;
    }
    case kValueRef: {
      auto* target = static_cast<CRefCounted*>(const_cast<void*>(data));
      uint32_t handle = HoldReference(target);
      // Returning here leaves count_ and used_ alone, so the half-written record is not part of
      // the list and the next append overwrites it.
      if (target && handle == platform::kNoHandle) return AppendResult::kNoMemory;
      EncodeU32(at + kTypeBytes + kRefFillerBytes, handle);
      break;
    }
  }
  // The record becomes visible only now, when it is complete.
  offsets_[count_] = used_;
  ++count_;
  used_ = static_cast<uint16_t>(used_ + size);
  return AppendResult::kDone;
}

// The table grows before the value is written, so a failed growth leaves
// the list as it was.
bool CRequestValueList::GrowOffsets() {
  // With 128 values held, 129 rounds up to a table of 256 entries.
  size_t entries = RoundUp(count_ + 1u, kOffsetGrowth);
  auto* grown = static_cast<uint16_t*>(platform::HeapAllocate(entries * sizeof(uint16_t)));
  if (!grown) return false;
  if (offsets_) std::memcpy(grown, offsets_, offsetCapacity_ * sizeof(uint16_t));
  platform::HeapFree(offsets_);
  offsets_ = grown;
  offsetCapacity_ = static_cast<uint16_t>(entries);
  return true;
}

}  // namespace scx
