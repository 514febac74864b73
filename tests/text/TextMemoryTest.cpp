/*
 * Exercises the memory behind paragraph text: regions cut in units from blocks, the cache that
 * lets paragraphs share blocks, and the bitmap search that finds room. The paragraph tests change
 * lengths and bytes, then read the outcome back from TextBlockCache; the FirstFitTest cases mark
 * units directly and compare FindFreeUnits with a plain scan. The cache is shared by the whole
 * process, so the fixture requires it to be empty before and after a test. Expected slot and start
 * numbers hold only from that state.
 */
#include "text/TextMemory.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/FaultInjection.h"
#include "platform/GlobalMemory.h"
#include "text/Paragraph.h"

namespace scx {
namespace {

using platform::Fault;
using platform::ScopedFault;

struct Para {
  // ref is declared before p and so is initialized first; its handle is ready when p is looked up.
  // p is a plain pointer, kept good by ref.
  Para() : ref(CParagraph::Create()), p(CParagraph::FromHandle(ref.Handle())) {}
  CObjRef ref;
  CParagraph* p;
};

class TextMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TextBlockCache::BlocksCached(), 0u) << "an earlier test left regions behind"; }
  void TearDown() override { EXPECT_EQ(TextBlockCache::BlocksCached(), 0u); }
};

TEST_F(TextMemoryTest, EmptyParagraphsShareOneBlockUnitByUnit) {
  Para a, b;
  // A length of 0 still takes one unit, which is why b starts at unit 2. Unit 0 counts as used
  // although neither region starts there.
  ASSERT_EQ(a.p->SetTextLength(0), 1);
  ASSERT_EQ(b.p->SetTextLength(0), 1);
  EXPECT_EQ(a.p->TextBlock(), b.p->TextBlock());
  EXPECT_EQ(a.p->StartUnit(), 1);
  EXPECT_EQ(b.p->StartUnit(), 2);
  EXPECT_EQ(platform::GlobalSize(a.p->TextBlock()), kSharedTextBlockBytes);
  EXPECT_EQ(TextBlockCache::UseCount(a.p->TextBlock()), 2);
  EXPECT_TRUE(TextBlockCache::IsUnitUsed(a.p->TextBlock(), 0));

  // A length that rounds to the same units keeps the region.
  ASSERT_EQ(a.p->SetTextLength(5), 1);
  EXPECT_EQ(a.p->StartUnit(), 1);
  EXPECT_EQ(a.p->UsedBytes(), 5);
  GlobalHandle block = a.p->TextBlock();
  a.p->ReleaseText();
  EXPECT_FALSE(TextBlockCache::IsUnitUsed(block, 1));
  b.p->ReleaseText();
  EXPECT_EQ(TextBlockCache::SlotOf(block), -1);
  EXPECT_EQ(platform::GlobalSize(block), 0u);  // freed with its last region
}

TEST_F(TextMemoryTest, LargeRegionsGetABlockOutsideTheCache) {
  Para a;
  // With units of 8 bytes, 32752 bytes is 4094 units and gets a block of its own; 32744 bytes,
  // 4093 units, still goes into a cached block.
  ASSERT_EQ(a.p->SetTextLength(32752), 1);
  EXPECT_EQ(TextBlockCache::SlotOf(a.p->TextBlock()), -1);
  EXPECT_EQ(platform::GlobalSize(a.p->TextBlock()), 32768u);
  EXPECT_EQ(a.p->StartUnit(), 1);

  Para b;
  ASSERT_EQ(b.p->SetTextLength(32744), 1);
  EXPECT_NE(TextBlockCache::SlotOf(b.p->TextBlock()), -1);
  // Growing its only region past the cache limit takes the block out.
  ASSERT_EQ(b.p->SetTextLength(40000), 1);
  EXPECT_EQ(TextBlockCache::SlotOf(b.p->TextBlock()), -1);
  EXPECT_EQ(platform::GlobalSize(b.p->TextBlock()), 40008u);
  EXPECT_EQ(b.p->SetTextLength(CParagraph::kTextLimit), 0);
  EXPECT_EQ(b.p->UsedBytes(), 40000);
}

