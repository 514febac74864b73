// The foundry's layouts and layout styles: the default and built-in
// styles, the frame-kind list told apart by type, the sweep, the chain of
// every layout and the purge of unreferenced top-level layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectRefHolders.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/frames/FrameLayout.h"
#include "layout/PageLayout.h"
#include "layout/RootLayout.h"
#include "layout/tables/TableStyleLayouts.h"

namespace scx {
namespace {

using Kind = CFoundry::LayoutStyleKind;

// Goes from the reference through its handle to the layout. The pointer is borrowed, so a
// reference has to keep the layout alive while it is used.
CBaseLayout* Layout(const CObjRef& ref) { return CBaseLayout::Of(ref.Handle()); }

// Null becomes an empty string, because building a std::string from null is undefined. An absent
// description and an empty one therefore compare equal here.
std::string Text(const char* text) { return text ? text : ""; }

// Gives each test its own foundry, so a style made on request in one test is not there in the
// next. The tests reach layouts through CObjRef, while the list helpers hand back raw handles that
// are good for comparing identity as long as something still holds the object.
class LayoutStylesTest : public ::testing::Test {
 protected:
  // EXPECT is used because the fatal ASSERT forms cannot stand in a constructor. A failed Init is
  // reported, but the test body still runs.
  LayoutStylesTest() { EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk); }

  // The children of a style list.
  std::vector<CObjectHandle*> ListOf(int list) {
    // Collects raw handles in sibling order without holding them. The list number has to be one
    // whose root object is a CRootLayout.
    std::vector<CObjectHandle*> out;
    auto* root = dynamic_cast<CRootLayout*>(foundry.StyleListRef(list).Get()->GetObject());
    for (CObjectHandle* at = root->Children().FirstHandle(); at; at = CChainedObject::Of(at)->NextHandle())
      out.push_back(at);
    return out;
  }

  // The comma expression runs InitAtomTable for its effect and stores true. Members are
  // constructed in the order they are declared, so the atom table is ready before the defaults and
  // the foundry; keep this member first.
  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
};

// Each row of the table names a default holder, the list its style must land in, and the type,
// name and description the new style must carry. The loop asks for each style twice, then looks at
// the object and its list; the checks after the loop cover what single styles have beyond that.
TEST_F(LayoutStylesTest, DefaultStylesAreMadeOnceNamedAndListed) {
  struct Case {
    int holder;
    int list;
    const char* type;
    const char* name;
    const char* description;
  };
  // Frame, header, footer and drop cap share one list, and the cell style shares another with the
  // three column styles, so the list alone does not tell the kind. A null description means the
  // style is made without one.
  const Case cases[] = {
      {CFoundry::kDefaultPageStyle, CFoundry::kPageStyles, "Page", "Default Page", "Default Page Style"},
      {CFoundry::kDefaultFrameStyle, CFoundry::kFrameKindStyles, "Frame", "Default Frame", "Default Frame Style"},
      {CFoundry::kDefaultHeaderStyle, CFoundry::kFrameKindStyles, "Header", "Default Header", "Default Header Style"},
      {CFoundry::kDefaultFooterStyle, CFoundry::kFrameKindStyles, "Footer", "Default Footer", "Default Footer Style"},
      {CFoundry::kDefaultDropCapStyle, CFoundry::kFrameKindStyles, "DropCap", "Default Drop Cap",
       "Default Drop Cap Style"},
      {CFoundry::kDefaultTableStyle, CFoundry::kTableStyles, "SuperTable", "Default Table", "Default Table Style"},
      {CFoundry::kDefaultCellStyle, CFoundry::kCellStyles, "Cell", "Default Cell", "Default Table Cell Style"},
      {CFoundry::kDefaultColumnStyle, CFoundry::kCellStyles, "Cell", "Default Column", nullptr},
      {CFoundry::kDefaultLeftColumnStyle, CFoundry::kCellStyles, "Cell", "Default Left Column", nullptr},
      {CFoundry::kDefaultRightColumnStyle, CFoundry::kCellStyles, "Cell", "Default Right Column", nullptr},
  };
  for (const Case& c : cases) {
    CObjRef first = foundry.GetDefaultLayoutStyle(c.holder);
    ASSERT_FALSE(first.IsEmpty()) << c.name;
    // The second request must give back the same object, not an equal one.
    EXPECT_EQ(foundry.GetDefaultLayoutStyle(c.holder), first) << c.name;
    EXPECT_EQ(foundry.DefaultHolder(c.holder).Get()->GetObject()->GetClassId(), 205) << c.name;
    CBaseLayout* style = Layout(first);
    EXPECT_STREQ(style->TypeName(), c.type);
    EXPECT_EQ(style->GetName(), c.name);
    EXPECT_EQ(Text(style->GetDescription()), Text(c.description)) << c.name;
    EXPECT_TRUE(style->IsInStyle()) << c.name;
    std::vector<CObjectHandle*> list = ListOf(c.list);
    // Exactly one, not merely present: the style has been requested twice by now, and a second
    // listing would show up here as 2.
    EXPECT_EQ(std::count(list.begin(), list.end(), first.Handle()), 1) << c.name;
  }
  auto* page = dynamic_cast<CPageLayout*>(Layout(foundry.GetDefaultPageStyle()));
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->Header(), nullptr);
  EXPECT_NE(page->Footer(), nullptr);
  // The header and footer come before the name.
  EXPECT_EQ(page->Calls()[1].name, "AddHeaderAndFooter");
  // The drop cap style is itself based on another default, so its parent must be the very object
  // the frame request returns.
  EXPECT_EQ(Layout(foundry.GetDefaultDropCapStyle())->Style(), foundry.GetDefaultFrameStyle().Handle());
  // The column styles set their inner side's margin: the group becomes their own.
  EXPECT_EQ(Layout(foundry.GetDefaultLeftColumnStyle())->GetLeftMargin(), 0);
  EXPECT_TRUE(Layout(foundry.GetDefaultLeftColumnStyle())->IsMarginsOverridden());
  EXPECT_EQ(Layout(foundry.GetDefaultRightColumnStyle())->GetRightMargin(), 0);
  EXPECT_TRUE(Layout(foundry.GetDefaultRightColumnStyle())->IsMarginsOverridden());
}

