// Notes anchored in a division's story: their kinds and numbers, and the
// endnote manager placing their text in footnote tables, making an
// "Endnotes" division when the kind asks for one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/foundry/Selection.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/BaseLayout.h"
#include "layout/lists/HeldListManager.h"
#include "layout/notes/Footnote.h"
#include "layout/notes/FootnoteOptions.h"
#include "layout/notes/NoteTables.h"
#include "support/StoryText.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Both directions are checked because the numbers follow no formula: kind 131 maps to type 7,
// while 132 maps to 3. A name does not identify a kind, since 130 and 194 are both
// "DivisionEndnote" yet have types 5 and 6.
TEST(NoteKindTest, KindsMapToApiTypesAndNames) {
  struct Case {
    uint16_t kind;
    int16_t apiType;
    const char* name;
  };
  const Case cases[] = {
      {1, 2, "DivisionFootnote"},       {130, 5, "DivisionEndnote"}, {131, 7, "DivisionGroupEndnote"},
      {132, 3, "DocumentEndnote"},      {194, 6, "DivisionEndnote"}, {195, 8, "DivisionGroupEndnote"},
      {196, 4, "DocumentEndnote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(CFootnote::ApiTypeFromKind(c.kind), c.apiType);
    EXPECT_EQ(CFootnote::KindFromApiType(c.apiType), c.kind);
    EXPECT_STREQ(CFootnote::KindName(c.kind), c.name);
  }
  // Type 1 is the answer for an unknown kind and itself maps back to kind 0, so kind 7 would go to
  // type 1 and then to 0.
  for (int16_t outside : {0, 1, 9, -1}) EXPECT_EQ(CFootnote::KindFromApiType(outside), 0) << outside;
  // 7 and 2 are valid API types but not kinds, so mixing up the two number sets shows here.
  for (uint16_t outside : {0, 7, 2, 0x21}) {
    EXPECT_EQ(CFootnote::ApiTypeFromKind(outside), 1) << outside;
    EXPECT_EQ(CFootnote::KindName(outside), nullptr) << outside;
  }
}

class NotePlacementTest : public ::testing::Test {
 protected:
  // Members are constructed in declaration order, so with this one first InitAtomTable has run
  // before defaults_ and ref_ are built. Moving it below them would change that.
  struct AtomsFirst {
    AtomsFirst() { InitAtomTable(); }
  } atoms_;
  // The creators are bound before CDocument::Create makes its object. The check of top_ waits for
  // SetUp, because the ASSERT macros return from the function on failure and cannot be used in a
  // constructor.
  NotePlacementTest() {
    BindObjectLayerCreators();
    ref_ = CDocument::Create();
    top_ = CDocument::FromRef(ref_);
  }
  // The tests count on Init leaving the document with one division, which becomes division_. The
  // later counts of children start from that one.
  void SetUp() override {
    ASSERT_NE(top_, nullptr);
    ASSERT_TRUE(top_->Init());
    division_ = top_->FirstChild();
    ASSERT_NE(division_, nullptr);
    // Anchor uses the division's story without a null check, so a division that came without one
    // is given it here.
    if (!StoryOf(division_)) division_->GetDivisionInfo()->GiveNewStoryToPageLayout();
    ASSERT_NE(StoryOf(division_), nullptr);
  }
  // The note references go before the document releases its data. ref_ still holds the document
  // object at this point, so top_ can be used for the call.
  void TearDown() override {
    notes_.clear();
    top_->ReleaseOwnData();
  }

  // A division without an info record gives null, the same answer as one without a story, so
  // callers test a single pointer. The division itself must not be null.
  static CStory* StoryOf(CDocument* division) {
    CDivisionInfo* info = division->GetDivisionInfo();
    return info ? CStory::FromHandle(info->GetPageContent()) : nullptr;
  }
  // The manager comes from the division's own foundry. A note is asked about through the division
  // it is anchored in, even when its text is shown in another one.
  static CEndnoteManager& Manager(CDocument* division) { return division->GetFoundry()->EndnoteManager(); }

  // A new division after the last, with a story of its own.
  CDocument* AddDivision(const char* name) {
    CDocument* made = CDocument::FromRef(top_->CreateDivision(name, "Body", nullptr, false, true));
    // A failed creation is passed on as null, which the callers assert on before they use the
    // division.
    if (made && !StoryOf(made)) {
      if (CDivisionInfo* info = made->GetDivisionInfo()) info->GiveNewStoryToPageLayout();
    }
    return made;
  }

  // A note of the kind anchored at the end of the division's story, after
  // a letter of text.
  CFootnote* Anchor(CDocument* division, uint16_t kind) {
    CFoundry* foundry = division->GetFoundry();
    // The note exists before it has a mark: its own text is filled first, and InsertAnchor at the
    // end ties it to the division's story.
    CObjRef made = foundry->NewNote(CObjRef(), kind);
    CFootnote* note = CFootnote::Of(made.Handle());
    if (!note) return nullptr;
    // The extra reference keeps the note readable after a test removes it from its manager or
    // deletes its mark, as when ContainerList() is asked of a deleted note.
    notes_.push_back(made);
    if (CStory* text = CStory::FromHandle(note->Story())) {
      CTextPosition in;
      in.SetToStoryStart(*text, nullptr);
      in.InsertText(CCharAttributeSet(), "note", 4);
    }
    CStory* story = StoryOf(division);
    CTextPosition at;
    at.SetToStoryStart(*story, nullptr);
    at.SetToStoryEnd(nullptr);
    at.InsertText(CCharAttributeSet(), "x", 1);
    // Moving to the end again puts the mark after the new letter wherever InsertText left the
    // position. Two calls thus give "x", mark, "x", mark, so the order of calls is the text order
    // that the numbering tests rely on.
    at.SetToStoryEnd(nullptr);
    note->InsertAnchor(0, &at);
    return note;
  }

  // Looks at direct children and returns the first whose name matches exactly. Children without an
  // info record or a name text are passed over.
  static CDocument* FindChild(CDocument* parent, const char* name) {
    for (CDocument* at = parent->FirstChild(); at; at = at->NextSibling()) {
      CDivisionInfo* info = at->GetDivisionInfo();
      const char* text = info ? info->GetName().GetText() : nullptr;
      if (text && std::strcmp(text, name) == 0) return at;
    }
    return nullptr;
  }

  CAppDefaults defaults_;
  CObjRef ref_;
  // Plain pointers into the document that ref_ keeps alive; they own nothing.
  CDocument* top_ = nullptr;
  CDocument* division_ = nullptr;
  std::vector<CObjRef> notes_;
};

TEST_F(NotePlacementTest, NotesOfAKindAreNumberedInTextOrder) {
  CFootnote* first = Anchor(division_, CFootnote::kFootnote);
  CFootnote* second = Anchor(division_, CFootnote::kFootnote);
  CFootnote* endnote = Anchor(division_, CFootnote::kDivisionEndnote);
  ASSERT_TRUE(first && second && endnote);
  // Number() counts from 0 and is also the row index in the note's table, while GetDisplayNumber()
  // counts from 1 here: 0 and 1 are shown as 1 and 2.
  EXPECT_EQ(first->Number(), 0);
  EXPECT_EQ(second->Number(), 1);
  // Each kind counts on its own.
  EXPECT_EQ(endnote->Number(), 0);
  EXPECT_EQ(Manager(division_).CountNotesOfKind(CFootnote::kFootnote), 2);
  EXPECT_EQ(Manager(division_).FirstNoteOfKind(CFootnote::kFootnote), first->Handle());
  EXPECT_EQ(Manager(division_).LastNoteOfKind(CFootnote::kFootnote), second->Handle());
  EXPECT_EQ(first->GetNextNote(), second->Handle());
  // The endnote stands after this footnote in the text, but the chain of next notes stays within
  // one kind and ends here.
  EXPECT_EQ(second->GetNextNote(), nullptr);
  EXPECT_EQ(second->GetPreviousNote(), first->Handle());
  EXPECT_EQ(first->GetDisplayNumber(), 1);
  EXPECT_EQ(second->GetDisplayNumber(), 2);
}

TEST_F(NotePlacementTest, DisplayNumbersCountEarlierDivisionsByMode) {
  CDocument* second = AddDivision("Second");
  CDocument* third = AddDivision("Third");
  ASSERT_TRUE(second && third);
  for (CDocument* earlier : {division_, second})
    for (int i = 0; i < 2; ++i) ASSERT_NE(Anchor(earlier, CFootnote::kFootnote), nullptr);
  // Two earlier divisions hold two footnotes apiece, so the first note here is shown as 4 + 1 = 5
  // when numbering is continuous and as 1 when it restarts.
  CFootnote* note = Anchor(third, CFootnote::kFootnote);
  ASSERT_NE(note, nullptr);
  CNoteNumbering* numbering = note->GetNumberingRecord();
  ASSERT_NE(numbering, nullptr);
  struct Case {
    uint16_t mode;
    int32_t shown;
  };
  for (const Case& c : {Case{CNoteNumbering::kContinuous, 5}, Case{CNoteNumbering::kRestartEachDivision, 1},
                        Case{CNoteNumbering::kNotComputed, 0}}) {
    SCOPED_TRACE(c.mode);
    // The mode is written straight into the record with no renumbering in between, so the display
    // number has to follow the record as it is at the time of the call.
    numbering->mode = c.mode;
    EXPECT_EQ(note->GetDisplayNumber(), c.shown);
  }
  // Kind 194 takes the numbering of division endnotes.
  CFootnote* endnote = Anchor(third, CFootnote::kDivisionEndnoteDivision);
  ASSERT_NE(endnote, nullptr);
  CFootnoteOptions* options = dynamic_cast<CFootnoteOptions*>(third->GetFootnoteOptionsRef().Handle()->GetObject());
  // The pointers are compared, not the settings: both kinds must share one record, so that a
  // change made for one applies to the other.
  EXPECT_EQ(endnote->GetNumberingRecord(), options->GetNumbering(CFootnote::kDivisionEndnote));
}

TEST_F(NotePlacementTest, DocumentEndnotesGoToAnEndnotesDivisionMadeOnce) {
  CFootnote* note = Anchor(division_, CFootnote::kDocumentEndnoteDivision);
  ASSERT_NE(note, nullptr);
  // Filing alone makes nothing: the note waits for its place.
  EXPECT_EQ(FindChild(top_, "Endnotes"), nullptr);
  EXPECT_EQ(Manager(division_).GetContainerTable(note, false), nullptr);

  Manager(division_).RenumberAndPlaceAll();
  CDocument* endnotes = FindChild(top_, "Endnotes");
  ASSERT_NE(endnotes, nullptr);
  // The new division goes after the existing ones, unlike a division endnote's, which goes right
  // behind the note's own division.
  EXPECT_EQ(top_->LastChild(), endnotes);
  CDivisionInfo* info = endnotes->GetDivisionInfo();
  ASSERT_NE(info, nullptr);
  // Comparing with the mask demands both bits; a plain truth test would pass with one of them set.
  EXPECT_EQ(info->GetFlags() & 0x30, 0x30);
  EXPECT_EQ(info->GetKindName(), "DocumentEndnote");
  // 196 is a kind from the kind table at the top. Its name, "DocumentEndnote", is also the kind
  // name of the division and the style name of the table.
  EXPECT_EQ(endnotes->GetEndnotePlacement(), 196);
  CFootnoteTable* table = Manager(division_).GetContainerTable(note, false);
  ASSERT_NE(table, nullptr);
  EXPECT_STREQ(GetAtomText(table->GetStyleName()), "DocumentEndnote");
  EXPECT_EQ(table->ColumnCount(), 1);
  EXPECT_EQ(table->RowCount(), 1);
  // The note lies in another division than the table: its cell shows a
  // copy of the note's story made there.
  CContent* shown = CContent::Of(table->CellStory(0));
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown->Handle(), note->Story());
  EXPECT_EQ(shown->Handle()->Owner(), endnotes->GetFoundry());
  EXPECT_TRUE(shown->ContentFlags() & CFootnote::kNoteStoryFlag);
  CBaseLayout* container = CBaseLayout::Of(CBaseLayout::Of(table->GetLayout())->ParentHandle());
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetClassId(), CEndnoteSuperTableLayout::kClassId);

  // A second note finds the division and the table, and takes its row.
  CFootnote* next = Anchor(division_, CFootnote::kDocumentEndnoteDivision);
  ASSERT_NE(next, nullptr);
  // Once the table exists, anchoring is enough to give a note its row; RenumberAndPlaceAll is not
  // called before these checks.
  EXPECT_EQ(next->Number(), 1);
  EXPECT_EQ(Manager(division_).GetContainerTable(next, false), table);
  EXPECT_EQ(table->RowCount(), 2);
  EXPECT_EQ(table->RowOf(next->Handle()), 1);
  // Placing again adds no rows and no divisions.
  Manager(division_).RenumberAndPlaceAll();
  EXPECT_EQ(table->RowCount(), 2);
  // The two children are the first division and "Endnotes".
  EXPECT_EQ(top_->CountChildren(), 2);
}

