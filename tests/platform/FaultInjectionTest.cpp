/*
 * Checks the counting behind injected faults, first by asking ShouldFail directly and then through
 * the heap functions that consult it. An armed fault belongs to one kind of operation and lasts
 * until its scope ends.
 */
#include "platform/FaultInjection.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Heap.h"

namespace scx::platform {
namespace {

std::vector<bool> Outcomes(Fault fault, int times) {
  std::vector<bool> failed;
  for (int i = 0; i < times; ++i) failed.push_back(ShouldFail(fault));
  return failed;
}

TEST(FaultInjectionTest, OnceFailsOnlyTheNthAndStickyEveryOneFromIt) {
  {
    ScopedFault fault(Fault::kWrite, 3);
    EXPECT_EQ(Outcomes(Fault::kWrite, 5), (std::vector<bool>{false, false, true, false, false}));
    // Counting goes on after the hit: five operations, of which only the third failed.
    EXPECT_EQ(FaultOperationCount(Fault::kWrite), 5u);
    EXPECT_EQ(FaultHitCount(Fault::kWrite), 1u);
    EXPECT_EQ(Outcomes(Fault::kRead, 3), (std::vector<bool>{false, false, false}));
  }
  {
    ScopedFault fault(Fault::kRead, 2, FaultPersistence::kSticky);
    EXPECT_EQ(Outcomes(Fault::kRead, 4), (std::vector<bool>{false, true, true, true}));
  }
  EXPECT_EQ(Outcomes(Fault::kRead, 2), (std::vector<bool>{false, false}));
}

TEST(FaultInjectionTest, ArmedAllocationFailsTheHeap) {
  ScopedFault fault(Fault::kAllocation, 2);
  void* first = HeapAllocate(16);
  void* second = HeapAllocate(16);
  void* third = HeapAllocate(16);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  // A failed reallocation keeps the old block.
  ArmFault(Fault::kAllocation, 1);
  // Arming again starts a new count, so the three allocations above don't matter and the next one
  // fails. The old block still has to be freed here.
  EXPECT_EQ(HeapReallocate(first, 64), nullptr);
  HeapFree(first);
  HeapFree(third);
}

}  // namespace
}  // namespace scx::platform
