// Records of one kind addressed by 16-bit index from 1 (0 is none): a used
// list (newest first) that only grows, a free list refilled a growth step
// at a time, and the write-order list a save numbers the records by.
#ifndef SCX_FORMAT_RECORDPOOL_H
#define SCX_FORMAT_RECORDPOOL_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace scx {

template <class Record>
class CRecordPool {
 public:
  static constexpr uint16_t kMaxRecords = 0xFFFF;

  explicit CRecordPool(uint16_t growthStep = 16) : growth_(growthStep ? growthStep : 1) { Grow(); }

  // A used record made of the free head; 0 when the pool is full or memory
  // runs out.
  uint16_t Allocate() {
    if (!freeHead_ && !Grow()) return 0;
    uint16_t index = freeHead_;
    Slot& slot = slots_[index - 1];
    freeHead_ = slot.link;
    slot = Slot{};
    slot.used = true;
    slot.link = usedHead_;
    usedHead_ = index;
    ++used_;
    return index;
  }

  // The record's write-order number, given on first marking (1, 2, ...);
  // 0 for 0 or an index naming no used record.
  uint16_t MarkForWrite(uint16_t index) {
    Slot* slot = UsedSlot(index);
    if (!slot) return 0;
    if (slot->mark) return slot->mark;
    slot->mark = ++marked_;
    slot->markLink = 0;
    if (lastMarked_) {
      slots_[lastMarked_ - 1].markLink = index;
    } else {
      firstMarked_ = index;
    }
    lastMarked_ = index;
    return slot->mark;
  }
  void ResetWriteMarks() {
    marked_ = firstMarked_ = lastMarked_ = 0;
    for (Slot& slot : slots_) {
      slot.mark = 0;
      slot.markLink = 0;
    }
  }

  uint16_t CountUsed() const { return used_; }
  uint16_t Capacity() const { return static_cast<uint16_t>(slots_.size()); }
  void FreeAll() {
    std::vector<Slot>().swap(slots_);
    usedHead_ = freeHead_ = used_ = 0;
    marked_ = firstMarked_ = lastMarked_ = 0;
  }

  // The used record of an index; none for 0, a free record or one past the
  // pool.
  Record* Get(uint16_t index) {
    Slot* slot = UsedSlot(index);
    return slot ? &slot->record : nullptr;
  }
  const Record* Get(uint16_t index) const { return const_cast<CRecordPool*>(this)->Get(index); }

  // The used list, newest first, and the write-order list.
  uint16_t FirstUsed() const { return usedHead_; }
  uint16_t NextUsed(uint16_t index) const { return slots_[index - 1].link; }
  uint16_t MarkedCount() const { return marked_; }
  uint16_t FirstMarked() const { return firstMarked_; }
  uint16_t NextMarked(uint16_t index) const { return slots_[index - 1].markLink; }

 private:
  struct Slot {
    uint16_t link = 0;
    uint16_t markLink = 0;
    uint16_t mark = 0;
    bool used = false;
    Record record{};
  };

  Slot* UsedSlot(uint16_t index) {
    if (index == 0 || index > slots_.size()) return nullptr;
    Slot& slot = slots_[index - 1];
    return slot.used ? &slot : nullptr;
  }
  // Adds a growth step of free records, never past kMaxRecords.
  bool Grow() {
    size_t old = slots_.size();
    size_t grown = old + growth_ < kMaxRecords ? old + growth_ : kMaxRecords;
    if (grown == old) return false;
    try {
      slots_.resize(grown);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (size_t i = grown; i > old; --i) {
      slots_[i - 1].link = freeHead_;
      freeHead_ = static_cast<uint16_t>(i);
    }
    return true;
  }

  std::vector<Slot> slots_;
  uint16_t growth_;
  uint16_t usedHead_ = 0;
  uint16_t freeHead_ = 0;
  uint16_t used_ = 0;
  uint16_t marked_ = 0;
  uint16_t firstMarked_ = 0;
  uint16_t lastMarked_ = 0;
};

}  // namespace scx

#endif
