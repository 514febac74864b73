// A host's view of the library: only the public header and the shared library.
#include <gtest/gtest.h>

#include "ScxApi.h"

namespace {

constexpr intptr_t kUnknownPrimitive = 4321;
constexpr intptr_t kGetProperty = 10;
constexpr intptr_t kPropertyTargetKind = 84;

class Session : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SCXInitialize(), 1); }
  void TearDown() override { SCXTerminate(); }
};

TEST(LifecycleTest, InitializeGivesARootReferenceAndTerminateEndsIt) {
  for (int cycle = 0; cycle < 2; ++cycle) {
    ASSERT_EQ(SCXInitialize(), 1) << "cycle " << cycle;
    SCXREF root = SCXGetRefId();
    ASSERT_NE(root, nullptr);
    int16_t kind = 0;
    EXPECT_EQ(SCXGetProperty(root, kPropertyTargetKind, &kind, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(kind, 522);
    EXPECT_EQ(SCXRelease(root), 1);
    EXPECT_EQ(SCXTerminate(), 1);
  }
}

TEST(LifecycleTest, CallsOutsideASessionAnswerZero) {
  char* text = nullptr;
  char** texts = nullptr;
  int16_t count = 4;
  int16_t value = 0;
  uint16_t error = 7;
  auto stale = reinterpret_cast<SCXREF>(static_cast<uintptr_t>(1));
  EXPECT_EQ(SCXTerminate(), 0);
  EXPECT_EQ(SCXGetRefId(), nullptr);
  EXPECT_EQ(SCXRelease(stale), 0);
  EXPECT_EQ(SCXPrimitive(stale, 1), 0);
  EXPECT_EQ(SCXPrimitiveWithReturn(stale, 1, &value, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(SCXPrimitiveWithComplexReturn(stale, 1, &text), 0);
  EXPECT_EQ(SCXPrimitiveWithComplexReturnList(stale, 1, &texts, &count), 0);
  EXPECT_EQ(SCXCommand(stale, 1), 0);
  EXPECT_EQ(SCXSelect(stale, 1), nullptr);
  EXPECT_EQ(SCXSetProperty(stale, 84, 1, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(SCXGetProperty(stale, 84, &value, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(SCXGetError(stale, &error), 0);
  EXPECT_EQ(SCXClearError(stale), 0);
  EXPECT_EQ(error, 7);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(count, 4);
}

TEST(LifecycleTest, ReferencesDieWithTheSession) {
  ASSERT_EQ(SCXInitialize(), 1);
  SCXREF root = SCXGetRefId();
  SCXREF self = SCXSelect(root, 1);
  ASSERT_NE(self, nullptr);
  char** texts = nullptr;
  int16_t count = 1;
  ASSERT_EQ(SCXGetComplexPropertyList(self, kPropertyTargetKind, &texts, &count), 1);
  ASSERT_EQ(SCXTerminate(), 1);
  // What the session handed out is the host's, to free at any time.
  EXPECT_EQ(SCXFreeStringList(texts, count), 1);
  // Still held by the host, but gone with the session, even once a new one starts.
  ASSERT_EQ(SCXInitialize(), 1);
  int16_t value = 0;
  EXPECT_EQ(SCXGetProperty(self, kPropertyTargetKind, &value, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(SCXRelease(self), 0);
  EXPECT_EQ(SCXRelease(root), 0);
  EXPECT_EQ(SCXTerminate(), 1);
}

TEST_F(Session, SecondInitializeIsRefusedAndKeepsTheSession) {
  SCXREF root = SCXGetRefId();
  EXPECT_EQ(SCXInitialize(), 0);
  int16_t kind = 0;
  EXPECT_EQ(SCXGetProperty(root, kPropertyTargetKind, &kind, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXRelease(root), 1);
}

TEST_F(Session, ReleasedOrNullReferenceAnswersZero) {
  SCXREF root = SCXGetRefId();
  ASSERT_EQ(SCXRelease(root), 1);
  EXPECT_EQ(SCXRelease(root), 0);
  EXPECT_EQ(SCXPrimitive(root, kUnknownPrimitive), 0);
  EXPECT_EQ(SCXSelect(nullptr, 1), nullptr);
  EXPECT_EQ(SCXPrimitive1(nullptr, 1, 1, SCX_TYPE_SHORT), 0);
  uint16_t error = 0;
  EXPECT_EQ(SCXGetError(nullptr, &error), 0);
  EXPECT_EQ(SCXClearError(nullptr), 0);
  // A pointer the library never handed out, even one whose low half names a live reference.
  SCXREF live = SCXGetRefId();
  auto forged = reinterpret_cast<SCXREF>(reinterpret_cast<uintptr_t>(live) | (uintptr_t{1} << 40));
  EXPECT_EQ(SCXPrimitive(forged, kGetProperty), 0);
  EXPECT_EQ(SCXRelease(forged), 0);
  // Null out-pointers: nothing runs, nothing is written.
  EXPECT_EQ(SCXGetProperty(live, kPropertyTargetKind, nullptr, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(SCXPrimitiveWithReturn(live, kGetProperty, nullptr, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(SCXGetComplexProperty(live, kPropertyTargetKind, nullptr), 0);
  char** texts = nullptr;
  EXPECT_EQ(SCXGetComplexPropertyList(live, kPropertyTargetKind, &texts, nullptr), 0);
  EXPECT_EQ(SCXGetError(live, nullptr), 0);
  EXPECT_EQ(SCXRelease(live), 1);
  // A fresh count gives a fresh name; the released one stays dead.
  SCXREF again = SCXGetRefId();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, root);
  EXPECT_EQ(SCXRelease(again), 1);
}

TEST_F(Session, UnknownPrimitiveFailsAndLeavesTheHandlersErrorWord) {
  SCXREF root = SCXGetRefId();
  EXPECT_EQ(SCXPrimitive(root, kUnknownPrimitive), 0);
  uint16_t error = 99;
  ASSERT_EQ(SCXGetError(root, &error), 1);
  // Nobody handled it, so nobody left a code.
  EXPECT_EQ(error, 0);
  // No command is known yet; commands are run by the command layer alone.
  int16_t value = 0;
  EXPECT_EQ(SCXCommand(root, 1), 0);
  EXPECT_EQ(SCXCommandWithReturn1(root, 1, &value, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(SCXRelease(root), 1);
}

TEST_F(Session, RefusedArgumentLeavesAnErrorUntilCleared) {
  SCXREF root = SCXGetRefId();
  // A null text cannot be copied into the request.
  EXPECT_EQ(SCXPrimitive1(root, kUnknownPrimitive, 0, SCX_TYPE_TEXT), 0);
  uint16_t error = 0;
  ASSERT_EQ(SCXGetError(root, &error), 1);
  EXPECT_EQ(error, SCX_ERROR_ARGUMENT_REFUSED);
  EXPECT_EQ(SCXClearError(root), 1);
  ASSERT_EQ(SCXGetError(root, &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(SCXRelease(root), 1);
}

TEST_F(Session, ComplexReturnOfANumberHandsOutNull) {
  SCXREF root = SCXGetRefId();
  char* text = reinterpret_cast<char*>(&root);
  // The value after the success flag is a 16-bit number, not a text.
  EXPECT_EQ(SCXGetComplexProperty(root, kPropertyTargetKind, &text), 1);
  EXPECT_EQ(text, nullptr);
  char** texts = nullptr;
  int16_t count = 5;
  EXPECT_EQ(SCXGetComplexPropertyList(root, kPropertyTargetKind, &texts, &count), 1);
  ASSERT_EQ(count, 1);
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(texts[0], nullptr);
  EXPECT_EQ(SCXFreeStringList(texts, count), 1);
  EXPECT_EQ(SCXRelease(root), 1);
}

TEST_F(Session, ComplexListWithCountZeroAllocatesNothing) {
  SCXREF root = SCXGetRefId();
  char* marker = nullptr;
  char** texts = &marker;
  int16_t count = 0;
  EXPECT_EQ(SCXGetComplexPropertyList(root, kPropertyTargetKind, &texts, &count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(texts, &marker);
  EXPECT_EQ(SCXFreeStringList(nullptr, 0), 0);
  EXPECT_EQ(SCXRelease(root), 1);
}

}  // namespace
