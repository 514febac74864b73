/*
 * Drives a version manager through edit steps, undo and redo, typing, stored versions and chained
 * managers, and checks the values its objects then hold. An edit is BeginStep, a change to a
 * Sample whose owner is tied to the manager, and EndStep; UndoRedo undoes for a positive count and
 * redoes for a negative one. RecordingSite plays the document, logging the manager's calls in
 * order and counting its lock. The undo level limit is set outside the manager and outlives it, so
 * Record raises it and TearDown puts it back to zero. Stored versions work without Record, that
 * is, without undo steps.
 */
#include "document/history/VersionManager.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "platform/Clock.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;

// A selection as the document's pending queue hands it out.
class Selection : public CRefCounted {};

// The document's side, recorded.
class RecordingSite : public CVersionSite {
 public:
  void LoadAllBeforeEdit() override { calls.push_back("load"); }
  void NotifyStepOpened() override { calls.push_back("29"); }
  CRefCounted* TakePendingSelection() override {
    if (!selection) return nullptr;
    // The caller receives a reference of its own, so the test's selection keeps the one it started
    // with.
    selection->AddRef();
    return selection;
  }
  void OfferDeselectAll() override { calls.push_back("offer 1/47"); }
  void OfferPositionNotice() override { calls.push_back("offer 0/13 (0,0,0,0,0,4)"); }
  void ClearStackCache() override { calls.push_back("clear"); }
  void SendToEngine(uint16_t operation, uint32_t value) override {
    calls.push_back("send " + std::to_string(operation) + " " + std::to_string(value));
  }
  // The lock is only counted and stays out of the call list, so lists of expected calls need no
  // entries for it.
  void RaiseLock() override { ++lock; }
  void LowerLock() override { --lock; }
  const char* UserName() override { return "Ann"; }
  const char* UserInitials() override { return "AL"; }

  std::vector<std::string> calls;
  CRefCounted* selection = nullptr;
  int lock = 0;
};

// The members are public because StepScenarios reaches them from lambdas through a
// VersionManagerTest reference, which protected access would not allow.
class VersionManagerTest : public ::testing::Test {
 public:
  void SetUp() override {
    InstallTombstoneFactory();
    manager = std::make_unique<CVersionManager>(&site);
    owner = std::make_unique<TestOwner>(manager.get());
  }
  void TearDown() override {
    // ReleaseFreesEveryCopyOnce has already released the manager by this point, so a second
    // Release has to be harmless.
    manager->Release();
    for (CObjRef& ref : objects) {
      // The handle is fetched first because the cleared reference no longer leads to it. The tests
      // own these handles and delete them here.
      CObjectHandle* handle = ref.Handle();
      ref.Clear();
      delete handle;
    }
    objects.clear();
    SetUndoLevelLimit(0);
  }
  // Recording as a document that is ready, with room for three steps.
  void Record(uint16_t limit = 3) {
    SetUndoLevelLimit(limit);
    manager->ResumeRecording();
  }
  CObjRef& MakeObject(int value) {
    objects.push_back(TakeCreation(new Sample(value)));
    // The owner ties the object to the manager's history; changes made before this call would not
    // belong to it.
    objects.back().Handle()->SetOwner(owner.get());
    return objects.back();
  }
  static int Value(CObjRef& ref) { return static_cast<Sample*>(ref.Handle()->GetObject())->value; }
  static void Set(CObjRef& ref, int value) { static_cast<Sample*>(ref.Handle()->GetObject())->SetValue(value); }
  // One edit step that sets the field.
  void Step(CObjRef& ref, int value, uint16_t code = 10100) {
    manager->BeginStep(code);
    Set(ref, value);
    manager->EndStep();
  }

  // Outlives the steps that hold it.
  Selection selection;
  // Declared before the manager, which is given its address, so that the manager is destroyed
  // first. The same holds for the manager and the owner below.
  RecordingSite site;
  std::unique_ptr<CVersionManager> manager;
  std::unique_ptr<TestOwner> owner;
  // A deque: references to its elements stay valid as it grows.
  std::deque<CObjRef> objects;
};

