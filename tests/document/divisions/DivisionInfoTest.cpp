// A division's info in its document: the page layout a new division gets and
// a copy keeps, what losing the group flag drops, the blank-page story, the
// links flags, and the version shown while the info makes its parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "layout/notes/FootnoteOptions.h"
#include "layout/frames/FrameLayout.h"
#include "layout/lists/ListCursor.h"
#include "layout/lists/ListIterator.h"
#include "layout/PageLayout.h"
#include "layout/StyledLayout.h"
#include "platform/FaultInjection.h"
#include "support/ByteStream.h"
#include "support/StoryText.h"
#include "text/Story.h"
#include "text/TextPosition.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::TextOf;

// Runs division infos inside a real document and checks what they own and pass on: page layout,
// root layouts, cursor entries, blank-page story and flags. The fixture creates a document whose
// Init supplies the first division, and the tests change that division's info, clone the document
// or add divisions, then compare handles, owners and names. Ownership is checked against the
// foundry of the document in question, so a copy that still pointed into the original would show.
// A second document made or cloned by a test has its data released by that test, as the fixture
// releases only its own.
CPageLayout* PageOf(const CDivisionInfo& info) {
  return dynamic_cast<CPageLayout*>(CBaseLayout::Of(info.PageLayout().Get()));
}

// An empty ref asks for the first layout, the previous answer asks for the next, and an empty
// answer ends the walk. Handles are compared by identity, so an equal copy of the layout does not
// count as found.
bool UnderRootLayout(CFoundry& foundry, CObjectHandle* layout) {
  for (CObjRef at = foundry.GetRootLayoutChildren(CObjRef()); !at.IsEmpty(); at = foundry.GetRootLayoutChildren(at)) {
    if (at.Handle() == layout) return true;
  }
  return false;
}

// top_ holds the reference to the document; doc_ and division_ are plain pointers into it and are
// usable only while its data is there.
class DivisionInfoTest : public ::testing::Test {
 protected:
  DivisionInfoTest() {
    // Both installations come before the document is created, so they are in place for all objects
    // that Init makes.
    BindObjectLayerCreators();
    // Objects changed after a stored version leave tombstones when they go.
    InstallTombstoneFactory();
    top_ = CDocument::Create();
    doc_ = CDocument::FromRef(top_);
    doc_->Init();
    division_ = doc_->FirstChild();
  }
  // The destructor body runs before the members go, so the document's data is released while top_
  // still holds the document and defaults_ still exists.
  ~DivisionInfoTest() override { doc_->ReleaseOwnData(); }

  // The default styles take their names from the application defaults.
  bool atoms_ = (InitAtomTable(), true);
  // Members are initialised in declaration order: atoms_ sets up the atom table first, then the
  // defaults are built, and the constructor body makes the document last. Moving this above atoms_
  // would build the defaults before that call.
  CAppDefaults defaults_;
  CObjRef top_;
  CDocument* doc_ = nullptr;
  CDocument* division_ = nullptr;
};

TEST_F(DivisionInfoTest, NewDivisionHasAPageLayoutOfItsFoundrysDefaultPageStyle) {
  EXPECT_TRUE(doc_->GetDivisionInfo()->PageLayout().IsEmpty());
  EXPECT_EQ(doc_->GetDivisionInfo()->GetPageStyle(), nullptr);
  EXPECT_EQ(doc_->GetDivisionInfo()->GetPageStyleName(), "");
  // Covers both ways a division comes about: the one made by Init and one made by CreateDivision.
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
  // The flags here and the odd-pages setting below are put on the original before Clone, so the
  // copy can be checked for carried values as well as for being separate objects.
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
  EXPECT_EQ(page->GetPageUseWhen(), CPageLayout::kOddPages);
  // The page layout belongs to the division's own foundry, while the footnote options above belong
  // to the foundry of the top document's copy.
  CFoundry& foundry = *division->GetFoundry();
  EXPECT_EQ(info.PageLayout().Get()->Owner(), &foundry);
  EXPECT_TRUE(UnderRootLayout(foundry, info.PageLayout().Get()));
  // Based on the copy's own page style of that name, not the original's.
  EXPECT_EQ(info.GetPageStyleName(), "Default Page");
  EXPECT_EQ(CBaseLayout::Of(info.GetPageStyle())->Handle()->Owner(), &foundry);
  // The fixture's destructor releases doc_ alone, so the copy's data has to be released here.
  copy->ReleaseOwnData();
}

