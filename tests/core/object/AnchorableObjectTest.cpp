/*
 * Checks how an object is tied to a position in a story's text: inserting and removing its anchor,
 * passing text changes on to the position, and clearing an anchor whose paragraph no longer refers
 * to the object. The object drives the work, and the fake position and fake story log each step
 * into one shared list, so the tests compare whole call sequences. The fixture owns the position
 * and the object keeps only a raw pointer to it, so that pointer must be reset before a position
 * is replaced while the object is still in use.
 */
#include "core/object/AnchorableObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "support/ObjectDoubles.h"
#include "support/TextChange.h"

namespace scx {

namespace {

using testing::TakeCreation;

// One log for all the doubles, since the order between position, story and object is what counts.
// It outlives a test, so SetUp empties it.
std::vector<std::string> calls;

// A position over a paragraph given as the objects its records refer to.
class FakePosition : public CAnchorPosition {
 public:
  FakePosition(std::vector<const CRefCounted*> records, const CObjRef& story)
      : records_(std::move(records)), story_(story), empty_(false) {}
  // current_ only borrows a record's object, so it is emptied before the members are destroyed.
  ~FakePosition() override { current_.Clear(); }
  bool IsEmpty() const override { return empty_; }
  void Clear() override {
    empty_ = true;
    calls.push_back("clear");
  }
  std::unique_ptr<CAnchorPosition> InitCopy() const override {
    auto copy = std::make_unique<FakePosition>(records_, story_);
    copy->index_ = index_;
    return copy;
  }
  const CObjRef& GetStory() const override { return story_; }
  void TrackWithCallback(const CObjRef& user, AnchorChangeCallback callback, uint16_t) override {
    user_ = user.Get();
    callback_ = callback;
  }
  // Answers 1 only for the same user and callback that were registered. A second call finds no
  // callback and answers 0.
  int UntrackCallback(const CObjRef& user, AnchorChangeCallback callback) override {
    if (user_ != user.Get() || callback_ != callback || !callback_) return 0;
    callback_ = nullptr;
    return 1;
  }
  int ForwardChange(const CTextChange& change, const CObjRef&, AnchorChangeCallback) override {
    forwarded += change.delta;
    return 1;
  }
  int DeleteElementAt(const CObjRef&, uint16_t) override {
    calls.push_back("delete");
    return 1;
  }
  void ToFirstRecord() override { index_ = 0; }
  // Moves first and then tests: with two records it answers 1 once and then 0, leaving the index
  // past the end, where ObjectRef gives a null reference.
  int NextRecordInParagraph() override { return ++index_ < records_.size() ? 1 : 0; }
  // Returns the same member on each call, so a result is valid only until the next one. The cast
  // is needed because the records are kept as const pointers.
  const CObjRef& ObjectRef() const override {
    current_.SetBorrowed(index_ < records_.size() ? const_cast<CRefCounted*>(records_[index_]) : nullptr);
    return current_;
  }

  bool tracked() const { return callback_ != nullptr; }
  int forwarded = 0;

 private:
  std::vector<const CRefCounted*> records_;
  CObjRef story_;
  bool empty_;
  size_t index_ = 0;
  mutable CObjRef current_;
  const CRefCounted* user_ = nullptr;
  AnchorChangeCallback callback_ = nullptr;
};

class FakeStory : public CPersistentObject, public CAnchorStory {
 public:
  uint16_t GetClassId() const override { return 1; }
  void BeginChange(const CObjRef&, CAnchorPosition*, uint16_t flag) override {
    calls.push_back("begin" + std::to_string(flag));
  }
  void EndChange(const CObjRef&, CAnchorPosition*, uint16_t flag) override {
    calls.push_back("end" + std::to_string(flag));
  }
};

class Anchored : public CAnchorableObject {
 public:
  uint16_t GetClassId() const override { return 210; }
  // A cleared position counts as no anchor, although the pointer is still set. This is what makes
  // a second RemoveAnchor do nothing.
  const CObjRef& GetAnchorStory() override { return anchor && !anchor->IsEmpty() ? anchor->GetStory() : NullObjRef(); }
  CAnchorPosition* GetAnchor() override { return anchor; }
  // The cast is valid because these tests pass in no other kind of position.
  int SetAnchor(CAnchorPosition* position) override {
    calls.push_back("set");
    anchor = static_cast<FakePosition*>(position);
    return 1;
  }
  void InsertAnchorToken(uint32_t token, CAnchorPosition*) override {
    calls.push_back("token" + std::to_string(token));
  }
  void BeforeAnchorChange() override { calls.push_back("before"); }
  void AfterAnchorChange() override { calls.push_back("after"); }

