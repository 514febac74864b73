// The order in which a command stack asks its members, the checks against
// the descriptor tables, the lock rule, and the query, describe and bulk
// property operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/ApplicationContext.h"
#include "routing/CommandStack.h"
#include "routing/TestContexts.h"

namespace scx::testing {
namespace {

using Events = std::vector<std::string>;

// A request with 16-bit arguments.
struct Req : CRequest {
  // Arguments go in list order and each is cut to 16 bits. Taking ints lets a caller pass a
  // constant that does not fit a signed short without a cast.
  Req(uint16_t kind, std::initializer_list<int> args) : CRequest(kind) {
    for (int arg : args) AddArgShort(static_cast<int16_t>(arg));
  }
};

// Reads the results back in the order they were added. A request that was refused before it gave
// an answer yields an empty vector, which the tests compare with too.
std::vector<int16_t> Results(const CRequest& request) {
  std::vector<int16_t> values;
  for (size_t i = 0; i < request.GetResultCount(); ++i) {
    int16_t value = 0;
    request.GetResultShort(i, &value);
    values.push_back(value);
  }
  return values;
}

// The event log is shared by the contexts of a test and outlives them, so SetUp empties it. Each
// test gets a fresh stack_, which its local contexts and records must not outlast their use in.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { EventLog().clear(); }
  // Swapping hands the events over and leaves the log empty, so each expectation sees just what
  // happened since the previous Take.
  Events Take() {
    Events events;
    events.swap(EventLog());
    return events;
  }
  CCommandStack stack_;
};

// The order is front handlers as added, select records from newest to oldest, stack elements from
// top to bottom, then the default context. The element "named" is both on the stack and in a
// record: it answers at its record and is passed over when its place on the stack comes.
TEST_F(DispatchTest, MembersAreAskedInOrderAndAnUnhandledRequestFails) {
  stack_.Push(*new AnsweringElement("bottom", RequestStatus::kNotMine), StackHooks::kSkip);
  auto* named = new AnsweringElement("named", RequestStatus::kNotMine);
  stack_.Push(*named, StackHooks::kSkip);
  stack_.Push(*new AnsweringElement("top", RequestStatus::kNotMine), StackHooks::kSkip);
  // These two are in records but never pushed, so the test itself has to delete them at the end.
  auto* older = new AnsweringElement("older record", RequestStatus::kNotMine);
  auto* newer = new AnsweringElement("newer record", RequestStatus::kNotMine);
  stack_.PushSelectRecord(nullptr, older, 1);
  stack_.PushSelectRecord(nullptr, named, 1);
  stack_.PushSelectRecord(nullptr, newer, 1);
  stack_.AddFrontHandler(new AnsweringElement("front 1", RequestStatus::kNotMine));
  stack_.AddFrontHandler(new AnsweringElement("front 2", RequestStatus::kNotMine));
  AnsweringElement last("default", RequestStatus::kNotMine);
  Req request(kRequestPrimitive, {kOpRun});
  // Nobody takes it, the default context neither: the stack answers 0.
  EXPECT_EQ(stack_.Dispatch(request, &last, DocumentLock::kUnlocked), RequestStatus::kFailed);
  EXPECT_EQ(Take(),
            (Events{"front 1", "front 2", "newer record", "named", "older record", "top", "bottom", "default"}));
  // Without a default context the request stays unhandled.
  EXPECT_EQ(stack_.Dispatch(request, nullptr, DocumentLock::kUnlocked), RequestStatus::kNotMine);
  Take();
  // A named element is asked again only when its dispatch flag is set, once.
  named->SetDispatchFlag(true);
  // With the flag set, "named" shows up twice: at its record and again between "top" and "bottom".
  // The dispatch clears the flag as it uses it, so a further request would ask it once.
  stack_.Dispatch(request, nullptr, DocumentLock::kUnlocked);
  EXPECT_EQ(Take(), (Events{"front 1", "front 2", "newer record", "named", "older record", "top", "named", "bottom"}));
  EXPECT_FALSE(named->DispatchFlag());
  // Records name contexts the stack does not own here.
  CCommandStackElement* child = nullptr;
  // The records go first, while their children still exist; deleting the children earlier would
  // leave the stack with records that point at freed elements.
  while (stack_.PopSelectRecord(&child) != PoppedRecord::kNone) {}
  delete older;
  delete newer;
}

// kStop from a front handler ends the round of front handlers, not the dispatch: "never" is passed
// over, yet the stack element is still asked and its kDone is the answer.
TEST_F(DispatchTest, FrontHandlerThatStopsLetsTheRestBeAsked) {
  stack_.Push(*new AnsweringElement("element", RequestStatus::kDone), StackHooks::kSkip);
  stack_.AddFrontHandler(new AnsweringElement("stops", RequestStatus::kStop));
  stack_.AddFrontHandler(new AnsweringElement("never", RequestStatus::kDone));
  Req request(kRequestPrimitive, {kOpRun});
  EXPECT_EQ(stack_.Dispatch(request, nullptr, DocumentLock::kUnlocked), RequestStatus::kDone);
  EXPECT_EQ(Take(), (Events{"stops", "element"}));
  // Disabled handlers are not asked.
  stack_.SetHandlersEnabled(0);
  stack_.Dispatch(request, nullptr, DocumentLock::kUnlocked);
  EXPECT_EQ(Take(), (Events{"element"}));
}

// A notification passes over both records, since their children are persistent, but still finds
// "persistent element" at its own place on the stack. An ordinary request asks the records, newest
// first, and does not ask the stacked element a second time.
TEST_F(DispatchTest, NotificationSkipsPersistentRecordsButReachesPersistentElements) {
  auto* stacked = new AnsweringElement("persistent element", RequestStatus::kNotMine, true);
  stack_.Push(*stacked, StackHooks::kSkip);
  AnsweringElement recorded("persistent record", RequestStatus::kNotMine, true);
  stack_.PushSelectRecord(nullptr, &recorded, 1);
  stack_.PushSelectRecord(nullptr, stacked, 1);
  CRequest notification(kRequestNotification);
  notification.AddArgShort(7);
  stack_.Dispatch(notification, nullptr, DocumentLock::kUnlocked);
  EXPECT_EQ(Take(), (Events{"persistent element"}));
  Req request(kRequestPrimitive, {kOpRun});
  stack_.Dispatch(request, nullptr, DocumentLock::kUnlocked);
  EXPECT_EQ(Take(), (Events{"persistent element", "persistent record"}));
  CCommandStackElement* child = nullptr;
  // One child is a local of this test while stack_ belongs to the fixture and lives longer, so the
  // records must be gone before the test returns.
  while (stack_.PopSelectRecord(&child) != PoppedRecord::kNone) {}
}

// Adds one context with descriptor tables to the stack, so that requests pass the table and lock
// checks before they reach a handler that logs.
class ContextTest : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    context_ = new LoggingContext("ctx");
    stack_.Push(*context_, StackHooks::kSkip);
  }
  // No default context is given, so a request nobody takes comes back as kNotMine rather than
  // kFailed.
  RequestStatus Send(CRequest& request, DocumentLock lock = DocumentLock::kUnlocked) {
    return stack_.Dispatch(request, nullptr, lock);
  }
  LoggingContext* context_ = nullptr;
};

