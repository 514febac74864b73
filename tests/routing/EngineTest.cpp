// The command engine and its stack set, and the requests the engine sends
// itself straight to it.
#include <gtest/gtest.h>

#include <cstring>

#include "ScxApi.h"
#include "apiobjects/document/DocumentContext.h"
#include "document/app/Application.h"
#include "routing/CommandEngine.h"
#include "routing/EngineRequests.h"
#include "routing/TestContexts.h"

namespace scx::testing {
namespace {

// Initialization has to report 1 before the engine instance is touched. set_ borrows the stack set
// that belongs to that instance, so it is good only between SetUp and the SCXTerminate call in
// TearDown.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    set_ = &CCommandEngine::Instance()->StackSet();
  }
  void TearDown() override { SCXTerminate(); }
  CCommandStackSet* set_ = nullptr;
};

TEST_F(EngineTest, StartsWithOneStackOverADocumentContext) {
  CEngineCommandStack* stack = set_->CurrentStack();
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack, set_->FirstStack());
  EXPECT_TRUE(stack->Key().IsEmpty());
  ASSERT_NE(dynamic_cast<CDocumentContext*>(stack->GetTop()), nullptr);
  EXPECT_EQ(GetApplication(), set_->Application());
  EXPECT_EQ(GetCurrentCommandStack(), stack);
  // Deleting the only stack leaves a fresh one.
  EXPECT_EQ(set_->DeleteStack(NullObjRef()), 1);
  // The local stack pointer names the deleted stack from here on, so the checks go back through
  // set_ to reach the replacement.
  ASSERT_NE(set_->CurrentStack(), nullptr);
  EXPECT_EQ(set_->FirstStack()->NextStack(), nullptr);
  EXPECT_NE(dynamic_cast<CDocumentContext*>(set_->CurrentStack()->GetTop()), nullptr);
}

TEST_F(EngineTest, ClientValuesReachEveryStack) {
  CEngineCommandStack* second = set_->AddStack();
  CRequest set(kRequestSelect);
  // The two long arguments after the short 33 arrive as client values 0 and 1, so 11 lands in the
  // first and 0 in the second.
  set.AddArgShort(33);
  set.AddArgLong(11);
  set.AddArgLong(0);
  CCommandEngine::SendRequest(set);
  EXPECT_EQ(second->ClientValue(0), 11u);
  // A new stack is linked ahead of the older ones, which makes the next stack after second the one
  // that SetUp left behind.
  EXPECT_EQ(second->NextStack()->ClientValue(0), 11u);
  EXPECT_EQ(second->ClientValue(1), 0u);
  CRequest clear(kRequestSelect);
  clear.AddArgShort(34);
  CCommandEngine::SendRequest(clear);
  EXPECT_EQ(second->ClientValue(0), 0u);
  // The set keeps its own pair, so a new stack still gets it.
  EXPECT_EQ(set_->AddStack()->ClientValue(0), 11u);
}

TEST_F(EngineTest, UnhandledRequestsAndSpecialRequestsFail) {
  CRequest unknown(kRequestPrimitive);
  unknown.AddArgShort(4321);
  EXPECT_EQ(CCommandEngine::SendRequest(unknown), RequestStatus::kFailed);
  CRequest special(kRequestSpecial);
  special.AddArgShort(1);
  EXPECT_EQ(CCommandEngine::SendRequest(special), RequestStatus::kFailed);
  CRequest dropped(kRequestNotification);
  dropped.AddArgShort(5);
  EXPECT_EQ(CCommandEngine::SendRequest(dropped), RequestStatus::kFailed);
}

TEST_F(EngineTest, EnginePropertyReadSelectsAndDeselectsAroundIt) {
  auto* context = new LoggingContext("engine");
  ASSERT_TRUE(set_->CurrentStack()->Push(*context, StackHooks::kRun));
  int16_t value = 12;
  EXPECT_EQ(SetEngineProperty(0, kPropFree, kValueShort, &value, 0), RequestStatus::kDone);
  int16_t read = 0;
  size_t size = 0;
  EXPECT_EQ(GetEngineProperty(0, kPropFree, kValueShort, &read, 0, &size), RequestStatus::kDone);
  EXPECT_EQ(read, 12);
  EXPECT_EQ(size, 2u);
  // Select a child through the engine, read, and deselect again.
  EXPECT_EQ(GetEngineProperty(kChildPlain, kPropFree, kValueShort, &read, 0, &size), RequestStatus::kDone);
  // The selected child is a fresh LoggingContext with properties of its own, so it reads 0 and not
  // the 12 just stored in its parent.
  EXPECT_EQ(read, 0);
  EXPECT_EQ(set_->CurrentStack()->SelectRecordCount(), 0u);
  // CreateChild marks this child type as refused, so the select fails and the whole call reports
  // failure.
  EXPECT_EQ(GetEngineProperty(kChildRefused, kPropFree, kValueShort, &read, 0, &size), RequestStatus::kFailed);
}

TEST_F(EngineTest, EngineTextPropertyMustFitTheCallersBuffer) {
  // The application context answers its file-name style properties as texts
  // only later; a handler of our own answers one here.
  class TextContext : public LoggingContext {
   public:
    TextContext() : LoggingContext("text") {}
    RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override {
      if (operation != kOpGetProperty) return LoggingContext::Handle(operation, stack, request);
      // The value of a property answer is its second result. A short 1 goes first, in the same
      // layout LoggingContext uses.
      request.AddResultShort(1);
      request.AddResultString("a text of twenty-six bytes");
      return RequestStatus::kDone;
    }
  };
  ASSERT_TRUE(set_->CurrentStack()->Push(*new TextContext(), StackHooks::kRun));
  // The text has 26 characters and needs 27 bytes with its terminator. A buffer of 16 is refused
  // and keeps its old content, with no shortened copy written.
  char small[16] = "unchanged";
  size_t size = 0;
  EXPECT_EQ(GetEngineProperty(0, kPropFree, kValueText, small, sizeof(small), &size), RequestStatus::kFailed);
  EXPECT_STREQ(small, "unchanged");
  char big[64];
  EXPECT_EQ(GetEngineProperty(0, kPropFree, kValueText, big, sizeof(big), &size), RequestStatus::kDone);
  EXPECT_STREQ(big, "a text of twenty-six bytes");
  // The reported size counts the terminator, so it is 27 here.
  EXPECT_EQ(size, std::strlen(big) + 1);
}

}  // namespace
}  // namespace scx::testing