// Before the division tree changes, an endnote placed in another division
// takes back the text its row shows, edits there included.
TEST_F(NotePlacementTest, ADivisionEditTakesAnEndnotesTextBackFromItsRow) {
  CFootnote* note = Anchor(division_, CFootnote::kDocumentEndnoteDivision);
  ASSERT_NE(note, nullptr);
  Manager(division_).RenumberAndPlaceAll();
  CFootnoteTable* table = Manager(division_).GetContainerTable(note, false);
  ASSERT_NE(table, nullptr);
  CStory* shown = CStory::FromHandle(table->CellStory(0));
  ASSERT_NE(shown, nullptr);
  // The row must show a copy. If it showed the note's own story, the edit below would land there
  // directly and nothing would have to be taken back.
  ASSERT_NE(shown->Handle(), note->Story());
  CTextPosition at;
  at.SetToStoryStart(*shown, nullptr);
  at.InsertText(CCharAttributeSet(), "more ", 5);
  // Kept for comparison: the note is expected to hold a different story after the edit, not the
  // old one with changed text.
  CObjectHandle* before = note->Story();

  // Creating a division is the tree change that makes the note take its text back.
  ASSERT_NE(AddDivision("Later"), nullptr);
  ASSERT_NE(note->Story(), before);
  EXPECT_EQ(note->Story()->Owner(), division_->GetFoundry());
  CStory* back = CStory::FromHandle(note->Story());
  ASSERT_NE(back, nullptr);
  // rfind with position 0 tests for a prefix: "more " inserted ahead of "note" gives "more note",
  // and whatever follows in the story is left open.
  EXPECT_EQ(testing::TextOf(*back).rfind("more note", 0), 0u) << testing::TextOf(*back);
}

