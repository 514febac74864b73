// A division info's iterators for the document-wide list cursors.
#include <gtest/gtest.h>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/DivisionInfo.h"
#include "layout/lists/ListCursor.h"
#include "layout/lists/ListIterator.h"
#include "text/ParaHint.h"

namespace scx {
namespace {

// Builds a division info on its own, with no document around it, and checks the list iterators it
// keeps for list cursors. Each test adds an entry with AddCursorEntry and then watches the
// returned iterator while the info's mode or flags change or the info itself goes. The two cursors
// differ in kind and step, so one serves as a cursor the info has no entry for.
class DivisionInfoCursorTest : public ::testing::Test {
 protected:
  // The body runs after the member initialisers, so ref_, main_ and other_ are made before this
  // call.
  DivisionInfoCursorTest() { InitAtomTable(); }
  CDivisionInfo& Info() { return *dynamic_cast<CDivisionInfo*>(ref_.Handle()->GetObject()); }
  CListCursor* Main() { return CListCursor::Of(main_); }
  CListCursor* Other() { return CListCursor::Of(other_); }

  CObjRef ref_ = CDivisionInfo::Create();
  CObjRef main_ = CListCursor::Create(CListCursor::kMainKind, CListCursor::kMainStep, nullptr);
  CObjRef other_ = CListCursor::Create(2, 10, nullptr);
};

TEST_F(DivisionInfoCursorTest, FlowDivisionsKeepOneIteratorPerCursorAndCountAtLeastOne) {
  CDivisionInfo& info = Info();
  ASSERT_TRUE(info.IsFlowDivision());
  CListIterator* entry = info.AddCursorEntry(Main());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Owner(), &info);
  EXPECT_EQ(info.AddCursorEntry(Main()), nullptr);
  EXPECT_EQ(info.FindCursorEntry(Main()), entry);
  EXPECT_EQ(info.FindCursorEntry(Other()), nullptr);
  // Counting makes the first hint, index 0; it is no entry of its own.
  uint32_t total = 5;
  // The total starts at 5 so that an overwrite would show. The lone first hint has index 0, and
  // adding 0 leaves 5.
  info.AddCursorEntryCount(Main(), total);
  EXPECT_EQ(total, 5u);
  ASSERT_NE(entry->FirstHint(), nullptr);
  // The same lone hint that added 0 to the total counts as 1 here.
  EXPECT_EQ(info.CountCursorEntries(Main(), 0), 1u);
  // A new mode empties the chain; seeking its end makes the first hint again.
  entry->Append(*dynamic_cast<CHintBase*>(CParaHint::Create(nullptr, entry->Key(), 1, 1).Handle()->GetObject()));
  ASSERT_NE(entry->FirstHint(), entry->LastHint());
  info.SetCursorEntryMode(Main(), 1);
  ASSERT_NE(entry->FirstHint(), nullptr);
  EXPECT_EQ(entry->FirstHint(), entry->LastHint());
  EXPECT_EQ(entry->Current(), entry->FirstHint());
  // Mode 0 empties the chain too but leaves it empty, where mode 1 made a first hint again.
  info.SetCursorEntryMode(Main(), 0);
  EXPECT_EQ(entry->FirstHint(), nullptr);

  EXPECT_FALSE(info.HasLiveCursorEntry());
  // Liveness follows the cursor's active state: the entry is the same one that was not live a line
  // earlier.
  Main()->SetActive(true);
  EXPECT_TRUE(info.HasLiveCursorEntry());
  info.RemoveCursorEntry(Main());
  EXPECT_EQ(info.CursorEntryCount(), 0u);
}

TEST_F(DivisionInfoCursorTest, OnlyFlowDivisionsCountAndLosingTheGroupEmptiesTheIterators) {
  CDivisionInfo& info = Info();
  CListIterator* entry = info.AddCursorEntry(Main());
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->CreateFirstHint());
  // The group flag is cleared separately below, so the zero counts here come from losing the flow
  // flag alone.
  info.SetFlowFlag(false);
  EXPECT_EQ(info.CountCursorEntries(Main(), 0), 0u);
  uint32_t total = 0;
  info.AddCursorEntryCount(Main(), total);
  EXPECT_EQ(total, 0u);
  // Without both flags no first hint is made.
  EXPECT_FALSE(entry->CreateFirstHint());
  info.SetGroupFlag(false);
  EXPECT_EQ(entry->FirstHint(), nullptr);
  // Without the group flag no iterator is made and no mode is passed on.
  EXPECT_EQ(info.AddCursorEntry(Other()), nullptr);
  // Mode 1 is the telling choice: it makes a first hint on a flow division, while mode 0 leaves
  // none in either case.
  info.SetCursorEntryMode(Main(), 1);
  EXPECT_EQ(entry->FirstHint(), nullptr);
}

TEST_F(DivisionInfoCursorTest, AnIteratorOutlivingItsInfoForgetsIt) {
  CObjRef kept;
  {
    CObjRef info = CDivisionInfo::Create();
    auto* made = dynamic_cast<CDivisionInfo*>(info.Handle()->GetObject());
    CListIterator* entry = made->AddCursorEntry(Main());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->CreateFirstHint());
    // This second reference keeps the iterator alive past the closing brace, where the reference
    // to the info goes.
    kept = CObjRef(entry);
  }
  CListIterator* entry = CListIterator::Of(kept);
  EXPECT_EQ(entry->Owner(), nullptr);
  EXPECT_FALSE(entry->CreateFirstHint());
  EXPECT_EQ(entry->GetFixedPageLimit(), 0);
  entry->Reset();
  EXPECT_EQ(entry->FirstHint(), nullptr);
}

}  // namespace
}  // namespace scx
