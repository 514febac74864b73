// A division info's entries for the document-wide list cursors.
#include <gtest/gtest.h>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/DivisionInfo.h"
#include "layout/lists/ListCursor.h"
#include "layout/lists/ListCursorEntry.h"

namespace scx {
namespace {

class DivisionInfoCursorTest : public ::testing::Test {
 protected:
  DivisionInfoCursorTest() { InitAtomTable(); }
  CDivisionInfo& Info() { return *dynamic_cast<CDivisionInfo*>(ref_.Handle()->GetObject()); }

  CObjRef ref_ = CDivisionInfo::Create();
  std::unique_ptr<CListCursor> main_ = CListCursor::Create(CListCursor::kMainKind, CListCursor::kMainStep, nullptr);
  std::unique_ptr<CListCursor> other_ = CListCursor::Create(2, 10, nullptr);
};

TEST_F(DivisionInfoCursorTest, FlowDivisionsKeepOneEntryPerCursorAndCountAtLeastOne) {
  CDivisionInfo& info = Info();
  ASSERT_TRUE(info.IsFlowDivision());
  CListCursorEntry* entry = info.AddCursorEntry(main_.get());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(info.AddCursorEntry(main_.get()), nullptr);
  EXPECT_EQ(info.FindCursorEntry(main_.get()), entry);
  EXPECT_EQ(info.FindCursorEntry(other_.get()), nullptr);
  EXPECT_EQ(info.CountCursorEntries(main_.get(), 0), 1u);
  uint32_t total = 5;
  info.AddCursorEntryCount(main_.get(), total);
  EXPECT_EQ(total, 5u);
  int items[2];
  entry->AddItem(&items[0]);
  entry->AddItem(&items[1]);
  EXPECT_EQ(info.CountCursorEntries(main_.get(), 0), 2u);
  info.AddCursorEntryCount(main_.get(), total);
  EXPECT_EQ(total, 7u);
  info.RemoveLayoutFromCursorEntries(&items[0]);
  EXPECT_EQ(entry->Count(), 1);
  // A new mode empties the entry until its layouts count themselves again.
  info.SetCursorEntryMode(main_.get(), 1);
  EXPECT_EQ(entry->Mode(), 1);
  EXPECT_EQ(entry->Count(), 0);

  EXPECT_FALSE(info.HasLiveCursorEntry());
  main_->SetMode(true);
  EXPECT_TRUE(info.HasLiveCursorEntry());
  info.RemoveCursorEntry(main_.get());
  EXPECT_EQ(info.CursorEntryCount(), 0u);
}

TEST_F(DivisionInfoCursorTest, OnlyFlowDivisionsCountAndLosingTheGroupEmptiesTheEntries) {
  CDivisionInfo& info = Info();
  CListCursorEntry* entry = info.AddCursorEntry(main_.get());
  int item = 0;
  entry->AddItem(&item);
  info.SetFlowFlag(false);
  EXPECT_EQ(info.CountCursorEntries(main_.get(), 0), 0u);
  uint32_t total = 0;
  info.AddCursorEntryCount(main_.get(), total);
  EXPECT_EQ(total, 0u);
  info.SetGroupFlag(false);
  EXPECT_EQ(entry->Count(), 0);
  // Without the group flag no entry is made and no mode is passed on.
  EXPECT_EQ(info.AddCursorEntry(other_.get()), nullptr);
  info.SetCursorEntryMode(main_.get(), 3);
  EXPECT_EQ(entry->Mode(), 0);
}

}  // namespace
}  // namespace scx
