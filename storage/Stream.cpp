/*
 * Holds what the stream classes share: default members, the seek arithmetic and the block copy.
 * CopyStream works through the CStream interface alone, so source and destination may be of
 * different kinds.
 */
#include "storage/Stream.h"

#include <cstdint>

#include "platform/GlobalMemory.h"

namespace scx {

CStream::~CStream() = default;

const std::string& CStream::GetName() const {
  // The result is a reference, so the empty name must outlive the call.
  static const std::string kEmpty;
  return kEmpty;
}

bool SeekTarget(int64_t offset, SeekOrigin origin, uint32_t position, uint32_t size, int64_t* target) {
  int64_t base = 0;
  switch (origin) {
    case SeekOrigin::kStart:
      break;
    case SeekOrigin::kCurrent:
      base = position;
      break;
    case SeekOrigin::kEnd:
      base = size;
      break;
    default:
      *target = -1;
      return false;
  }
  if (__builtin_add_overflow(base, offset, target)) {
    *target = offset < 0 ? -1 : INT64_MAX;
    return false;
  }
  // The size is no upper limit: 10 past the end of a 100-byte stream gives 110 and is accepted.
  return *target >= 0 && *target <= int64_t{UINT32_MAX};
}

namespace {

// Tried from the largest down, so a copy still runs when memory is short.
constexpr uint32_t kCopyBufferSizes[] = {30000, 20000, 10000};

// Frees the block and closes what the copy opened, whatever way it ends.
struct CopyCleanup {
  platform::GlobalHandle block = platform::kNoHandle;
  CStream* openedSource = nullptr;
  CStream* openedDestination = nullptr;
  ~CopyCleanup() {
    if (block != platform::kNoHandle) {
      platform::GlobalUnlock(block);
      platform::GlobalFree(block);
    }
    if (openedSource) openedSource->Close();
    if (openedDestination) openedDestination->Close();
  }
};

}  // namespace

FileStatus CopyStream(CStream& destination, CStream& source, CopyOpens opens) {
  // Its destructor runs on every return below, so the early returns need no clean-up of their own.
  CopyCleanup cleanup;
  if (opens == CopyOpens::kDestination || opens == CopyOpens::kBoth) {
    if (!IsDone(destination.Open(kStreamCopyDestination))) return FileStatus::kFailed;
    // Recorded only after a successful open; a stream that failed to open, or that the caller
    // opened, is not closed here.
    cleanup.openedDestination = &destination;
  }
  if (opens == CopyOpens::kSource || opens == CopyOpens::kBoth) {
    if (!IsDone(source.Open(kStreamCopySource))) return FileStatus::kFailed;
    cleanup.openedSource = &source;
  }
  uint32_t size = 0;
  for (uint32_t candidate : kCopyBufferSizes) {
    cleanup.block = platform::GlobalAlloc(platform::kGmemMoveable, candidate);
    if (cleanup.block != platform::kNoHandle) {
      size = candidate;
      break;
    }
  }
  if (size == 0) return FileStatus::kFailed;
  auto* buffer = static_cast<uint8_t*>(platform::GlobalLock(cleanup.block));
  for (;;) {
    uint32_t got = 0;
    if (!IsDone(source.Read(buffer, size, &got))) return FileStatus::kFailed;
    if (got > 0 && !IsDone(destination.Write(buffer, got))) return FileStatus::kFailed;
    // A short block marks the end. 70,000 bytes arrive as 30,000, 30,000 and 10,000; exactly
    // 60,000 need a third read that returns 0.
    if (got < size) return FileStatus::kDone;
  }
}

}  // namespace scx
