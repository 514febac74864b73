#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/containers/BlockCache.h"
#include "core/containers/ByteBuffer.h"
#include "core/containers/CharList.h"
#include "platform/FaultInjection.h"
#include "platform/Heap.h"

namespace scx {
namespace {

using platform::Fault;
using platform::ScopedFault;

// Capacity rises in steps of 16 until it is strictly greater than used + n. For 10 + 30 it goes
// 16, 32, 48, while 0 + 16 must already reach 32 because equal is not enough.
TEST(ByteBufferTest, ReserveGrowsInStepsToAboveUsedPlusN) {
  struct Case {
    uint32_t used, n, expectedCapacity;
  } cases[] = {
      {0, 5, 16},    // below the capacity: unchanged
      {0, 16, 32},   // used + n equal to the capacity grows one step
      {10, 30, 48},  // 40 needs two more steps
      {0, 47, 48},
  };
  for (const Case& c : cases) {
    CByteBuffer buffer(16);
    ASSERT_EQ(buffer.GetCapacity(), 16u);
    ASSERT_TRUE(buffer.Extend(c.used));
    ASSERT_TRUE(buffer.Reserve(c.n));
    EXPECT_EQ(buffer.GetCapacity(), c.expectedCapacity) << c.used << " + " << c.n;
    EXPECT_GT(buffer.GetCapacity(), c.used + c.n);
  }
}

TEST(ByteBufferTest, AppendersWriteWhatTheySayAndNothingWhenGrowthFails) {
  CByteBuffer buffer(8);
  ASSERT_TRUE(buffer.Append("ab", 2));
  ASSERT_TRUE(buffer.AppendRepeated("xy", 2, 3));
  ASSERT_TRUE(buffer.AppendFill('z', 7));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.GetData()), buffer.GetUsed()), "abxyxyxyzzzzzzz");

  CByteBuffer copy(4);
  ASSERT_TRUE(copy.Assign(buffer));
  EXPECT_EQ(copy.GetUsed(), buffer.GetUsed());
  EXPECT_EQ(std::memcmp(copy.GetData(), buffer.GetData(), copy.GetUsed()), 0);

  // Cutting the capacity to 4 also cuts the 15 used bytes to 4, leaving "abxy". Four more bytes
  // then need an allocation, which the fault makes fail.
  ASSERT_TRUE(buffer.SetCapacity(4));
  EXPECT_EQ(buffer.GetUsed(), 4u);
  uint32_t capacity = buffer.GetCapacity();
  {
    ScopedFault fault(Fault::kAllocation, 1);
    EXPECT_FALSE(buffer.Append("more", 4));
  }
  EXPECT_EQ(buffer.GetUsed(), 4u);
  EXPECT_EQ(buffer.GetCapacity(), capacity);
  EXPECT_EQ(std::memcmp(buffer.GetData(), "abxy", 4), 0);
}

TEST(ByteBufferTest, ZeroStepStillGrows) {
  // With a step of 0, adding the step alone would never reach the size needed.
  CByteBuffer buffer(0);
  EXPECT_TRUE(buffer.Append("abc", 3));
  EXPECT_GT(buffer.GetCapacity(), 3u);
}

TEST(SingleBlockCacheTest, KeepsOneSpareBlock) {
  CSingleBlockCache cache;
  void* a = cache.Take(32);
  void* b = cache.Take(32);
  cache.Give(a);
  cache.Give(b);  // the cache is full: b is freed
  EXPECT_EQ(cache.Take(32), a);
  EXPECT_FALSE(cache.HasSpare());
  platform::HeapFree(a);
}

TEST(FreeBlockCacheTest, TakesTheLowestFilledSlotFirst) {
  CFreeBlockCache cache;
  void* a = cache.Take(24);
  void* b = cache.Take(24);
  void* c = cache.Take(24);
  cache.Give(a);
  cache.Give(b);
  cache.Give(c);
  // The slots hold a, b, c in the order given. After two takes slots 0 and 1 are empty, so b goes
  // back into slot 0, the count of slots stays 3, and the next takes find b and then c.
  EXPECT_EQ(cache.Take(24), a);
  EXPECT_EQ(cache.Take(24), b);
  // The emptied slots fill again from the lowest.
  cache.Give(b);
  EXPECT_EQ(cache.GetSlotCount(), 3u);
  EXPECT_EQ(cache.Take(24), b);
  EXPECT_EQ(cache.Take(24), c);
  EXPECT_EQ(cache.GetCachedCount(), 0u);
  cache.Give(a);
  cache.Give(b);
  cache.Give(c);
  EXPECT_EQ(cache.GetCachedCount(), 3u);
}