  FakePosition* anchor = nullptr;
};

class AnchorableObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
  void TearDown() override {
    // Positions hold the story by reference; drop them first.
    position.reset();
  }
  CObjRef story = TakeCreation(new FakeStory);
  CObjRef object = TakeCreation(new Anchored);
  Anchored* anchored() { return static_cast<Anchored*>(object.Handle()->Current()); }
  std::unique_ptr<FakePosition> position;
};

TEST_F(AnchorableObjectTest, InsertAnchorRunsItsStepsInsideTheStoryBracket) {
  position = std::make_unique<FakePosition>(std::vector<const CRefCounted*>{}, story);
  anchored()->InsertAnchor(7, position.get());
  // The story's begin and end enclose all other steps, and the token goes into the text before the
  // object takes the position as its anchor.
  EXPECT_EQ(calls, (std::vector<std::string>{"begin1", "before", "token7", "set", "after", "end1"}));
  EXPECT_TRUE(position->tracked());

  CTextChange change{3};
  // The callback is static and finds the object through the reference. The delta of 3 arrives at
  // the position, which shows that the object passes the change on.
  EXPECT_EQ(CAnchorableObject::OnAnchorTextChanged(object, change), 1);
  EXPECT_EQ(position->forwarded, 3);
}

TEST_F(AnchorableObjectTest, RemoveAnchorDeletesTheTokenWithoutAfterHook) {
  position = std::make_unique<FakePosition>(std::vector<const CRefCounted*>{}, story);
  // Set directly, so that no "set" enters the log.
  anchored()->anchor = position.get();
  anchored()->RemoveAnchor();
  // Unlike on insertion, the before hook runs ahead of the story's begin. The token is deleted
  // while the position is still usable, and only then is the position cleared.
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "begin1", "delete", "clear", "end1"}));

  calls.clear();
  anchored()->RemoveAnchor();  // no anchor story any more
  EXPECT_TRUE(calls.empty());
}

TEST_F(AnchorableObjectTest, ReleasedHistorySkipsTheAnchorHooks) {
  testing::RecordingHistory history(false);
  testing::TestOwner owner(&history);
  CObjRef local = TakeCreation(new Anchored);
  // The object reaches this history through its owner. Both are declared before the reference, so
  // they outlive it.
  local.Handle()->SetOwner(&owner);
  auto* owned = static_cast<Anchored*>(local.Handle()->Current());
  history.State().stampingFlags |= CHistoryState::kReleased;
  owned->CallBeforeAnchorChange();
  owned->CallAfterAnchorChange();
  EXPECT_TRUE(calls.empty());
  history.State().stampingFlags = 0;
  owned->CallBeforeAnchorChange();
  EXPECT_EQ(calls, std::vector<std::string>{"before"});
}

TEST_F(AnchorableObjectTest, IntegrityCheckClearsADanglingAnchorOnlyWithRepair) {
  CObjRef other = TakeCreation(new Anchored);
  struct Case {
    bool referred;
    bool repair;
    bool cleared;
  };
  for (Case c : {Case{true, true, false}, Case{false, false, false}, Case{false, true, true}}) {
    // The list always holds a foreign object and a null, so the check has to pass over both before
    // it finds the object or reaches the end.
    std::vector<const CRefCounted*> records{other.Get(), nullptr};
    if (c.referred) records.push_back(object.Get());
    position = std::make_unique<FakePosition>(records, story);
    anchored()->SetTrackedAnchor(position.get());
    // Nothing stored holds the object: the orphan answer stays that of the base.
    EXPECT_EQ(anchored()->CheckIntegrity(nullptr, c.repair ? IntegrityRepair::kRepair : IntegrityRepair::kReportOnly),
              1);
    EXPECT_EQ(position->IsEmpty(), c.cleared) << c.referred << c.repair;
    // Clearing also ends the tracking. When the object is found, or when the check only reports,
    // the anchor stays tracked.
    EXPECT_EQ(position->tracked(), !c.cleared);
    // The next pass destroys this position, so the object must not keep pointing at it.
    anchored()->anchor = nullptr;
  }
}

}  // namespace
}  // namespace scx
