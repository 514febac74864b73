/*
 * Exercises raising and catching through frames, the global-memory wrappers that raise on failure,
 * and a byte buffer that has to survive failed allocations. A raise first stores a copy of the
 * exception as the current one. If a try frame is running its region, the stack is then unwound
 * and Protect answers false; otherwise the raise returns to its caller, which must cope with an
 * empty result. Frames register themselves on one shared cleanup stack, so the tests compare its
 * top before and after a region. Scoped allocation faults produce the failures on demand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/containers/Blob.h"
#include "core/runtime/CleanupFrame.h"
#include "core/runtime/Exception.h"
#include "core/runtime/GlobalMemory.h"
#include "platform/FaultInjection.h"
#include "platform/GlobalMemory.h"

namespace scx {
namespace {

using platform::Fault;
using platform::ScopedFault;

// Answers 0 both when no exception is stored and when the stored one is of another class, so a
// match with a nonzero code also proves the class.
uint32_t CurrentMemoryCode() {
  auto* e = dynamic_cast<CMemoryException*>(GetCurrentException());
  return e ? e->GetCode() : 0;
}

TEST(GlobalMemoryWrapperTest, OptionsMapOntoBlockFlags) {
  // Option value 4 adds zeroing and 2 adds sharing, while the moveable flag is in each row; 6 is 4
  // + 2 and so yields all three flags.
  struct Case {
    uint32_t options, flags;
  } cases[] = {
      {0, platform::kGmemMoveable},
      {4, platform::kGmemMoveable | platform::kGmemZeroInit},
      {2, platform::kGmemMoveable | platform::kGmemShare},
      {6, platform::kGmemMoveable | platform::kGmemZeroInit | platform::kGmemShare},
  };
  for (const Case& c : cases) {
    GlobalHandle block = GlobalAllocBlock(c.options, 64);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(platform::GlobalAllocFlags(block), c.flags) << c.options;
    platform::GlobalFree(block);
  }
}

TEST(GlobalMemoryWrapperTest, ResizeZeroFillsGrowth) {
  GlobalHandle block = GlobalAllocOrThrow(0, 4);
  std::memcpy(platform::GlobalLock(block), "abcd", 4);
  platform::GlobalUnlock(block);
  // The handle has to stay the same while the block grows from 4 to 64 bytes, because the test
  // goes on using it and frees it once at the end.
  ASSERT_EQ(GlobalReAllocOrThrow(block, 64), block);
  auto* p = static_cast<uint8_t*>(platform::GlobalLock(block));
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
  // The block was allocated with options 0, without zeroing, so the zeros in bytes 4 to 63 must
  // come from the resize.
  for (int i = 4; i < 64; ++i) EXPECT_EQ(p[i], 0);
  platform::GlobalUnlock(block);
  platform::GlobalFree(block);
}

TEST(GlobalMemoryWrapperTest, FailuresRaiseTheirCodeAndAnswerNone) {
  // The allocation rows ignore the handle argument; it is there so that both kinds of call fit one
  // signature. No region is running, so the raise of 2 inside an OrThrow wrapper returns and the
  // wrapper's own raise of 3 replaces it.
  struct Case {
    const char* name;
    GlobalHandle (*call)(GlobalHandle);
    uint32_t code;
  } cases[] = {
      {"GlobalAllocBlock", [](GlobalHandle) { return GlobalAllocBlock(0, 16); }, 2},
      {"GlobalAllocOrThrow", [](GlobalHandle) { return GlobalAllocOrThrow(4, 16); }, 3},
      {"GlobalReAllocBlock", [](GlobalHandle b) { return GlobalReAllocBlock(b, 4096); }, 2},
      {"GlobalReAllocOrThrow", [](GlobalHandle b) { return GlobalReAllocOrThrow(b, 4096); }, 3},
  };
  GlobalHandle existing = GlobalAllocBlock(0, 8);
  for (const Case& c : cases) {
    // Armed afresh for each row and withdrawn at the end of the turn, so one row's failure cannot
    // leak into the next.
    ScopedFault fault(Fault::kAllocation, 1);
    EXPECT_EQ(c.call(existing), 0u) << c.name;
    EXPECT_EQ(CurrentMemoryCode(), c.code) << c.name;
    // No frame has taken the exception, so it still counts as current; after a catch the same
    // question is answered with false.
    EXPECT_TRUE(GetCurrentException()->IsCurrent());
  }
  EXPECT_EQ(platform::GlobalSize(existing), 8u);  // the failed resizes left it alone
  platform::GlobalFree(existing);
}

TEST(ExceptionTest, KindsAndCatches) {
  CException plain;
  CMemoryException memory(2);
  EXPECT_TRUE(plain.IsKindOf(kAnyExceptionKind));
  EXPECT_FALSE(plain.IsKindOf(kMemoryExceptionKind));
  EXPECT_TRUE(memory.IsKindOf(kAnyExceptionKind));
  EXPECT_TRUE(memory.IsKindOf(kMemoryExceptionKind));

  CTryFrame frame;
  ThrowException(memory);  // the frame's region is not running: the raise returns
  EXPECT_TRUE(frame.Catches(2));
  EXPECT_TRUE(frame.Catches(0));
  // The frame judges the latest stored exception, so its answer for 2 changes once the plain
  // exception has replaced the memory one.
  ThrowException(plain);
  EXPECT_FALSE(frame.Catches(2));
  EXPECT_TRUE(frame.Catches(0));
  EXPECT_FALSE(frame.WasCaught());
  // The current exception is a copy in the exception storage.
  EXPECT_EQ(static_cast<void*>(GetCurrentException()), GetExceptionStorage(1));
}

// Counts through a pointer to a variable outside the region, so the count can be read after the
// unwound objects are gone.
struct Tracker {
  explicit Tracker(int* counter) : destroyed(counter) {}
  ~Tracker() { ++*destroyed; }
  int* destroyed;
};

TEST(CleanupFrameTest, RaiseInRegionUnwindsToTryFrameRunningEveryDestructor) {
  CStack& stack = CCleanupFrame::CleanupStack();
  // The stack is shared by the whole process; a frame left behind by another test would spoil the
  // comparisons of its top.
  ASSERT_TRUE(stack.IsEmpty());
  int destroyed = 0;
  bool reachedAfterRaise = false;
  CTryFrame frame;
  EXPECT_EQ(stack.GetTop(), &frame);
  bool finished = frame.Protect([&] {
    Tracker outer(&destroyed);
    // This frame is a local of the region, so its destructor must take it off the stack during
    // unwinding, or the stack would keep a pointer to a dead object.
    CCleanupFrame cleanup;
    EXPECT_EQ(stack.GetTop(), &cleanup);
    CBlob blob;  // owns heap memory: the sanitizer reports it if its destructor is skipped
    blob.Resize(100);
    Tracker inner(&destroyed);
    // Armed after the blob has its 100 bytes, so the failure hits the global allocation and not
    // the blob.
    ScopedFault fault(Fault::kAllocation, 1);
    GlobalAllocOrThrow(0, 32);
    reachedAfterRaise = true;
  });
  EXPECT_FALSE(finished);
  EXPECT_FALSE(reachedAfterRaise);
  EXPECT_EQ(destroyed, 2);
  EXPECT_TRUE(frame.WasCaught());
  EXPECT_TRUE(frame.Catches(kMemoryExceptionKind));
  EXPECT_EQ(CurrentMemoryCode(), 2u);  // the inner wrapper's raise is the one caught
  // Being caught ends the exception's time as the current one, but the stored object can still be
  // read, as the code 2 above shows.
  EXPECT_FALSE(GetCurrentException()->IsCurrent());
  EXPECT_EQ(stack.GetTop(), &frame);  // the inner cleanup frame took itself off

  // A caught frame does not catch again: the raise now returns.
  CMemoryException again(3);
  ThrowException(again);
  EXPECT_EQ(CurrentMemoryCode(), 3u);
}

TEST(CleanupFrameTest, NestedRegionsCatchInnermostAndRegionWithoutRaiseFinishes) {
  CTryFrame outer;
  bool innerCaught = false;
  bool outerFinished = outer.Protect([&] {
    // The inner frame takes the raise, so the outer region simply runs on to its end and its
    // Protect answers true.
    CTryFrame inner;
    innerCaught = !inner.Protect([] {
      CException e;
      ThrowException(e);
    });
  });
  EXPECT_TRUE(outerFinished);
  EXPECT_TRUE(innerCaught);
  EXPECT_FALSE(outer.WasCaught());
  EXPECT_EQ(CCleanupFrame::CleanupStack().GetTop(), &outer);
}

TEST(CleanupFrameTest, RaiseFromDestructorDuringUnwindingReturns) {
  struct RaisesWhenDestroyed {
    // A destructor is noexcept by default, and this one runs while another exception is unwinding;
    // a C++ throw leaving it would end the process.
    ~RaisesWhenDestroyed() {
      CException e;
      ThrowException(e);  // must not start a second unwinding
    }
  };
  CTryFrame frame;
  EXPECT_FALSE(frame.Protect([] {
    RaisesWhenDestroyed r;
    CMemoryException e(2);
    ThrowException(e);
  }));
}

// The frames are locals: one still on the cleanup stack when the process
// exits is not the stack's to delete.
TEST(CleanupFrameDeathTest, ExitWithFramesOnTheStackIsClean) {
  // std::exit destroys static objects but not locals, so both frames are still registered while
  // the process shuts down. The check runs in a child process and expects status 0.
  EXPECT_EXIT(
      {
        CTryFrame frame;
        CCleanupFrame cleanup;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(BlobTest, ResizeFillAssign) {
  CBlob blob;
  EXPECT_EQ(blob.GetSize(), 0u);
  EXPECT_EQ(blob.GetData(), nullptr);
  ASSERT_TRUE(blob.Resize(5));
  // The size is set first and the bytes follow; the literal's terminator is not part of the blob,
  // whose size stays 5.
  ASSERT_TRUE(blob.Fill("hello"));
  uint8_t* data = blob.GetData();
  ASSERT_TRUE(blob.Resize(5));  // unchanged size keeps the buffer and contents
  EXPECT_EQ(blob.GetData(), data);
  CBlob copy;
  ASSERT_TRUE(copy.Assign(blob));
  EXPECT_EQ(copy.GetSize(), 5u);
  EXPECT_EQ(std::memcmp(copy.GetData(), "hello", 5), 0);
  ASSERT_TRUE(blob.Resize(0));
  EXPECT_EQ(blob.GetData(), nullptr);
  EXPECT_TRUE(CBlob::AcceptsKind(1));
  EXPECT_TRUE(CBlob::AcceptsKind(2));
  EXPECT_FALSE(CBlob::AcceptsKind(0));
  EXPECT_FALSE(CBlob::AcceptsKind(3));
}

TEST(BlobTest, FailedAllocationLeavesAnEmptyBlobThatRefusesFilling) {
  CBlob blob;
  blob.Resize(8);
  {
    ScopedFault fault(Fault::kAllocation, 1);
    // Unlike a failed resize of a global block, which keeps the old block, a failed Resize here
    // also gives up the 8 bytes the blob had.
    EXPECT_FALSE(blob.Resize(1000));
  }
  EXPECT_EQ(blob.GetData(), nullptr);
  EXPECT_EQ(blob.GetSize(), 0u);  // no size without bytes behind it
  CBlob source;
  source.Resize(3);
  source.Fill("abc");
  {
    // The source is filled before the fault is armed, so the allocation that fails is the one made
    // by Assign.
    ScopedFault fault(Fault::kAllocation, 1);
    EXPECT_FALSE(blob.Assign(source));
  }
  EXPECT_EQ(blob.GetSize(), 0u);
}

}  // namespace
}  // namespace scx
