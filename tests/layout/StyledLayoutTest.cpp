// Styled layouts: settings read from the layout's own pieces or its style
// down to the root's defaults, setters that take a group over first, their
// clamps and invalidation, protection, columns, and style chains that loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "core/values/BorderSides.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/FourSides.h"
#include "layout/LayoutPieces.h"
#include "layout/PageLayout.h"
#include "layout/StyledLayout.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

// Exercises how a layout finds a setting: from its own piece if it has taken that group over, else
// from its style, and at the end of the chain from the root's defaults. The tests build pages,
// page styles and a small column-keeping layout in a real document, set values, and then read
// three things: the value answered, the override bits and the pending change reasons. Setters work
// on whole groups, so one changed margin brings the rest of the style's margins along. The later
// tests cover reverting, column rescaling and style chains that loop.
constexpr int32_t kPoint = 0x10000;
// Equal to 31104 points, the most a width or declared height setter stores; larger values come
// down to it.
constexpr int32_t kMaxLength = 0x79800000;
// A letter-sized page: margins fit in it.
constexpr int32_t kPageWidth = 0x2640000;
// In points the page is 612 by 792: 0x264 and 0x318 in the upper 16 bits.
constexpr int32_t kPageHeight = 0x3180000;

// A styled layout that keeps columns, and lets a test mark its anchor
// group as its own.
class ColumnsLayout : public CStyledLayout {
 public:
  struct Column {
    int32_t width;
    int32_t gap;
  };
  uint16_t GetClassId() const override { return 204; }
  CObjRef NewOfSameClass() const override { return CreateLayout<ColumnsLayout>(); }
  // The count is cut to 16 bits, so 65535 is the largest number of columns this class can report.
  uint16_t GetColumnCount() const override { return static_cast<uint16_t>(columns.size()); }
  // An index past the end answers 0 here, and the setters below ignore it, so callers need no
  // range check of their own.
  int32_t GetColumnWidth(uint16_t i) const override { return i < columns.size() ? columns[i].width : 0; }
  int32_t GetColumnGapAt(uint16_t i) const override { return i < columns.size() ? columns[i].gap : 0; }
  // Stores the width as given and ignores the keep argument, so the tests see exactly what the
  // rescaling code computed.
  void SetColumnWidth(uint16_t i, int32_t width, ColumnKeep) override {
    if (i < columns.size()) columns[i].width = width;
  }
  void SetColumnGapAt(uint16_t i, int32_t gap, ColumnKeep) override {
    if (i < columns.size()) columns[i].gap = gap;
  }
  void MakeAnchorOwn() { SetOverrideBit(kOverrideAnchor); }

  std::vector<Column> columns{{0, 0}};
};

CFourSides Sides(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  CFourSides sides;
  sides.left = left;
  sides.top = top;
  sides.right = right;
  sides.bottom = bottom;
  return sides;
}

class StyledLayoutTest : public ::testing::Test {
 protected:
  StyledLayoutTest() {
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    top_ = CDocument::Create();
    doc_ = CDocument::FromRef(top_);
    doc_->Init();
    doc_->SetLiveUpdateWordForTesting(1);
  }
  ~StyledLayoutTest() override {
    made_.clear();
    doc_->ReleaseOwnData();
  }
  CFoundry& Foundry() { return *doc_->GetFoundry(); }
  // Gives null when the object is not a styled layout. The raw pointer lasts as long as the
  // reference in made_.
  CStyledLayout* Keep(CObjRef made) {
    made_.push_back(made);
    return dynamic_cast<CStyledLayout*>(CBaseLayout::Of(made.Handle()));
  }
  CStyledLayout* Page() { return Keep(Foundry().NewPageLayout(1)); }
  CStyledLayout* PageStyle() { return Keep(Foundry().NewPageStyle(1)); }
  ColumnsLayout* Columns() {
    CObjRef made = CreateLayout<ColumnsLayout>();
    // The layout is not made by the foundry, so its owner is set by hand; that ties it to the
    // document.
    made.Handle()->SetOwner(&Foundry());
    return dynamic_cast<ColumnsLayout*>(Keep(made));
  }
  // A layout without a change record counts as having nothing pending, the same as one whose
  // record is empty.
  static uint16_t Pending(const CBaseLayout& layout) {
    return layout.ChangeRecord() ? layout.ChangeRecord()->pending : 0;
  }

  // Must stay the first member, so that the atom table is set up before the defaults and the
  // document.
  bool atoms_ = (InitAtomTable(), true);
  CAppDefaults defaults_;
  CObjRef top_;
  CDocument* doc_ = nullptr;
  std::vector<CObjRef> made_;
};

