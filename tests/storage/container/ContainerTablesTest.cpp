// The container library's internal tables: the TOC index and free space.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "storage/container/FreeSpace.h"
#include "storage/container/Records.h"
#include "storage/container/TocIndex.h"

namespace scx::container {
namespace {

CMPtr Alloc(CMSize size, CMRefCon) { return std::malloc(size); }
void Free(CMPtr p, CMRefCon) { std::free(p); }
// Swallows error reports, so an error shows only in what the library returns.
CMPtr Ignore(CMErrorNbr, ...) { return nullptr; }
// The session asks for its handlers by operation name. Error reporting and memory are answered
// here, and any other name gets null.
CMHandlerAddr Meta(CMType, const char* op) {
  if (!std::strcmp(op, "CMLib:ReportError")) return reinterpret_cast<CMHandlerAddr>(&Ignore);
  if (!std::strcmp(op, "CMLib:AllocMemory")) return reinterpret_cast<CMHandlerAddr>(&Alloc);
  if (!std::strcmp(op, "CMLib:FreeMemory")) return reinterpret_cast<CMHandlerAddr>(&Free);
  return nullptr;
}

// Gives each test its own session, from which the tables under test are built.
class ContainerTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { handle_ = CMStartSession(&Meta, nullptr); }
  void TearDown() override { CMEndSession(handle_, 1); }
  Session* session() { return ToSession(handle_); }
  CMSession handle_ = nullptr;
};

TEST_F(ContainerTablesTest, IndexHoldsExtremeIdsAndWalksInOrder) {
  Container container(session(), "test");
  TocIndex index(session(), &container);
  // The largest id goes in first, so the ascending walks below cannot simply reflect the order of
  // insertion. The index hands back these same addresses, so the array has to outlive its use.
  Object records[] = {{&container, 4294967295u, kObjPlain}, {&container, 1, kObjPlain}, {&container, 65536, kObjPlain}};
  std::vector<Object*> objects;
  for (Object& o : records) {
    index.Insert(o.id, &o);
    objects.push_back(&o);
  }
  EXPECT_EQ(index.Find(1), objects[1]);
  EXPECT_EQ(index.Find(65536), objects[2]);
  EXPECT_EQ(index.Find(4294967295u), objects[0]);
  // 2 and 65537 are direct neighbours of ids that are present, and must not be taken for them.
  EXPECT_EQ(index.Find(2), nullptr);
  EXPECT_EQ(index.Find(65537), nullptr);
  std::vector<uint32_t> walked;
  // Both bounds are included. The upper one is the largest 32-bit value, where a counter stepping
  // past it would wrap to 0.
  index.Walk(65536, 4294967295u, [&](Object* o) {
    walked.push_back(o->id);
    return true;
  });
  EXPECT_EQ(walked, (std::vector<uint32_t>{65536, 4294967295u}));
  walked.clear();
  // Neither bound is a stored id; the walk gives whatever lies between them.
  index.Walk(0, 70000, [&](Object* o) {
    walked.push_back(o->id);
    return true;
  });
  EXPECT_EQ(walked, (std::vector<uint32_t>{1, 65536}));
  index.Clear(65536);
  EXPECT_EQ(index.Find(65536), nullptr);
}

TEST_F(ContainerTablesTest, FreedRangesJoinWhenTheyTouch) {
  FreeSpace free(session(), nullptr);
  free.Add(100, 10);
  free.Add(110, 10);
  ASSERT_EQ(free.Ranges().size(), 1u);
  EXPECT_EQ(free.Ranges()[0].offset, 100u);
  EXPECT_EQ(free.Ranges()[0].length, 20u);
  // Ends at 95 + 5 = 100, where the existing range starts, so that range grows at its front to
  // 95..120.
  free.Add(95, 5);
  EXPECT_EQ(free.Ranges()[0].offset, 95u);
  EXPECT_EQ(free.Ranges()[0].length, 25u);
  free.Add(200, 10);
  free.Add(150, 60);  // reaches the range at 200 and swallows it
  ASSERT_EQ(free.Ranges().size(), 2u);
  EXPECT_EQ(free.Ranges()[1].offset, 150u);
  EXPECT_EQ(free.Ranges()[1].length, 60u);
  free.Add(100, 5);  // already free
  // The last Add lay inside 95..120 and must not be counted twice, so the total stays at 85.
  EXPECT_EQ(free.DeletedBytes(), 25u + 60u);
}

// A request that accepts a part takes a smaller range only if it has at least 128 bytes and a
// quarter of the request. 100 for 200 is more than a quarter but under 128, so it is refused,
// while 100 for 100 is the whole request and passes. With kAll only a full fit will do.
TEST_F(ContainerTablesTest, AllocationTakesPiecesOnlyOfLargeRequests) {
  struct Case {
    uint32_t range, request;
    FreeSpace::Need need;
    uint32_t given;  // 0: refused
  };
  // clang-format off
  const Case cases[] = {
      {150, 600, FreeSpace::Need::kSome, 150},  // at least 600 / 4
      {100, 200, FreeSpace::Need::kSome, 0},    // less than 128
      {128, 200, FreeSpace::Need::kSome, 128},
      {100, 100, FreeSpace::Need::kSome, 100},
      {150, 600, FreeSpace::Need::kAll, 0},
      {700, 600, FreeSpace::Need::kAll, 600},
  };
  // clang-format on
  for (const Case& k : cases) {
    // A new table for each case, so that nothing left from the case before can serve the request.
    FreeSpace free(session(), nullptr);
    free.Add(1000, k.range);
    uint32_t offset = 0, length = 0;
    bool got = free.Allocate(k.request, k.need, offset, length);
    EXPECT_EQ(got, k.given != 0) << k.range << " for " << k.request;
    if (!got) continue;
    EXPECT_EQ(offset, 1000u);
    EXPECT_EQ(length, k.given);
    // What was not given stays free: 700 - 600 leaves 100.
    EXPECT_EQ(free.DeletedBytes(), k.range - k.given);
  }
}

TEST_F(ContainerTablesTest, ShortRangesAreDroppedBeforeATocIsWritten) {
  FreeSpace free(session(), nullptr);
  free.Add(10, 8);
  free.Add(100, 9);
  free.AddPending(300, 20);
  // Pending ranges join the free ones only here; without this step the range at 300 would be
  // missing from the count below.
  free.MergePending();
  // Eight bytes are too short to keep and nine are enough, so the range at 10 goes and those at
  // 100 and 300 stay.
  free.DropShortRanges();
  ASSERT_EQ(free.Ranges().size(), 2u);
  EXPECT_EQ(free.Ranges()[0].offset, 100u);
  free.DropFrom(305);  // cut to 5 bytes: too short to keep
  ASSERT_EQ(free.Ranges().size(), 1u);
}

}  // namespace
}  // namespace scx::container