// An operation or property missing from the tables is kNotMine, which leaves it open to other
// members, while a malformed request is kFailed. The log holds the one listed operation, so the
// refused ones were turned away before the handler.
TEST_F(ContextTest, OnlyOperationsInTheTablesReachTheHandler) {
  Req listed(kRequestPrimitive, {kOpRun});
  EXPECT_EQ(Send(listed), RequestStatus::kDone);
  Req unlisted(kRequestPrimitive, {kOpNotInTable});
  EXPECT_EQ(Send(unlisted), RequestStatus::kNotMine);
  Req unlistedProperty(kRequestPrimitive, {kOpGetProperty, 602});
  EXPECT_EQ(Send(unlistedProperty), RequestStatus::kNotMine);
  EXPECT_EQ(Take(), (Events{"run ctx"}));
  // Operation 25 passes without a table entry but needs its 32-bit argument.
  Req bare(kRequestPrimitive, {25});
  EXPECT_EQ(Send(bare), RequestStatus::kFailed);
  CRequest withoutId(kRequestPrimitive);
  EXPECT_EQ(Send(withoutId), RequestStatus::kFailed);
}

TEST_F(DispatchTest, TableWithoutAnApiTypeListsNothing) {
  struct Untyped : LoggingContext {
    Untyped() : LoggingContext("untyped") {}
    const uint16_t* PrimitiveTable() override {
      // The first word is where the API type belongs. It is 0 here, so kOpRun right behind it does
      // not count as listed and the handler is never called.
      static constexpr uint16_t kTable[] = {0, kOpRun, 0, 0, 0, 0};
      return kTable;
    }
  };
  stack_.Push(*new Untyped(), StackHooks::kSkip);
  Req request(kRequestPrimitive, {kOpRun});
  EXPECT_EQ(stack_.Dispatch(request, nullptr, DocumentLock::kUnlocked), RequestStatus::kNotMine);
  EXPECT_EQ(Take(), Events{});
}

