// Nested requests of the engine: the holders, the property calls and the
// walks along stored object paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScxApi.h"
#include "core/strings/DynString.h"
#include "routing/CommandEngine.h"
#include "routing/ObjectPath.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestCall.h"
#include "routing/RequestPool.h"
#include "routing/TestContexts.h"
#include "support/ApiDoubles.h"

namespace scx::testing {
namespace {

// Every test leaves the pool with its four cached requests: no request
// leaks on any path.
class PooledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    FillRequestPool();
  }
  // The pool is checked before the engine goes down. A test that calls SCXTerminate itself must
  // initialize again and refill the pool, or this check has no full pool to find.
  void TearDown() override {
    EXPECT_TRUE(RequestPoolIsFull());
    SCXTerminate();
  }
};

// Writes the request kind and then each argument: shorts bare, longs with an L in front, texts in
// quotes. A select of type 902 with the text key name becomes 1 1 902 'name', and a deselect is
// just 1 2.
std::string Describe(const CRequest& request) {
  std::string text = std::to_string(request.GetKind());
  for (size_t i = 0; i < request.GetArgCount(); ++i) {
    int16_t s = 0;
    int32_t l = 0;
    const char* t = nullptr;
    if (request.GetArgType(i) == kValueShort && request.GetArgShort(i, &s)) {
      text += " " + std::to_string(s);
    } else if (request.GetArgType(i) == kValueLong && request.GetArgLong(i, &l)) {
      text += " L" + std::to_string(l);
    } else if (request.GetArgString(i, &t)) {
      text += " '" + std::string(t) + "'";
    }
  }
  return text;
}

// Routes that log each request and refuse selects of one API type.
class RecordedRoutesTest : public PooledTest {
 protected:
  RequestStatus Answer(const char* route, CRequest& request) {
    // Logged before the answer is chosen, so a refused select still shows up in the log.
    log_.push_back(std::string(route) + ": " + Describe(request));
    int16_t type = 0;
    // The API type is argument 1 of a select. A deselect carries only argument 0, so the read
    // fails and a deselect is not refused.
    if (request.GetKind() == kRequestSelect && request.GetArgShort(1, &type) && type == refused_) {
      return RequestStatus::kFailed;
    }
    if (request.GetKind() == kRequestPrimitive) {
      int16_t property = 0;
      // Property answers start with a short 1, and the value follows as the second result.
      request.AddResultShort(1);
      // The stack key is the one 32-bit answer.
      if (request.GetArgShort(1, &property) && property == kPropStackKey) {
        request.AddResultLong(70077);
      } else {
        request.AddResultShort(77);
      }
    }
    return RequestStatus::kDone;
  }
  std::vector<std::string> log_;
  int16_t refused_ = -1;
  // Declared last so that it is destroyed first: both lambdas reach log_ and refused_ through
  // this, and those members must outlive the routes.
  ScopedRequestRoutes routes_{[this](CRequest& r) { return Answer("route", r); },
                              [this](CRequest& r) { return Answer("engine", r); }};
};

TEST_F(RecordedRoutesTest, PathZeroActsOnTheCurrentObjectWithoutSelecting) {
  EXPECT_EQ(ReadShortPropertyOnPath(0, kPropTargetKind, nullptr), 77);
  // Kind 2 is a primitive, 10 is the get-property operation and 84 the property. No line starting
  // with kind 1 means nothing was selected.
  EXPECT_EQ(log_, (std::vector<std::string>{"route: 2 10 84"}));
}

TEST_F(RecordedRoutesTest, MissingRowsSelectNothing) {
  for (uint16_t row : {uint16_t{0}, uint16_t{265}, uint16_t{206}, uint16_t{240}, uint16_t{3}}) {
    CObjectPathWalker walker(row);
    EXPECT_FALSE(walker.IsSelected()) << row;
    int16_t value = 5;
    // Path 0 means the current object to the property calls and would succeed, so row 0 is swapped
    // for 265, another missing row. The failed call also resets the value from 5 to 0.
    EXPECT_FALSE(GetShortPropertyOnPath(row == 0 ? 265 : row, kPropTargetKind, &value, nullptr));
    EXPECT_EQ(value, 0);
  }
  EXPECT_TRUE(log_.empty());
}

TEST_F(RecordedRoutesTest, CallersKeySelectsTheLastStepOnly) {
  EXPECT_TRUE(SendPrimitiveOnPath(45, kOpGiveSelection, "v2"));
  // Row 45 has three steps, types 2, 494 and 492, and the key v2 is attached to 492 alone. After
  // primitive 164 there is one deselect for each step taken.
  EXPECT_EQ(log_, (std::vector<std::string>{"route: 1 1 2", "route: 1 1 494", "route: 1 1 492 'v2'", "route: 2 164",
                                            "route: 1 2", "route: 1 2", "route: 1 2"}));
}

TEST_F(RecordedRoutesTest, FailedSecondStepDeselectsTheFirstAndSendsNothing) {
  // This is type 494, the second step of row 45. Both selects are logged, but only the first
  // succeeded, so a single deselect follows and the primitive is not sent.
  refused_ = kApiTypeVersionManager;
  EXPECT_FALSE(SendPrimitiveOnPath(45, kOpGiveSelection, nullptr));
  EXPECT_EQ(log_, (std::vector<std::string>{"route: 1 1 2", "route: 1 1 494", "route: 1 2"}));
}

TEST_F(RecordedRoutesTest, FailedFirstStepDeselectsNothing) {
  refused_ = kApiTypeDocument;
  {
    CObjectPathWalker walker(kPathDocument);
    EXPECT_FALSE(walker.IsSelected());
  }
  EXPECT_EQ(log_, (std::vector<std::string>{"route: 1 1 2"}));
}