TEST(FreeBlockCacheTest, HoldsAtMostAThousandBlocks) {
  CFreeBlockCache cache;
  std::vector<void*> blocks;
  for (int i = 0; i < 1001; ++i) blocks.push_back(platform::HeapAllocate(16));
  for (void* block : blocks) cache.Give(block);  // the 1001st is freed (the sanitizer sees a leak otherwise)
  EXPECT_EQ(cache.GetSlotCount(), CFreeBlockCache::kMaxSlots);
  EXPECT_EQ(cache.GetCachedCount(), 1000u);
  EXPECT_EQ(cache.Take(16), blocks[0]);
  platform::HeapFree(blocks[0]);
}

TEST(FreeBlockCacheTest, BlockIsFreedWhenTheSlotsCannotGrow) {
  CFreeBlockCache cache;
  ScopedFault fault(Fault::kAllocation, 2);
  void* block = cache.Take(16);  // allocation 1
  cache.Give(block);             // allocation 2, the slot array, fails: block freed
  EXPECT_EQ(cache.GetSlotCount(), 0u);
}

TEST(CharListTest, AddKeepsCharactersDistinct) {
  CCharList list;
  EXPECT_TRUE(list.Add('a'));
  EXPECT_TRUE(list.Add(0x3042));
  // A duplicate counts as success but adds nothing.
  EXPECT_TRUE(list.Add('a'));
  EXPECT_EQ(list.GetCount(), 2u);
  EXPECT_TRUE(list.Contains(0x3042));
  EXPECT_FALSE(list.Contains('b'));
  {
    ScopedFault fault(Fault::kAllocation, 1);
    EXPECT_FALSE(list.Add('b'));
  }
  EXPECT_EQ(list.GetCount(), 2u);
  list.Free();
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_FALSE(list.Contains('a'));
}

// Stands in for the object file: plain u16 fields, characters unmapped.
class FakeObjectFile {
 public:
  bool WriteU16(uint16_t v) {
    words.push_back(v);
    return true;
  }
  bool WriteChar(uint16_t c) { return WriteU16(c); }
  bool ReadU16(uint16_t& v) {
    if (pos >= words.size()) return false;
    v = words[pos++];
    return true;
  }
  bool ReadChar(uint16_t& c) { return ReadU16(c); }
  // Each block starts with its length in bytes, rounded up to whole words: a length of 3 skips two
  // words. A zero length ends the run, and running out of words before it is a failure.
  bool SkipExtensionBlocks() {
    uint16_t n = 0;
    while (ReadU16(n)) {
      if (n == 0) return true;
      pos += (n + 1) / 2;
    }
    return false;
  }
  std::vector<uint16_t> words;
  size_t pos = 0;
};

TEST(CharListTest, StoredFormRoundTripsAndShortFieldFails) {
  CCharList list;
  list.Add('x');
  list.Add('y');
  FakeObjectFile file;
  ASSERT_TRUE(list.Write(file));
  // The count comes first, then the characters, and the closing 0 is the end mark that
  // SkipExtensionBlocks looks for.
  EXPECT_EQ(file.words, (std::vector<uint16_t>{2, 'x', 'y', 0}));

  CCharList back;
  // Writing does not move pos, so the same object can be read from its start.
  ASSERT_TRUE(back.Read(file));
  EXPECT_EQ(back.GetCount(), 2u);
  EXPECT_TRUE(back.Contains('x') && back.Contains('y'));

  FakeObjectFile damaged;
  damaged.words = {60000, 'a'};  // a count far beyond the field
  EXPECT_FALSE(back.Read(damaged));
  // The two earlier characters are gone and the one that could be read before the words ran out
  // remains.
  EXPECT_EQ(back.GetCount(), 1u);
}

}  // namespace
}  // namespace scx