// A blocked operation reports kDone although the handler never sees it, so the status alone does
// not tell whether it ran. The log shows the one set that got through, 601=8, and reading the
// locked property still gives 0, not 9.
TEST_F(ContextTest, LockedDocumentCountsBlockedOperationsAsDone) {
  Req setLocked(kRequestPrimitive, {kOpSetProperty, kPropLocked, 9});
  EXPECT_EQ(Send(setLocked, DocumentLock::kLocked), RequestStatus::kDone);
  Req setFree(kRequestPrimitive, {kOpSetProperty, kPropFree, 8});
  EXPECT_EQ(Send(setFree, DocumentLock::kLocked), RequestStatus::kDone);
  Req blocked(kRequestPrimitive, {kOpLockedRun});
  EXPECT_EQ(Send(blocked, DocumentLock::kLocked), RequestStatus::kDone);
  Req get(kRequestPrimitive, {kOpGetProperty, kPropLocked});
  EXPECT_EQ(Send(get, DocumentLock::kLocked), RequestStatus::kDone);
  EXPECT_EQ(Results(get), (std::vector<int16_t>{1, 0}));
  EXPECT_EQ(Take(), (Events{"set 601=8"}));
}

TEST_F(ContextTest, SetAllAppliesTheTableAndTheLockToEachPair) {
  Req request(kRequestPrimitive, {kOpSetAllProperties, kPropLocked, 1, kPropFree, 2});
  EXPECT_EQ(Send(request), RequestStatus::kDone);
  // Taken from the last pair to the first.
  EXPECT_EQ(Take(), (Events{"set 601=2", "set 600=1"}));
  Req locked(kRequestPrimitive, {kOpSetAllProperties, kPropLocked, 5, kPropFree, 6});
  EXPECT_EQ(Send(locked, DocumentLock::kLocked), RequestStatus::kDone);
  EXPECT_EQ(Take(), (Events{"set 601=6"}));
  EXPECT_EQ(context_->Properties()[kPropLocked], 1);
  // A property outside the table stops the loop like any refused set.
  Req unknown(kRequestPrimitive, {kOpSetAllProperties, kPropFree, 3, 602, 4});
  EXPECT_EQ(Send(unknown), RequestStatus::kNotMine);
  EXPECT_EQ(Take(), Events{});
}

// The results are groups of property, a second value, and a third that holds the property's value
// when the second is 1. kPropRefused gives 2 and 2 there instead of dropping out, so the groups
// stay three long and the request as a whole is still kDone.
TEST_F(ContextTest, GetAllGivesThreeValuesForEachProperty) {
  context_->Properties()[kPropFree] = 7;
  Req request(kRequestPrimitive, {kOpGetAllProperties});
  EXPECT_EQ(Send(request), RequestStatus::kDone);
  EXPECT_EQ(Results(request), (std::vector<int16_t>{kPropLocked, 1, 0, kPropFree, 1, 7, kPropRefused, 2, 2}));
}

