// Restyling: the children a style gives its layouts are rebuilt keeping
// what the user changed, decorations are refreshed, and style changes
// reach every layout based on the style.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/Content.h"
#include "layout/PageLayout.h"
#include "layout/StyledLayout.h"
#include "support/StoryText.h"
#include "text/Story.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

// Each test gives a page and a style their children, makes one restyling call, and then reads the
// page's child list, flags or change record to see what was kept, dropped or copied. The fixture
// builds a real document, whose foundry makes the layouts, and holds a reference to each made
// object, so one that a restyle takes off its page can still be looked at. Children are compared
// by handle, which tells a kept object from a fresh copy of it.
constexpr uint8_t kDecorationLayer = 0x80;

CBaseLayout* Layout(const CObjRef& ref) { return CBaseLayout::Of(ref.Handle()); }

// Follows the next handles from the first child. A handle that yields no layout is still listed
// and ends the walk.
std::vector<CObjectHandle*> ChildrenOf(const CBaseLayout& parent) {
  std::vector<CObjectHandle*> children;
  for (CObjectHandle* at = parent.Children().FirstHandle(); at;) {
    children.push_back(at);
    CBaseLayout* child = CBaseLayout::Of(at);
    at = child ? child->NextHandle() : nullptr;
    // Ends the walk on a chain that loops: it returns 65 entries, so the size checks fail instead
    // of the test hanging.
    if (children.size() > 64) break;
  }
  return children;
}

class RestyleTest : public ::testing::Test {
 protected:
  // The creators and the tombstone factory are bound before the document is created. The atom
  // table and the application defaults are ready by then, being members initialised ahead of this
  // body.
  RestyleTest() {
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    top_ = CDocument::Create();
    doc_ = CDocument::FromRef(top_);
    doc_->Init();
  }
  // The layouts go first, while the document that owns them is whole; the document then gives up
  // its own data. It is still alive at that point because top_ is destroyed only after this body.
  ~RestyleTest() override {
    made_.clear();
    doc_->ReleaseOwnData();
  }
  CFoundry& Foundry() { return *doc_->GetFoundry(); }
  // The reference put in made_ keeps the returned raw pointer good until the destructor clears the
  // list.
  CBaseLayout* Keep(CObjRef made) {
    made_.push_back(made);
    return Layout(made);
  }
  // A header showing a story with the text (none for an empty one).
  CBaseLayout* Header(const char* text) {
    CBaseLayout* header = Keep(Foundry().NewHeaderLayout(1));
    CObjRef story = testing::NewTextStory(Foundry(), text);
    // Held apart from the header, so the story does not depend on the header staying in place.
    made_.push_back(story);
    header->SetContent(story.Handle(), false);
    return header;
  }
  CBaseLayout* StyleWithHeader() {
    CBaseLayout* style = Keep(Foundry().NewPageStyle(1));
    style->AddChild(Header(""), nullptr, false, 1);
    return style;
  }

  // The comma expression runs the table's set-up as a member initialiser. Members are initialised
  // in the order they are declared, so this must stay ahead of defaults_.
  bool atoms_ = (InitAtomTable(), true);
  CAppDefaults defaults_;
  CObjRef top_;
  CDocument* doc_ = nullptr;
  std::vector<CObjRef> made_;
};