// A layout that records the after-copy calls it gets, in order.
class RecordingLayout : public CStyledLayout {
 public:
  static CObjRef Create() { return CreateLayout<RecordingLayout>(); }
  uint16_t GetClassId() const override { return 1; }
  // Makes the copy a RecordingLayout as well; with another class its calls would not be recorded
  // and the cast of the copied layout below would give null.
  CObjRef NewOfSameClass() const override { return Create(); }
  // Comparing with original tells the two apart: the layout set up by the test records "relink
  // original", a copy records "relink".
  void RelinkByNames() override { calls.push_back(this == original ? "relink original" : "relink"); }
  void ForgetLinkNames() override { calls.push_back(this == original ? "forget original" : "forget"); }
  // Shared by all instances, because the test cannot reach the copy until Clone has already made
  // its calls.
  static inline std::vector<std::string> calls;
  static inline RecordingLayout* original = nullptr;
};

std::vector<CObjectHandle*> ChainOf(CFoundry& foundry) {
  std::vector<CObjectHandle*> chain;
  // The cap of 64 ends the walk even if the chain runs back into itself, which would otherwise
  // loop forever.
  for (CObjRef at = foundry.NextLayout(CObjRef()); !at.IsEmpty() && chain.size() < 64; at = foundry.NextLayout(at))
    chain.push_back(at.Handle());
  return chain;
}

// Shares ChainOf's cap, so false means that the layout is not among the first 64 of the chain.
bool InChain(CFoundry& foundry, CObjectHandle* layout) {
  const std::vector<CObjectHandle*> chain = ChainOf(foundry);
  return std::find(chain.begin(), chain.end(), layout) != chain.end();
}

TEST_F(DivisionInfoTest, CopyTakesTheRootsLayoutsThatGoAlongIntoTheChainAndFixesThemUp) {
  CDivisionInfo& info = *division_->GetDivisionInfo();
  CFoundry& foundry = *division_->GetFoundry();
  CObjRef recorded = RecordingLayout::Create();
  // This layout and its child are not made by the foundry's own New methods, so their owner is set
  // by hand.
  recorded.Handle()->SetOwner(&foundry);
  RecordingLayout::original = static_cast<RecordingLayout*>(CBaseLayout::Of(recorded.Handle()));
  RecordingLayout::original->SetName("Kept");
  CObjRef child = CFrameLayout::Create();
  child.Handle()->SetOwner(&foundry);
  // The child gives the copy a layout below the root's direct children, which must reach the new
  // chain too.
  RecordingLayout::original->AddChild(CBaseLayout::Of(child.Handle()), nullptr, false, false);
  info.AddLayout(recorded);
  // Footnote containers stay behind.
  CObjRef notes = foundry.NewFootnoteSuperTableLayout(0);
  info.AddLayout(notes);
  // Drops whatever the setup recorded, so that the list compared at the end holds the calls made
  // from Clone onward.
  RecordingLayout::calls.clear();

  CObjRef copyRef = doc_->Clone(nullptr, CObjRef(), false);
  CDocument* copy = CDocument::FromRef(copyRef);
  ASSERT_NE(copy, nullptr);
  CDocument* division = copy->FirstChild();
  ASSERT_NE(division, nullptr);
  CDivisionInfo& copied = *division->GetDivisionInfo();
  CFoundry& into = *division->GetFoundry();
  CObjRef first = copied.GetRootLayoutChildren();
  ASSERT_FALSE(first.IsEmpty());
  // First and last being the same handle means that one layout came along, although the original
  // has two under its root.
  EXPECT_EQ(first.Handle(), copied.GetRootLayoutLastChild().Handle());
  auto* made = dynamic_cast<RecordingLayout*>(CBaseLayout::Of(first.Handle()));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetName(), "Kept");
  EXPECT_EQ(first.Handle()->Owner(), &into);
  // The copies, their children and the copied page layout are in the
  // copy's chain of every layout, not in the original's.
  CObjectHandle* madeChild = made->Children().FirstHandle();
  ASSERT_NE(madeChild, nullptr);
  // Three places are covered: a layout directly under the root, a layout nested in it, and the
  // page layout, which the info holds separately.
  for (CObjectHandle* layout : {first.Handle(), madeChild, copied.PageLayout().Get()}) {
    EXPECT_TRUE(InChain(into, layout));
    EXPECT_FALSE(InChain(foundry, layout));
  }
  // Each layout of the copy re-links by name, then forgets the names; the
  // original is left alone.
  EXPECT_EQ(RecordingLayout::calls, (std::vector<std::string>{"relink", "forget"}));
  // The copy's handles go with its data.
  first.Release();
  copy->ReleaseOwnData();
}

