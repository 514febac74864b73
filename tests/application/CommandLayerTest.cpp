// The application command layer: the command table and its describe
// request, the lock handling around commands, the layer's own stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "application/ApplicationCommandTable.h"
#include "application/CommandLayer.h"
#include "application/UIContext.h"
#include "routing/ApiDispatcher.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestPool.h"
#include "support/ApiDoubles.h"

namespace scx {
namespace {

// Runs requests through the static dispatcher and checks what reaches a document, the layer's own
// stack and the engine's stack. Each test starts a fresh engine in SetUp, finds the layer through
// the dispatcher and ends the engine in TearDown. Tests about locks push a LockableDocument on the
// engine's current stack, then compare its count and this log with what the command should have
// caused. The log is shared by the whole program, so SetUp empties it after the engine has
// started.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// A document API object whose lock count the tests set; it logs every
// change of the lock.
class LockableDocument : public CContext {
 public:
  uint16_t lockCount = 0;

  const uint16_t* ClassTable() override { return kClasses; }
  const uint16_t* PropertyTable() override { return kProperties; }
  // A select of the document type resolves to this same object, so the lock requests land on the
  // instance whose count the test holds.
  CContext* CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) override {
    return childType == kApiTypeDocument ? this : nullptr;
  }
  RequestStatus Handle(uint16_t operation, CCommandStack&, CRequest& request) override {
    int16_t value = 0;
    if (operation == kOpGetProperty) {
      // The answer is two shorts, the number of values and then the value. Any count above zero
      // reads as 1, so a document lowered from 2 to 1 still reads as locked.
      request.AddResultShort(1);
      request.AddResultShort(lockCount > 0 ? 1 : 0);
      return RequestStatus::kDone;
    }
    if (operation != kOpSetProperty || !request.GetArgShort(2, &value)) return RequestStatus::kFailed;
    // A nonzero value adds one level and zero takes one away; the property is a counter here, not
    // a switch. Lowering at 0 would wrap the unsigned count to 65535.
    lockCount = value ? lockCount + 1 : lockCount - 1;
    Log().push_back("lock " + std::to_string(lockCount));
    return RequestStatus::kDone;
  }

 private:
  static constexpr uint16_t kClasses[] = {kApiTypeDocument, kApiTypeDocument, 0, 0, 0};
  static constexpr uint16_t kProperties[] = {
      kApiTypeDocument, kPropDocumentLocked, kValueShort, kAccessReadWrite, 0, 0, 0};
};

class CommandLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    layer_ = dynamic_cast<CCommandLayer*>(CApiDispatcher::Current()->CommandLayer());
    ASSERT_NE(layer_, nullptr);
    // The pool is filled once the engine runs, so that TearDown can tell whether a test kept a
    // request. That check has to come before SCXTerminate.
    testing::FillRequestPool();
    Log().clear();
  }
  void TearDown() override {
    EXPECT_TRUE(testing::RequestPoolIsFull());
    SCXTerminate();
  }

  // With out given, its own kind counts and the kind argument goes unused; the caller can then
  // read the results after the call.
  static RequestStatus Route(uint16_t kind, std::initializer_list<uint16_t> args, CRequest* out = nullptr) {
    CRequest local(kind);
    CRequest& request = out ? *out : local;
    for (uint16_t arg : args) request.AddArgShort(static_cast<int16_t>(arg));
    return CApiDispatcher::Route(request);
  }

  // The document goes on the engine's current stack, not on the layer's. The returned pointer is
  // for looking at the count; the tests do not delete it.
  LockableDocument* PushDocument(uint16_t lockCount) {
    auto* document = new LockableDocument();
    document->lockCount = lockCount;
    EXPECT_TRUE(CCommandEngine::Instance()->StackSet().CurrentStack()->Push(*document, StackHooks::kRun));
    return document;
  }

  CCommandLayer* layer_ = nullptr;
};

uint16_t Result(const CRequest& request, size_t index) {
  int16_t value = 0;
  request.GetResultShort(index, &value);
  // The cast gives codes above 32767 back as unsigned, so -1 reads as 65535.
  return static_cast<uint16_t>(value);
}

