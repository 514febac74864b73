// Running requests on references: the walk between them, the error word,
// the arguments as they arrive and the texts handed back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScxApi.h"
#include "api/ApiReference.h"
#include "platform/HandleTable.h"
#include "routing/CommandEngine.h"
#include "routing/TestContexts.h"

namespace scx::testing {
namespace {

using Events = std::vector<std::string>;

class ReferenceWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    CCommandStack* stack = CCommandEngine::Instance()->StackSet().CurrentStack();
    ASSERT_TRUE(stack->Push(*new LoggingContext("top"), StackHooks::kRun));
    root_ = SCXGetRefId();
    EventLog().clear();
  }
  void TearDown() override {
    LoggingContext::RefuseSelects() = false;
    SCXTerminate();
  }
  // The events since the last call.
  Events Take() {
    Events events;
    events.swap(EventLog());
    return events;
  }

  SCXREF root_ = nullptr;
};

TEST_F(ReferenceWalkTest, SiblingDeselectsTheOtherAndReplaysItsSelect) {
  SCXREF first = SCXSelect(root_, kChildPlain);
  ASSERT_NE(first, nullptr);
  SCXREF second = SCXSelect(root_, kChildOther);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Take(), (Events{"select 901", "deselect 901", "select 903"}));
  EXPECT_EQ(SCXPrimitive(first, kOpRun), 1);
  EXPECT_EQ(Take(), (Events{"deselect 903", "select 901", "run 901"}));
  // Already current: nothing moves.
  EXPECT_EQ(SCXPrimitive(first, kOpRun), 1);
  EXPECT_EQ(Take(), (Events{"run 901"}));
}

TEST_F(ReferenceWalkTest, WalkGoesUpToTheFloorAndDownThroughEveryLevel) {
  SCXREF a = SCXSelect(root_, kChildPlain);
  SCXREF b = SCXSelect1(a, kChildKeyed, 1, SCX_TYPE_SHORT);
  SCXREF c = SCXSelect1(b, kChildKeyed, 2, SCX_TYPE_SHORT);
  SCXREF other = SCXSelect1(a, kChildKeyed, 3, SCX_TYPE_SHORT);
  Take();
  // From a sibling below the same parent the walk still climbs to the root.
  EXPECT_EQ(SCXPrimitive(c, kOpRun), 1);
  EXPECT_EQ(Take(),
            (Events{"deselect 902:3", "deselect 901", "select 901", "select 902:1", "select 902:2", "run 902:2"}));
  // An ancestor of the current reference is reached by deselects alone.
  EXPECT_EQ(SCXPrimitive(a, kOpRun), 1);
  EXPECT_EQ(Take(), (Events{"deselect 902:2", "deselect 902:1", "run 901"}));
  for (SCXREF ref : {other, c, b, a}) SCXRelease(ref);
}

TEST_F(ReferenceWalkTest, ReleasingTheCurrentReferenceDeselectsOnce) {
  SCXREF a = SCXSelect(root_, kChildPlain);
  SCXREF b = SCXSelect(root_, kChildOther);
  Take();
  // Not current: nothing is sent.
  EXPECT_EQ(SCXRelease(a), 1);
  EXPECT_EQ(Take(), Events{});
  EXPECT_EQ(SCXRelease(b), 1);
  EXPECT_EQ(Take(), (Events{"deselect 903"}));
  EXPECT_EQ(CurrentReference(), RootReference());
}

TEST_F(ReferenceWalkTest, FailedReselectFailsTheRequestWithAnErrorCode) {
  SCXREF a = SCXSelect(root_, kChildPlain);
  SCXREF b = SCXSelect(root_, kChildOther);
  Take();
  LoggingContext::RefuseSelects() = true;
  EXPECT_EQ(SCXPrimitive(a, kOpRun), 0);
  // The request did not run against whatever else was selected.
  EXPECT_EQ(Take(), (Events{"deselect 903"}));
  uint16_t error = 0;
  ASSERT_EQ(SCXGetError(a, &error), 1);
  EXPECT_EQ(error, kErrorReselectFailed);
  LoggingContext::RefuseSelects() = false;
  EXPECT_EQ(SCXPrimitive(a, kOpRun), 1);
  ASSERT_EQ(SCXGetError(a, &error), 1);
  EXPECT_EQ(error, 0);
  SCXRelease(a);
  SCXRelease(b);
}