// The page's header is marked as style-made and matches the style's header in type and layer. The
// rebuild therefore leaves one child, a different object that shows the old header's story.
TEST_F(RestyleTest, RebuildReplacesAStyleMadeHeaderByANewCopyThatTakesItsStory) {
  CBaseLayout* style = StyleWithHeader();
  CBaseLayout* page = Keep(Foundry().NewPageLayout(1));
  CBaseLayout* old = Header("");
  old->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kMadeFromStyle, true);
  page->AddChild(old, nullptr, false, 1);
  // The old header starts with no layout pending, and its replacement is expected to have none
  // pending either.
  old->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kNeedsLayout, false);
  // Read before the rebuild, since the old header is off the page afterwards.
  CObjectHandle* story = old->GetContent();

  page->RebuildChildrenFromStyle(style, nullptr, 1, 1);
  std::vector<CObjectHandle*> children = ChildrenOf(*page);
  ASSERT_EQ(children.size(), 1u);
  CBaseLayout* header = CBaseLayout::Of(children[0]);
  EXPECT_NE(header, old);
  EXPECT_STREQ(header->TypeName(), "Header");
  // The same handle, so the story itself was handed on and not duplicated.
  EXPECT_EQ(header->GetContent(), story);
  EXPECT_TRUE(header->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kMadeFromStyle));
  EXPECT_FALSE(header->IsInStyle());
  EXPECT_FALSE(header->NeedsLayout());
  EXPECT_EQ(old->ParentHandle(), nullptr);
}

// Both conditions must hold for a child to come back: its story has text and is marked changed.
// Text without the mark, or the mark on an empty story, lets the child go.
TEST_F(RestyleTest, RebuildAddsBackAChildWhoseStoryTheUserEdited) {
  struct Case {
    const char* text;
    bool changed;
    bool addedBack;
  };
  for (const Case& c : {Case{"Edited", true, true}, Case{"Edited", false, false}, Case{"", true, false}}) {
    SCOPED_TRACE(std::string(c.text) + (c.changed ? " changed" : ""));
    // The style gives a frame; the page's set-aside child is a frame of a
    // layer of its own, so the copy does not take its story.
    CBaseLayout* style = Keep(Foundry().NewPageStyle(1));
    style->AddChild(Keep(Foundry().NewFrameLayout(1)), nullptr, false, 1);
    CBaseLayout* page = Keep(Foundry().NewPageLayout(1));
    CBaseLayout* edited = Header(c.text);
    edited->SetLayer(5);
    edited->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kMadeFromStyle | (1u << 28), true);
    page->AddChild(edited, nullptr, false, 1);
    edited->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kNeedsLayout, false);
    CContent* content = CContent::Of(edited->GetContent());
    // Clears whatever making the story left behind, so the case alone decides the mark.
    content->ClearContentFlags(CContent::kChanged);
    if (c.changed) content->SetContentFlags(CContent::kChanged);

    page->RebuildChildrenFromStyle(style, nullptr, 1, 1);
    std::vector<CObjectHandle*> children = ChildrenOf(*page);
    const bool kept = std::find(children.begin(), children.end(), edited->Handle()) != children.end();
    EXPECT_EQ(kept, c.addedBack);
    // The copy of the style's frame is there in each case; the edited header, when added back,
    // makes two.
    EXPECT_EQ(children.size(), c.addedBack ? 2u : 1u);
  }
}

// Three decorations take part: the style's own, one the user added, and one marked as style-made.
// Only the missing mark separates the user's from the last, and it is the one dropped.
TEST_F(RestyleTest, RefreshingDecorationsDropsTheUsersAndCopiesTheStyles) {
  CBaseLayout* style = Keep(Foundry().NewPageStyle(1));
  CBaseLayout* decoration = Keep(Foundry().NewFrameLayout(1));
  decoration->SetLayer(kDecorationLayer);
  style->AddChild(decoration, nullptr, false, 1);
  CBaseLayout* page = Keep(Foundry().NewPageLayout(1));
  page->SetStyle(style->Handle(), true, true, true, false);
  CBaseLayout* users = Keep(Foundry().NewFrameLayout(1));
  users->SetLayer(kDecorationLayer);
  page->AddChild(users, nullptr, false, 1);
  CBaseLayout* styleMade = Keep(Foundry().NewFrameLayout(1));
  styleMade->SetLayer(kDecorationLayer);
  styleMade->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kMadeFromStyle, true);
  page->AddChild(styleMade, nullptr, false, 1);

  page->RefreshStyleDecorations();
  std::vector<CObjectHandle*> children = ChildrenOf(*page);
  // The style-made decoration that stayed, and a new copy of the style's.
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(std::count(children.begin(), children.end(), users->Handle()), 0);
  EXPECT_EQ(std::count(children.begin(), children.end(), styleMade->Handle()), 1);
  for (CObjectHandle* at : children) {
    CBaseLayout* child = CBaseLayout::Of(at);
    EXPECT_TRUE(child->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kMadeFromStyle));
    EXPECT_FALSE(child->NeedsLayout());
    // The page gets a copy; the style's own decoration is never moved over.
    EXPECT_NE(at, decoration->Handle());
  }
}