TEST_F(StyledLayoutTest, LayoutWithoutStyleOrOwnValuesAnswersTheRootDefaults) {
  CStyledLayout* page = Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetScalePercent(), 1000);
  EXPECT_EQ(page->GetScaleMode(), 18);
  EXPECT_EQ(page->GetRecordDistance(), 0x240000);
  EXPECT_EQ(page->GetRecordValue(), 0x20000);
  EXPECT_EQ(page->GetRecordTextAtom(), kNoAtom);
  CDynString text;
  // Filled beforehand, so the empty result shows that the getter overwrites the text and does not
  // merely leave it alone.
  text.AssignText("x");
  page->GetRecordText(text);
  EXPECT_STREQ(text.GetText(), "");
  EXPECT_EQ(page->GetBorderOption(), 0);
  // None of the reads above took a group over.
  EXPECT_EQ(page->OverrideWord(), 0u);
}

// The page first answers the style's eight margins. Setting the left one to 5 makes the whole
// group its own, so the other seven keep the style's values as copies.
TEST_F(StyledLayoutTest, MarginsComeFromTheStyleUntilTheLayoutTakesTheGroupOver) {
  CStyledLayout* style = PageStyle();
  style->SetWidth(kPageWidth);
  style->SetDeclaredHeight(kPageHeight);
  // The mask 0xFF picks all eight values, four from each set of sides.
  style->SetSidesByMask(Sides(10, 20, 30, 40), Sides(1, 2, 3, 4), 0xFF);
  CStyledLayout* page = Page();
  page->SetStyle(style->Handle(), true, true, true, false);
  auto margins = [](const CStyledLayout& at) {
    return std::vector<int32_t>{at.GetLeftMargin(),  at.GetTopMargin(),  at.GetRightMargin(),  at.GetBottomMargin(),
                                at.GetLeftMargin2(), at.GetTopMargin2(), at.GetRightMargin2(), at.GetBottomMargin2()};
  };
  EXPECT_EQ(margins(*page), (std::vector<int32_t>{10, 20, 30, 40, 1, 2, 3, 4}));
  EXPECT_FALSE(page->IsMarginsOverridden());

  page->SetLeftMargin(5);
  EXPECT_EQ(margins(*page), (std::vector<int32_t>{5, 20, 30, 40, 1, 2, 3, 4}));
  // Only the margins' bit is set, which is why the width on the next line still comes from the
  // style.
  EXPECT_EQ(page->OverrideWord(), 1u << CBaseLayout::kOverrideMargins);
  EXPECT_EQ(page->GetWidth(), kPageWidth);
  CLayoutMargins own;
  CObjRef piece = page->GetMargins(own);
  CLayoutMargins styles;
  // The page now has a piece of its own. Had the setter written into the shared one, the style's
  // left margin would have become 5 as well.
  EXPECT_NE(piece, style->GetMargins(styles));
  EXPECT_EQ(margins(*style), (std::vector<int32_t>{10, 20, 30, 40, 1, 2, 3, 4}));

  // The value it already has: the group is taken over all the same, and
  // nothing is reported.
  CStyledLayout* same = Page();
  same->SetStyle(style->Handle(), true, true, true, false);
  // The style's top margin is already 20, so this changes no value but still ends the page's
  // dependence on the style for margins.
  same->SetTopMargin(20);
  EXPECT_TRUE(same->IsMarginsOverridden());
  EXPECT_EQ(margins(*same), (std::vector<int32_t>{10, 20, 30, 40, 1, 2, 3, 4}));
  EXPECT_EQ(Pending(*same), 0);
  // Equal values share the pool's piece.
  CLayoutMargins sameValue;
  EXPECT_EQ(same->GetMargins(sameValue), style->GetMargins(styles));
}