TEST_F(ReferenceWalkTest, RefusedSelectAnswersNullAndRefusedArgumentSendsNothing) {
  EXPECT_EQ(SCXSelect(root_, kChildRefused), nullptr);
  std::string tooLong(70000, 'x');
  EXPECT_EQ(SCXPrimitive2(root_, kOpRecordArgs, 1, SCX_TYPE_SHORT, reinterpret_cast<intptr_t>(tooLong.c_str()),
                          SCX_TYPE_TEXT),
            0);
  EXPECT_EQ(Take(), Events{});
  uint16_t error = 0;
  ASSERT_EQ(SCXGetError(root_, &error), 1);
  EXPECT_EQ(error, kErrorArgumentRefused);
}

TEST_F(ReferenceWalkTest, ArgumentPairsArriveTypedAndTypeZeroIsSkipped) {
  class Counted : public CRefCounted {};
  auto* object = new Counted();
  platform::Handle32 hostName = platform::HandleTable::Instance().Add(object, platform::HandleKind::kHost);
  const char* text = "words";
  EXPECT_EQ(SCXPrimitive5(root_, kOpRecordArgs, -7, SCX_TYPE_SHORT, 999, SCX_TYPE_NONE, 70000, SCX_TYPE_LONG,
                          reinterpret_cast<intptr_t>(text), SCX_TYPE_TEXT, hostName, SCX_TYPE_OBJECT),
            1);
  // The request holds one count on the object besides its creator's.
  EXPECT_EQ(Take(), (Events{"1:504", "1:-7", "2:70000", "3:words", "6:count 2"}));
  EXPECT_EQ(object->RefCount(), 1u);
  // An object name the host never received fails the call.
  EXPECT_EQ(SCXPrimitive1(root_, kOpRecordArgs, hostName + 1000, SCX_TYPE_OBJECT), 0);
  platform::HandleTable::Instance().Remove(hostName, platform::HandleKind::kHost);
  object->ReleaseRef();
}

TEST_F(ReferenceWalkTest, ComplexReturnsHandOutTextsTheHostFrees) {
  char* text = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn(root_, kOpTexts, &text), 1);
  EXPECT_STREQ(text, "alpha");
  EXPECT_EQ(SCXFreeString(text), 1);
  char** texts = nullptr;
  int16_t count = 10;
  ASSERT_EQ(SCXPrimitiveWithComplexReturnList(root_, kOpTexts, &texts, &count), 1);
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(texts[0], "alpha");
  EXPECT_STREQ(texts[1], "beta");
  EXPECT_EQ(texts[2], nullptr);  // a number, not a text
  EXPECT_STREQ(texts[3], "gamma");
  EXPECT_EQ(SCXFreeStringList(texts, count), 1);
  count = 2;
  ASSERT_EQ(SCXPrimitiveWithComplexReturnList(root_, kOpTexts, &texts, &count), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(SCXFreeStringList(texts, count), 1);
  // An operation that answers nothing stores null and still succeeds.
  text = reinterpret_cast<char*>(&count);
  ASSERT_EQ(SCXPrimitiveWithComplexReturn(root_, kOpRun, &text), 1);
  EXPECT_EQ(text, nullptr);
}

TEST_F(ReferenceWalkTest, PropertiesRoundTripAndNeedTheSuccessFlag) {
  SCXREF a = SCXSelect(root_, kChildPlain);
  EXPECT_EQ(SCXSetProperty(a, kPropFree, 42, SCX_TYPE_SHORT), 1);
  int16_t value = 0;
  EXPECT_EQ(SCXGetProperty(a, kPropFree, &value, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(value, 42);
  int32_t wide = 0;
  // The value is 16-bit; asking for 32 bits reads nothing.
  EXPECT_EQ(SCXGetProperty(a, kPropFree, &wide, SCX_TYPE_LONG), 0);
  EXPECT_EQ(SCXGetProperty(a, kPropRefused, &value, SCX_TYPE_SHORT), 0);
  int16_t first = 0;
  EXPECT_EQ(SCXPrimitiveWithReturn(a, kOpTexts, &first, SCX_TYPE_SHORT), 0);
  SCXRelease(a);
}

}  // namespace
}  // namespace scx::testing