TEST_F(CommandLayerTest, DescribeListsTheCommandTableInStoredOrder) {
  CRequest describe(kRequestSelect);
  ASSERT_EQ(Route(kRequestSelect, {kOpDescribeTables, kTableCommand}, &describe), RequestStatus::kDone);
  std::vector<uint16_t> listed;
  size_t at = 0;
  // Each record is a type, a command, a count n and n more shorts, so the next one starts 3 + n
  // further on; a count of 2 moves from 0 to 5. The condition makes sure the three leading shorts
  // are there before they are read.
  while (at + 2 < describe.GetResultCount()) {
    EXPECT_EQ(Result(describe, at), kApiTypeLeadingDot);
    listed.push_back(Result(describe, at + 1));
    at += 3 + Result(describe, at + 2);
  }
  std::vector<uint16_t> stored;
  CTableWalker entries(ApplicationCommandTable, kTableCommand);
  while (const uint16_t* entry = entries.Next()) stored.push_back(entry[0]);
  ASSERT_EQ(stored.size(), kApplicationCommandCount);
  EXPECT_EQ(listed, stored);
  // With 197 first, 69 last and 198 also in the table, the order is sorted neither upwards nor
  // downwards.
  EXPECT_EQ(listed.front(), 197);
  EXPECT_EQ(listed.back(), 69);
  // Command 15 has two entries, and describing must list both instead of merging them.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), 15), 2);
  // Afterwards the layer's stack holds the root alone again.
  ASSERT_NE(layer_->Stack(), nullptr);
  EXPECT_NE(dynamic_cast<CUIContext*>(layer_->Stack()->GetTop()), nullptr);
  EXPECT_EQ(layer_->Stack()->GetTop()->GetBelow(), nullptr);
  EXPECT_EQ(layer_->Stack()->SelectRecordCount(), 0u);

  CRequest entry(kRequestSelect);
  ASSERT_EQ(Route(kRequestSelect, {kOpDescribeEntry, kTableCommand, 198}, &entry), RequestStatus::kDone);
  EXPECT_EQ(Result(entry, 1), 198);
  // Index 2 is the count in the layout walked above, so the record of 198 carries nine further
  // shorts.
  EXPECT_EQ(Result(entry, 2), 9);
  EXPECT_EQ(layer_->Stack()->GetTop()->GetBelow(), nullptr);
}

TEST_F(CommandLayerTest, CommandFlagTakesTheFirstEntry) {
  struct Case {
    int16_t command;
    uint16_t flag;
  } cases[] = {{197, 1}, {56, 0}, {2, 1}, {15, 0}, {223, 0}, {12, 1}, {51, 1}, {250, 0}, {251, 0}, {0, 0}};
  for (const Case& c : cases) {
    CRequest request(kRequestCommand);
    request.AddArgShort(c.command);
    EXPECT_EQ(CCommandLayer::CommandFlag(request), c.flag) << c.command;
  }
  // A request without a command number gets flag 0, and running it fails.
  CRequest empty(kRequestCommand);
  EXPECT_EQ(CCommandLayer::CommandFlag(empty), 0);
  EXPECT_EQ(layer_->RunCommand(empty), RequestStatus::kFailed);
}

TEST_F(CommandLayerTest, BlockedCommandsOnALockedDocumentAnswerDoneAndDoNothing) {
  LockableDocument* document = PushDocument(1);
  // These four have flag 1 in the test above. The answer kDone comes from the block itself:
  // command 12 answers kFailed once the document is unlocked, as a later test shows.
  for (uint16_t command : {12, 51, 2, 197}) {
    EXPECT_EQ(Route(kRequestCommand, {command}), RequestStatus::kDone) << command;
  }
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(document->lockCount, 1);
}