// Nothing but the drop cap style is requested, so a frame style found afterwards must have been
// made along the way.
TEST_F(LayoutStylesTest, DropCapRequestMakesTheDefaultFrameItIsBasedOn) {
  CObjRef dropCap = foundry.GetDefaultDropCapStyle();
  // Looks straight into the holder. Calling GetDefaultFrameStyle here could make the style itself
  // and hide that the drop cap request had not.
  CObjectHandle* frame = foundry.DefaultHolder(CFoundry::kDefaultFrameStyle).Get();
  auto* holder = dynamic_cast<CRefHolder*>(frame->GetObject());
  ASSERT_NE(holder->Held(), nullptr);
  EXPECT_EQ(Layout(dropCap)->Style(), holder->Held());
}

// Header and frame styles sit in one list, so each walk has to step over entries of the other
// type.
TEST_F(LayoutStylesTest, FrameKindWalksKeepToTheirType) {
  CObjRef header = foundry.NewLayoutStyle(Kind::kHeader, 1);
  CObjRef frame = foundry.NewLayoutStyle(Kind::kFrame, 1);
  EXPECT_EQ(foundry.GetFirstHeaderStyle(), header);
  // An empty reference starts the walk at the first style of the kind; an empty result ends it.
  // With one frame style in the list, the step after it finds nothing, although the header style
  // is listed too.
  EXPECT_EQ(foundry.NextFrameStyle(CObjRef()), frame);
  EXPECT_TRUE(foundry.NextFrameStyle(frame).IsEmpty());
  Layout(header)->SetName("Top");
  EXPECT_EQ(foundry.FindLayoutStyle(Kind::kHeader, "Top"), header);
  // A search by name stays within the kind asked for, so the header's name is not found among page
  // styles.
  EXPECT_TRUE(foundry.FindLayoutStyle(Kind::kPage, "Top").IsEmpty());
}

// The test holds references to both page styles, so a mere reference does not count as use. What
// keeps a style in the list is a layout that has it as its style.
TEST_F(LayoutStylesTest, SweepKeepsAStyleInUseAndTakesOutAnUnusedOne) {
  CObjRef used = foundry.NewPageStyle(1);
  CObjRef unused = foundry.NewPageStyle(1);
  CObjRef page = foundry.NewPageLayout(1);
  Layout(page)->SetStyle(used.Handle(), true, true, true, false);
  foundry.SweepStyles();
  std::vector<CObjectHandle*> list = ListOf(CFoundry::kPageStyles);
  EXPECT_EQ(std::count(list.begin(), list.end(), used.Handle()), 1);
  EXPECT_TRUE(Layout(used)->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kSweptButUsed));
  // The handle is compared by address. The local reference still holds the style, so that address
  // cannot have been reused for another object.
  EXPECT_EQ(std::count(list.begin(), list.end(), unused.Handle()), 0);
}