TEST_F(NotePlacementTest, AFootnoteIsPlacedUnderItsOwnDivisionsRootLayout) {
  CFootnote* note = Anchor(division_, CFootnote::kFootnote);
  ASSERT_NE(note, nullptr);
  Manager(division_).RenumberAndPlaceAll();
  CFootnoteTable* table = Manager(division_).GetContainerTable(note, false);
  ASSERT_NE(table, nullptr);
  EXPECT_STREQ(GetAtomText(table->GetStyleName()), "DivisionFootnote");
  CBaseLayout* container = CBaseLayout::Of(CBaseLayout::Of(table->GetLayout())->ParentHandle());
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->GetClassId(), CFootnoteSuperTableLayout::kClassId);
  // The chain upward is table layout, container, root layout of the note's own division, so no
  // further division is needed.
  EXPECT_EQ(container->ParentHandle(), division_->GetDivisionInfo()->RootLayout().Get());
  EXPECT_EQ(top_->CountChildren(), 1);
  EXPECT_EQ(FindChild(top_, "Endnotes"), nullptr);
}

// The selection of a note's text names the story its row shows, at its
// start; an unplaced note has none.
TEST_F(NotePlacementTest, ANotesTextSelectionStartsTheStoryOfItsRow) {
  CFootnote* note = Anchor(division_, CFootnote::kFootnote);
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->GetTextSelection().IsEmpty());
  Manager(division_).RenumberAndPlaceAll();
  CFootnoteTable* table = Manager(division_).GetContainerTable(note, false);
  ASSERT_NE(table, nullptr);
  // made holds the selection object while the plain pointer below is in use.
  CObjRef made = note->GetTextSelection();
  auto* selection = dynamic_cast<CTextSelection*>(made.Get());
  ASSERT_NE(selection, nullptr);
  // The note's number picks the row, so the selection must name the story in that cell.
  EXPECT_EQ(selection->Target().Handle(), table->CellStory(note->Number()));
  CStory* shown = CStory::FromHandle(table->CellStory(note->Number()));
  ASSERT_NE(shown, nullptr);
  CTextPosition start;
  start.SetToStoryStart(*shown, nullptr);
  EXPECT_TRUE(selection->GetPosition().Equals(start));
}