TEST_F(DivisionInfoTest, InfoReadWhileTheTopDocumentHasListCursorsGetsTheirEntries) {
  // Lets ReadObjectFromRecord build a CDivisionInfo from the record. The binding is not part of
  // the fixture, so the end of the test takes it back.
  BindReadingCreator(CDivisionInfo::kClassId, &CDivisionInfo::Read);
  CListCursor* cursor = doc_->GetListCursor(1, 1);
  ASSERT_NE(cursor, nullptr);
  CDivisionInfo& info = *division_->GetDivisionInfo();
  // The division's existing info has its entry for this cursor; the rest of the test checks that
  // an info read in later gets one too.
  ASSERT_NE(info.FindCursorEntry(cursor), nullptr);
  // Written, then read into a new handle beside the division, whose
  // document is loaded.
  CObjectManager& manager = *doc_->GetFoundry()->GetObjectManager();
  testing::ByteStream stream(kCurrentFormat, doc_->GetFoundry());
  ASSERT_EQ(info.Write(stream, WriteForm::kRecord), kStreamOk);
  CStreamRecord header = stream.records.back().header;
  // The record gets another id so that FindOrCreateHandle below yields a handle separate from the
  // original info's, and reading does not go into the object just written.
  header.id = CObjectId{0x7654321, 0x77};
  stream.OpenBody(stream.records.back().body, header);
  CObjRef read(manager.FindOrCreateHandle(header.id, doc_->GetFoundry()));
  ASSERT_TRUE(ReadObjectFromRecord(stream, *read.Handle()));
  EXPECT_FALSE(stream.ReadFailed());
  auto* back = dynamic_cast<CDivisionInfo*>(read.Handle()->GetObject());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->OwnerDocument(), division_->Handle());
  EXPECT_EQ(back->CursorEntryCount(), 1u);
  EXPECT_NE(back->FindCursorEntry(cursor), nullptr);
  BindReadingCreator(CDivisionInfo::kClassId, nullptr);
}

TEST_F(DivisionInfoTest, LosingTheGroupFlagDropsPageLayoutAndCursorEntriesForGood) {
  CDivisionInfo& info = *division_->GetDivisionInfo();
  // The plain pointer is read after each step below, also once the flag is gone: clearing the flag
  // must empty the iterator, not destroy it.
  CListIterator* entry = division_->GetDivisionCursorEntry();
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->CreateFirstHint());
  ASSERT_NE(PageOf(info), nullptr);
  // The value to set, then what should be there afterwards. The steps run in order on one info, so
  // the third starts from what the second left behind and shows that nothing is restored.
  struct Step {
    bool group;
    bool pageLayout;
    bool hints;
  };
  // Setting an unchanged flag keeps both; clearing drops both; setting it
  // again restores neither.
  for (Step step : {Step{true, true, true}, Step{false, false, false}, Step{true, false, false}}) {
    info.SetGroupFlag(step.group);
    EXPECT_EQ(info.HasFlag(CDivisionInfo::kFlagGroup), step.group);
    EXPECT_EQ(!info.PageLayout().IsEmpty(), step.pageLayout) << step.group;
    EXPECT_EQ(entry->FirstHint() != nullptr, step.hints) << step.group;
  }
}