// A well-formed query that matches nothing is kNotMine; one with too few arguments or an unknown
// table number is kFailed. Neither leaves results behind. The extra argument 2 after kChildKeyed
// must match as well, and turns a class that was found into kNotMine.
TEST_F(ContextTest, QueriesAnswerFromTheTables) {
  struct Case {
    std::vector<int16_t> args;
    RequestStatus status;
    std::vector<int16_t> results;
  } cases[] = {
      {{kOpQuery, kQueryApiType}, RequestStatus::kDone, {static_cast<int16_t>(kTestApiType)}},
      {{kOpQuery, kQueryIsApiType, static_cast<int16_t>(kTestApiType)}, RequestStatus::kDone, {1}},
      {{kOpQuery, kQueryIsApiType, 1}, RequestStatus::kNotMine, {}},
      {{kOpQuery, kTableClass, kChildKeyed}, RequestStatus::kDone, {1, 1, 1}},
      {{kOpQuery, kTableClass, kChildKeyed, 2}, RequestStatus::kNotMine, {}},
      {{kOpQuery, kTableProperty, kPropFree}, RequestStatus::kDone, {1, 1, kAccessReadWrite}},
      {{kOpQuery, kTablePrimitive, kOpRun}, RequestStatus::kDone, {1}},
      {{kOpQuery, kTablePrimitive, kOpNotInTable}, RequestStatus::kNotMine, {}},
      {{kOpQuery, kTableProperty}, RequestStatus::kFailed, {}},
      {{kOpQuery, 99, 1}, RequestStatus::kFailed, {}},
  };
  for (const Case& c : cases) {
    CRequest request(kRequestSelect);
    for (int16_t arg : c.args) request.AddArgShort(arg);
    // The label takes the second argument, so every row needs at least two.
    EXPECT_EQ(Send(request), c.status) << "query " << c.args[1];
    EXPECT_EQ(Results(request), c.results) << "query " << c.args[1];
  }
}

// Counts the tables it hands out and takes back.
class LeaseCountingContext : public LoggingContext {
 public:
  LeaseCountingContext() : LoggingContext("counting") {}
  // The getters lend the same tables as the base class and only add the counting, so requests are
  // answered as by a plain LoggingContext.
  const uint16_t* GetClassTable() override { return Lend(ClassTable()); }
  const uint16_t* GetPrimitiveTable() override { return Lend(PrimitiveTable()); }
  const uint16_t* GetPropertyTable() override { return Lend(PropertyTable()); }
  const uint16_t* GetCommandTable() override { return Lend(CommandTable()); }
  // The releases do not look at which table comes back; the balance alone is kept. One release too
  // many would show as a negative count.
  void ReleaseClassTable(const uint16_t*) override { --outstanding; }
  void ReleasePrimitiveTable(const uint16_t*) override { --outstanding; }
  void ReleasePropertyTable(const uint16_t*) override { --outstanding; }
  void ReleaseCommandTable(const uint16_t*) override { --outstanding; }

  // lent only grows and proves that tables were used at all; outstanding has to be back at 0 after
  // each request.
  int lent = 0;
  int outstanding = 0;

 private:
  const uint16_t* Lend(const uint16_t* table) {
    ++lent;
    ++outstanding;
    return table;
  }
};

// The balance is checked after every request, not once at the end, so a leak is pinned to its
// operation. The list mixes answered, refused and unknown requests, and all go out under the lock,
// so that the early ways out of the checks have to return their tables too.
TEST_F(DispatchTest, EveryTableTakenIsGivenBack) {
  auto* context = new LeaseCountingContext();
  stack_.Push(*context, StackHooks::kSkip);
  std::vector<std::pair<uint16_t, std::vector<int>>> requests = {
      {kRequestSelect, {kOpQuery, kQueryApiType}},
      {kRequestSelect, {kOpQuery, kQueryIsApiType, kTestApiType}},
      {kRequestSelect, {kOpQuery, kTableClass, kChildKeyed}},
      {kRequestSelect, {kOpQuery, kTableProperty, kPropFree}},
      {kRequestSelect, {kOpQuery, kTablePrimitive, kOpRun}},
      {kRequestSelect, {kOpDescribeTables, kTablePrimitive}},
      {kRequestSelect, {kOpDescribeTables, kTableProperty, kPropFree}},
      {kRequestSelect, {kOpDescribeEntry, kTableProperty, kPropFree, 0}},
      {kRequestSelect, {kOpDescribeEntry, 99, 1, 0}},
      {kRequestPrimitive, {kOpRun}},
      {kRequestPrimitive, {kOpNotInTable}},
      {kRequestPrimitive, {kOpSetProperty, kPropLocked, 3}},
      {kRequestPrimitive, {kOpGetAllProperties}},
      {kRequestPrimitive, {kOpSetAllProperties, kPropLocked, 5, kPropFree, 6}},
  };
  for (const auto& [kind, args] : requests) {
    Req request(kind, {});
    for (int arg : args) request.AddArgShort(static_cast<int16_t>(arg));
    stack_.Dispatch(request, nullptr, DocumentLock::kLocked);
    EXPECT_EQ(context->outstanding, 0) << "operation " << args[0] << " " << args[1];
  }
  // Keeps the test from passing because nothing was lent: the 14 requests must take at least 15
  // tables between them.
  EXPECT_GT(context->lent, static_cast<int>(requests.size()));
}