TEST_F(LayoutStylesTest, ChainMeetsEveryLayoutInCreationOrderAndLosesTheDead) {
  // A braced list is evaluated left to right, so the order of the vector is the order of creation.
  // The kinds are mixed on purpose: one chain takes them all.
  std::vector<CObjRef> made = {foundry.NewPageLayout(0), foundry.NewFrameLayout(1), foundry.NewHeaderLayout(0),
                               foundry.NewFooterLayout(0), foundry.NewDropCapLayout(1)};
  std::vector<CObjectHandle*> walked;
  for (CObjRef at = foundry.NextLayout(CObjRef()); !at.IsEmpty(); at = foundry.NextLayout(at))
    walked.push_back(at.Handle());
  ASSERT_EQ(walked.size(), made.size());
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(walked[i], made[i].Handle()) << i;
  EXPECT_EQ(Layout(made[1])->Calls().front().name, "InitFrameDefaults");
  // These are the test's last references to the header and page layouts. One leaves from the
  // middle of the chain and one from its head, so both kinds of unlinking are covered and entries
  // 1, 3 and 4 remain in order.
  made[2].Release();
  made[0].Release();
  walked.clear();
  for (CObjRef at = foundry.NextLayout(CObjRef()); !at.IsEmpty(); at = foundry.NextLayout(at))
    walked.push_back(at.Handle());
  EXPECT_EQ(walked, (std::vector<CObjectHandle*>{made[1].Handle(), made[3].Handle(), made[4].Handle()}));
}

TEST_F(LayoutStylesTest, PurgeTakesOneUnreferencedTopLevelLayoutPerStep) {
  CObjRef kept = foundry.NewFrameLayout(1);
  // Each loose reference ends with its round, which leaves the layout with nothing but its place
  // under the root. The layout called kept is held by the test as well.
  for (int i = 0; i < 2; ++i) {
    CObjRef loose = foundry.NewFrameLayout(1);
    foundry.AddRootLayoutChild(loose);
  }
  foundry.AddRootLayoutChild(kept);
  auto* root = dynamic_cast<CRootLayout*>(foundry.RootLayout().Get()->GetObject());
  ASSERT_EQ(root->Children().Count(), 3u);
  // One call takes out one layout: 3 children become 2, and the next call leaves 1. The result is
  // 0 both times, so the child count is what shows the progress.
  EXPECT_EQ(foundry.PurgeUnused(false), 0);
  EXPECT_EQ(root->Children().Count(), 2u);
  EXPECT_EQ(foundry.PurgeUnused(false), 0);
  EXPECT_EQ(root->Children().Count(), 1u);
  EXPECT_EQ(root->Children().FirstHandle(), kept.Handle());
}

TEST_F(LayoutStylesTest, BuiltInStylesAreFoundByNameOrMade) {
  CObjRef columns = foundry.GetDefaultColumnsTableStyle();
  EXPECT_EQ(Layout(columns)->GetName(), "Default Columns");
  EXPECT_EQ(foundry.GetDefaultColumnsTableStyle(), columns);
  CObjRef footnoteCell = foundry.GetFootnoteCellStyle();
  // The footnote cell style is of its own class, not a plain cell layout with a special name.
  EXPECT_EQ(Layout(footnoteCell)->GetClassId(), CFootnoteCellLayout::kClassId);
  EXPECT_EQ(Layout(footnoteCell)->GetName(), "FnCellStyle");
  EXPECT_EQ(foundry.GetFootnoteCellStyle(), footnoteCell);
  for (bool odd : {true, false}) {
    CObjRef style = odd ? foundry.GetOddPageStyle() : foundry.GetEvenPageStyle();
    auto* page = dynamic_cast<CPageLayout*>(Layout(style));
    ASSERT_NE(page, nullptr);
    // The names begin with the byte 0x02. The hex escape ends there because S is not a hex digit;
    // a name starting with a letter from A to F would be swallowed into the escape.
    EXPECT_EQ(page->GetName(), odd ? "\x02SFB_O" : "\x02SFB_E");
    EXPECT_TRUE(page->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kOptionBit3));
    EXPECT_EQ(page->GetPageUseWhen(), odd ? CPageLayout::kOddPages : CPageLayout::kEvenPages);
    EXPECT_NE(page->Header(), nullptr);
    EXPECT_EQ(odd ? foundry.GetOddPageStyle() : foundry.GetEvenPageStyle(), style);
  }
}

TEST_F(LayoutStylesTest, WalksOfADocumentsCellStylesMakeTheFourCellDefaults) {
  // Each direction gets a new document, since after the first walk the defaults exist and the
  // second would prove nothing.
  for (bool forward : {true, false}) {
    CObjRef documentRef = CDocument::Create();
    CDocument* document = CDocument::FromRef(documentRef);
    ASSERT_TRUE(document->Init());
    CFoundry& owned = *document->FirstChild()->GetFoundry();
    CObjRef at =
        forward ? owned.NextLayoutStyle(Kind::kCell, CObjRef()) : owned.PreviousLayoutStyle(Kind::kCell, CObjRef());
    EXPECT_FALSE(at.IsEmpty());
    for (int which : {CFoundry::kDefaultCellStyle, CFoundry::kDefaultColumnStyle, CFoundry::kDefaultLeftColumnStyle,
                      CFoundry::kDefaultRightColumnStyle})
      EXPECT_NE(static_cast<CObjectRef*>(owned.DefaultHolder(which).Get()->GetObject())->Held(), nullptr)
          << forward << " " << which;
    // The style belongs to the document's foundry, so the reference is dropped before the document
    // gives up its data.
    at.Release();
    document->ReleaseOwnData();
  }
}