TEST_F(DivisionInfoTest, BlankPageStoryIsMadeOnceWithTheNoticeAndCountsNoWords) {
  CDivisionInfo& info = *division_->GetDivisionInfo();
  // BlankPageStory only looks, while GetBlankPageStory makes the story on its first call and keeps
  // it, so the empty state has to be checked first.
  EXPECT_TRUE(info.BlankPageStory().IsEmpty());
  CObjRef story = info.GetBlankPageStory();
  CStory* text = CStory::FromHandle(story.Handle());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(info.BlankPageStory().Get(), story.Handle());
  EXPECT_EQ(story.Handle()->Owner(), division_->GetFoundry());
  // With start position 0, rfind can match only at the very beginning, so this tests for a prefix
  // and allows text after the notice.
  EXPECT_EQ(TextOf(*text).rfind("This page intentionally left blank.", 0), 0u) << TextOf(*text);
  EXPECT_TRUE(text->ContentFlags() & 0x40);
  // The second call returns the stored story, not a new one.
  EXPECT_EQ(info.GetBlankPageStory().Handle(), story.Handle());
  // An info bound to no foundry makes none.
  CObjRef loose = CDivisionInfo::Create();
  EXPECT_TRUE(dynamic_cast<CDivisionInfo*>(loose.Handle()->GetObject())->GetBlankPageStory().IsEmpty());
}

TEST_F(DivisionInfoTest, VersionShownStampingAndTypingComeBackOnEveryPath) {
  CVersionManager* history = doc_->GetVersionManager();
  ASSERT_NE(history, nullptr);
  history->NewStoredVersion("Second");
  CHistoryEntry* shown = history->CurrentEntry();
  // Reads the three things that must come back: the current history entry, whether stamping is on,
  // and whether typing steps are allowed. Of the stamping flags just the one bit is compared.
  const auto state = [&] {
    return std::tuple{history->CurrentEntry(), (history->State().stampingFlags & CHistoryState::kStampingOn) != 0,
                      history->TypingStepsAllowed()};
  };
  // Taken after the second version is stored, so the cases are measured against that version's
  // state.
  const auto before = state();
  CObjRef other = CListCursor::Create(2, 10, nullptr);
  // An info of the division that no foundry holds: it makes no story.
  CObjRef loose = CDivisionInfo::Create();
  auto* unbound = dynamic_cast<CDivisionInfo*>(loose.Handle()->GetObject());
  unbound->SetOwnerDocument(division_->Handle());
  // The cases run in the order listed and build on each other: "entry there" gets null because
  // "entry made" has already added an entry for the same cursor.
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  for (const Case& c : {
           Case{"entry made", [&] { EXPECT_NE(division_->GetDivisionInfo()->AddCursorEntry(CListCursor::Of(other)), nullptr); }},
           Case{"entry there", [&] { EXPECT_EQ(division_->GetDivisionInfo()->AddCursorEntry(CListCursor::Of(other)), nullptr); }},
           Case{"entry not made",
                [&] {
                  // A cursor of its own, since other already has an entry by now and adding it
                  // again would return null without trying to make one.
                  CObjRef third = CListCursor::Create(3, 10, nullptr);
                  CDivisionInfo& info = *division_->GetDivisionInfo();
                  // Each allocation in turn fails, until the entry is made.
                  bool made = false;
                  int failed = 0;
                  // Round n makes the nth allocation fail. If making an entry took three
                  // allocations, rounds 1 to 3 would fail, round 4 would succeed without reaching
                  // its fault, and failed would end at 3. The bound of 64 stops the loop if the
                  // entry never gets made.
                  for (uint64_t n = 1; !made && n < 64; ++n) {
                    // Declared inside the loop, so each round ends its own fault before the next
                    // one begins, and none is left when the entry is removed below.
                    platform::ScopedFault fault(platform::Fault::kAllocation, n);
                    made = info.AddCursorEntry(CListCursor::Of(third)) != nullptr;
                    // The entry must be made exactly when the fault was not hit: a failed
                    // allocation may not yield an entry, and null may not come without one.
                    EXPECT_EQ(made, platform::FaultHitCount(platform::Fault::kAllocation) == 0) << n;
                    EXPECT_EQ(state(), before) << n;
                    failed += made ? 0 : 1;
                  }
                  EXPECT_TRUE(made);
                  // Shows that at least one round took a failure path; otherwise the state checks
                  // above would have covered success alone.
                  EXPECT_GT(failed, 0);
                  // The cursor goes when this lambda returns, so its entry is taken out of the
                  // info first.
                  info.RemoveCursorEntry(CListCursor::Of(third));
                }},
           Case{"story made", [&] { EXPECT_FALSE(division_->GetDivisionInfo()->GetBlankPageStory().IsEmpty()); }},
           Case{"no story", [&] { EXPECT_TRUE(unbound->GetBlankPageStory().IsEmpty()); }},
       }) {
    c.run();
    // Compared after each case, so a state left changed is reported under the case that caused it.
    EXPECT_EQ(state(), before) << c.what;
  }
  EXPECT_EQ(history->CurrentEntry(), shown);
}