TEST_F(StyledLayoutTest, SettersClampStoreAndReportTheirReasons) {
  struct Case {
    int32_t distance;
    int32_t stored;
  };
  // The floor is 235929, about 3.6 points. 0x30000 is 196608 and is raised to it, as is -1;
  // 0x40000 is 262144 and stays.
  for (const Case& c : {Case{0x30000, 235929}, Case{235929, 235929}, Case{0x40000, 0x40000}, Case{-1, 235929}}) {
    // A new page for each case, so neither the stored value nor the pending reason comes from the
    // case before.
    CStyledLayout* page = Page();
    page->SetRecordDistance(c.distance);
    EXPECT_EQ(page->GetRecordDistance(), c.stored) << c.distance;
    EXPECT_TRUE(page->IsSettingsRecordOverridden());
    EXPECT_EQ(Pending(*page), CBaseLayout::kReasonAppearance) << c.distance;
  }

  CStyledLayout* page = Page();
  page->SetBorderOption(3);
  // The option lies in two bits, 0x30, which hold 0 to 3. Option 3 sets both.
  EXPECT_EQ(page->Flags(CBaseLayout::kThirdFlags) & 0x30u, 0x30u);
  page->ClearChangeRecord();
  page->SetBorderOption(4);
  // 4 does not fit in two bits: its set bit falls outside them and the option reads 0. The border
  // group is still taken over and the change reported.
  EXPECT_EQ(page->Flags(CBaseLayout::kThirdFlags) & 0x30u, 0u);
  EXPECT_EQ(page->GetBorderOption(), 0);
  EXPECT_TRUE(page->IsBorderOverridden());
  EXPECT_EQ(Pending(*page), CBaseLayout::kReasonAppearance | CBaseLayout::kReasonMetrics);

  // Widths are clamped, outer margins and scale values are not.
  CStyledLayout* wide = Page();
  wide->SetWidth(0x7FFFFFFF);
  EXPECT_EQ(wide->GetWidth(), kMaxLength);
  EXPECT_TRUE(wide->IsSizeOverridden());
  // Read before the setters below add reasons of their own.
  EXPECT_EQ(Pending(*wide), CBaseLayout::kReasonMetrics | CBaseLayout::kReasonSize);
  wide->SetLeftMargin2(0x7FFFFFFF);
  EXPECT_EQ(wide->GetLeftMargin2(), 0x7FFFFFFF);
  wide->SetDeclaredHeight(0x7FFFFFFF);
  EXPECT_EQ(wide->GetDeclaredHeight(), kMaxLength);
  wide->SetScalePercent(0x7FFFFFFF);
  EXPECT_EQ(wide->GetScalePercent(), 0x7FFFFFFF);
  EXPECT_TRUE(wide->IsScaleOverridden());
}

// Height and width differ when they follow content and there is none: the height becomes 0, while
// the width falls back to the declared value. The declared values stay as they were in both cases.
TEST_F(StyledLayoutTest, SizesThatFollowContentWithoutAnyAnswerTheDeclaredValues) {
  CStyledLayout* page = Page();
  page->SetWidth(0x480000);
  page->SetDeclaredHeight(0x900000);
  EXPECT_EQ(page->GetHeight(), 0x900000);
  page->SetSideBits4();
  ASSERT_TRUE(page->GetSideBits0());
  EXPECT_EQ(page->GetHeight(), 0);
  EXPECT_EQ(page->GetWidth(), 0x480000);
  // Its height follows the content: a height set now is refused.
  page->SetHeight(0x100000);
  EXPECT_EQ(page->GetDeclaredHeight(), 0x900000);

  CStyledLayout* narrow = Page();
  narrow->SetWidth(0x480000);
  narrow->SetSideBits7();
  ASSERT_TRUE(narrow->WidthFollowsContent());
  EXPECT_EQ(narrow->GetWidth(), 0x480000);
  EXPECT_EQ(narrow->GetDeclaredWidth(), 0x480000);

  // A style's size reaches the layouts based on it.
  CStyledLayout* style = PageStyle();
  style->SetWidth(0x600000);
  CStyledLayout* based = Page();
  based->SetStyle(style->Handle(), true, true, true, false);
  EXPECT_EQ(based->GetWidth(), 0x600000);
  EXPECT_EQ(based->GetDeclaredWidth(), 0x600000);
  // Reading a size through the style leaves the size group with the style.
  EXPECT_FALSE(based->IsSizeOverridden());
}

// Protection needs two things: the layout's own setting and bit 0x4 of the document's flags. With
// the bit cleared the layout stores the setting, yet answers that it is not protected and accepts
// changes.
TEST_F(StyledLayoutTest, ProtectedTopLevelLayoutRefusesItsSettersOnlyWhereTheDocumentProtects) {
  ASSERT_TRUE(doc_->HasFlag(0x4));
  struct Case {
    bool documentProtects;
    bool refused;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    // Switches this one bit and leaves the document's other flags as they are.
    doc_->SetFlags(c.documentProtects ? doc_->GetFlags() | 0x4 : doc_->GetFlags() & ~0x4u);
    CStyledLayout* page = Page();
    page->SetProtected(1);
    // Holds in both cases, so the setting is stored even where the document does not enforce it.
    EXPECT_TRUE(page->IsSettingsRecordOverridden());
    EXPECT_EQ(page->IsProtected(), c.refused ? 1 : 0);
    page->SetLeftMargin2(0x10000);
    page->SetRecordDistance(0x400000);
    EXPECT_EQ(page->GetLeftMargin2(), c.refused ? 0 : 0x10000) << c.documentProtects;
    // 0x400000 is 64 points, well above the distance's floor, so an accepted value is stored
    // unaltered; a refused one leaves the default of 36 points.
    EXPECT_EQ(page->GetRecordDistance(), c.refused ? 0x240000 : 0x400000) << c.documentProtects;
  }
  // A layout outside any document keeps its own answer.
  CObjRef loose = CPageLayout::Create();
  auto* layout = dynamic_cast<CStyledLayout*>(CBaseLayout::Of(loose.Handle()));
  layout->SetProtected(1);
  EXPECT_EQ(layout->IsProtected(), 1);
}

