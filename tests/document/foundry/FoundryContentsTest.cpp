// The foundry's creators of contents and their layouts: tables, parallel
// columns and their super tables, note layouts with their header and
// viewport, and creators whose class makes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/tables/ConnectedCells.h"
#include "layout/notes/Footnote.h"
#include "layout/notes/NoteLayouts.h"
#include "layout/tables/ParallelColumns.h"
#include "layout/RootLayout.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/SuperTable.h"
#include "layout/tables/TableStyleLayouts.h"
#include "layout/ViewportLayout.h"
#include "platform/FaultInjection.h"
#include "support/StoryText.h"
#include "table/Table.h"
#include "table/TableLayout.h"
#include "text/Story.h"

namespace scx {
namespace {

using platform::Fault;

// Shorthand for reading a layout's own methods off a reference; where the exact class matters, the
// tests below cast the result further.
CBaseLayout* Layout(const CObjRef& ref) { return CBaseLayout::Of(ref.Handle()); }

// Null comes back for a null handle as well as for an object of another class, so one ASSERT_NE on
// the result checks both that there is an object and that it has the right class.
template <typename T>
T* As(CObjectHandle* handle) {
  return handle ? dynamic_cast<T*>(handle->GetObject()) : nullptr;
}

// Follows the sibling chain from the first child until a null handle, so the vector keeps the
// chain's order and tests may rely on positions such as children[0]. It is a snapshot: children
// added later need a new call.
std::vector<CObjectHandle*> ChildrenOf(CTreeObject* parent) {
  std::vector<CObjectHandle*> out;
  for (CObjectHandle* at = parent->Children().FirstHandle(); at; at = CChainedObject::Of(at)->NextHandle())
    out.push_back(at);
  return out;
}

// Each test gets a foundry of its own, already initialised, and walks its chains through the
// helpers here.
class FoundryContentsTest : public ::testing::Test {
 protected:
  // Uses EXPECT because googletest's fatal assertions return from the function and cannot stand in
  // a constructor. A failed Init is therefore recorded, but the test body still runs.
  FoundryContentsTest() { EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk); }
  // Disarms faults even when a test ended early, so that an armed one cannot make allocations fail
  // in the next test.
  ~FoundryContentsTest() override { platform::DisarmAllFaults(); }

  // An empty reference asks for the first layout, and an empty answer ends the walk. Tests compare
  // two such lists to see whether a creator linked anything.
  std::vector<CObjectHandle*> Layouts() {
    std::vector<CObjectHandle*> out;
    for (CObjRef at = foundry.NextLayout(CObjRef()); !at.IsEmpty(); at = foundry.NextLayout(at))
      out.push_back(at.Handle());
    return out;
  }
  // The same walk over the contents chain, with an empty reference at both ends.
  std::vector<CObjectHandle*> Contents() {
    std::vector<CObjectHandle*> out;
    for (CObjRef at = foundry.NextContentObject(CObjRef()); !at.IsEmpty(); at = foundry.NextContentObject(at))
      out.push_back(at.Handle());
    return out;
  }
  CRootLayout* Root() { return dynamic_cast<CRootLayout*>(foundry.RootLayout().Get()->GetObject()); }

