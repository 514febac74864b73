#include "text/TextMemory.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/FaultInjection.h"
#include "platform/GlobalMemory.h"
#include "text/Paragraph.h"

namespace scx {
namespace {

using platform::Fault;
using platform::ScopedFault;

struct Para {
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
  for (Para& para : paras) { ASSERT_EQ(para.p->InsertBytes(0, 30000, false, nullptr), 1); }
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(TextBlockCache::SlotOf(paras[i].p->TextBlock()), i == 0 ? -1 : int(i));
  EXPECT_EQ(TextBlockCache::SlotOf(paras[32].p->TextBlock()), 0);

  // The evicted block keeps its text and goes with its last region.
  GlobalHandle evicted = paras[0].p->TextBlock();
  uint8_t x = 'x';
  ASSERT_EQ(paras[0].p->WriteBytes(100, 1, &x), 1);
  EXPECT_EQ(paras[0].p->CopyText()[100], 'x');
  Para small;
  ASSERT_EQ(small.p->SetTextLength(8), 1);
  EXPECT_NE(small.p->TextBlock(), evicted);
  small.p->ReleaseText();
  paras[0].p->ReleaseText();
  EXPECT_EQ(platform::GlobalSize(evicted), 0u);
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
  ASSERT_EQ(b.p->SetTextLength(16), 1);
  EXPECT_EQ(b.p->StartUnit(), 1);
  EXPECT_EQ(b.p->CopyText()[7], 8);
  EXPECT_FALSE(TextBlockCache::IsUnitUsed(b.p->TextBlock(), 3));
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
    if (c.shareBlock) { ASSERT_EQ(neighbour.p->SetTextLength(8), 1); }
    std::vector<uint8_t> before = a.p->CopyText();
    GlobalHandle block = a.p->TextBlock();
    uint16_t start = a.p->StartUnit();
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

}  // namespace
}  // namespace scx

namespace scx {
namespace {

// Stands in for the file reader: the owed records land at the used bytes.
void DeliverParagraphEnd(CParagraph& paragraph) {
  const uint8_t end[] = {0x01, 0, 0, 0};
  paragraph.InsertBytes(paragraph.UsedBytes(), sizeof end, false, end);
}

TEST_F(TextMemoryTest, PendingContentArrivesBeforeTheGapOpens) {
  CParagraph::SetContentDelivery(&DeliverParagraphEnd);
  Para para;
  para.p->SetFlags(CParagraph::kContentPending);
  const uint8_t abc[] = {'a', 'b', 'c'};
  ASSERT_EQ(para.p->InsertBytes(0, sizeof abc, true, abc), 1);
  EXPECT_EQ(para.p->CopyText(), (std::vector<uint8_t>{'a', 'b', 'c', 0x01, 0, 0, 0}));
  EXPECT_FALSE(para.p->Flags() & CParagraph::kContentPending);
  CParagraph::SetContentDelivery(nullptr);
  para.p->ReleaseText();
}

}  // namespace
}  // namespace scx
