#include "platform/HandleTable.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace scx::platform {
namespace {

TEST(HandleTableTest, LiveHandlesAreDistinctAndNeverZero) {
  HandleTable table;
  int targets[3];
  std::set<Handle32> seen;
  std::vector<Handle32> live;
  for (int round = 0; round < 100; ++round) {
    for (int& t : targets) {
      Handle32 h = table.Add(&t, HandleKind::kObject);
      EXPECT_NE(h, kNoHandle);
      EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " handed out twice";
      live.push_back(h);
    }
    // Release every other one, so freed and live handles interleave.
    for (size_t i = 0; i < live.size(); i += 2) table.Remove(live[i], HandleKind::kObject);
    std::erase_if(live, [&](Handle32 h) { return !table.Resolve(h, HandleKind::kObject); });
  }
  EXPECT_EQ(table.LiveCount(), live.size());
}

TEST(HandleTableTest, StaleOrForeignHandlesResolveToNothing) {
  HandleTable table;
  int a = 0, b = 0;
  Handle32 h = table.Add(&a, HandleKind::kObject);
  EXPECT_EQ(table.Resolve(h, HandleKind::kObject), &a);
  EXPECT_EQ(table.Resolve(h, HandleKind::kGlobalMemory), nullptr);
  EXPECT_FALSE(table.Remove(h, HandleKind::kGlobalMemory));
  EXPECT_EQ(table.Resolve(kNoHandle, HandleKind::kObject), nullptr);

  EXPECT_TRUE(table.Retarget(h, HandleKind::kObject, &b));
  EXPECT_EQ(table.ResolveAs<int>(h, HandleKind::kObject), &b);

  EXPECT_TRUE(table.Remove(h, HandleKind::kObject));
  EXPECT_EQ(table.Resolve(h, HandleKind::kObject), nullptr);
  EXPECT_FALSE(table.Remove(h, HandleKind::kObject));
  EXPECT_FALSE(table.Retarget(h, HandleKind::kObject, &a));
  // A new entry does not take the released value.
  EXPECT_NE(table.Add(&b, HandleKind::kObject), h);
  // Given out again after the counter went round, the value resolves to
  // its new entry, not to the one resolved before it was released.
  table.SetNextForTesting(h);
  EXPECT_EQ(table.Add(&a, HandleKind::kText), h);
  EXPECT_EQ(table.Resolve(h, HandleKind::kText), &a);
  EXPECT_EQ(table.Resolve(h, HandleKind::kObject), nullptr);
}

TEST(HandleTableTest, CounterWrapSkipsZeroAndLiveHandles) {
  HandleTable table;
  int x = 0;
  Handle32 low = table.Add(&x, HandleKind::kObject);  // 1, still live after the wrap
  table.SetNextForTesting(0xFFFFFFFEu);
  EXPECT_EQ(table.Add(&x, HandleKind::kObject), 0xFFFFFFFEu);
  EXPECT_EQ(table.Add(&x, HandleKind::kObject), 0xFFFFFFFFu);
  Handle32 wrapped = table.Add(&x, HandleKind::kObject);
  EXPECT_NE(wrapped, kNoHandle);
  EXPECT_NE(wrapped, low);
  EXPECT_EQ(wrapped, low + 1);
}

}  // namespace
}  // namespace scx::platform