TEST_F(DivisionInfoTest, LinksAreWorkedOutOnceFromTheLinkHoldersBelow) {
  CDocument* two = doc_->CreateDivision("Two", "Body");
  ASSERT_NE(two, nullptr);
  CDivisionInfo& top = *doc_->GetDivisionInfo();
  CDivisionInfo& first = *division_->GetDivisionInfo();
  CDivisionInfo& second = *two->GetDivisionInfo();
  // A link in the second division's foundry.
  CObjRef link = CDivisionInfo::Create();
  // The object behind the foundry's unique name table is a reference holder, which makes it a
  // place to hang a link in the second division's foundry.
  auto* holder = dynamic_cast<CRefHolder*>(two->GetFoundry()->UniqueNameTable().Get()->GetObject());
  ASSERT_NE(holder, nullptr);
  holder->SetHeld(link.Handle());
  // New infos know they have no links; read from format 10 nothing is known.
  EXPECT_FALSE(second.HasLinks());
  // Clears both the answer and the mark that it is known, so that the next HasLinks has to look
  // for itself.
  for (CDivisionInfo* info : {&top, &first, &second}) info->SetFlags(CDivisionInfo::kLinkFlags, false);
  // The link sits in the sibling's foundry and does not count here, while the top document below
  // finds it through its second division.
  EXPECT_FALSE(first.HasLinks());
  EXPECT_TRUE(first.HasFlag(CDivisionInfo::kFlagLinksKnown));
  EXPECT_TRUE(second.HasLinks());
  EXPECT_TRUE(top.HasLinks());
  EXPECT_EQ(top.GetFlags() & CDivisionInfo::kLinkFlags, CDivisionInfo::kLinkFlags);
  // Once known the answer is kept.
  holder->SetHeld(nullptr);
  EXPECT_TRUE(second.HasLinks());
  // The argument does not switch the links off: the info itself is marked in either case, and true
  // additionally marks its ancestors.
  first.MarkHasLinks(false);
  EXPECT_TRUE(first.HasLinks());

  // Marked upward, every ancestor has links as well.
  CObjRef fresh = CDocument::Create();
  CDocument* other = CDocument::FromRef(fresh);
  ASSERT_TRUE(other->Init());
  other->FirstChild()->GetDivisionInfo()->MarkHasLinks(true);
  EXPECT_EQ(other->GetDivisionInfo()->GetFlags() & CDivisionInfo::kLinkFlags, CDivisionInfo::kLinkFlags);
  other->ReleaseOwnData();
}

TEST_F(DivisionInfoTest, Flag8MarksEveryAncestorAsHavingDivisions) {
  CDocument* inner = division_->CreateDivision("Inner", "Body");
  ASSERT_NE(inner, nullptr);
  // Clears the flag on the parent division and on the top document, so that its return below can
  // be put down to SetFlag8.
  for (CDocument* at : {doc_, division_}) { at->GetDivisionInfo()->SetFlags(CDivisionInfo::kFlagHasDivisions, false); }
  // New divisions carry 0x8 already: clear it first.
  inner->GetDivisionInfo()->SetFlag8(false);
  // The change from clear to set is what marks the ancestors, all the way to the top and not just
  // the direct parent.
  inner->GetDivisionInfo()->SetFlag8(true);
  EXPECT_TRUE(inner->GetDivisionInfo()->HasFlag(CDivisionInfo::kFlag8));
  EXPECT_TRUE(division_->GetDivisionInfo()->HasFlag(CDivisionInfo::kFlagHasDivisions));
  EXPECT_TRUE(doc_->GetDivisionInfo()->HasFlag(CDivisionInfo::kFlagHasDivisions));
  // Set again it changes nothing above.
  division_->GetDivisionInfo()->SetFlags(CDivisionInfo::kFlagHasDivisions, false);
  inner->GetDivisionInfo()->SetFlag8(true);
  EXPECT_FALSE(division_->GetDivisionInfo()->HasFlag(CDivisionInfo::kFlagHasDivisions));
}