TEST_F(NotePlacementTest, ADivisionEndnoteDivisionFollowsTheNotesDivision) {
  // Added before placing, so that a division put behind the note's own can be told from one
  // appended at the end. The expected order is division_, the endnote division, then "Later".
  CDocument* later = AddDivision("Later");
  ASSERT_NE(later, nullptr);
  CFootnote* note = Anchor(division_, CFootnote::kDivisionEndnoteDivision);
  ASSERT_NE(note, nullptr);
  Manager(division_).RenumberAndPlaceAll();
  CDocument* endnotes = division_->NextSibling();
  ASSERT_NE(endnotes, nullptr);
  ASSERT_NE(endnotes, later);
  EXPECT_EQ(endnotes->GetEndnotePlacement(), 194);
  EXPECT_EQ(endnotes->NextSibling(), later);
  EXPECT_TRUE(division_->GetDivisionInfo()->HasFlag(0x40));
  const uint16_t flags = endnotes->GetDivisionInfo()->GetFlags();
  // All the bits of 0x920 must be set, hence the comparison with the mask itself.
  EXPECT_EQ(flags & 0x920, 0x920);
  // This bit is set on the division made for document endnotes, where 0x30 is expected, so it
  // tells the two sorts apart.
  EXPECT_EQ(flags & 0x10, 0);
  EXPECT_NE(Manager(division_).GetContainerTable(note, false), nullptr);
}