  // Members are initialised in declaration order, so the atom table is set up before the defaults
  // and the foundry are constructed. The comma expression only gives the call a place among the
  // initialisers; the value is true whatever the call does.
  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
};

TEST_F(FoundryContentsTest, SuperTableLayoutsShowANewSuperTableOverTheirTable) {
  // One row per builder: the class ids expected of the outer layout, of the table layout inside it
  // and of the table that one shows, then the name of the outer layout's style.
  struct Case {
    const char* what;
    std::function<CObjRef(CFoundry&)> make;
    uint16_t layoutClass;
    uint16_t tableLayoutClass;
    uint16_t tableClass;
    const char* styleName;
  };
  // The table of contents differs from the plain table only in its outer layout, 149 instead of
  // 109; both hold a layout of class 31 over a table of class 17. Parallel columns have ids of
  // their own at all three levels: 174, 206 and 163.
  const Case cases[] = {
      {"table", [](CFoundry& f) { return f.NewTableWithLayouts(); }, 109, 31, 17, "Default Table"},
      {"parallel columns", [](CFoundry& f) { return f.NewParallelColumnsWithLayouts(); }, 174, 206, 163,
       "Default Columns"},
      {"table of contents", [](CFoundry& f) { return f.NewTOCWithLayouts(); }, 149, 31, 17, "Default Table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CObjRef made = c.make(foundry);
    auto* layout = As<CSuperTableLayout>(made.Handle());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetClassId(), c.layoutClass);
    ASSERT_NE(layout->StyleLayout(), nullptr);
    EXPECT_EQ(layout->StyleLayout()->GetName(), c.styleName);
    EXPECT_TRUE(layout->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kStyleOwned));
    // The super table is reached through the layout's content and must list that layout in turn,
    // so the link is checked from both ends.
    auto* superTable = As<CSuperTable>(layout->GetContent());
    ASSERT_NE(superTable, nullptr);
    EXPECT_TRUE(superTable->Layouts().Contains(made.Handle()));
    EXPECT_EQ(superTable->Handle()->Owner(), &foundry);

    std::vector<CObjectHandle*> children = ChildrenOf(layout);
    // Exactly one child is expected, and the fatal check also guards the children[0] reads that
    // follow.
    ASSERT_EQ(children.size(), 1u);
    auto* tableLayout = As<CTableLayout>(children[0]);
    ASSERT_NE(tableLayout, nullptr);
    EXPECT_EQ(tableLayout->GetClassId(), c.tableLayoutClass);
    EXPECT_TRUE(
        tableLayout->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kMadeFromStyle | CBaseLayout::kStyleOwned));
    // The inner layout must come out settled: not marked as needing layout, and with no suspension
    // of invalidation left open. A builder that suspends without resuming would leave the counter
    // above zero.
    EXPECT_FALSE(tableLayout->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kNeedsLayout));
    EXPECT_EQ(tableLayout->InvalidationSuspended(), 0);
    CTable* table = CTable::Of(tableLayout->GetContent());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetClassId(), c.tableClass);
    // The table knows its layout in two ways, as the single layout from GetLayout and as an entry
    // in its Layouts list. Both must name the child found under the super table layout.
    EXPECT_EQ(table->GetLayout(), children[0]);
    EXPECT_TRUE(table->Layouts().Contains(children[0]));
    EXPECT_TRUE(table->ContentFlags() & CContent::kDocumentMarked);
    // Registered under the root content.
    EXPECT_EQ(table->ParentHandle(), foundry.ContentRegistry().Reference(CContentRegistry::kRootContent).Get());
  }
}

// Styles are compared by handle, so a content must share the foundry's own style object; an equal
// copy would fail.
TEST_F(FoundryContentsTest, ContentsTakeTheirKindsStyles) {
  CTable* table = CTable::Of(foundry.NewTableContent().Handle());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetCellStyle(), foundry.GetDefaultCellStyle().Handle());
  // A footnote table is a CTable too, but takes the footnote cell style where the plain table
  // takes the default one.
  CTable* notes = CTable::Of(foundry.NewFootnoteTable().Handle());
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(notes->IsFootnoteTable());
  EXPECT_EQ(notes->GetCellStyle(), foundry.GetFootnoteCellStyle().Handle());
  // The glossary goes through the same checks because it is also a CParallelColumn: one style for
  // the cell and one each for the left and right columns.
  for (CObjRef made : {foundry.NewParallelColumns(), foundry.NewGlossary()}) {
    CParallelColumn* columns = CParallelColumn::Of(made.Handle());
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->GetCellStyle(), foundry.GetDefaultColumnStyle().Handle());
    EXPECT_EQ(columns->GetLeftColumnStyle(), foundry.GetDefaultLeftColumnStyle().Handle());
    EXPECT_EQ(columns->GetRightColumnStyle(), foundry.GetDefaultRightColumnStyle().Handle());
  }
}

