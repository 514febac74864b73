#include "core/object/SmallObjectPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace scx {
namespace {

class SmallObjectPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CSmallObjectPool::IsPooling()) GTEST_SKIP() << "plain new and delete in this build";
  }
  void TearDown() override {
    for (void* block : blocks_) pool_.Free(block, kSize);
    pool_.Trim();
  }
  // How many blocks of kSize a slab holds.
  static size_t PerSlab() {
    CSmallObjectPool probe{};
    std::vector<void*> taken;
    do taken.push_back(probe.Allocate(kSize));
    while (probe.SlabCount() < 2);
    for (void* block : taken) probe.Free(block, kSize);
    probe.Trim();
    return taken.size() - 1;
  }
  void* Take() {
    blocks_.push_back(pool_.Allocate(kSize));
    return blocks_.back();
  }
  void Give(size_t i) {
    pool_.Free(blocks_[i], kSize);
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
  }

  static constexpr size_t kSize = 88;
  CSmallObjectPool pool_{};
  std::vector<void*> blocks_;
};

TEST_F(SmallObjectPoolTest, BlocksOfAFreshSlabFollowEachOtherInTheOrderTaken) {
  const size_t perSlab = PerSlab();
  for (size_t i = 0; i < perSlab; ++i) Take();
  EXPECT_EQ(pool_.SlabCount(), 1u);
  for (size_t i = 1; i < perSlab; ++i)
    EXPECT_EQ(static_cast<char*>(blocks_[i]) - static_cast<char*>(blocks_[i - 1]), 88) << i;
}

TEST_F(SmallObjectPoolTest, AFreedBlockIsTakenAgainBeforeAnyNewSlab) {
  const size_t perSlab = PerSlab();
  for (size_t i = 0; i < 2 * perSlab; ++i) Take();
  ASSERT_EQ(pool_.SlabCount(), 2u);
  // One block of the first, full slab, and one of the current slab.
  void* first = blocks_[3];
  void* current = blocks_[perSlab + 5];
  Give(perSlab + 5);
  Give(3);
  EXPECT_EQ(Take(), current);
  EXPECT_EQ(Take(), first);
  EXPECT_EQ(pool_.SlabCount(), 2u);
  Take();
  EXPECT_EQ(pool_.SlabCount(), 3u);
}

TEST_F(SmallObjectPoolTest, EmptySlabsGoBackAndTheCurrentOneStartsAgainFromItsFirstBlock) {
  const size_t perSlab = PerSlab();
  for (size_t i = 0; i < 3 * perSlab; ++i) Take();
  ASSERT_EQ(pool_.SlabCount(), 3u);
  void* firstOfCurrent = blocks_[2 * perSlab];
  // Freed in an order unlike the order taken: middle slab first, then from
  // the back.
  for (size_t i = 0; i < perSlab; ++i) Give(perSlab);
  EXPECT_EQ(pool_.SlabCount(), 2u);
  while (!blocks_.empty()) Give(blocks_.size() - 1);
  EXPECT_EQ(pool_.SlabCount(), 1u);
  void* again = Take();
  EXPECT_EQ(again, firstOfCurrent);
  EXPECT_EQ(static_cast<char*>(Take()) - static_cast<char*>(again), 88);
  while (!blocks_.empty()) Give(0);
  pool_.Trim();
  EXPECT_EQ(pool_.SlabCount(), 0u);
}

TEST_F(SmallObjectPoolTest, SizesKeepTheirOwnSlabsAndLargeBlocksComeFromTheHeap) {
  struct Case {
    size_t size;
    size_t step;  // between two blocks taken in turn
    size_t align;
  };
  const Case cases[] = {{1, 8, 8}, {8, 8, 8}, {9, 16, 16}, {88, 88, 8}, {96, 96, 16}, {1024, 1024, 16}};
  for (const Case& c : cases) {
    CSmallObjectPool pool{};
    char* a = static_cast<char*>(pool.Allocate(c.size));
    char* b = static_cast<char*>(pool.Allocate(c.size));
    EXPECT_EQ(static_cast<size_t>(b - a), c.step) << c.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % c.align, 0u) << c.size;
    EXPECT_EQ(pool.SlabCount(), 1u) << c.size;
    pool.Free(a, c.size);
    pool.Free(b, c.size);
    pool.Trim();
  }
  CSmallObjectPool pool{};
  void* large = pool.Allocate(CSmallObjectPool::kLargestPooled + 1);
  EXPECT_EQ(pool.SlabCount(), 0u);
  pool.Free(large, CSmallObjectPool::kLargestPooled + 1);
  void* small = pool.Allocate(40);
  void* medium = pool.Allocate(200);
  EXPECT_EQ(pool.SlabCount(), 2u);
  pool.Free(small, 40);
  pool.Free(medium, 200);
  pool.Trim();
}

// A constructor that throws out of a nothrow new gives its block back
// without knowing its size: the next object of that size takes it again.
struct Throwing : CSmallPooled<CSmallObjectPool::Kind::kObjects> {
  explicit Throwing(bool fail) {
    if (fail) throw std::runtime_error("fails");
  }
  char bytes[200] = {};
};

struct Large : CSmallPooled<CSmallObjectPool::Kind::kObjects> {
  explicit Large(bool fail) {
    if (fail) throw std::runtime_error("fails");
  }
  char bytes[CSmallObjectPool::kLargestPooled * 2] = {};
};

TEST_F(SmallObjectPoolTest, AThrowingConstructorGivesItsBlockBack) {
  void* next = nullptr;
  {
    // Where the next block of this size would come from.
    auto* probe = new (std::nothrow) Throwing(false);
    next = probe;
    delete probe;
  }
  EXPECT_THROW((void)new (std::nothrow) Throwing(true), std::runtime_error);
  auto* after = new (std::nothrow) Throwing(false);
  EXPECT_EQ(static_cast<void*>(after), next);
  delete after;
  // A large block is not in any slab: it goes back to the heap.
  EXPECT_THROW((void)new (std::nothrow) Large(true), std::runtime_error);
  delete new Large(false);
}

}  // namespace
}  // namespace scx
