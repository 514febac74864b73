// Unused ranges of a container's stream: the free list (ascending, without
// overlaps), the count of free bytes, and ranges freed but not yet merged.
#ifndef SCX_STORAGE_CONTAINER_FREESPACE_H
#define SCX_STORAGE_CONTAINER_FREESPACE_H

#include <cstdint>

#include "storage/container/Session.h"

namespace scx::container {

struct FreeRange {
  uint32_t offset;
  uint32_t length;
  uint64_t End() const { return uint64_t{offset} + length; }
};

class FreeSpace {
 public:
  // Ranges shorter than this are not worth listing in a written TOC.
  static constexpr uint32_t kMinListedRange = 9;

  FreeSpace(Session* session, Container* owner);

  void AddPending(uint32_t offset, uint32_t length);
  // Merges a range into the free list, joining ranges that touch.
  void Add(uint32_t offset, uint32_t length);
  void MergePending();
  void DropShortRanges();
  // Removes every range at or after start; a range that begins before start
  // is cut there, and dropped when too short to list.
  void DropFrom(uint64_t start);

  enum class Need { kAll, kSome };
  // Hands out the front of the first acceptable range: at least n bytes when
  // the caller needs them all or n is small, else a piece. False when none.
  bool Allocate(uint32_t n, Need need, uint32_t& offset, uint32_t& length);

  const SVector<FreeRange>& Ranges() const { return ranges_; }
  const SVector<FreeRange>& Pending() const { return pending_; }
  uint32_t DeletedBytes() const { return deletedBytes_; }
  void SetDeletedBytes(uint32_t n) { deletedBytes_ = n; }
  void ClearPending() { pending_.clear(); }

 private:
  SVector<FreeRange> ranges_;
  SVector<FreeRange> pending_;
  uint32_t deletedBytes_ = 0;
};

}  // namespace scx::container

#endif