TEST_F(FoundryContentsTest, OleObjectsAreCountedAndRegistered) {
  // The count is taken first and compared as a difference, so the counting checks hold whatever
  // Init may have put into the registry.
  const int32_t before = foundry.ContentRegistry().OleObjectCount();
  CObjRef first = foundry.NewOleObject();
  CObjRef second = foundry.NewOleObject();
  ASSERT_NE(CContent::Of(first.Handle()), nullptr);
  EXPECT_EQ(CContent::Of(second.Handle())->IsOleObject(), 1);
  EXPECT_EQ(foundry.ContentRegistry().OleObjectCount(), before + 2);
  std::vector<CObjectHandle*> contents = Contents();
  // Counting the handle, not just finding it, also catches an object linked into the contents
  // chain twice.
  EXPECT_EQ(std::count(contents.begin(), contents.end(), first.Handle()), 1);
  EXPECT_EQ(first.Handle()->Owner(), &foundry);
  EXPECT_EQ(CContent::Of(first.Handle())->ParentHandle(),
            foundry.ContentRegistry().Reference(CContentRegistry::kRootContent).Get());

  // One that goes counts down and leaves the OLE chain.
  second.Release();
  // Only the second object's reference was released, so the purge takes that one and the first
  // stays. The count goes from before + 2 to before + 1, and the OLE chain gives the first object
  // and then ends.
  foundry.ContentRegistry().PurgeUnused(true);
  EXPECT_EQ(foundry.ContentRegistry().OleObjectCount(), before + 1);
  EXPECT_EQ(foundry.ContentRegistry().NextOleObject(CObjRef()).Handle(), first.Handle());
  EXPECT_TRUE(foundry.ContentRegistry().NextOleObject(first).IsEmpty());
}

TEST_F(FoundryContentsTest, TableWithoutParentGoesUnderTheRootLayout) {
  // The empty reference stands for the missing parent; the table's layout must then be a direct
  // child of the root layout, and be there once.
  CObjRef table = foundry.NewTableWithLayout(CObjRef());
  ASSERT_NE(CTable::Of(table.Handle()), nullptr);
  CObjectHandle* layout = CTable::Of(table.Handle())->GetLayout();
  std::vector<CObjectHandle*> top = ChildrenOf(Root());
  EXPECT_EQ(std::count(top.begin(), top.end(), layout), 1);
  CObjRef heading = foundry.NewTableHeadingWithLayout();
  ASSERT_NE(CTable::Of(heading.Handle()), nullptr);
  // The list has to be read again, since the earlier vector was filled before the heading's layout
  // was made.
  top = ChildrenOf(Root());
  EXPECT_EQ(std::count(top.begin(), top.end(), CTable::Of(heading.Handle())->GetLayout()), 1);
}