TEST_F(DivisionInfoTest, RootLayoutsKindNameAndSimpleDivisions) {
  CDivisionInfo& info = *division_->GetDivisionInfo();
  CFoundry& foundry = *division_->GetFoundry();
  EXPECT_EQ(info.GetKindName(), "");
  info.SetKindName("Body");
  EXPECT_EQ(info.GetKindName(), "Body");
  // A new division: nothing under its root, a plain page layout.
  EXPECT_TRUE(info.GetRootLayoutChildren().IsEmpty());
  // None or one layout under the root is still simple; the second one added below is what ends it.
  EXPECT_TRUE(info.IsSimple());
  CObjRef frame = foundry.NewFrameLayout(0);
  info.AddLayout(frame);
  EXPECT_EQ(info.GetRootLayoutChildren().Handle(), frame.Handle());
  EXPECT_EQ(info.GetRootLayoutLastChild().Handle(), frame.Handle());
  EXPECT_TRUE(info.IsSimple());
  CObjRef second = foundry.NewFrameLayout(0);
  info.AddLayout(second);
  EXPECT_EQ(info.GetRootLayoutLastChild().Handle(), second.Handle());
  EXPECT_FALSE(info.IsSimple());
  // One layout under the root again; a layout below the page showing a
  // story makes it not simple.
  CBaseLayout::DetachIfAttached(CBaseLayout::Of(second.Handle()));
  EXPECT_TRUE(info.IsSimple());
  CObjRef shown = foundry.NewFrameLayout(0);
  // A bare frame below the page layout changes nothing yet. The info stops being simple when that
  // frame is given a story to show.
  PageOf(info)->AddChild(CBaseLayout::Of(shown.Handle()), nullptr, false, false);
  EXPECT_TRUE(info.IsSimple());
  CObjRef story = foundry.NewStory();
  dynamic_cast<CStyledLayout*>(CBaseLayout::Of(shown.Handle()))->SetContent(story.Handle(), false);
  EXPECT_FALSE(info.IsSimple());
}

TEST_F(DivisionInfoTest, CopiedStylesGiveThePageLayoutTheStyleOfTheSameName) {
  // Null is accepted as a source and gives 0.
  EXPECT_EQ(division_->CopyStylesFrom(nullptr), 0);
  CObjRef otherRef = CDocument::Create();
  CDocument* other = CDocument::FromRef(otherRef);
  ASSERT_TRUE(other->Init());
  CDocument* source = other->FirstChild();
  CObjRef wide = source->GetFoundry()->NewPageStyle(0);
  CBaseLayout::Of(wide.Handle())->SetNameAtom(InternAtom("Wide"));
  // The source's page layout has to use the named style before the copy, because division_'s page
  // layout is matched to its style by that name.
  source->GetDivisionInfo()->SetPageStyle(wide.Handle());
  EXPECT_EQ(division_->CopyStylesFrom(source), 1);
  CFoundry& foundry = *division_->GetFoundry();
  // Looked up by name because the copy is a different handle in this foundry. The page layout must
  // use it rather than wide, which goes with the other document.
  CObjRef copied = foundry.FindPageStyle("Wide");
  ASSERT_FALSE(copied.IsEmpty());
  EXPECT_NE(copied.Handle(), wide.Handle());
  EXPECT_EQ(division_->GetDivisionInfo()->GetPageStyle(), copied.Handle());
  // The style's handle goes with the other document's objects.
  wide.Release();
  other->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