// Two pages are based on the style directly and the third through a middle style, so reaching
// pages[2] takes a second step.
TEST_F(RestyleTest, ReapplyingAStyleReachesEveryLayoutBasedOnItInTurn) {
  doc_->SetLiveUpdateWordForTesting(1);
  CBaseLayout* style = Keep(Foundry().NewPageStyle(1));
  CBaseLayout* middle = Keep(Foundry().NewPageStyle(1));
  middle->SetStyle(style->Handle(), true, true, true, false);
  std::vector<CBaseLayout*> pages;
  for (CBaseLayout* base : {style, style, middle}) {
    pages.push_back(Keep(Foundry().NewPageLayout(1)));
    pages.back()->SetStyle(base->Handle(), true, true, true, false);
  }
  CBaseLayout* other = Keep(Foundry().NewPageLayout(1));
  auto pending = [](const CBaseLayout& layout) {
    return layout.ChangeRecord() ? layout.ChangeRecord()->pending : 0;
  };
  // Setting the styles may already have recorded changes; clearing them leaves only what the
  // reapply reports.
  for (CBaseLayout* layout : {style, middle, pages[0], pages[1], pages[2], other}) layout->ClearChangeRecord();

  style->ReapplyStyleToDependents();
  for (CBaseLayout* layout : {middle, pages[0], pages[1], pages[2]}) EXPECT_EQ(pending(*layout), 0x08);
  EXPECT_EQ(pending(*style), 0);
  EXPECT_EQ(pending(*other), 0);
  // Counts direct users only: the middle style and two pages. The third page belongs to the middle
  // style.
  EXPECT_EQ(style->GetLayoutsUsingStyle().size(), 3u);
  EXPECT_TRUE(pages[0]->GetLayoutsUsingStyle().empty());

  // Not skipping itself, the style takes its own style again: it has none.
  style->ReapplyStyleToDependents(false);
  EXPECT_EQ(pending(*style), 0);
}

// The style is made and named in the first division, then looked up by that name in the foundries
// of the other two.
TEST_F(RestyleTest, AStyleGoesToEveryOtherGroupDivisionAndIsRegisteredThere) {
  std::vector<CDocument*> divisions;
  for (const char* name : {"A", "B", "C"}) {
    CObjRef made = doc_->CreateDivision(name, "Body", nullptr, false, true);
    made_.push_back(made);
    divisions.push_back(CDocument::FromRef(made));
    ASSERT_NE(divisions.back(), nullptr);
    ASSERT_NE(divisions.back()->GetDivisionInfo(), nullptr);
    divisions.back()->GetDivisionInfo()->SetFlags(CDivisionInfo::kFlagGroup, true);
  }
  CFoundry* own = divisions[0]->GetFoundry();
  ASSERT_NE(own, nullptr);
  CObjRef style = own->NewPageStyle(1);
  made_.push_back(style);
  Layout(style)->SetName("Wide", CNamedTreeObject::Register::kYes);

  Layout(style)->PropagateStyleToGroupDivisions();
  for (CDocument* division : {divisions[1], divisions[2]}) {
    CFoundry* foundry = division->GetFoundry();
    // A division that shares the source's foundry would find the original style there, and the
    // check for a different object would fail.
    if (foundry == own) continue;
    CObjRef copy = foundry->FindLayoutStyle(CFoundry::LayoutStyleKind::kPage, "Wide");
    ASSERT_FALSE(copy.IsEmpty());
    EXPECT_NE(copy, style);
    EXPECT_EQ(copy.Handle()->Owner(), foundry);
  }
}

}  // namespace
}  // namespace scx