TEST_F(FoundryContentsTest, EveryLayoutMadeIsInTheChainInCreationOrder) {
  // The elements of a braced list are evaluated from left to right, so the order in this vector is
  // the order of creation. The checks further down address the layouts by their index here, so
  // inserting an entry shifts those numbers.
  std::vector<CObjRef> made = {foundry.NewLayout(),
                               foundry.NewTableLayout(1),
                               foundry.NewCellLayout(2, 3),
                               foundry.NewParallelColumnsBlockLayout(1, 0),
                               foundry.NewFootnoteSuperTableLayout(1),
                               foundry.NewEndnoteSuperTableLayout(1),
                               foundry.NewViewportLayout(1),
                               foundry.NewGroupLayout(CObjRef()),
                               foundry.NewColumnLayout(),
                               foundry.NewRowLayout(4, 0x120000, true, false),
                               foundry.NewRowHeadingLayout(),
                               foundry.NewFootnoteRowLayout(2, -1),
                               foundry.NewConnectedLayout(2, 1, 3, 2),
                               foundry.NewContinuedOnLayout(1),
                               foundry.NewContinuedFromLayout(1),
                               foundry.NewRubyLayout()};
  // Made apart from the list because it needs the connected layout at index 12 as an argument; it
  // becomes index 16.
  made.push_back(foundry.NewCoveredCellLayout(3, 1, made[12]));
  std::vector<CObjectHandle*> chain = Layouts();
  size_t at = 0;
  for (const CObjRef& layout : made) {
    ASSERT_FALSE(layout.IsEmpty());
    // Each search starts just past the previous match, which is what proves the order: a layout
    // found at position 5 makes the next search begin at 6, and one linked too early is never
    // found. Other layouts in between do no harm, such as those a creator makes along with its
    // own.
    auto found = std::find(chain.begin() + static_cast<std::ptrdiff_t>(at), chain.end(), layout.Handle());
    ASSERT_NE(found, chain.end());
    at = static_cast<size_t>(found - chain.begin()) + 1;
  }
  // The arguments 2 and 3 passed to NewCellLayout come back as row and column; different values
  // show that the two are not swapped.
  auto* cell = dynamic_cast<CCellLayout*>(Layout(made[2]));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Row(), 2);
  EXPECT_EQ(cell->Column(), 3);
  // Layouts record the calls made on them, so the initialiser used and its arguments can be read
  // back. The list is checked first because the next lines read its element 0.
  ASSERT_FALSE(Layout(made[4])->Calls().empty());
  EXPECT_EQ(Layout(made[4])->Calls()[0].name, "InitNoteLayoutDefaults");
  EXPECT_EQ(Layout(made[4])->Calls()[0].values, (std::vector<int64_t>{1, 1}));
  auto* row = dynamic_cast<CRowLayout*>(Layout(made[9]));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Index(), 4);
  EXPECT_EQ(row->OwnHeight(), 0x120000);
  // A heading row has no index and answers kNoRow, while the footnote row keeps the 2 it was
  // given.
  EXPECT_EQ(dynamic_cast<CRowLayout*>(Layout(made[10]))->Index(), CRowLayout::kNoRow);
  EXPECT_EQ(dynamic_cast<CRowLayout*>(Layout(made[11]))->Index(), 2);
  // The last two arguments, 3 and 2, are the spans in rows and columns.
  auto* connected = dynamic_cast<CConnectedLayout*>(Layout(made[12]));
  ASSERT_NE(connected, nullptr);
  EXPECT_EQ(connected->RowSpan(), 3);
  EXPECT_EQ(connected->ColumnSpan(), 2);
  auto* covered = dynamic_cast<CCoveredCellLayout*>(Layout(made[16]));
  ASSERT_NE(covered, nullptr);
  // The covered cell refers to the very layout passed to it, while its row is its own first
  // argument, 3.
  EXPECT_EQ(covered->Covering(), made[12].Handle());
  EXPECT_EQ(covered->Row(), 3);
  EXPECT_STREQ(Layout(made[13])->TypeName(), "FnContinuedOn");
  // The two continuation layouts are told apart by their initialiser: continued-on starts from the
  // header defaults, continued-from from the footer defaults.
  EXPECT_EQ(Layout(made[13])->Calls()[0].name, "InitHeaderDefaults");
  EXPECT_EQ(Layout(made[14])->Calls()[0].name, "InitFooterDefaults");
  EXPECT_TRUE(Layout(made[15])->IsRubyLayout());
  // The group shows a group frame of its own.
  auto* group = dynamic_cast<CStyledLayout*>(Layout(made[7]));
  ASSERT_NE(group, nullptr);
  EXPECT_NE(CContent::Of(group->GetContent()), nullptr);
}

// The viewport's recorded setters after its initialiser, in their order
// (its size and margins are settings of its own).
std::vector<CBaseLayout::Call> ViewportSetters() {
  // Names, values and order are all compared, so a change to the set-up of the viewport has to be
  // repeated here. An empty value list stands for a setter recorded without arguments. The second
  // value of SetPosition, 0x1AA3D7, is also what the viewport's height falls short of the note's.
  return {
      {"SetPlacement", {3}},
      {"SetPosition", {0, 0x1AA3D7}},
      {"SetWrapKind", {1}},
      {"SetWrapSide", {1}},
      {"SetFlowFlagsA", {}},
      {"SetFlowFlagsB", {}},
      {"SetOptionBits72Low", {9}},
      {"SetBackgroundFill", {0xFFFF, 0xFFFF, 0xC000}},
      {"SetBorder", {20, 0x10000, 15}},
      {"SetOptionBit1", {0}},
      {"SetOptionBit17", {1}},
      {"SetField45", {2}},
  };
}