TEST_F(VersionManagerTest, LimitZeroRecordsNoStepsButStoredVersions) {
  // Recording is resumed but the limit is still 0, so the edit changes the object and leaves
  // nothing to undo.
  manager->ResumeRecording();
  CObjRef& x = MakeObject(1);
  Step(x, 2);
  EXPECT_EQ(manager->GetUndoCount(), 0u);
  EXPECT_EQ(manager->UndoRedo(1), 0);
  EXPECT_EQ(manager->UndoRedo(-1), 0);
  EXPECT_EQ(manager->GetUndoDescription(), "");
  EXPECT_EQ(Value(x), 2);
  EXPECT_TRUE(site.calls.empty() || site.calls.front() == "load");

  CStoredVersion* draft = manager->NewStoredVersion("Draft");
  ASSERT_NE(draft, nullptr);
  // The manager begins with version 2, so the first one added is 3.
  EXPECT_EQ(draft->versionNumber, 3u);
  EXPECT_STREQ(draft->GetAuthor(), "Ann");
  EXPECT_EQ(manager->CountStoredVersions(), 2u);
  EXPECT_TRUE(manager->DeleteVersion(3));
  // With no steps kept, the deletion cannot be undone either and adds no entry.
  EXPECT_EQ(manager->GetUndoCount(), 0u);
  EXPECT_EQ(manager->FindVersion(3), nullptr);
  EXPECT_EQ(manager->CountStoredVersions(), 1u);
}

TEST_F(VersionManagerTest, StepScenarios) {
  // The last three members are the expected results: the object's value, then the number of steps
  // left to undo and to redo.
  struct Scenario {
    const char* name;
    std::function<void(VersionManagerTest&, CObjRef&)> run;
    int field;
    uint32_t undo;
    uint32_t redo;
  };
  auto step = [](int v) { return [v](VersionManagerTest& t, CObjRef& x) { t.Step(x, v); }; };
  auto undoRedo = [](int n) { return [n](VersionManagerTest& t, CObjRef&) { t.manager->UndoRedo(n); }; };
  // Chains parts into one scenario. The parts are captured by copy because the returned function
  // runs after this call has ended.
  auto seq = [](std::vector<std::function<void(VersionManagerTest&, CObjRef&)>> parts) {
    return [parts](VersionManagerTest& t, CObjRef& x) {
      for (auto& p : parts) p(t, x);
    };
  };
  // With a limit of three, five steps keep only 3, 4 and 5, so undoing five stops at value 2 with
  // two undos in surplus. A later redo pays off the surplus first: redoing 1 changes nothing, and
  // redoing 3 spends two on it and brings back one step, value 3. A new step drops both the
  // surplus and the steps that could be redone.
  const std::vector<Scenario> scenarios = {
      {"a b undo", seq({step(10), step(20), undoRedo(1)}), 10, 1, 1},
      {"a b undo redo", seq({step(10), step(20), undoRedo(1), undoRedo(-1)}), 20, 2, 0},
      {"a b undo c", seq({step(10), step(20), undoRedo(1), step(30)}), 30, 2, 0},
      {"a b undo c undo", seq({step(10), step(20), undoRedo(1), step(30), undoRedo(1)}), 10, 1, 1},
      {"five hold three", seq({step(1), step(2), step(3), step(4), step(5)}), 5, 3, 0},
      {"undo 5 of three", seq({step(1), step(2), step(3), step(4), step(5), undoRedo(5)}), 2, 0, 3},
      {"surplus redo", seq({step(1), step(2), step(3), step(4), step(5), undoRedo(5), undoRedo(-1)}), 2, 0, 3},
      {"surplus redo 3", seq({step(1), step(2), step(3), step(4), step(5), undoRedo(5), undoRedo(-3)}), 3, 1, 2},
      {"surplus then step", seq({step(1), step(2), step(3), step(4), step(5), undoRedo(5), step(6)}), 6, 1, 0},
      {"surplus step undo", seq({step(1), step(2), step(3), step(4), step(5), undoRedo(5), step(6), undoRedo(1)}), 2, 0,
       1},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // The framework has already run SetUp once and runs TearDown after the test, so each round
    // tears down first and leaves a set-up fixture behind.
    TearDown();
    SetUp();
    Record();
    CObjRef& x = MakeObject(0);
    s.run(*this, x);
    EXPECT_EQ(Value(x), s.field);
    EXPECT_EQ(manager->GetUndoCount(), s.undo);
    EXPECT_EQ(manager->GetRedoCount(), s.redo);
    // The stored version is never lost.
    EXPECT_EQ(manager->CountStoredVersions(), 1u);
    ASSERT_NE(manager->GetLatestVersion(), nullptr);
    EXPECT_EQ(manager->GetLatestVersion()->versionNumber, 2u);
  }
}

