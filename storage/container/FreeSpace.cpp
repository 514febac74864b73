/*
 * Keeps the unused ranges of a stream and hands them out again. Freed ranges may wait in pending_,
 * where they are neither counted nor allocated, until MergePending passes them to Add. Add keeps
 * ranges_ ascending and joined, which DropFrom relies on, and raises deletedBytes_ by the newly
 * free bytes. Allocate takes space from the front of a range and lowers that count.
 */
#include "storage/container/FreeSpace.h"

#include <algorithm>

namespace scx::container {

FreeSpace::FreeSpace(Session* session, Container* owner)
    : ranges_(SessionAllocator<FreeRange>(session, owner, kErrNoValueMemory)),
      pending_(SessionAllocator<FreeRange>(session, owner, kErrNoValueMemory)) {}

void FreeSpace::AddPending(uint32_t offset, uint32_t length) {
  if (length) pending_.push_back({offset, length});
}

void FreeSpace::Add(uint32_t offset, uint32_t length) {
  if (!length) return;
  // A range longer than what the 32-bit offset can reach is cut at 4 GB.
  uint64_t newEnd = std::min<uint64_t>(uint64_t{offset} + length, UINT32_MAX);
  for (size_t i = 1; i < ranges_.size(); ++i) {
    if (ranges_[i].offset < ranges_[i - 1].offset) {
      // Out of order: take every range out and merge them back one by one.
      SVector<FreeRange> all(ranges_);
      // Each length comes off the count because Add counts it again. The list is rebuilt from
      // empty and stays sorted, so these inner calls do not get here again.
      for (const FreeRange& r : all) deletedBytes_ -= std::min(deletedBytes_, r.length);
      ranges_.clear();
      for (const FreeRange& r : all) Add(r.offset, r.length);
      break;
    }
  }
  // Counts only bytes that were not free before. With ranges 0-9 and 20-29, adding offset 5,
  // length 20 gives 15 at first, then loses the 5 shared with the second range: 10 are counted and
  // one range 0-29 remains.
  uint64_t covered = 0;
  size_t i = 0;
  for (; i < ranges_.size(); ++i) {
    FreeRange& cur = ranges_[i];
    if (newEnd < cur.offset) {
      ranges_.insert(ranges_.begin() + i, FreeRange{offset, static_cast<uint32_t>(newEnd - offset)});
      covered = newEnd - offset;
      break;
    }
    if (offset <= cur.offset) {
      // Overlaps or touches the current range's start.
      uint64_t end = std::max<uint64_t>(cur.End(), newEnd);
      covered = (cur.offset - offset) + (end - cur.End());
      cur.length = static_cast<uint32_t>(end - offset);
      cur.offset = offset;
    } else if (offset <= cur.End()) {
      if (newEnd <= cur.End()) return;
      covered = newEnd - cur.End();
      cur.length = static_cast<uint32_t>(newEnd - cur.offset);
    } else {
      continue;
    }
    // The grown range may now reach the ranges after it.
    while (i + 1 < ranges_.size() && ranges_[i + 1].offset <= cur.End()) {
      uint64_t end = std::max(cur.End(), ranges_[i + 1].End());
      uint64_t counted = std::min(newEnd, ranges_[i + 1].End());
      if (counted > ranges_[i + 1].offset) covered -= std::min(covered, counted - ranges_[i + 1].offset);
      cur.length = static_cast<uint32_t>(end - cur.offset);
      ranges_.erase(ranges_.begin() + i + 1);
    }
    break;
  }
  if (i == ranges_.size()) {
    ranges_.push_back({offset, static_cast<uint32_t>(newEnd - offset)});
    covered = newEnd - offset;
  }
  deletedBytes_ = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{deletedBytes_} + covered, UINT32_MAX));
}

void FreeSpace::MergePending() {
  SVector<FreeRange> pending(pending_);
  pending_.clear();
  for (const FreeRange& r : pending) Add(r.offset, r.length);
}

void FreeSpace::DropShortRanges() {
  // deletedBytes_ is left alone, so dropped ranges still count as free bytes though they can no
  // longer be allocated.
  std::erase_if(ranges_, [](const FreeRange& r) { return r.length < kMinListedRange; });
}

void FreeSpace::DropFrom(uint64_t start) {
  // Works back from the highest range and stops at the first that begins before start. A range at
  // 100 of length 50, cut at 105, keeps 5 bytes and is dropped as too short; 45 leave the count
  // and 5 stay in it.
  while (!ranges_.empty()) {
    FreeRange& last = ranges_.back();
    if (last.offset >= start) {
      deletedBytes_ -= std::min(deletedBytes_, last.length);
      ranges_.pop_back();
      continue;
    }
    if (last.End() > start) {
      uint32_t cut = static_cast<uint32_t>(last.End() - start);
      deletedBytes_ -= std::min(deletedBytes_, cut);
      last.length -= cut;
      if (last.length < kMinListedRange) ranges_.pop_back();
    }
    break;
  }
}

bool FreeSpace::Allocate(uint32_t n, Need need, uint32_t& offset, uint32_t& length) {
  if (!n) return false;
  uint32_t least = n;
  // With kSome a piece will do: a request for 1000 accepts a range of 250 or more, one for 300 a
  // range of 128 or more. Requests up to 128 must fit whole. length tells the caller how much it
  // got.
  if (need == Need::kSome && n > 128) least = n >= 512 ? n / 4 : 128;
  for (size_t i = 0; i < ranges_.size(); ++i) {
    FreeRange& r = ranges_[i];
    if (r.length < least) continue;
    offset = r.offset;
    length = std::min(n, r.length);
    r.offset += length;
    r.length -= length;
    if (!r.length) ranges_.erase(ranges_.begin() + i);
    deletedBytes_ -= std::min(deletedBytes_, length);
    return true;
  }
  return false;
}

}  // namespace scx::container