TEST_F(FoundryContentsTest, NoteViewportSettersRunInOrderAndAShortNoteGetsNoNegativeHeight) {
  struct Case {
    int32_t noteHeight;
    int32_t viewportHeight;
  };
  // The viewport gets the note's height less 0x1AA3D7, but not less than zero. A note of 0x400000
  // leaves 0x255C29, one of exactly 0x1AA3D7 leaves 0, and one of 0x100000 would give a negative
  // height and is held at 0.
  for (const Case& c : {Case{0x400000, 0x400000 - 0x1AA3D7}, Case{0x1AA3D7, 0}, Case{0x100000, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.noteHeight);
    // The first argument is false, so the note comes without its frame and the test can set the
    // viewport up itself.
    CObjRef note = foundry.NewNoteLayout(false, 0x120000, 0, "Ann Author", "AA");
    CBaseLayout* noteLayout = Layout(note);
    ASSERT_NE(noteLayout, nullptr);
    // Width and height must be set before SetUpNoteViewport, because the viewport's size is worked
    // out from the note's at that moment.
    noteLayout->SetWidth(0x900000);
    noteLayout->SetHeight(c.noteHeight);
    CObjRef viewport = foundry.SetUpNoteViewport(note);
    CBaseLayout* view = Layout(viewport);
    ASSERT_NE(dynamic_cast<CViewportLayout*>(view), nullptr);
    std::vector<CBaseLayout::Call> calls = view->Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "InitFrameDefaults");
    // Works on a copy of the recorded calls and drops the initialiser, so that the indexes line up
    // with the expected setters.
    calls.erase(calls.begin());
    std::vector<CBaseLayout::Call> expected = ViewportSetters();
    // Equal sizes are demanded first: this catches an extra or missing setter and keeps the loop
    // within both vectors.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(calls[i].name, expected[i].name) << i;
      EXPECT_EQ(calls[i].values, expected[i].values) << expected[i].name;
    }
    EXPECT_EQ(view->GetWidth(), 0x900000);
    EXPECT_EQ(view->GetHeight(), c.viewportHeight);
    // The margins count as overridden although all eight are zero; the zeros are set values here,
    // not the absence of any.
    EXPECT_TRUE(view->IsMarginsOverridden());
    for (int32_t margin : {view->GetLeftMargin(), view->GetTopMargin(), view->GetRightMargin(), view->GetBottomMargin(),
                           view->GetLeftMargin2(), view->GetTopMargin2(), view->GetRightMargin2(),
                           view->GetBottomMargin2()})
      EXPECT_EQ(margin, 0);
    EXPECT_FALSE(view->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kViewportBusy));
    // These two flags are the effect of the recorded SetOptionBit17 with 1 and SetOptionBit1 with
    // 0.
    EXPECT_TRUE(view->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kOptionBit17));
    EXPECT_FALSE(view->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kOptionBit1));
    // The mask 0x33 picks bits 0, 1, 4 and 5. The result 0x21 wants bits 0 and 5 set and bits 1
    // and 4 clear; the other bits are left unchecked.
    EXPECT_EQ(view->Flags(CBaseLayout::kSecondFlags) & 0x33u, 0x21u);
    EXPECT_EQ(view->InvalidationSuspended(), 0);
    EXPECT_EQ(view->ParentHandle(), note.Handle());
    std::vector<CObjectHandle*> inside = ChildrenOf(view);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_NE(As<CNoteTextLayout>(inside[0]), nullptr);
  }
}

TEST_F(FoundryContentsTest, NoteWithFrameHasItsHeaderAndViewport) {
  // With true as first argument the creator builds the frame as well, so no separate call of
  // SetUpNoteViewport is needed.
  CObjRef note = foundry.NewNoteLayout(true, 0x120000, 1234, "Ann Author", "AA");
  auto* layout = As<CNoteLayout>(note.Handle());
  ASSERT_NE(layout, nullptr);
  EXPECT_STREQ(layout->GetAuthor(), "Ann Author");
  EXPECT_STREQ(layout->GetInitials(), "AA");
  EXPECT_EQ(layout->GetTime(), 1234);
  EXPECT_EQ(layout->Calls()[0].name, "InitNoteDefaults");
  EXPECT_EQ(layout->Calls()[0].values, (std::vector<int64_t>{0x120000}));
  // Making the note must also leave the date and initials paragraph styles in the foundry, under
  // the names the application defaults give.
  EXPECT_FALSE(foundry.FindParagraphStyle(defaults.GetNoteDateName()).IsEmpty());
  EXPECT_FALSE(foundry.FindParagraphStyle(defaults.GetNoteInitialsName()).IsEmpty());
  std::vector<CObjectHandle*> children = ChildrenOf(layout);
  // The order counts: the header is the first child and the viewport the second.
  ASSERT_EQ(children.size(), 2u);
  auto* header = As<CNoteHeaderLayout>(children[0]);
  ASSERT_NE(header, nullptr);
  EXPECT_NE(As<CViewportLayout>(children[1]), nullptr);
  CContent* story = CContent::Of(header->GetContent());
  ASSERT_NE(story, nullptr);
  EXPECT_TRUE(story->ContentFlags() & 0x40);
  CDynString when;
  // The expected date text comes from the layout's own formatter, so the test does not depend on
  // locale or time zone. The length check keeps the later comparison from passing on an empty
  // string.
  layout->FormatDateTime(when);
  ASSERT_GT(when.GetLength(), 4);
  const std::string text = testing::TextOf(*CStory::FromHandle(header->GetContent()));
  const std::string line = "Ann Author (AA)";
  // The author line has 15 characters, and the date is looked for from offset 16; the one
  // character between them is skipped unchecked. Text longer than the line keeps that offset
  // within the string, as substr throws when it starts past the end.
  ASSERT_GT(text.size(), line.size());
  EXPECT_EQ(text.substr(0, line.size()), line);
  EXPECT_EQ(text.substr(line.size() + 1, when.GetLength()), std::string(when.GetText(), when.GetLength())) << text;
  EXPECT_EQ(header->InvalidationSuspended(), 0);
}

