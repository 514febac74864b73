#include "core/object/ObjectIdIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace scx {
namespace {

class ObjectIdIndexTest : public ::testing::Test {
 protected:
  CObjectHandle* Add(uint32_t low, uint16_t high) {
    nodes_.push_back(std::make_unique<CObjectHandle>());
    CObjectHandle* node = nodes_.back().get();
    node->SetId(CObjectId{low, high});
    index_.Insert(node);
    return node;
  }
  std::vector<CObjectId> InOrder() const {
    std::vector<CObjectId> ids;
    index_.ForEach([&](CObjectHandle* n) {
      ids.push_back(n->Id());
      return false;
    });
    return ids;
  }
  void ExpectBalanced() const {
    size_t n = index_.Count();
    ASSERT_TRUE(index_.IsValidRedBlack());
    EXPECT_LE(index_.Height(), 2 * std::log2(static_cast<double>(n) + 1) + 1e-9) << n;
  }

  CObjectIdIndex index_;
  std::vector<std::unique_ptr<CObjectHandle>> nodes_;
};

TEST_F(ObjectIdIndexTest, OrdersByHighPartThenLowPartUnsigned) {
  Add(0x00000005, 2);
  Add(0xFFFFFFFF, 1);
  Add(0x80000000, 1);
  Add(0x00000001, 1);
  Add(0x00000000, 3);
  std::vector<CObjectId> expected{{1, 1}, {0x80000000, 1}, {0xFFFFFFFF, 1}, {5, 2}, {0, 3}};
  EXPECT_EQ(InOrder(), expected);
  EXPECT_EQ(index_.Find(CObjectId{0x80000000, 1})->Id(), (CObjectId{0x80000000, 1}));
  EXPECT_EQ(index_.Find(CObjectId{0x80000000, 2}), nullptr);
  EXPECT_TRUE(index_.Search(CObjectId{7, 7})->IsNil());
}

TEST_F(ObjectIdIndexTest, AscendingInsertsStayBalanced) {
  for (uint32_t i = 1; i <= 4096; ++i) Add(i, 1);
  ExpectBalanced();
  EXPECT_EQ(index_.Count(), 4096u);
}

TEST_F(ObjectIdIndexTest, RemovingTheRootOfThreeKeepsTheOtherTwo) {
  Add(1, 1);
  Add(2, 1);
  Add(3, 1);
  CObjectId root = index_.Root()->Id();
  CObjectHandle* removed = index_.Remove(root);
  ASSERT_NE(removed, nullptr);
  EXPECT_TRUE(removed->left->IsNil() && removed->right->IsNil());
  EXPECT_EQ(index_.Count(), 2u);
  EXPECT_TRUE(index_.IsValidRedBlack());
  EXPECT_EQ(index_.Find(root), nullptr);
  EXPECT_EQ(index_.Remove(root), nullptr);
}

// Ids repeat in damaged files; rotations may then put a node on the left of
// another of the same id. Each such node is still taken out exactly.
TEST_F(ObjectIdIndexTest, NodesOfARepeatedIdAreEachRemovedWhereverRotationsPutThem) {
  std::vector<CObjectHandle*> repeated;
  for (uint32_t i = 1; i <= 64; ++i) {
    repeated.push_back(Add(7, 1));
    Add(i, 2);
  }
  ExpectBalanced();
  for (CObjectHandle* node : repeated) {
    ASSERT_TRUE(index_.RemoveNode(node));
    EXPECT_TRUE(node->left->IsNil() && node->right->IsNil());
    ASSERT_TRUE(index_.IsValidRedBlack());
  }
  EXPECT_EQ(index_.Count(), 64u);
  EXPECT_EQ(index_.Find(CObjectId{7, 1}), nullptr);
}

// Lookups answer again from the handles found lately; a removed handle must
// never be answered from there, nor a handle of a repeated id other than the
// one left in the tree.
TEST_F(ObjectIdIndexTest, LookupsAfterRemovalsAnswerOnlyWhatTheTreeHolds) {
  std::vector<CObjectHandle*> added;
  for (uint16_t high = 1; high <= 100; ++high) added.push_back(Add(1700000000u, high));
  for (int round = 0; round < 2; ++round) {
    for (CObjectHandle* node : added) ASSERT_EQ(index_.Find(node->Id()), node);
  }
  const CObjectId removed = added[49]->Id();
  ASSERT_EQ(index_.Find(removed), added[49]);
  ASSERT_EQ(index_.Remove(removed), added[49]);
  EXPECT_EQ(index_.Find(removed), nullptr);
  ASSERT_EQ(index_.Find(added[59]->Id()), added[59]);
  ASSERT_TRUE(index_.RemoveNode(added[59]));
  EXPECT_EQ(index_.Find(added[59]->Id()), nullptr);
  CObjectHandle* again = Add(removed.low, removed.high);
  EXPECT_EQ(index_.Find(removed), again);

  CObjectHandle* first = Add(7, 3);
  EXPECT_EQ(index_.Find(CObjectId{7, 3}), first);
  CObjectHandle* second = Add(7, 3);
  CObjectHandle* found = index_.Find(CObjectId{7, 3});
  ASSERT_TRUE(found == first || found == second);
  ASSERT_TRUE(index_.RemoveNode(found));
  EXPECT_EQ(index_.Find(CObjectId{7, 3}), found == first ? second : first);
  for (CObjectHandle* node : added) {
    if (node != added[49] && node != added[59]) {
      EXPECT_EQ(index_.Find(node->Id()), node);
    }
  }
}

TEST_F(ObjectIdIndexTest, StaysBalancedThroughRandomInsertsAndRemoves) {
  std::mt19937 random(12345);
  std::vector<CObjectId> live;
  for (int round = 0; round < 20000; ++round) {
    if (live.empty() || random() % 3 != 0) {
      CObjectId id{static_cast<uint32_t>(random()), static_cast<uint16_t>(random() % 8)};
      if (index_.Find(id)) continue;
      Add(id.low, id.high);
      live.push_back(id);
    } else {
      size_t at = random() % live.size();
      ASSERT_NE(index_.Remove(live[at]), nullptr);
      live[at] = live.back();
      live.pop_back();
    }
    if (round % 500 == 0) ExpectBalanced();
  }
  ExpectBalanced();
  std::sort(live.begin(), live.end());
  EXPECT_EQ(InOrder(), live);
}

// Large indexes answer a search for an id they never held without a
// descent; every id they hold must still be found, through the growth from
// small to large, removals and repeated ids.
TEST_F(ObjectIdIndexTest, FindsEveryHeldIdAndNoOtherAsTheIndexGrowsAndShrinks) {
  std::mt19937 random(4711);
  std::vector<CObjectId> live;
  std::vector<CObjectId> gone;
  auto expectFound = [&](size_t step) {
    for (const CObjectId& id : live) {
      CObjectHandle* found = index_.Find(id);
      ASSERT_NE(found, nullptr) << step;
      EXPECT_EQ(found->Id(), id);
    }
    for (const CObjectId& id : gone) {
      if (std::find(live.begin(), live.end(), id) == live.end()) { EXPECT_EQ(index_.Find(id), nullptr) << step; }
    }
  };
  // Ids as a manager hands them out (one stamp, a rising counter), some
  // repeated as a damaged file may repeat them, then random ones.
  for (size_t i = 0; i < 9000; ++i) {
    CObjectId id = i < 6000 ? CObjectId{1700000000u, static_cast<uint16_t>(i + 1)}
                            : CObjectId{static_cast<uint32_t>(random()), static_cast<uint16_t>(random())};
    if (i % 97 == 0 && !live.empty()) id = live[random() % live.size()];
    Add(id.low, id.high);
    live.push_back(id);
    if (i % 3 == 2) {
      size_t at = random() % live.size();
      ASSERT_NE(index_.Remove(live[at]), nullptr);
      gone.push_back(live[at]);
      live[at] = live.back();
      live.pop_back();
    }
    if (i == 500 || i == 1600 || i % 2000 == 1999) expectFound(i);
  }
  expectFound(9000);
  for (uint16_t high = 1; high < 2000; ++high) EXPECT_EQ(index_.Find(CObjectId{1700000001u, high}), nullptr);
  ExpectBalanced();
}

TEST_F(ObjectIdIndexTest, WalkStartsAgainWhenTheTreeChangesUnderIt) {
  for (uint32_t i = 1; i <= 50; ++i) Add(i * 2, 1);
  int walks = 0;
  int visitsInLastWalk = 0;
  bool inserted = false;
  index_.WalkUntilSettled(CObjectIdIndex::Order::kPreOrder, [&](CObjectHandle* node) -> uint16_t {
    if (node == index_.Root()) {  // a pre-order walk starts at the root
      ++walks;
      visitsInLastWalk = 0;
    }
    ++visitsInLastWalk;
    // Loading one object registers a new handle.
    if (!inserted && node->Id().low == 40) {
      inserted = true;
      Add(41, 1);
    }
    return 0;
  });
  EXPECT_EQ(walks, 2);
  EXPECT_EQ(visitsInLastWalk, 51);
}

}  // namespace
}  // namespace scx
