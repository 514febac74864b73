// Selections: the count they keep on their target through detaching,
// reattaching and destruction, text ranges tracked in their paragraph, and
// when two selections are the same.
#include "document/foundry/Selection.h"

#include <gtest/gtest.h>

#include <vector>

#include "layout/SelectionCount.h"
#include "support/ObjectDoubles.h"
#include "table/Table.h"
#include "text/Paragraph.h"

namespace scx {
namespace {

using testing::TakeCreation;

// A minimal target: a persistent object that also carries a selection count. CountOn relies on
// both bases, since it goes from the object to the count with a cross cast.
class Selected : public CPersistentObject, public CSelectionCount {
 public:
  uint16_t GetClassId() const override { return 209; }
};

// The cast result is used unchecked, so the target has to hold an object that derives from
// CSelectionCount, as Selected does.
uint16_t CountOn(const CObjRef& target) {
  return dynamic_cast<CSelectionCount*>(target.Handle()->GetObject())->SelectionCount();
}

CSelection& As(const CObjRef& selection) { return *static_cast<CSelection*>(selection.Get()); }

TEST(SelectionTest, TargetCountThroughDetachReattachAndDestruction) {
  CObjRef target = TakeCreation(new Selected);
  // Taken while the test's own reference is already held, so the checks below measure only what
  // the selection adds: one reference while attached, none while detached.
  const uint32_t baseRefs = target.Handle()->RefCount();
  enum Step { kDetach, kReattach, kRelease };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    uint16_t countAfter;  // before the final release
  };
  // The count never goes below 0 or above 1 for one selection. In "detach, reattach twice" it runs
  // 1, 0, 1, 1, because the second Reattach finds the selection attached and adds nothing.
  const Case cases[] = {
      {"detach twice", {kDetach, kDetach}, 0},       {"reattach while attached", {kReattach}, 1},
      {"detach, reattach", {kDetach, kReattach}, 1}, {"detach, reattach twice", {kDetach, kReattach, kReattach}, 1},
      {"detach, release", {kDetach, kRelease}, 0},
  };
  for (const Case& c : cases) {
    CObjRef selection = CSelection::Create();
    As(selection).SetTarget(target);
    EXPECT_EQ(CountOn(target), 1) << c.name;
    EXPECT_EQ(target.Handle()->RefCount(), baseRefs + 1) << c.name;
    for (Step step : c.steps) {
      if (step == kDetach) As(selection).Detach();
      if (step == kReattach) As(selection).Reattach();
      if (step == kRelease) selection.Release();
    }
    EXPECT_EQ(CountOn(target), c.countAfter) << c.name;
    // Only the case that ends in kRelease leaves the reference empty, and As must not be called on
    // it then. The other cases still have a selection whose detached state decides the expected
    // reference count.
    if (!selection.IsEmpty()) {
      EXPECT_EQ(target.Handle()->RefCount(), baseRefs + (As(selection).IsDetached() ? 0 : 1)) << c.name;
      selection.Release();
    }
    // The cases share one target, so each has to hand it back with its starting count and
    // references, or the next case would fail on its first checks.
    EXPECT_EQ(CountOn(target), 0) << c.name;
    EXPECT_EQ(target.Handle()->RefCount(), baseRefs) << c.name;
  }
}

TEST(SelectionTest, SetTargetOnlyOnce) {
  CObjRef first = TakeCreation(new Selected);
  CObjRef second = TakeCreation(new Selected);
  CObjRef selection = CSelection::Create();
  As(selection).SetTarget(first);
  // The second call changes nothing: the first target stays and the second one's count is left at
  // 0.
  As(selection).SetTarget(second);
  EXPECT_EQ(As(selection).Target().Handle(), first.Handle());
  EXPECT_EQ(CountOn(second), 0);
  EXPECT_EQ(As(selection).ApplyWord(), 1);
}

TEST(SelectionTest, SameAsNeedsTheSameTargetSecondObjectAndRange) {
  CObjRef target = TakeCreation(new Selected);
  CObjRef holder = TakeCreation(new Selected);
  // Taking the factory as a pointer gives every kind of selection the same setup, so two results
  // differ only in what the caller varies.
  auto make = [&](CObjRef (*create)(), CObjectHandle* second) {
    CObjRef made = create();
    As(made).SetTarget(target);
    As(made).SetSecondObject(second);
    return made;
  };
  CObjRef a = make(&CSelection::Create, holder.Handle());
  CObjRef b = make(&CSelection::Create, nullptr);
  CObjRef c = make(&CSelection::Create, holder.Handle());
  // Same target and second object as a and c; only the kind of selection differs, and that alone
  // makes IsSameAs false.
  CObjRef frame = make(&CFrameContentSelection::Create, holder.Handle());
  EXPECT_FALSE(As(a).IsSameAs(As(b)));
  EXPECT_TRUE(As(a).IsSameAs(As(c)));
  EXPECT_FALSE(As(a).IsSameAs(As(frame)));

  CObjRef cells1 = make(&CCellSelection::Create, nullptr);
  CObjRef cells2 = make(&CCellSelection::Create, nullptr);
  EXPECT_TRUE(As(cells1).IsSameAs(As(cells2)));
  // Range() gives access to the selection's own range, so setting the corners changes cells2
  // itself. Nothing else about the pair has changed since they compared equal.
  static_cast<CCellSelection&>(As(cells2)).Range().SetCorners(1, 2, 3, 4);
  EXPECT_FALSE(As(cells1).IsSameAs(As(cells2)));
}

TEST(SelectionTest, CellRangeTrackingFollowsDetach) {
  CObjRef table = TakeCreation(new Selected);
  CObjRef selection = CCellSelection::Create();
  auto& cells = static_cast<CCellSelection&>(As(selection));
  cells.SetTarget(table);
  // Corners are tracked by a table.
  CObjRef cellTable = CTable::Create();
  // The range's table is a separate object from the selection's target, yet detaching the
  // selection also stops the tracking in this table.
  cells.Range().AttachToTable(cellTable.Handle());
  EXPECT_TRUE(cells.Range().First().tracked);
  cells.Detach();
  EXPECT_FALSE(cells.Range().First().tracked);
  EXPECT_FALSE(cells.Range().Last().tracked);
  // The range is not attached to the table again: Reattach alone brings the tracking back.
  cells.Reattach();
  EXPECT_TRUE(cells.Range().Last().tracked);
}

const std::vector<uint8_t> kRecords = {0x02, 0, 0x05, 0, 'a', 'b', 'c', 0x05, 0, 0x01, 0, 0, 0};

TEST(SelectionTest, TextRangesAreTrackedStickyWhereTheyMustStay) {
  CObjRef paragraph = CParagraph::Create();
  ASSERT_EQ(CParagraph::FromHandle(paragraph.Handle())
                ->InsertBytes(0, static_cast<uint32_t>(kRecords.size()), false, kRecords.data()),
            1);
  // All positions share one paragraph and record start and differ only in byte offset, so a range
  // is told apart by its offsets alone.
  auto at = [&](uint16_t byte) {
    CTextPosition position;
    position.SetParagraph(paragraph.Handle());
    position.SetRecordAtStart(0);
    position.SetByteOffset(byte);
    return position;
  };
  CObjRef target = TakeCreation(new Selected);
  CObjRef selection = CTextSelection::Create();
  auto& text = static_cast<CTextSelection&>(As(selection));
  text.SetTarget(target);
  text.SetPosition(at(5));
  // An empty range, with both ends at 5: here the end is sticky like the start.
  text.SetRange(at(5), at(5));
  EXPECT_TRUE(text.GetPosition().IsTracked());
  EXPECT_TRUE(text.GetPosition().IsSticky());
  EXPECT_TRUE(text.GetRangeStart().IsSticky());
  EXPECT_TRUE(text.GetRangeEnd().IsTracked());
  EXPECT_TRUE(text.GetRangeEnd().IsSticky());

  // With 4 to 6 the range is no longer empty, and the end loses its stickiness while remaining
  // tracked. The start is sticky in both cases.
  text.SetRange(at(4), at(6));
  EXPECT_TRUE(text.GetRangeStart().IsSticky());
  EXPECT_TRUE(text.GetRangeEnd().IsTracked());
  EXPECT_FALSE(text.GetRangeEnd().IsSticky());

  text.Detach();
  EXPECT_FALSE(text.GetPosition().IsTracked());
  EXPECT_FALSE(text.GetRangeStart().IsTracked());
  EXPECT_FALSE(text.GetRangeEnd().IsTracked());
  EXPECT_EQ(CountOn(target), 0);
  // Reattach restores each end in its own manner: the end comes back tracked but not sticky, as it
  // was for the range 4 to 6.
  text.Reattach();
  EXPECT_TRUE(text.GetPosition().IsTracked());
  EXPECT_TRUE(text.GetRangeEnd().IsTracked());
  EXPECT_FALSE(text.GetRangeEnd().IsSticky());
  EXPECT_EQ(CountOn(target), 1);

  CObjRef other = CTextSelection::Create();
  auto& same = static_cast<CTextSelection&>(As(other));
  same.SetTarget(target);
  same.SetPosition(at(5));
  same.SetRange(at(4), at(6));
  EXPECT_TRUE(text.IsSameAs(same));
  // Moving only the end from 6 to 7 is enough to make the two selections differ.
  same.SetRange(at(4), at(7));
  EXPECT_FALSE(text.IsSameAs(same));
  // Both selections are attached to the one target, so its count reaches 0 only after both have
  // gone.
  other.Release();
  selection.Release();
  EXPECT_EQ(CountOn(target), 0);
}

}  // namespace
}  // namespace scx