TEST_F(FoundryContentsTest, NoteWithoutStoryGetsOneOfTheEndnoteOrFootnoteStyle) {
  struct Case {
    uint16_t flags;
    const char* style;
  };
  std::vector<CObjectHandle*> notes;
  // Bit 0x80 alone chooses the endnote style: 0x84 gets it too, although another bit is set, and 0
  // gives the footnote style. Kind keeps the flags whole.
  for (const Case& c : {Case{0x80, "Endnote"}, Case{0, "Footnote"}, Case{0x84, "Endnote"}}) {
    SCOPED_TRACE(c.flags);
    CObjRef note = foundry.NewNote(CObjRef(), c.flags);
    CFootnote* made = CFootnote::Of(note.Handle());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Kind(), c.flags);
    EXPECT_EQ(made->Number(), 0);
    EXPECT_EQ(note.Handle()->Owner(), &foundry);
    CStory* story = CStory::FromHandle(made->Story());
    ASSERT_NE(story, nullptr);
    auto* style = dynamic_cast<CNamedTreeObject*>(story->NewParagraphStyle()->GetObject());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetName(), c.style);
    EXPECT_TRUE(story->ContentFlags() & CFootnote::kNoteStoryFlag);
    EXPECT_TRUE(story->ContentFlags() & CContent::kDocumentMarked);
    notes.push_back(note.Handle());
  }
  // A given story is the note's own.
  CObjRef story = foundry.NewStory();
  CObjRef note = foundry.NewNote(story, 1);
  ASSERT_NE(CFootnote::Of(note.Handle()), nullptr);
  EXPECT_EQ(CFootnote::Of(note.Handle())->Story(), story.Handle());
  notes.push_back(note.Handle());
  // The walk must give exactly the four notes made, in creation order. The references to the first
  // three ended with their loop passes, so the foundry itself keeps those notes in its chain.
  std::vector<CObjectHandle*> walked;
  for (CObjRef at = foundry.NextNote(CObjRef()); !at.IsEmpty(); at = foundry.NextNote(at))
    walked.push_back(at.Handle());
  EXPECT_EQ(walked, notes);
  // A note that lets go of its story clears the story's flag.
  CFootnote::Of(note.Handle())->SetStory(nullptr);
  EXPECT_FALSE(CContent::Of(story.Handle())->ContentFlags() & CFootnote::kNoteStoryFlag);
}