// The names of a style list, first to last.
std::vector<std::string> ListNames(CFoundry& foundry, int list) {
  // Name and type are joined, as in "P1/Page", so comparing two lists checks the order, the names
  // and the kinds at once.
  std::vector<std::string> out;
  auto* root = dynamic_cast<CRootLayout*>(foundry.StyleListRef(list).Get()->GetObject());
  for (CObjectHandle* at = root->Children().FirstHandle(); at; at = CChainedObject::Of(at)->NextHandle())
    out.push_back(Layout(CObjRef(at))->GetName() + "/" + Layout(CObjRef(at))->TypeName());
  return out;
}

TEST_F(LayoutStylesTest, CopyingLayoutStylesKeepsEveryListsOrderAndUpdateRefreshes) {
  foundry.GetDefaultParagraphStyle();
  // Relies on the default holders from page style to right column style being consecutive numbers
  // that are all layout styles.
  for (int which = CFoundry::kDefaultPageStyle; which <= CFoundry::kDefaultRightColumnStyle; ++which)
    foundry.GetDefaultLayoutStyle(which);
  auto named = [&](CObjRef made, const char* name) {
    Layout(made)->SetName(name, CNamedTreeObject::Register::kYes);
    return made;
  };
  CObjRef p1 = named(foundry.NewPageStyle(1), "P1");
  named(foundry.NewPageStyle(1), "P2");
  named(foundry.NewLayoutStyle(Kind::kFrame, 1), "F1");
  named(foundry.NewLayoutStyle(Kind::kHeader, 1), "H1");
  named(foundry.NewLayoutStyle(Kind::kTable, 1), "T1");
  named(foundry.NewLayoutStyle(Kind::kCell, 1), "C1");
  // This entry has a class of its own, which the copy must keep; the cast on the target's style
  // checks that.
  foundry.GetFootnoteCellStyle();
  Layout(p1)->SetDescription("Wide");
  Layout(p1)->SetWidth(0x480000);

  CFoundry target;
  ASSERT_EQ(target.Init(nullptr), FoundryInitStatus::kOk);
  target.CopyAllStylesFrom(foundry, false);
  // Whole lists are compared, so a default style that came twice or moved behind the named ones
  // would fail as well.
  for (int list : {CFoundry::kPageStyles, CFoundry::kFrameKindStyles, CFoundry::kTableStyles, CFoundry::kCellStyles})
    EXPECT_EQ(ListNames(target, list), ListNames(foundry, list)) << list;
  CObjRef copy = target.FindPageStyle("P1");
  ASSERT_NE(Layout(copy), nullptr);
  EXPECT_NE(copy, p1);
  EXPECT_EQ(copy.Handle()->Owner(), &target);
  EXPECT_TRUE(Layout(copy)->IsInStyle());
  EXPECT_EQ(Text(Layout(copy)->GetDescription()), "Wide");
  EXPECT_EQ(Layout(copy)->GetWidth(), 0x480000);
  EXPECT_NE(dynamic_cast<CFootnoteCellLayout*>(Layout(target.GetFootnoteCellStyle())), nullptr);
  // Copies join the target's chain of every layout.
  bool chained = false;
  // The comparison binds tighter than the assignment, so the flag turns true at the copy and stays
  // true for the rest of the walk.
  for (CObjRef at = target.NextLayout(CObjRef()); !at.IsEmpty(); at = target.NextLayout(at)) chained |= at == copy;
  EXPECT_TRUE(chained);

  // A namesake is kept; only with update does it take the source's settings.
  Layout(p1)->SetDescription("Narrow");
  target.CopyAllStylesFrom(foundry, false);
  EXPECT_EQ(Text(Layout(target.FindPageStyle("P1"))->GetDescription()), "Wide");
  target.CopyAllStylesFrom(foundry, true);
  // Updating works on the existing object: the handle is the same as before, so references to the
  // style stay good.
  EXPECT_EQ(target.FindPageStyle("P1"), copy);
  EXPECT_EQ(Text(Layout(copy)->GetDescription()), "Narrow");
  EXPECT_EQ(ListNames(target, CFoundry::kPageStyles), ListNames(foundry, CFoundry::kPageStyles));
}

}  // namespace
}  // namespace scx
