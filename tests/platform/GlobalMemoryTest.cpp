/*
 * Exercises memory blocks that are reached through handles: a block is allocated, locked to get a
 * pointer, unlocked, resized and freed. Stale handles and failed allocations must give error
 * results without disturbing live blocks. The count of live blocks, compared before and after,
 * shows leaks.
 */
#include "platform/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/FaultInjection.h"

namespace scx::platform {
namespace {

TEST(GlobalMemoryTest, LockCountsAndResizeKeepTheHandle) {
  size_t before = GlobalBlockCount();
  GlobalHandle h = GlobalAlloc(kGmemMoveable | kGmemZeroInit | kGmemShare, 8);
  ASSERT_NE(h, kNoHandle);
  EXPECT_EQ(GlobalAllocFlags(h), kGmemMoveable | kGmemZeroInit | kGmemShare);
  EXPECT_EQ(GlobalSize(h), 8u);

  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], 0);
  std::memcpy(p, "abcdefgh", 8);
  EXPECT_NE(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalLockCount(h), 2u);
  // The result tells whether the block is still locked: the count goes from 2 to 1, then to 0, and
  // stays there.
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));  // never below 0
  EXPECT_EQ(GlobalLockCount(h), 0u);

  EXPECT_EQ(GlobalReAlloc(h, 4096, kGmemMoveable | kGmemZeroInit), h);
  EXPECT_EQ(GlobalSize(h), 4096u);
  // The pointer is fetched again because resizing may move the block; only the handle stays the
  // same.
  p = static_cast<uint8_t*>(GlobalLock(h));
  EXPECT_EQ(std::memcmp(p, "abcdefgh", 8), 0);
  for (int i = 8; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  GlobalUnlock(h);

  EXPECT_EQ(GlobalFree(h), kNoHandle);
  EXPECT_EQ(GlobalBlockCount(), before);
}

TEST(GlobalMemoryTest, FreedHandleIsStale) {
  GlobalHandle h = GlobalAlloc(kGmemMoveable, 16);
  ASSERT_EQ(GlobalFree(h), kNoHandle);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalReAlloc(h, 32, kGmemMoveable), kNoHandle);
  // A failed free returns the handle it was given, while success, and freeing kNoHandle, return
  // kNoHandle.
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalFree(kNoHandle), kNoHandle);
}

TEST(GlobalMemoryTest, InjectedAllocationFailuresLeaveNothingBehind) {
  size_t before = GlobalBlockCount();
  {
    ScopedFault fault(Fault::kAllocation, 1);
    EXPECT_EQ(GlobalAlloc(kGmemMoveable, 100), kNoHandle);
  }
  EXPECT_EQ(GlobalBlockCount(), before);

  GlobalHandle h = GlobalAlloc(kGmemMoveable, 4);
  std::memcpy(GlobalLock(h), "wxyz", 4);
  GlobalUnlock(h);
  {
    ScopedFault fault(Fault::kAllocation, 1);
    EXPECT_EQ(GlobalReAlloc(h, 1 << 20, kGmemMoveable | kGmemZeroInit), kNoHandle);
  }
  // The failed resize leaves the handle, size and contents as they were, so the block must still
  // be freed.
  EXPECT_EQ(GlobalSize(h), 4u);
  EXPECT_EQ(std::memcmp(GlobalLock(h), "wxyz", 4), 0);
  GlobalUnlock(h);
  GlobalFree(h);
  EXPECT_EQ(GlobalBlockCount(), before);
}

}  // namespace
}  // namespace scx::platform