TEST_F(StyledLayoutTest, RevertingClearsSettingsOverridesAndOnlyTheFullRevertTheSizeAndAnchor) {
  ColumnsLayout* style = Columns();
  // This layout does not come from the foundry's style maker, so the flag that marks a style is
  // set here.
  style->SetFlagBits(CBaseLayout::kThirdFlags, CBaseLayout::kRegisteredStyle, true);
  style->SetWidth(kPageWidth);
  style->SetDeclaredHeight(kPageHeight);
  style->SetSidesByMask(Sides(10, 20, 30, 40), Sides(1, 2, 3, 4), 0xFF);
  for (bool all : {false, true}) {
    ColumnsLayout* layout = Columns();
    layout->SetStyle(style->Handle(), true, true, true, false);
    // Each of the following calls takes over a different group, so the revert has margins, scale,
    // settings record, background, size and anchor to deal with.
    layout->SetLeftMargin(5);
    layout->SetScalePercent(500);
    layout->SetRecordKind(3);
    CFill fill;
    fill.SetPattern(7);
    layout->SetBackground(fill);
    layout->SetWidth(0x480000);
    layout->MakeAnchorOwn();
    ASSERT_TRUE(layout->HasSettingsOverrides());
    if (all) {
      layout->RevertAllToStyle();
    } else {
      layout->RevertToStyle();
    }
    // True after the partial revert too, when size and anchor are still the layout's own, so those
    // two do not count as settings overrides.
    EXPECT_FALSE(layout->HasSettingsOverrides()) << all;
    EXPECT_EQ(layout->GetLeftMargin(), 10);
    // The style has no scale of its own, so the reverted layout gets the root's 1000, while its
    // left margin comes from the style.
    EXPECT_EQ(layout->GetScalePercent(), 1000);
    EXPECT_EQ(layout->GetRecordKind(), 0);
    EXPECT_EQ(layout->IsSizeOverridden(), all ? 0 : 1);
    EXPECT_EQ(layout->IsAnchorOverridden(), all ? 0 : 1);
  }

  // A take-over started during another does nothing.
  ColumnsLayout* layout = Columns();
  layout->SetStyle(style->Handle(), true, true, true, false);
  // Raises the busy flag by hand to stand for a take-over already under way. The call below must
  // then leave the margins with the style.
  layout->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kTakeOverBusy, true);
  layout->TakeOverMargins(style);
  EXPECT_FALSE(layout->IsMarginsOverridden());
  layout->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kTakeOverBusy, false);
  layout->TakeOverMargins(style);
  EXPECT_TRUE(layout->IsMarginsOverridden());
  EXPECT_EQ(layout->GetBottomMargin2(), 4);
  // A finished take-over must lower both flags; a busy flag left up would turn the next take-over
  // into a no-op.
  EXPECT_FALSE(layout->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kTakeOverBusy));
  EXPECT_FALSE(layout->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kBulkMode));
}