TEST_F(VersionManagerTest, DescriptionsFollowTheCurrentEntry) {
  Record();
  CObjRef& x = MakeObject(0);
  Step(x, 1, 10100);
  manager->BeginNamedStep("Bold");
  Set(x, 2);
  manager->EndStep();
  EXPECT_EQ(manager->GetUndoDescription(), "Bold");
  EXPECT_EQ(manager->GetRedoDescription(), "");
  manager->UndoRedo(1);
  EXPECT_EQ(manager->GetRedoDescription(), "Bold");
  manager->UndoRedo(1);
  EXPECT_EQ(manager->GetUndoDescription(), "");
  // Both steps are redone first, so the unnamed step is added after "Bold" and nothing is cut off.
  manager->UndoRedo(-2);
  // A null name is allowed and gets a fixed description.
  manager->BeginNamedStep(nullptr);
  manager->EndStep();
  EXPECT_EQ(manager->GetUndoDescription(), "Unnamed Step");
}

TEST_F(VersionManagerTest, NestingMergeAndLock) {
  Record();
  CObjRef& x = MakeObject(0);
  manager->BeginStep(10100);
  // An inner step joins the outer one, and its end does not close it. The value 2 set afterwards
  // belongs to the same step, so one undo goes from 2 straight to 0.
  manager->BeginStep(10101);
  Set(x, 1);
  manager->EndStep();
  EXPECT_EQ(manager->GetUndoCount(), 1u);
  Set(x, 2);
  manager->EndStep();
  EXPECT_EQ(manager->GetUndoCount(), 1u);
  manager->UndoRedo(1);
  EXPECT_EQ(Value(x), 0);
  manager->UndoRedo(-1);
  EXPECT_EQ(Value(x), 2);

  // Merging needs the same code and the same selection.
  site.selection = &selection;
  // The second argument permits merging. The two 10102 steps become one, raising the count from 1
  // to 2; code 10103 differs and raises it to 3.
  manager->BeginStep(10102, true);
  manager->EndStep();
  manager->BeginStep(10102, true);
  manager->EndStep();
  EXPECT_EQ(manager->GetUndoCount(), 2u);
  manager->BeginStep(10103, true);
  manager->EndStep();
  EXPECT_EQ(manager->GetUndoCount(), 3u);
  site.selection = nullptr;
}

