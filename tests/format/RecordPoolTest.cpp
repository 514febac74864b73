// Record pools: allocation from the free list, growth capped at the index
// range, and write-order numbering.
#include <gtest/gtest.h>

#include "format/RecordPool.h"

namespace scx {
namespace {

struct Small {
  int32_t value;
};

TEST(RecordPoolTest, GrowsByItsStepUpToTheIndexRange) {
  CRecordPool<Small> pool;
  EXPECT_EQ(pool.Capacity(), 16);
  // Free records are handed out in index order; the used list runs newest
  // first.
  EXPECT_EQ(pool.Allocate(), 1);
  EXPECT_EQ(pool.Allocate(), 2);
  EXPECT_EQ(pool.FirstUsed(), 2);
  EXPECT_EQ(pool.NextUsed(2), 1);
  EXPECT_EQ(pool.Get(0), nullptr);
  EXPECT_EQ(pool.Get(3), nullptr);  // free
  EXPECT_EQ(pool.Get(60000), nullptr);

  while (pool.CountUsed() < 65520) ASSERT_NE(pool.Allocate(), 0);
  EXPECT_EQ(pool.Capacity(), 65520);
  EXPECT_EQ(pool.Allocate(), 65521);
  EXPECT_EQ(pool.Capacity(), 65535);
  while (pool.CountUsed() < 65535) ASSERT_NE(pool.Allocate(), 0);
  // The 65,536th allocation finds no room.
  EXPECT_EQ(pool.Allocate(), 0);
  EXPECT_EQ(pool.CountUsed(), 65535);
  ASSERT_NE(pool.Get(65535), nullptr);

  pool.FreeAll();
  EXPECT_EQ(pool.CountUsed(), 0);
  EXPECT_EQ(pool.Get(1), nullptr);
}

TEST(RecordPoolTest, WriteOrderFollowsFirstMarking) {
  CRecordPool<Small> pool;
  uint16_t a = pool.Allocate();
  uint16_t b = pool.Allocate();
  uint16_t c = pool.Allocate();
  EXPECT_EQ(pool.MarkForWrite(c), 1);
  EXPECT_EQ(pool.MarkForWrite(a), 2);
  EXPECT_EQ(pool.MarkForWrite(c), 1);
  EXPECT_EQ(pool.MarkForWrite(0), 0);
  EXPECT_EQ(pool.MarkForWrite(9), 0);  // not used
  EXPECT_EQ(pool.MarkedCount(), 2);
  EXPECT_EQ(pool.FirstMarked(), c);
  EXPECT_EQ(pool.NextMarked(c), a);
  EXPECT_EQ(pool.NextMarked(a), 0);

  pool.ResetWriteMarks();
  EXPECT_EQ(pool.MarkedCount(), 0);
  EXPECT_EQ(pool.FirstMarked(), 0);
  EXPECT_EQ(pool.MarkForWrite(b), 1);
  EXPECT_EQ(pool.FirstMarked(), b);
}

}  // namespace
}  // namespace scx