TEST_F(TextMemoryTest, TheThirtyThirdBlockTakesDescriptorZero) {
  std::vector<Para> paras(33);
  // 30000 bytes is 3750 units, so a block with one such region has no room for a second and 33
  // paragraphs need 33 blocks. With 32 slots, the last block pushes out the one in slot 0.
  for (Para& para : paras) { ASSERT_EQ(para.p->InsertBytes(0, 30000, false, nullptr), 1); }
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(TextBlockCache::SlotOf(paras[i].p->TextBlock()), i == 0 ? -1 : int(i));
  EXPECT_EQ(TextBlockCache::SlotOf(paras[32].p->TextBlock()), 0);

  // The evicted block keeps its text and goes with its last region.
  GlobalHandle evicted = paras[0].p->TextBlock();
  uint8_t x = 'x';
  ASSERT_EQ(paras[0].p->WriteBytes(100, 1, &x), 1);
  EXPECT_EQ(paras[0].p->CopyText()[100], 'x');
  Para small;
  // The evicted block still has free units, but being out of the cache it is no candidate for a
  // new region.
  ASSERT_EQ(small.p->SetTextLength(8), 1);
  EXPECT_NE(small.p->TextBlock(), evicted);
  small.p->ReleaseText();
  paras[0].p->ReleaseText();
  EXPECT_EQ(platform::GlobalSize(evicted), 0u);
  // paras[0] was released above, so ReleaseText has to accept a paragraph that has no region left.
  for (Para& para : paras) para.p->ReleaseText();
}

TEST_F(TextMemoryTest, GrowingIntoTakenUnitsMovesToTheFirstRunThatFits) {
  Para a, b, c;
  ASSERT_EQ(a.p->SetTextLength(16), 1);  // units 1-2
  ASSERT_EQ(b.p->SetTextLength(8), 1);   // unit 3
  ASSERT_EQ(c.p->SetTextLength(8), 1);   // unit 4
  std::vector<uint8_t> text(16);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(b.p->WriteBytes(0, 8, text.data()), 1);
  a.p->ReleaseText();  // units 1-2 free again
  // b would need units 3-4, but c holds 4. The text moves to units 1-2 and unit 3 is given back.
  // Byte 7 is the last one written, so finding 8 there shows that the copy reached the end.
  ASSERT_EQ(b.p->SetTextLength(16), 1);
  EXPECT_EQ(b.p->StartUnit(), 1);
  EXPECT_EQ(b.p->CopyText()[7], 8);
  EXPECT_FALSE(TextBlockCache::IsUnitUsed(b.p->TextBlock(), 3));
  // Units 1-3, b's own two and a free one, are too short for five, so the region goes past c to
  // units 5-9.
  ASSERT_EQ(b.p->SetTextLength(40), 1);  // units 1-5, 4 is taken
  EXPECT_EQ(b.p->StartUnit(), 5);
  EXPECT_EQ(b.p->CopyText()[0], 1);
  EXPECT_TRUE(TextBlockCache::IsUnitUsed(b.p->TextBlock(), 4));
  EXPECT_FALSE(TextBlockCache::IsUnitUsed(b.p->TextBlock(), 1));
  b.p->ReleaseText();
  c.p->ReleaseText();
}

TEST_F(TextMemoryTest, AFailedAllocationLeavesTheTextAsItWas) {
  // Each step in turn: a new block, a block of its own, the only user's
  // block grown in place, a shared block left for a new one.
  struct Case {
    uint32_t before;
    uint32_t insert;
    bool shareBlock;
  } cases[] = {{0, 10, false}, {0, 33000, false}, {30000, 10000, false}, {100, 32700, true}};
  for (const Case& c : cases) {
    Para a, neighbour;
    if (c.before) { ASSERT_EQ(a.p->InsertBytes(0, c.before, false, nullptr), 1); }
    // A second region in a's block rules out growing that block for a alone: 100 + 32700 bytes no
    // longer fits a cached block, so a has to move out.
    if (c.shareBlock) { ASSERT_EQ(neighbour.p->SetTextLength(8), 1); }
    std::vector<uint8_t> before = a.p->CopyText();
    GlobalHandle block = a.p->TextBlock();
    uint16_t start = a.p->StartUnit();
    // Fails the first allocation, then the second, and so on, until a try in which the nth is not
    // reached; that one must succeed and ends the loop. A failed try has to leave the paragraph as
    // it was, so the next starts from the same state without a reset.
    for (uint64_t nth = 1;; ++nth) {
      uint16_t done;
      {
        ScopedFault fault(Fault::kAllocation, nth);
        done = a.p->InsertBytes(0, c.insert, false, nullptr);
        if (platform::FaultHitCount(Fault::kAllocation) == 0) {
          ASSERT_EQ(done, 1);
          break;
        }
      }
      EXPECT_EQ(done, 0) << c.insert;
      EXPECT_EQ(a.p->CopyText(), before);
      EXPECT_EQ(a.p->TextBlock(), block);
      EXPECT_EQ(a.p->StartUnit(), start);
    }
    EXPECT_EQ(a.p->UsedBytes(), c.before + c.insert);
    a.p->ReleaseText();
    neighbour.p->ReleaseText();
  }
}