TEST_F(FoundryContentsTest, CreatorThatMakesNothingLinksNothing) {
  struct Case {
    const char* what;
    std::function<CObjRef(CFoundry&)> make;
  };
  // Made before any fault is armed, so in the case that uses it the failing allocation belongs to
  // the note and not to its story.
  CObjRef given = foundry.NewStory();
  const Case cases[] = {
      {"layout", [](CFoundry& f) { return f.NewLayout(); }},
      {"table layout", [](CFoundry& f) { return f.NewTableLayout(1); }},
      {"viewport", [](CFoundry& f) { return f.NewViewportLayout(1); }},
      {"note layout", [](CFoundry& f) { return f.NewNoteLayout(true, 0, 0, "A", "B"); }},
      {"group", [](CFoundry& f) { return f.NewGroupLayout(CObjRef()); }},
      {"super table", [](CFoundry& f) { return f.NewSuperTable(); }},
      {"glossary", [](CFoundry& f) { return f.NewGlossary(); }},
      {"OLE object", [](CFoundry& f) { return f.NewOleObject(); }},
      {"note of a given story", [&](CFoundry& f) { return f.NewNote(given, 0); }},
      {"parallel columns with layouts", [](CFoundry& f) { return f.NewParallelColumnsWithLayouts(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The chains are recorded anew for each case, so a leftover is blamed on the creator that
    // caused it.
    std::vector<CObjectHandle*> layouts = Layouts();
    std::vector<CObjectHandle*> contents = Contents();
    CObjRef last = foundry.GetLastTextStyle();
    {
      // The first allocation inside this block fails. A hit count of 1 proves the creator really
      // reached it, so the empty answer is not due to something else. The block ends before the
      // chains are walked again, which disarms the fault.
      platform::ScopedFault fail(Fault::kAllocation, 1);
      EXPECT_TRUE(c.make(foundry).IsEmpty());
      EXPECT_EQ(platform::FaultHitCount(Fault::kAllocation), 1u);
    }
    EXPECT_EQ(Layouts(), layouts);
    EXPECT_EQ(Contents(), contents);
    // Creators that would go on to add styles must stop before that, so the last text style is
    // still the same.
    EXPECT_EQ(foundry.GetLastTextStyle(), last);
  }
}

TEST_F(FoundryContentsTest, BuilderStopsAtTheFirstStepThatMakesNothing) {
  // Each allocation during the builder fails in turn (some are names and
  // texts it can do without): it answers none or a whole super table layout.
  for (uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    // A bound, so that the loop cannot run for ever if the fault keeps being hit.
    ASSERT_LT(nth, 200u);
    CObjRef made;
    uint64_t hits;
    {
      platform::ScopedFault fail(Fault::kAllocation, nth);
      made = foundry.NewParallelColumnsWithLayouts();
      // Read while the fault is still armed by its scope, as the checks need it after the block.
      hits = platform::FaultHitCount(Fault::kAllocation);
    }
    // An empty answer is right only if an allocation did fail; without a hit it would mean that
    // the builder gave up by itself.
    if (made.IsEmpty()) {
      EXPECT_EQ(hits, 1u);
      continue;
    }
    // Reached either with no fault hit or when the failed allocation was one the builder can do
    // without. In both cases the result must be complete down to the columns in the inner layout.
    auto* layout = As<CSuperTableLayout>(made.Handle());
    ASSERT_NE(layout, nullptr);
    EXPECT_NE(As<CSuperTable>(layout->GetContent()), nullptr);
    std::vector<CObjectHandle*> children = ChildrenOf(layout);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_NE(CParallelColumn::Of(As<CParallelColumnsLayout>(children[0])->GetContent()), nullptr);
    if (hits == 0) break;
  }
}

// Uses the foundry of a real document instead of a bare one, and needs its own atom table and
// defaults because it has no fixture. Contents, layouts and notes are mixed so that the release at
// the end meets the links between them.
TEST(FoundryContentsDocumentTest, DocumentWithContentsAndNotesGoesWhole) {
  InitAtomTable();
  CAppDefaults defaults;
  CObjRef document = CDocument::Create();
  CDocument* owner = CDocument::FromRef(document);
  ASSERT_TRUE(owner->Init());
  CFoundry* foundry = owner->GetFoundry();
  EXPECT_FALSE(foundry->NewTableWithLayouts().IsEmpty());
  EXPECT_FALSE(foundry->NewParallelColumnsWithLayouts().IsEmpty());
  EXPECT_FALSE(foundry->NewFootnoteTableWithLayout().IsEmpty());
  EXPECT_FALSE(foundry->NewNoteLayout(true, 0, 0, "Ann", "A").IsEmpty());
  EXPECT_FALSE(foundry->NewNote(CObjRef(), 0x80).IsEmpty());
  // The inner call runs first, as its result is the argument: a connected layout for the covered
  // cell to refer to.
  EXPECT_FALSE(foundry->NewCoveredCellLayout(1, 0, foundry->NewConnectedLayout(0, 0, 2, 1)).IsEmpty());
  // There is no check after this call; the test passes if the document can let go of everything
  // made above without crashing.
  owner->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