TEST_F(NotePlacementTest, RemovingANoteDeletesItsRowAndRenumbers) {
  CFootnote* notes[3] = {};
  for (CFootnote*& note : notes) {
    note = Anchor(division_, CFootnote::kFootnote);
    ASSERT_NE(note, nullptr);
  }
  CEndnoteManager& manager = Manager(division_);
  manager.RenumberAndPlaceAll();
  CFootnoteTable* table = manager.GetContainerTable(notes[0], false);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->RowCount(), 3);
  // Holds the table through the removal of its last rows, since its row count is still read after
  // that.
  CObjRef keepTable(table->Handle());

  manager.Remove(notes[1]);
  // With the middle note gone, the third moves from number 2 to 1, and its row must move up with
  // it.
  EXPECT_EQ(notes[2]->Number(), 1);
  ASSERT_EQ(table->RowCount(), 2);
  // These notes lie in the same division as the table, so the cells show the notes' own stories
  // and the handles can be compared directly.
  EXPECT_EQ(table->CellStory(0), notes[0]->Story());
  EXPECT_EQ(table->CellStory(1), notes[2]->Story());
  // The last rows go with their notes too.
  manager.Remove(notes[2]);
  manager.Remove(notes[0]);
  EXPECT_EQ(table->RowCount(), 0);
}

TEST_F(NotePlacementTest, DeletingANotesMarkTakesItOutOfItsList) {
  CFootnote* notes[3] = {};
  for (CFootnote*& note : notes) {
    note = Anchor(division_, CFootnote::kFootnote);
    ASSERT_NE(note, nullptr);
  }
  auto* anchor = dynamic_cast<CTextPosition*>(notes[1]->GetAnchor());
  ASSERT_NE(anchor, nullptr);
  // A copy, so that the deletion does not work through the position object the note holds as its
  // anchor.
  CTextPosition at(*anchor);
  ASSERT_EQ(at.DeleteElementAt(nullptr, false, false), 1);
  // The note object outlives its mark because notes_ still refers to it.
  EXPECT_EQ(notes[1]->ContainerList(), nullptr);
  EXPECT_EQ(notes[2]->Number(), 1);
  EXPECT_EQ(Manager(division_).CountNotesOfKind(CFootnote::kFootnote), 2);
}