TEST_F(ContextTest, DescribeCollectsEachEntryOnceDownTheStack) {
  // A second context below lists the same properties; the application
  // context ends the travel.
  stack_.Push(*new LoggingContext("above"), StackHooks::kSkip);
  CApplicationContext application(nullptr);
  CRequest request(kRequestSelect);
  request.AddArgShort(kOpDescribeTables);
  request.AddArgShort(kTableProperty);
  EXPECT_EQ(stack_.Dispatch(request, &application, DocumentLock::kUnlocked), RequestStatus::kDone);
  std::vector<int16_t> results = Results(request);
  // Each entry takes four values and a single 0 closes the list, hence a remainder of 1.
  ASSERT_EQ(results.size() % 4, 1u);
  EXPECT_EQ(results.back(), 0);
  int listed600 = 0;
  for (size_t i = 0; i + 3 < results.size(); i += 4) {
    if (results[i + 1] == kPropLocked) {
      ++listed600;
      EXPECT_EQ(results[i], static_cast<int16_t>(kTestApiType));
    }
  }
  // Both test contexts list property 600, but the entry is given once, for the first context that
  // has it.
  EXPECT_EQ(listed600, 1);
  // Three properties of the test contexts and twelve of the application context make 15 entries,
  // so 1 + 4 * 15 = 61 values. A property added to either table changes this number.
  EXPECT_EQ(results.size(), 1 + 4 * (3 + 12u));
}

// The last argument names the API type wanted. The test context has another type, so the request
// travels on to the application context. With 0 in that place the test context answers, and its
// own type comes first in the results. A property gives four values, an operation three.
TEST_F(ContextTest, DescribeEntryWithAnotherTypeIsFoundFurtherDown) {
  CApplicationContext application(nullptr);
  Req request(kRequestSelect, {kOpDescribeEntry, kTableProperty, kPropTargetKind, kApiTypeApplication});
  EXPECT_EQ(stack_.Dispatch(request, &application, DocumentLock::kUnlocked), RequestStatus::kDone);
  EXPECT_EQ(Results(request), (std::vector<int16_t>{1, 84, 1, kAccessReadWrite}));
  Req operation(kRequestSelect, {kOpDescribeEntry, kTablePrimitive, kOpRun, 0});
  EXPECT_EQ(Send(operation), RequestStatus::kDone);
  EXPECT_EQ(Results(operation), (std::vector<int16_t>{static_cast<int16_t>(kTestApiType), kOpRun, 0}));
}

TEST_F(ContextTest, SelectAndDeselectKeepTransientChildrenAliveWhileNamed) {
  CRequest select(kRequestSelect);
  select.AddArgShort(kOpSelect);
  select.AddArgShort(kChildPlain);
  EXPECT_EQ(Send(select), RequestStatus::kDone);
  ASSERT_EQ(stack_.SelectRecordCount(), 1u);
  // The record shows its child as const, but pushing another record for the same child needs it
  // mutable.
  auto* child = const_cast<CCommandStackElement*>(stack_.NewestSelectRecord()->child);
  // A second record naming the same child keeps it when the first goes.
  stack_.PushSelectRecord(context_, child, kChildPlain);
  CRequest deselect(kRequestSelect);
  deselect.AddArgShort(kOpDeselect);
  EXPECT_EQ(Send(deselect), RequestStatus::kDone);
  // The first deselect removed the newer record, and the use that is left belongs to the older
  // one. After the next deselect no record names the child, so the test does not touch it again.
  EXPECT_EQ(child->UseCount(), 1u);
  EXPECT_EQ(Send(deselect), RequestStatus::kDone);
  // No record is left to remove, so the request is nobody's and nothing more is logged: the two
  // deselect events match the two records.
  EXPECT_EQ(Send(deselect), RequestStatus::kNotMine);
  EXPECT_EQ(Take(), (Events{"select 901", "deselect 901", "deselect 901"}));
  CRequest refused(kRequestSelect);
  refused.AddArgShort(kOpSelect);
  refused.AddArgShort(kChildRefused);
  // A child the context refuses to make ends the dispatch with kStop, unlike an operation that is
  // not listed, which gives kNotMine.
  EXPECT_EQ(Send(refused), RequestStatus::kStop);
}

}  // namespace
}  // namespace scx::testing
