// A division's info in its document: the page layout a new division gets and
// a copy keeps, and what losing the group flag drops.
#include <gtest/gtest.h>

#include <string>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/AppDefaults.h"
#include "document/DivisionInfo.h"
#include "document/Document.h"
#include "document/Foundry.h"
#include "layout/FootnoteOptions.h"
#include "layout/ListCursorEntry.h"
#include "layout/PageLayout.h"

namespace scx {
namespace {

CPageLayout* PageOf(const CDivisionInfo& info) {
  return dynamic_cast<CPageLayout*>(CBaseLayout::Of(info.PageLayout().Get()));
}

bool UnderRootLayout(CFoundry& foundry, CObjectHandle* layout) {
  for (CObjRef at = foundry.GetRootLayoutChildren(CObjRef()); !at.IsEmpty(); at = foundry.GetRootLayoutChildren(at)) {
    if (at.Handle() == layout) return true;
  }
  return false;
}

class DivisionInfoTest : public ::testing::Test {
 protected:
  DivisionInfoTest() {
    BindObjectLayerCreators();
    top_ = CDocument::Create();
    doc_ = CDocument::FromRef(top_);
    doc_->Init();
    division_ = doc_->FirstChild();
  }
  ~DivisionInfoTest() override { doc_->ReleaseOwnData(); }

  // The default styles take their names from the application defaults.
  bool atoms_ = (InitAtomTable(), true);
  CAppDefaults defaults_;
  CObjRef top_;
  CDocument* doc_ = nullptr;
  CDocument* division_ = nullptr;
};

TEST_F(DivisionInfoTest, NewDivisionHasAPageLayoutOfItsFoundrysDefaultPageStyle) {
  EXPECT_TRUE(doc_->GetDivisionInfo()->PageLayout().IsEmpty());
  EXPECT_EQ(doc_->GetDivisionInfo()->GetPageStyle(), nullptr);
  EXPECT_EQ(doc_->GetDivisionInfo()->GetPageStyleName(), "");
  for (CDocument* division : {division_, doc_->CreateDivision("Two", "Body")}) {
    ASSERT_NE(division, nullptr);
    CDivisionInfo& info = *division->GetDivisionInfo();
    CPageLayout* page = PageOf(info);
    ASSERT_NE(page, nullptr);
    CFoundry& foundry = *division->GetFoundry();
    EXPECT_EQ(info.PageLayout().Get()->Owner(), &foundry);
    EXPECT_TRUE(UnderRootLayout(foundry, info.PageLayout().Get()));
    EXPECT_EQ(info.GetPageStyle(), foundry.GetDefaultPageStyle().Handle());
    EXPECT_EQ(info.GetPageStyleName(), "Default Page");
    // Another style keeps the page layout and bases it on the new style.
    CObjRef other = foundry.NewPageStyle(0);
    info.SetPageStyle(other.Handle());
    EXPECT_EQ(PageOf(info), page);
    EXPECT_EQ(info.GetPageStyle(), other.Handle());
  }
}

TEST_F(DivisionInfoTest, CopyTakesThePageLayoutAndFootnoteOptionsIntoItsFoundries) {
  auto* notes = dynamic_cast<CFootnoteOptions*>(doc_->FootnoteOptionsRef().Handle()->GetObject());
  notes->SetFlags(0x3);
  PageOf(*division_->GetDivisionInfo())->SetUseWhenOdd();
  CObjRef copyRef = doc_->Clone(nullptr, CObjRef(), false);
  CDocument* copy = CDocument::FromRef(copyRef);
  ASSERT_NE(copy, nullptr);
  ASSERT_FALSE(copy->FootnoteOptionsRef().IsEmpty());
  EXPECT_NE(copy->FootnoteOptionsRef().Handle(), doc_->FootnoteOptionsRef().Handle());
  EXPECT_EQ(copy->FootnoteOptionsRef().Handle()->Owner(), copy->GetFoundry());
  EXPECT_EQ(dynamic_cast<CFootnoteOptions*>(copy->FootnoteOptionsRef().Handle()->GetObject())->GetFlags(), 0x3);
  // The top document has no page layout; its copy none either.
  EXPECT_TRUE(copy->GetDivisionInfo()->PageLayout().IsEmpty());

  CDocument* division = copy->FirstChild();
  ASSERT_NE(division, nullptr);
  CDivisionInfo& info = *division->GetDivisionInfo();
  CPageLayout* page = PageOf(info);
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page, PageOf(*division_->GetDivisionInfo()));
  EXPECT_EQ(page->GetUseWhen(), CPageLayout::kOddPages);
  CFoundry& foundry = *division->GetFoundry();
  EXPECT_EQ(info.PageLayout().Get()->Owner(), &foundry);
  EXPECT_TRUE(UnderRootLayout(foundry, info.PageLayout().Get()));
  // Based on the copy's own page style of that name, not the original's.
  EXPECT_EQ(info.GetPageStyleName(), "Default Page");
  EXPECT_EQ(CBaseLayout::Of(info.GetPageStyle())->Handle()->Owner(), &foundry);
  copy->ReleaseOwnData();
}

TEST_F(DivisionInfoTest, LosingTheGroupFlagDropsPageLayoutAndCursorEntriesForGood) {
  CDivisionInfo& info = *division_->GetDivisionInfo();
  CListCursorEntry* entry = division_->GetDivisionCursorEntry();
  ASSERT_NE(entry, nullptr);
  int item = 0;
  entry->AddItem(&item);
  ASSERT_NE(PageOf(info), nullptr);
  struct Step {
    bool group;
    bool pageLayout;
    int items;
  };
  // Setting an unchanged flag keeps both; clearing drops both; setting it
  // again restores neither.
  for (Step step : {Step{true, true, 1}, Step{false, false, 0}, Step{true, false, 0}}) {
    info.SetGroupFlag(step.group);
    EXPECT_EQ(info.HasFlag(CDivisionInfo::kFlagGroup), step.group);
    EXPECT_EQ(!info.PageLayout().IsEmpty(), step.pageLayout) << step.group;
    EXPECT_EQ(entry->Count(), step.items) << step.group;
  }
}

}  // namespace
}  // namespace scx