// First fit read straight off the bitmaps, unit by unit: the answer the
// word-wise search must give.
bool FirstFitUnitByUnit(uint32_t units, GlobalHandle& block, uint16_t& start) {
  for (size_t slot = 0; slot < kTextBlockCacheSize; ++slot) {
    GlobalHandle candidate = TextBlockCache::BlockAt(slot);
    if (!candidate) continue;
    // The count restarts with each block, so a run cannot join the end of one block to the start
    // of the next.
    uint32_t run = 0;
    for (uint32_t unit = 0; unit < kTextBlockUnits; ++unit) {
      run = TextBlockCache::IsUnitUsed(candidate, unit) ? 0 : run + 1;
      // With 60-66 free and 7 units wanted, the run reaches 7 at unit 66 and starts at 66 + 1 - 7
      // = 60. units must be at least 1.
      if (run == units) {
        block = candidate;
        start = static_cast<uint16_t>(unit + 1 - units);
        return true;
      }
    }
  }
  return false;
}

// Two cached blocks, each with unit 0 and one region at unit 1, whose other
// units a case marks as it likes.
class FirstFitTest : public TextMemoryTest {
 protected:
  void SetUp() override {
    TextMemoryTest::SetUp();
    for (GlobalHandle& block : blocks_) {
      uint16_t start = 0;
      ASSERT_EQ(AllocateTextRegion(block, start, kTextUnitBytes, false), 1);
      // A start of 1 both times shows that the second call opened another block; in the first one
      // the next free unit would be 2.
      ASSERT_EQ(start, 1);
    }
  }
  void TearDown() override {
    for (GlobalHandle block : blocks_) {
      // Units marked by a case have no region behind them. Freeing the one real region must still
      // drop the block, which the base TearDown then checks.
      MarkUnits(block, 2, kTextBlockUnits, true);
      FreeTextRegion(block, 1, kTextUnitBytes);
    }
    TextMemoryTest::TearDown();
  }
  // Every unit from 2 on taken, then the given runs [first, end) freed.
  void Layout(GlobalHandle block, std::initializer_list<std::pair<uint32_t, uint32_t>> freeRuns) {
    // The count reaches two units past the block's end and relies on MarkUnits cutting it there.
    MarkUnits(block, 2, kTextBlockUnits, true);
    for (auto [first, end] : freeRuns) MarkUnits(block, first, end - first, false);
  }
  void ExpectSameAnswers(const char* what) {
    for (uint32_t units : {1u, 2u, 3u, 7u, 31u, 32u, 33u, 63u, 64u, 65u, 100u, 129u, 1000u, 4093u}) {
      GlobalHandle expectedBlock = 0, block = 0;
      uint16_t expectedStart = 0, start = 0;
      const bool expected = FirstFitUnitByUnit(units, expectedBlock, expectedStart);
      ASSERT_EQ(FindFreeUnits(units, block, start), expected) << what << ", " << units << " units";
      if (!expected) continue;
      EXPECT_EQ(block, expectedBlock) << what << ", " << units << " units";
      EXPECT_EQ(start, expectedStart) << what << ", " << units << " units";
    }
  }
  GlobalHandle blocks_[2] = {};
};

TEST_F(FirstFitTest, RunsAcrossWordsAndAtTheEdgesOfABlock) {
  GlobalHandle a = blocks_[0], b = blocks_[1];
  // With 60-67 free, four units lie in each of two 64-unit words; 63-128 covers the word 64-127
  // whole. Of 10-11 and 14-39, a request for 3 must skip the first run. Six free units at the end
  // of a and six at the start of b must not answer a request for 7.
  struct Case {
    const char* what;
    std::initializer_list<std::pair<uint32_t, uint32_t>> inA, inB;
  } cases[] = {
      {"everything free", {{2, kTextBlockUnits}}, {{2, kTextBlockUnits}}},
      {"nothing free", {}, {}},
      {"a run across two words", {{60, 68}}, {}},
      {"a run across a whole word", {{63, 129}}, {}},
      {"a run that ends the block", {{4000, kTextBlockUnits}}, {}},
      {"a short run before a long one in the same word", {{10, 12}, {14, 40}}, {}},
      {"one unit taken in a long run", {{2, 128}, {129, 300}}, {}},
      {"runs exactly as long as the requests", {{3, 4}, {60, 67}, {128, 192}, {200, 265}}, {{2, 4095}}},
      {"the end of one block and the start of the next", {{4090, kTextBlockUnits}}, {{2, 8}}},
      {"the first block too full, the second not", {{5, 9}, {70, 75}}, {{2, 200}}},
  };
  for (const Case& c : cases) {
    Layout(a, c.inA);
    Layout(b, c.inB);
    ExpectSameAnswers(c.what);
  }
}