TEST_F(VersionManagerTest, TypingStepKeepsTheFirstTenBytes) {
  Record();
  manager->BeginTypingStep();
  const uint8_t text[] = "abcdefghijkl";
  const uint8_t single[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // A typing step that is already open is kept, so 13 calls of BeginTypingStep leave one undo
  // entry. Twelve characters are typed, ten are kept, and the dots stand for the rest.
  for (int i = 0; i < 12; ++i) {
    manager->BeginTypingStep();
    manager->AddTypedText(text + i, single + i, 1);
  }
  EXPECT_EQ(manager->GetUndoCount(), 1u);
  EXPECT_EQ(manager->GetUndoDescription(), "Typing \"abcdefghij...\"");
  // Without this the next typing would go on in the same step and the count would stay 1.
  manager->CloseAutomaticStep();

  // A double-byte character counts two and goes as one.
  manager->BeginTypingStep();
  const uint8_t mixed[] = {'a', 0x82, 0xA0};
  // One kind for each byte: 1 for a single-byte character, 2 for both bytes of a double-byte one.
  const uint8_t kinds[] = {1, 2, 2};
  manager->AddTypedText(mixed, kinds, 3);
  EXPECT_EQ(manager->GetUndoCount(), 2u);
  EXPECT_EQ(manager->GetUndoDescription(), "Typing \"a\x82\xA0\"");
  manager->RemoveTypedCharacter();
  EXPECT_EQ(manager->GetUndoDescription(), "Typing \"a\"");
  manager->RemoveTypedCharacter();
  // The text is already empty here; a surplus removal has to leave it so.
  manager->RemoveTypedCharacter();
  EXPECT_EQ(manager->GetUndoDescription(), "Typing \"\"");
  // Blocked typing steps open nothing.
  manager->CloseAutomaticStep();
  manager->BlockTypingSteps();
  manager->BeginTypingStep();
  EXPECT_EQ(manager->GetUndoCount(), 2u);
  manager->UnblockTypingSteps();
  EXPECT_TRUE(manager->TypingStepsAllowed());
}

TEST(VersionTextEntryTest, CountsBytesPastTheKeptTextAndStopsAtZero) {
  CVersionTextEntry entry(nullptr);
  // Removing from an empty entry must not take the count below zero.
  entry.RemoveLastTyped();
  EXPECT_EQ(entry.TypedCount(), 0u);
  const uint8_t nine[9] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  const uint8_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  entry.AppendTyped(nine, ones, 9);
  const uint8_t wide[] = {0x82, 0xA0};
  const uint8_t twos[] = {2, 2};
  entry.AppendTyped(wide, twos, 2);
  // Nine single bytes and one double-byte character make 11, although only ten bytes are kept.
  EXPECT_EQ(entry.TypedCount(), 11u);
  std::string text;
  entry.Describe(text);
  // The character cut by the tenth byte is left out.
  EXPECT_EQ(text, "Typing \"xxxxxxxxx...\"");
  // The count goes 11, 10, 8: the first removal takes one byte off and the second takes two.
  entry.RemoveLastTyped();
  EXPECT_EQ(entry.TypedCount(), 10u);
  entry.RemoveLastTyped();
  EXPECT_EQ(entry.TypedCount(), 8u);
}

TEST_F(VersionManagerTest, UndoTellsTheStacksAndTheEngine) {
  Record();
  CObjRef& x = MakeObject(0);
  Step(x, 1);
  // Drops the calls made by opening the step, so that only those of the undo remain.
  site.calls.clear();
  manager->UndoRedo(1);
  const std::vector<std::string> expected = {"offer 1/47", "offer 0/13 (0,0,0,0,0,4)", "clear", "send 25 0",
                                             "send 26 0"};
  EXPECT_EQ(site.calls, expected);
  site.calls.clear();
  // Nothing is left to undo, and in that case neither the document nor the engine is told.
  manager->UndoRedo(1);
  EXPECT_TRUE(site.calls.empty());
}

TEST_F(VersionManagerTest, StepOpeningLoadsAndNotifies) {
  Record();
  site.calls.clear();
  manager->BeginStep(10100);
  // Only the outermost step loads and notifies; the nested one adds no calls.
  manager->BeginStep(10100);
  manager->EndStep();
  manager->EndStep();
  const std::vector<std::string> expected = {"load", "29"};
  EXPECT_EQ(site.calls, expected);
}

TEST_F(VersionManagerTest, VersionsShowOlderStatesUnderTheLock) {
  platform::ScopedClock clock([] { return int64_t{1000}; });
  CObjRef& x = MakeObject(0);
  Set(x, 1);
  // Value 1 belongs to version 2. What is set from here on belongs to version 3, so going back to
  // 2 has to bring the 1 back.
  CStoredVersion* draft = manager->NewStoredVersion("Draft");
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(draft->versionNumber, 3u);
  Set(x, 2);
  manager->GoToVersion(2);
  EXPECT_EQ(Value(x), 1);
  // Showing an older version holds the lock once; returning to the newest gives it up again.
  EXPECT_EQ(site.lock, 1);
  EXPECT_EQ(manager->GetCurrentVersion()->versionNumber, 2u);
  manager->GoToVersion(3);
  EXPECT_EQ(Value(x), 2);
  EXPECT_EQ(site.lock, 0);
  // An unknown number changes nothing: version 3 stays shown. FindVersionAt answers the same 99
  // with the newest version.
  manager->GoToVersion(99);
  EXPECT_EQ(manager->GetCurrentVersion()->versionNumber, 3u);
  EXPECT_EQ(manager->FindVersionAt(99), draft);
}

TEST_F(VersionManagerTest, DeletingTheShownVersionMovesOn) {
  // Versions 2, 3 and 4 end up with the values 1, 2 and 3, so the value tells which version is
  // shown.
  CObjRef& x = MakeObject(0);
  Set(x, 1);
  manager->NewStoredVersion("Draft");
  Set(x, 2);
  manager->NewStoredVersion("Final");
  Set(x, 3);
  manager->GoToVersion(3);
  EXPECT_EQ(Value(x), 2);
  // The next newer version is shown.
  EXPECT_TRUE(manager->DeleteVersion(3));
  EXPECT_EQ(manager->GetCurrentVersion()->versionNumber, 4u);
  EXPECT_EQ(Value(x), 3);
  // The latest goes: the next older one is shown.
  EXPECT_TRUE(manager->DeleteVersion(4));
  EXPECT_EQ(manager->GetCurrentVersion()->versionNumber, 2u);
  EXPECT_EQ(Value(x), 1);
  // Version 2 is now the newest one left, so the lock held for older versions must be gone.
  EXPECT_EQ(site.lock, 0);
  // The last present version stays.
  EXPECT_FALSE(manager->DeleteVersion(2));
  EXPECT_EQ(manager->CountStoredVersions(), 1u);
  EXPECT_FALSE(manager->DeleteVersion(7));
}

TEST_F(VersionManagerTest, DeletionIsAStepWithALimit) {
  Record();
  CObjRef& x = MakeObject(0);
  manager->NewStoredVersion("Draft");
  EXPECT_NE(manager->FindVersion(3), nullptr);
  Step(x, 5);
  EXPECT_TRUE(manager->DeleteVersion(3));
  EXPECT_EQ(manager->FindVersion(3), nullptr);
  EXPECT_EQ(manager->GetUndoDescription(), "Delete Version \"Draft\"");
  manager->UndoRedo(1);
  EXPECT_NE(manager->FindVersion(3), nullptr);
  manager->UndoRedo(-1);
  EXPECT_EQ(manager->FindVersion(3), nullptr);
  // The deleted version 3 is still kept for undo but does not count as present, so version 2 is
  // the last one and stays.
  EXPECT_FALSE(manager->DeleteVersion(2));
}

TEST_F(VersionManagerTest, AVersionKeptForUndoIsNotCounted) {
  Record();
  manager->NewStoredVersion("Draft");
  manager->NewStoredVersion("Final");
  EXPECT_EQ(manager->CountStoredVersions(), 3u);
  EXPECT_TRUE(manager->DeleteVersion(3));
  EXPECT_EQ(manager->CountStoredVersions(), 2u);
  manager->UndoRedo(1);
  EXPECT_EQ(manager->CountStoredVersions(), 3u);
}

TEST_F(VersionManagerTest, ReleaseFreesEveryCopyOnce) {
  Record();
  // The counter is shared by all tests, so only the difference is compared.
  const int before = Sample::destroyed;
  CObjRef& x = MakeObject(0);
  CObjRef& y = MakeObject(0);
  Step(x, 1);
  Step(y, 1);
  manager->NewStoredVersion("Draft");
  Step(x, 2);
  Step(x, 3);
  // Shows x at 2, yet after Release it is 3: the newest state is brought back before the copies
  // go.
  manager->UndoRedo(1);
  // Copies of x at 0, 1, 2 and of y at 0; the live objects stay.
  manager->Release();
  EXPECT_EQ(Sample::destroyed - before, 4);
  EXPECT_EQ(Value(x), 3);
  EXPECT_EQ(Value(y), 1);
}

TEST_F(VersionManagerTest, ChainedManagersUndoTogether) {
  Record();
  auto division = std::make_unique<CVersionManager>(&site);
  TestOwner divisionOwner(division.get());
  // Puts the division behind the manager, which becomes the first of the chain.
  manager->LinkAfter(division.get());
  EXPECT_EQ(division->First(), manager.get());
  objects.push_back(TakeCreation(new Sample(0)));
  CObjRef& z = objects.back();
  // z records in the division's history and x in the manager's. The step, the undo and the redo
  // are called on the manager alone and must reach both.
  z.Handle()->SetOwner(&divisionOwner);
  CObjRef& x = MakeObject(0);
  manager->BeginStep(10100);
  Set(x, 1);
  Set(z, 1);
  manager->EndStep();
  manager->UndoRedo(1);
  EXPECT_EQ(Value(x), 0);
  EXPECT_EQ(Value(z), 0);
  manager->UndoRedo(-1);
  EXPECT_EQ(Value(z), 1);
  manager->ReleaseChain();
  EXPECT_EQ(division->Flags() & CVersionManager::kReleased, CVersionManager::kReleased);
  // The owner of z is a local of this test, so the handle is deleted while that owner still exists
  // and not in TearDown.
  CObjectHandle* handle = z.Handle();
  z.Clear();
  delete handle;
  objects.pop_back();
}

}  // namespace
}  // namespace scx