// With an old length above 0 each width is multiplied by new over old: 600 / 300 doubles 100 and
// 200 points to 200 and 400, and the gap plays no part. With 0 or less the columns share the inner
// width evenly: (600 - 12) / 2 is 294 points each. A single column takes the whole width, whatever
// the lengths are.
TEST_F(StyledLayoutTest, ColumnsRescaleByTheRatioOrRefitEvenlyWithoutAnOldLength) {
  struct Case {
    const char* name;
    std::vector<ColumnsLayout::Column> columns;
    int32_t newLength;
    int32_t oldLength;
    std::vector<int32_t> widths;
  };
  const int32_t gap = 12 * kPoint;
  const int32_t width = 600 * kPoint;
  const Case cases[] = {
      {"ratio", {{100 * kPoint, gap}, {200 * kPoint, 0}}, 600 * kPoint, 300 * kPoint, {200 * kPoint, 400 * kPoint}},
      {"old length 0", {{100 * kPoint, gap}, {200 * kPoint, 0}}, 600 * kPoint, 0, {(width - gap) / 2, (width - gap) / 2}},
      {"old length below 0", {{100 * kPoint, gap}, {200 * kPoint, 0}}, 600 * kPoint, -5, {(width - gap) / 2, (width - gap) / 2}},
      {"past the range", {{0x79000000, gap}, {0x100, 0}}, 2, 1, {kMaxLength, 0x200}},
      {"one column", {{5, 0}}, 7, 3, {width}},
  };
  for (const Case& c : cases) {
    ColumnsLayout* layout = Columns();
    layout->SetWidth(width);
    // The even split works from the inner width. With no margins set it equals the full width,
    // which the expected values rely on.
    ASSERT_EQ(layout->GetInnerWidth(), width) << c.name;
    // Put in after the width is set, so that setting the width cannot alter them.
    layout->columns = c.columns;
    layout->RescaleColumns(c.newLength, c.oldLength, true);
    std::vector<int32_t> widths;
    for (const auto& column : layout->columns) widths.push_back(column.width);
    // In the case past the range, 0x79000000 doubled does not fit in a signed 32-bit value and
    // stops at the maximum, while 0x100 becomes 0x200.
    EXPECT_EQ(widths, c.widths) << c.name;
    EXPECT_FALSE(layout->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kBulkMode)) << c.name;
  }

  // The least width of many columns is summed in 64 bits and clamped.
  ColumnsLayout* many = Columns();
  // 65535 columns with a width and gap of 65536 each come to 8589803520, beyond 32 bits. This is
  // also the highest count the 16-bit getter can report.
  many->columns.assign(65535, {0x10000, 0x10000});
  EXPECT_EQ(many->MinimumContentWidth(), kMaxLength);
}

// Two styles are each based on the other, so a walk looking for a value neither has would go round
// without end. Each getter has to stop and answer the root's default or 0.
TEST_F(StyledLayoutTest, StyleChainThatComesBackOnItselfEndsEveryWalk) {
  ColumnsLayout* a = Columns();
  ColumnsLayout* b = Columns();
  a->SetFlagBits(CBaseLayout::kThirdFlags, CBaseLayout::kRegisteredStyle, true);
  b->SetFlagBits(CBaseLayout::kThirdFlags, CBaseLayout::kRegisteredStyle, true);
  a->SetStyle(b->Handle(), true, true, true, false);
  b->SetStyle(a->Handle(), true, true, true, false);
  // Confirms that the loop really exists; had either call been refused, the checks below would
  // prove nothing.
  ASSERT_EQ(a->GetStyle(), b->Handle());
  ASSERT_EQ(b->GetStyle(), a->Handle());
  for (ColumnsLayout* at : {a, b}) {
    CLayoutPoint origin;
    at->GetOrigin(origin);
    CBorderSides border;
    at->GetEffectiveBorder(border, kAllSides);
    EXPECT_EQ(at->GetWidth(), 0);
    EXPECT_EQ(at->GetDeclaredWidth(), 0);
    EXPECT_EQ(at->GetHeight(), 0);
    EXPECT_EQ(at->GetDeclaredHeight(), 0);
    EXPECT_EQ(at->GetLeftMargin(), 0);
    EXPECT_EQ(at->GetScalePercent(), 1000);
    EXPECT_EQ(at->GetRecordDistance(), 0x240000);
    EXPECT_EQ(at->IsProtected(), 0);
    EXPECT_EQ(at->GetOption372(), 1);
    EXPECT_EQ(at->GetSideBits6(), 0);
    EXPECT_EQ(at->GetOptionBit0(), 0);
    EXPECT_EQ(at->GetBorder().GetPresenceMask(), 0);
  }
  // Setters take their groups over once and end.
  a->SetWidth(0x480000);
  a->SetLeftMargin(0x10000);
  a->SetRecordDistance(0x300000);
  a->RefreshFromStyle();
  EXPECT_EQ(a->GetLeftMargin(), 0x10000);
  EXPECT_EQ(a->GetWidth(), 0x480000);
  // b has no width of its own and gets the one just set on a, its style.
  EXPECT_EQ(b->GetWidth(), 0x480000);
  // Passing false includes a itself, so the update goes from a to b and meets a again on the way
  // round.
  a->ReapplyStyleToDependents(false);
  b->RevertAllToStyle();
  // After the full revert b has nothing of its own, so it answers the 48 points that a holds.
  EXPECT_EQ(b->GetRecordDistance(), 0x300000);
  // Break the loop before the layouts go.
  b->SetStyle(nullptr, true, true, true, false);
}

}  // namespace
}  // namespace scx