TEST_F(FirstFitTest, RandomLayoutsGetTheAnswersOfAUnitByUnitScan) {
  std::mt19937 random(37);
  // At 0.3 long runs are rare; at 0.999 about four units of a block are taken, so requests for
  // hundreds of units can still find room.
  for (double freeShare : {0.3, 0.7, 0.95, 0.999}) {
    std::bernoulli_distribution isFree(freeShare);
    for (int round = 0; round < 20; ++round) {
      for (GlobalHandle block : blocks_) {
        Layout(block, {});
        for (uint32_t unit = 2; unit < kTextBlockUnits; ++unit)
          if (isFree(random)) MarkUnits(block, unit, 1, false);
      }
      ExpectSameAnswers("random");
    }
  }
}

TEST_F(FirstFitTest, MarkingSpansSetsExactlyThoseUnitsAndKeepsTheFreeCount) {
  GlobalHandle a = blocks_[0];
  Layout(a, {});
  Layout(blocks_[1], {});
  // Spans across word ends and cut at the block's end; marking a unit as
  // it already is changes no count.
  for (int twice = 0; twice < 2; ++twice) {
    // Frees 62-131, takes 100-104 back and frees 4090 to the end, which leaves 62-99, 105-131 and
    // 4090 onwards free.
    MarkUnits(a, 62, 70, false);
    MarkUnits(a, 100, 5, true);
    MarkUnits(a, 4090, 100, false);
  }
  for (uint32_t unit = 0; unit < kTextBlockUnits; ++unit) {
    const bool free = (unit >= 62 && unit < 100) || (unit >= 105 && unit < 132) || unit >= 4090;
    ASSERT_EQ(TextBlockCache::IsUnitUsed(a, unit), !free) << unit;
  }
  // Only units 62-99 left free: a block showing fewer free units than
  // that would be passed.
  MarkUnits(a, 105, 27, true);
  MarkUnits(a, 4090, 6, true);
  GlobalHandle block = 0;
  uint16_t start = 0;
  // 62-99 is 38 units: the exact fit must be found and one unit more must not. The other block is
  // full, so it cannot answer instead.
  ASSERT_TRUE(FindFreeUnits(38, block, start));
  EXPECT_EQ(block, a);
  EXPECT_EQ(start, 62);
  EXPECT_FALSE(FindFreeUnits(39, block, start));
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

// Stands in for the file reader: the owed records land at the used bytes.
void DeliverParagraphEnd(CParagraph& paragraph) {
  const uint8_t end[] = {0x01, 0, 0, 0};
  // kContentPending is left set here, so the flag check in the test below shows that InsertBytes
  // clears it.
  paragraph.InsertBytes(paragraph.UsedBytes(), sizeof end, false, end);
}

TEST_F(TextMemoryTest, PendingContentArrivesBeforeTheGapOpens) {
  CParagraph::SetContentDelivery(&DeliverParagraphEnd);
  Para para;
  para.p->SetFlags(CParagraph::kContentPending);
  const uint8_t abc[] = {'a', 'b', 'c'};
  // The delivery puts the end record into the empty paragraph, and the three bytes go in at offset
  // 0, ahead of it.
  ASSERT_EQ(para.p->InsertBytes(0, sizeof abc, true, abc), 1);
  EXPECT_EQ(para.p->CopyText(), (std::vector<uint8_t>{'a', 'b', 'c', 0x01, 0, 0, 0}));
  EXPECT_FALSE(para.p->Flags() & CParagraph::kContentPending);
  // The hook is static and would otherwise stay in place for later tests.
  CParagraph::SetContentDelivery(nullptr);
  para.p->ReleaseText();
}

}  // namespace
}  // namespace scx