TEST_F(CommandLayerTest, OtherCommandsRunWithTheLockLoweredAndComeBackToIt) {
  LockableDocument* document = PushDocument(2);
  // The file commands answer 0 until they are built; the lock comes back
  // whatever the command answered.
  for (uint16_t command : {kCommandClose, kCommandCallbackOpen, kCommandCallbackOpenInto, uint16_t{56}}) {
    // Clearing for each command leaves exactly one lowering and one raising to compare. Starting
    // from 2 shows that a single level is taken off, not the whole lock.
    Log().clear();
    EXPECT_EQ(Route(kRequestCommand, {command}), RequestStatus::kFailed) << command;
    EXPECT_EQ(Log(), (std::vector<std::string>{"lock 1", "lock 2"})) << command;
    EXPECT_EQ(document->lockCount, 2);
  }
  // Changing the lock must leave no selection behind on the engine's stack.
  EXPECT_EQ(CCommandEngine::Instance()->StackSet().CurrentStack()->SelectRecordCount(), 0u);
}

TEST_F(CommandLayerTest, UnlockedDocumentKeepsItsLockAlone) {
  LockableDocument* document = PushDocument(0);
  EXPECT_EQ(Route(kRequestCommand, {kCommandSave}), RequestStatus::kFailed);
  EXPECT_EQ(Route(kRequestCommand, {uint16_t{12}}), RequestStatus::kFailed);
  // A lowering at count 0 would show here as "lock 65535".
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(document->lockCount, 0);
}

// Selections alternate between the layer's stack and the engine's; each
// deselect goes to the stack that holds the newest.
TEST_F(CommandLayerTest, DeselectReachesTheStackThatHoldsTheSelection) {
  CCommandStack* engine = CCommandEngine::Instance()->StackSet().CurrentStack();
  CCommandStack* own = layer_->Stack();
  ASSERT_EQ(Route(kRequestSelect, {kOpSelect, kApiTypeUserInterface}), RequestStatus::kDone);
  ASSERT_EQ(Route(kRequestSelect, {kOpSelect, kApiTypeApplication}), RequestStatus::kDone);
  EXPECT_EQ(own->SelectRecordCount(), 1u);
  EXPECT_EQ(engine->SelectRecordCount(), 1u);
  // The deselect names no type or stack. The application was selected last, on the engine's stack,
  // so that record goes first and the layer's record waits for the next deselect.
  ASSERT_EQ(Route(kRequestSelect, {kOpDeselect}), RequestStatus::kDone);
  EXPECT_EQ(own->SelectRecordCount(), 1u);
  EXPECT_EQ(engine->SelectRecordCount(), 0u);
  ASSERT_EQ(Route(kRequestSelect, {kOpDeselect}), RequestStatus::kDone);
  EXPECT_EQ(own->SelectRecordCount(), 0u);
  EXPECT_EQ(dynamic_cast<CUIContext*>(own->GetTop())->SelectedCount(), 0);
  // A select the layer passes on leaves nothing on its stack.
  EXPECT_EQ(Route(kRequestSelect, {kOpSelect, kApiTypeUIDocument}), RequestStatus::kFailed);
  EXPECT_EQ(own->SelectRecordCount(), 0u);
}

// Tells whether the engine was still there when the layer's stack let it go.
class EngineWatcher : public CContext {
 public:
  // The flag is static because it is read after the watcher has been destroyed.
  static bool& SawEngine() {
    static bool saw = false;
    return saw;
  }
  ~EngineWatcher() override { SawEngine() = CCommandEngine::Instance() != nullptr; }
};

TEST_F(CommandLayerTest, LayerGoesBeforeTheEngine) {
  // Reset first, so that a watcher that is not destroyed during SCXTerminate fails the test.
  EngineWatcher::SawEngine() = false;
  ASSERT_TRUE(layer_->Stack()->Push(*new EngineWatcher(), StackHooks::kRun));
  SCXTerminate();
  EXPECT_TRUE(EngineWatcher::SawEngine());
  // TearDown checks the pool and ends the engine again, so both must exist once more. From here
  // layer_ still points at the layer of the ended engine and must not be used.
  ASSERT_EQ(SCXInitialize(), 1);
  testing::FillRequestPool();
}

}  // namespace
}  // namespace scx