TEST_F(RecordedRoutesTest, EngineWalkSendsSelectsStraightToTheEngine) {
  int32_t value = -1;
  EXPECT_TRUE(GetLongPropertyOnEnginePath(kPathDocument, kPropStackKey, &value, nullptr));
  // Only the select and the deselect take the engine route; the property request between them
  // still uses the ordinary one.
  EXPECT_EQ(log_, (std::vector<std::string>{"engine: 1 1 2", "route: 2 10 42", "engine: 1 2"}));
  // 70077 does not fit in 16 bits, where it would come back as 4541, so this also proves that the
  // long result is read in full.
  EXPECT_EQ(value, 70077);
  value = -1;
  refused_ = kApiTypeDocument;
  EXPECT_FALSE(GetLongPropertyOnEnginePath(kPathDocument, kPropStackKey, &value, nullptr));
  // A refused walk leaves the caller's value alone here, unlike the short getter on a missing row,
  // which sets it to 0. The Read form has no value to keep and returns 0.
  EXPECT_EQ(value, -1);
  EXPECT_EQ(ReadLongPropertyOnEnginePath(kPathDocument, kPropStackKey, nullptr), 0);
}

TEST_F(RecordedRoutesTest, SelectorsByKeyKind) {
  {
    CObjectSelector none(0);
    CObjectSelector shortKey(kChildKeyed, SelectKey::Short(7));
    CObjectSelector longKey(kChildKeyed, SelectKey::Long(70000));
    CObjectSelector textKey(kChildKeyed, SelectKey::Text("name"));
    CObjectSelector nullText(kChildKeyed, SelectKey::Text(nullptr));
    EXPECT_FALSE(none.IsSelected());
    CObjectSelector gone(kChildPlain);
    // Selectors deselect when they are destroyed. Five selects go out, but this one gives up its
    // deselect, so four follow at the closing brace. Type 0 sends nothing, and a null text key is
    // sent as a select without a key.
    gone.ForgetSelection();
  }
  EXPECT_EQ(log_, (std::vector<std::string>{"route: 1 1 902 7", "route: 1 1 902 L70000", "route: 1 1 902 'name'",
                                            "route: 1 1 902", "route: 1 1 901", "route: 1 2", "route: 1 2",
                                            "route: 1 2", "route: 1 2"}));
}

TEST_F(PooledTest, PathsThroughTheRealEngine) {
  // Row 123 selects the application object, which answers its target kind.
  EXPECT_EQ(ReadShortPropertyOnPath(kPathApplication, kPropTargetKind, nullptr), kApiTypeActiveFoundry);
  EXPECT_TRUE(SetShortPropertyOnPath(kPathApplication, kPropTargetKind, 332, nullptr));
  // Path 0 reads the current object without selecting, and finds the 332 just written through the
  // application path.
  EXPECT_EQ(ReadShortPropertyOnPath(0, kPropTargetKind, nullptr), 332);
  // Row 1 reaches the preferences; a property they do not list goes on down
  // to the application.
  EXPECT_TRUE(SetShortPropertyOnPath(kPathAppPreferences, kPropTargetKind, 1, nullptr));
  EXPECT_EQ(GetShortProperty(kPropTargetKind), 1);
  // Each walk so far has undone its own selects, so no select record may remain on the stack.
  EXPECT_EQ(CCommandEngine::Instance()->StackSet().CurrentStack()->SelectRecordCount(), 0u);
  // A property the application's table does not list fails and clears.
  int16_t value = 9;
  EXPECT_FALSE(GetShortPropertyOnPath(0, 4444, &value, nullptr));
  EXPECT_EQ(value, 0);
  char buffer[8] = "xyz";
  // A failed text copy empties the caller's buffer, so the old xyz must be gone.
  EXPECT_FALSE(GetTextPropertyCopyOnPath(kPathApplication, 4444, buffer, sizeof buffer, nullptr));
  EXPECT_STREQ(buffer, "");
}

TEST_F(PooledTest, ListCallCursorStopsAfterTheLastResult) {
  auto* context = new LoggingContext("lists");
  ASSERT_TRUE(CCommandEngine::Instance()->StackSet().CurrentStack()->Push(*context, StackHooks::kRun));
  CPrimitiveCall texts(kOpTexts);
  ASSERT_TRUE(texts.Send());
  // A list call reads its own request's results; borrow the answers of one.
  CListCall list(331);
  ASSERT_NE(list.GetRequest(), nullptr);
  list.GetRequest()->AddResultString("one");
  list.GetRequest()->AddResultString("two");
  const char* text = nullptr;
  ASSERT_TRUE(list.NextText(&text));
  EXPECT_STREQ(text, "one");
  ASSERT_TRUE(list.NextText(&text));
  EXPECT_STREQ(text, "two");
  EXPECT_FALSE(list.NextText(&text));
  // The cursor stays at the end when asked again, and the caller's pointer keeps the last text it
  // was given.
  EXPECT_FALSE(list.NextText(&text));
  EXPECT_STREQ(text, "two");
}

TEST_F(PooledTest, HoldersWithoutAnEngineFail) {
  SCXTerminate();
  EXPECT_FALSE(SendPrimitive(kOpGiveSelection));
  EXPECT_FALSE(SendPrimitiveToEngine(kOpGiveSelection));
  EXPECT_EQ(GetLongProperty(kPropTargetKind), 0);
  // TearDown expects a running engine and a full pool, so both are restored before the test ends.
  ASSERT_EQ(SCXInitialize(), 1);
  FillRequestPool();
}

}  // namespace
}  // namespace scx::testing