TEST_F(NotePlacementTest, NotesInsideNoteTextOrEndnoteDivisionsAreNotPlaced) {
  // Option bit 14 on the layout that first shows the anchor story.
  CFootnote* note = Anchor(division_, CFootnote::kFootnote);
  ASSERT_NE(note, nullptr);
  CBaseLayout* page = CBaseLayout::Of(StoryOf(division_)->Layouts().Next(nullptr));
  ASSERT_NE(page, nullptr);
  page->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kOptionBit14, true);
  EXPECT_FALSE(Manager(division_).IsPlaceable(note));
  // Clearing the bit shows that it alone decided the answer, and leaves the note placeable for the
  // steps below.
  page->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kOptionBit14, false);
  EXPECT_TRUE(Manager(division_).IsPlaceable(note));

  // A note in an endnote division.
  Manager(division_).RenumberAndPlaceAll();
  CFootnote* endnote = Anchor(division_, CFootnote::kDocumentEndnoteDivision);
  ASSERT_NE(endnote, nullptr);
  Manager(division_).RenumberAndPlaceAll();
  CDocument* endnotes = FindChild(top_, "Endnotes");
  ASSERT_NE(endnotes, nullptr);
  // Anchor needs a story in the division's page content, and an endnote division may come without
  // one.
  if (!StoryOf(endnotes)) endnotes->GetDivisionInfo()->GiveNewStoryToPageLayout();
  ASSERT_NE(StoryOf(endnotes), nullptr);
  CFootnote* inside = Anchor(endnotes, CFootnote::kFootnote);
  ASSERT_NE(inside, nullptr);
  // The note is a plain footnote, the kind found placeable above, so it is the division that rules
  // it out.
  EXPECT_FALSE(Manager(endnotes).IsPlaceable(inside));

  // A note anchored in the placed text of another note, inside a table.
  CFootnoteTable* table = Manager(division_).GetContainerTable(note, false);
  ASSERT_NE(table, nullptr);
  CStory* placed = CStory::FromHandle(table->CellStory(0));
  ASSERT_NE(placed, nullptr);
  // The parent link is set by hand to make the story count as lying inside the table. It is taken
  // off again at the end of the test.
  placed->SetParent(table->Handle());
  // Anchor would put the mark in the division's own story, so this note is made directly and
  // marked inside the placed text.
  CObjRef nested = division_->GetFoundry()->NewNote(CObjRef(), CFootnote::kFootnote);
  CFootnote* inNote = CFootnote::Of(nested.Handle());
  ASSERT_NE(inNote, nullptr);
  CTextPosition at;
  at.SetToStoryStart(*placed, nullptr);
  inNote->InsertAnchor(0, &at);
  EXPECT_TRUE(inNote->IsInNoteText());
  EXPECT_FALSE(Manager(division_).IsPlaceable(inNote));
  placed->SetParent(nullptr);
}

TEST_F(NotePlacementTest, AFullTableLeavesTheNoteUnplaced) {
  CFootnote* note = Anchor(division_, CFootnote::kFootnote);
  ASSERT_NE(note, nullptr);
  CEndnoteManager& manager = Manager(division_);
  manager.RenumberAndPlaceAll();
  CFootnoteTable* table = manager.GetContainerTable(note, false);
  ASSERT_NE(table, nullptr);
  while (table->RowCount() < CFootnoteTable::kMaxRows) ASSERT_TRUE(table->InsertRow(table->RowCount()));
  CFootnote* next = Anchor(division_, CFootnote::kFootnote);
  ASSERT_NE(next, nullptr);
  // Anchoring gives a new note its row at once when a table exists, but this table is full, so the
  // count stays and the explicit attempt below is refused as well.
  EXPECT_EQ(table->RowCount(), CFootnoteTable::kMaxRows);
  EXPECT_FALSE(manager.PlaceNote(next, true));
  // A number past the rows shows no cell.
  next->SetNumber(9000);
  EXPECT_EQ(manager.GetNoteCellStory(next, table), nullptr);
}

}  // namespace
}  // namespace scx
