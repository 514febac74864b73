// Markers and their lists: the records' bytes and their round trip, moving
// a marker between lists, registering for changes of its story, cell
// queries, text order, filing order, names, the elements a list inserts,
// and references and chains read from a damaged file.
#include "text/markers/Marker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/foundry/Selection.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/StyledLayout.h"
#include "layout/tables/TableStyleLayouts.h"
#include "support/ByteStream.h"
#include "support/InProcessDocument.h"
#include "support/RecordReadBack.h"
#include "support/StartMarker.h"
#include "table/TableLayout.h"
#include "text/markers/FieldMarker.h"
#include "text/markers/MarkerList.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/markers/StoryMarker.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

using testing::CStartMarker;

// The result goes unchecked into calls, so the reference has to hold a marker.
CMarker* M(const CObjRef& ref) { return CMarker::Of(ref.Handle()); }

// Makes a T of its own and asks it while `made` still holds it. T has to be a marker class that
// can be made without arguments, since M looks the handle up as a marker.
template <typename T>
uint16_t ApiTypeOf() {
  CObjRef made;
  made.AttachPointer((new T)->Handle());
  return M(made)->ApiType();
}

// A body shorter than n comes back whole, so a record that is too short fails the comparison
// instead of being read from before its start: 4 bytes asked for 8 give 4.
Bytes Tail(const Bytes& body, size_t n) { return body.size() < n ? body : Bytes(body.end() - n, body.end()); }

// The tests share one story of 44 characters, long enough for markers at offsets up to 30, and the
// foundry and reader of the base fixture.
class MarkerTest : public testing::InProcessDocumentTest {
 protected:
  MarkerTest() { story = NewStory("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH"); }
  // The references to the stories go here, before the base fixture takes down what it holds
  // itself.
  ~MarkerTest() override { stories.clear(); }
  // The vector keeps one reference and the caller gets a copy, so a story lasts to the end of the
  // test even when the caller's reference ends with a loop round.
  CObjRef NewStory(const char* text) { return stories.emplace_back(InProcessDocumentTest::NewStory(text)); }
  CStory& S(const CObjRef& ref) { return *CStory::FromHandle(ref.Handle()); }
  // The reference from the foundry ends with this statement, so the plain pointer is good just as
  // long as something else holds the list.
  CMarkerList* List(uint16_t kind) { return CMarkerList::Of(foundry->GetMarkerList(kind).Handle()); }
  // The markers of the list, first to last, as far as ten.
  std::vector<CObjectHandle*> Chain(uint16_t kind) {
    std::vector<CObjectHandle*> chain;
    CObjRef first = List(kind)->FirstMarker();
    // The limit of ten turns a chain that closes on itself into a failed comparison instead of an
    // endless walk.
    for (CObjectHandle* at = first.Handle(); at && chain.size() < 10; at = M(CObjRef(at))->NextHandle())
      chain.push_back(at);
    return chain;
  }
  CObjectHandle* ReadBack(ByteStream& written) { return reader.Read(written); }
  // A marker and its read copy are two objects; the id stored with the record is what ties them
  // together.
  CObjectHandle* Found(const CObjRef& original) { return reader.Find(original.Handle()->Id()); }

  std::vector<CObjRef> stories;
};

// Each object is written, its last bytes compared, then read back and written again. Just the tail
// is compared, so the test does not depend on what the records hold before it.
TEST_F(MarkerTest, RecordsEndAsStoredAndReadBackEqual) {
  ByteStream nullRef;
  nullRef.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  // The bytes of a null reference are taken from the stream itself, so the expected corners hold
  // no guess about how a reference is stored.
  const Bytes none = nullRef.WriteBody();
  // A corner: no table, its row and column, not tracked.
  auto corner = [&](uint8_t row, uint8_t column) {
    // Row and column take two bytes each, low byte first: corner(2, 3) is the null reference, then
    // 2 0 3 0 and four zeros.
    return testing::Cat({none, {row, 0, column, 0, 0, 0, 0, 0}});
  };
  CObjRef mark = foundry->NewMarker(story, 1);
  CObjRef cells = foundry->NewTableMarker(CObjRef(), 1);
  CTextMarker::Of(cells.Handle())->CellRange().SetCorners(2, 3, 4, 7);
  CObjRef bookmarks = foundry->GetMarkerList(1);
  const struct {
    const CObjRef& object;
    Bytes tail;
  } cases[] = {
      {mark, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {cells, testing::Cat({{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, corner(2, 3), corner(4, 7), {0, 0, 0, 0}})},
      {bookmarks, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    // A failure inside the loop then names the class it happened in, as the three cases share the
    // same checks.
    SCOPED_TRACE(c.object.Handle()->GetObject()->GetClassId());
    ByteStream out;
    ASSERT_EQ(c.object.Handle()->GetObject()->Write(out, WriteForm::kRecord), kStreamOk);
    EXPECT_EQ(Tail(out.LastBody(), c.tail.size()), c.tail);
    CObjectHandle* back = ReadBack(out);
    // A handle can come back without an object, so this has to stop the test before the object is
    // used.
    ASSERT_NE(back->GetObject(), nullptr);
    EXPECT_EQ(back->GetObject()->GetClassId(), c.object.Handle()->GetObject()->GetClassId());
    ByteStream again;
    ASSERT_EQ(back->GetObject()->Write(again, WriteForm::kRecord), kStreamOk);
    // The second writing is held against the same expected bytes as the first, so a field lost in
    // reading shows up here even if the first writing was right.
    EXPECT_EQ(Tail(again.LastBody(), c.tail.size()), c.tail);
    // The case list also has a marker list in it, which has neither a change count nor marker
    // flags to compare.
    if (CMarker* marker = CMarker::Of(back)) {
      EXPECT_EQ(marker->ChangeCount(), 0u);
      EXPECT_EQ(marker->Flags(), M(c.object)->Flags());
    }
    // Emptied between cases, so that the next record is not looked up among the objects of the
    // last one.
    reader.Reset();
  }
  // The changed flag is stored, its count is not.
  M(mark)->SetChanged(true);
  EXPECT_EQ(M(mark)->ChangeCount(), 1u);
  ByteStream changed;
  ASSERT_EQ(M(mark)->Write(changed, WriteForm::kRecord), kStreamOk);
  CMarker* back = CMarker::Of(ReadBack(changed));
  ASSERT_NE(back, nullptr);
  // Compared for equality and not by bit, so another flag that came back set would fail as well.
  EXPECT_EQ(back->Flags(), CMarker::kChangedFlag);
  EXPECT_EQ(back->ChangeCount(), 0u);
  // A plain list ends after its own fields.
  ByteStream plain;
  // Kind 9 lies outside the kinds 1 to 5 that have elements of their own; other tests use it too,
  // as the list that inserts nothing and whose markers are not written.
  ASSERT_EQ(foundry->GetMarkerList(9).Handle()->GetObject()->Write(plain, WriteForm::kRecord), kStreamOk);
  EXPECT_EQ(Tail(plain.LastBody(), 4), (Bytes{0, 0, 0, 0}));
}

// Written for format 10, a reference to a list of any of the five kinds has to open with the same
// class number, 144, stored low byte first as {144, 0}. The bytes after it are not compared.
TEST_F(MarkerTest, OldFilesNameEveryKindListAsThePlainClass) {
  for (uint16_t kind = 1; kind <= 5; ++kind) {
    ByteStream out(10);
    CObjRef list = foundry->GetMarkerList(kind);
    out.WriteRef(list.Handle());
    EXPECT_EQ(Bytes(out.WriteBody().begin(), out.WriteBody().begin() + 2), (Bytes{144, 0})) << kind;
  }
}

TEST_F(MarkerTest, CellMarkersBeforeFormatNineReadWithoutCells) {
  CObjRef cells = foundry->NewTableMarker(CObjRef(), 1);
  CTextMarker::Of(cells.Handle())->CellRange().SetCorners(2, 3, 4, 7);
  ByteStream out(8);
  ASSERT_EQ(M(cells)->Write(out, WriteForm::kRecord), kStreamOk);
  // The writer keeps its cells; a reader of format 8 takes none and the end.
  CTextMarker* back = CTextMarker::Of(ReadBack(out));
  ASSERT_NE(back, nullptr);
  // The corners (2, 3) to (4, 7) would give 3 rows, so a count of 1 shows that the range kept its
  // defaults and took nothing from the record.
  EXPECT_EQ(back->RowCount(), 1u);
  EXPECT_EQ(back->ValueA(), 1u);
}

// Takes two markers through each way of changing lists and checks both ends every time: the old
// chain must lose the marker, the new one must hold it once, and the never-written flag must
// follow the kind of the list.
TEST_F(MarkerTest, MovingAMarkerLeavesItsListAndJoinsTheOtherOnce) {
  CObjRef a = foundry->NewMarker(story, 1);
  CObjRef b = foundry->NewMarker(story, 1);
  EXPECT_FALSE(b.Handle()->HasFlag(CObjectHandle::kNeverWritten));
  // Through the foundry and through the marker itself.
  foundry->AddToMarkerList(a, story, 4);
  EXPECT_EQ(Chain(1), (std::vector<CObjectHandle*>{b.Handle()}));
  EXPECT_EQ(Chain(4), (std::vector<CObjectHandle*>{a.Handle()}));
  EXPECT_EQ(M(a)->List(), foundry->FindMarkerList(4).Handle());
  EXPECT_FALSE(a.Handle()->HasFlag(CObjectHandle::kNeverWritten));
  // The marker is in this list already, so adding it again must change nothing; a second entry
  // would make the chain longer than one.
  List(4)->AddMarker(*M(a));
  EXPECT_EQ(Chain(4).size(), 1u);
  // The marker joins behind the one already there, which gives a, b, and list 1 is left empty.
  M(b)->SetMarkerList(foundry->GetMarkerList(4).Handle());
  EXPECT_TRUE(Chain(1).empty());
  EXPECT_EQ(Chain(4), (std::vector<CObjectHandle*>{a.Handle(), b.Handle()}));
  // A plain list's markers are never written.
  M(a)->SetMarkerList(foundry->GetMarkerList(9).Handle());
  EXPECT_TRUE(a.Handle()->HasFlag(CObjectHandle::kNeverWritten));
  EXPECT_EQ(Chain(4), (std::vector<CObjectHandle*>{b.Handle()}));
  // Taking a marker out clears its own link to the list as well as its place in the chain.
  M(a)->RemoveFromList();
  EXPECT_EQ(M(a)->List(), nullptr);
  EXPECT_TRUE(Chain(9).empty());
}

TEST_F(MarkerTest, ARegisteredMarkerHearsItsStoryOnce) {
  CObjRef marker = foundry->NewMarker(story, 1);
  // Starts from a known state, so that the count below comes from the two registrations that
  // follow.
  M(marker)->SetRegistered(false);
  M(marker)->SetRegistered(true);
  M(marker)->SetRegistered(true);
  ASSERT_NE(S(story).Dependents(), nullptr);
  // Registering twice must leave one entry, or the marker would count each edit twice.
  EXPECT_EQ(S(story).Dependents()->Count(), 1u);
  EXPECT_NE(M(marker)->Flags() & CMarker::kRegisteredFlag, 0);
  CTextPosition a;
  a.SetToStoryStart(S(story), nullptr);
  // The second position starts as a copy of the first and moves on by 3 characters, so the edit
  // covers the stretch from 0 to 3.
  CTextPosition c(a);
  c.MoveByChars(nullptr, 3, 0);
  S(story).BeginEdit(&a, true, true);
  S(story).EndEdit(&c, true, true);
  EXPECT_EQ(M(marker)->Flags() & CMarker::kChangedFlag, CMarker::kChangedFlag);
  // An edit is announced by a begin and an end, yet the pair counts as one change.
  EXPECT_EQ(M(marker)->ChangeCount(), 1u);
  M(marker)->MarkChanged(false);
  EXPECT_EQ(M(marker)->Flags() & CMarker::kChangedFlag, 0);
  M(marker)->SetRegistered(false);
  EXPECT_EQ(S(story).Dependents()->Count(), 0u);
  // A marker that goes takes its registration along.
  M(marker)->SetRegistered(true);
  // The marker leaves its list before the test gives up its own reference, so that neither of them
  // keeps it.
  M(marker)->RemoveFromList();
  marker.Release();
  EXPECT_EQ(S(story).Dependents()->Count(), 0u);
}

TEST_F(MarkerTest, EditableAndApiTypes) {
  CObjRef plain = foundry->NewMarker(story, 1);
  EXPECT_TRUE(M(plain)->IsEditable());
  // The flag is set after the marker was made, so the marker has to ask its story each time and
  // may not remember the answer.
  S(story).SetContentFlags(CMarker::kStoryNotEditable);
  EXPECT_FALSE(M(plain)->IsEditable());
  CObjRef cells = foundry->NewTableMarker(CObjRef(), 1);
  // This marker was made without a story, so the flag just set on the test's story does not reach
  // it.
  EXPECT_TRUE(M(cells)->IsEditable());
  CObjRef block = foundry->NewClickHereMarker(story, 4);
  const struct {
    const CObjRef& marker;
    uint16_t type;
  } cases[] = {{plain, 317}, {cells, 624}, {block, 608}};
  for (const auto& c : cases) EXPECT_EQ(M(c.marker)->ApiType(), c.type);
  // Kinds that stand in for now answer their types already.
  EXPECT_EQ(ApiTypeOf<CStoryMarker>(), 623);
  EXPECT_EQ(ApiTypeOf<CFieldMarker>(), 540);
  EXPECT_EQ(ApiTypeOf<CRubyMarker>(), 661);
}

// Follows one marker as its text is set, cleared and replaced through its layout. The answer is 2
// whether or not there is a layout, so it does not tell if anything changed; the story has to be
// looked at after each call.
TEST_F(MarkerTest, TextThroughTheLayoutBecomesTheMarkersStory) {
  CObjRef frame = foundry->NewFrameLayout(0);
  auto* layout = dynamic_cast<CStyledLayout*>(frame.Handle()->GetObject());
  ASSERT_NE(layout, nullptr);
  CObjRef marker = foundry->NewMarker(story, 1);
  // Without a layout nothing changes.
  EXPECT_EQ(M(marker)->ClearText(nullptr), 2);
  EXPECT_EQ(M(marker)->Story(), story.Handle());
  M(marker)->SetLayout(frame.Handle());
  CObjRef other = NewStory("other");
  EXPECT_EQ(M(marker)->SetTextFromStory(nullptr, other.Handle()), 2);
  EXPECT_EQ(layout->GetContent(), other.Handle());
  EXPECT_EQ(M(marker)->Story(), other.Handle());
  EXPECT_EQ(M(marker)->ClearText(nullptr), 2);
  CStory* cleared = CStory::FromHandle(M(marker)->Story());
  ASSERT_NE(cleared, nullptr);
  // Clearing puts a new empty story in place of the old one instead of emptying the story it was
  // given, which others may still use.
  EXPECT_NE(cleared->Handle(), other.Handle());
  EXPECT_EQ(cleared->IsEmpty(), 1);
  EXPECT_EQ(M(marker)->ReplaceText(nullptr, story.Handle()), 2);
  EXPECT_EQ(M(marker)->Story(), story.Handle());
  CObjRef selection = M(marker)->CreateSelection();
  ASSERT_FALSE(selection.IsEmpty());
  EXPECT_EQ(static_cast<CSelection*>(selection.Get())->WatchedRef(), story);
  EXPECT_FALSE(M(marker)->IsInStyle());
  // A layout kept from editing keeps its marker from it.
  EXPECT_TRUE(M(marker)->IsEditable());
  layout->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kOptionBit3, true);
  EXPECT_FALSE(M(marker)->IsEditable());
  CObjRef cells = foundry->NewTableMarker(CObjRef(), 1);
  // A marker of table cells answers 6 to both calls, where the marker of a story answers 2.
  EXPECT_EQ(M(cells)->ClearText(nullptr), 6);
  EXPECT_EQ(M(cells)->ReplaceText(nullptr, story.Handle()), 6);
  // The selection goes first, then the layout gives up its story, both while the frame is still
  // held.
  selection.Release();
  layout->SetContent(nullptr, true);
}

TEST_F(MarkerTest, CellQueriesOfABlock) {
  CObjRef cells = foundry->NewTableMarker(CObjRef(), 1);
  CTextMarker::Of(cells.Handle())->CellRange().SetCorners(2, 3, 4, 7);
  EXPECT_EQ(M(cells)->FirstColumn(), 3);
  EXPECT_EQ(M(cells)->FirstRow(), 2);
  // Both ends count: columns 3 to 7 make 7 - 3 + 1 = 5, rows 2 to 4 make 3.
  EXPECT_EQ(M(cells)->ColumnCount(), 5);
  EXPECT_EQ(M(cells)->RowCount(), 3);
  CObjRef plain = foundry->NewMarker(story, 1);
  EXPECT_EQ(M(plain)->ColumnCount() + M(plain)->RowCount(), 0);
  EXPECT_EQ(M(plain)->StoryRef(nullptr), story.Handle());
}

TEST_F(MarkerTest, MarkersOfAStoryGoInTextOrder) {
  CObjRef other = NewStory("other");
  std::vector<CObjRef> made;
  // The offsets are out of order on purpose, since markers added in text order would pass without
  // any sorting.
  for (uint16_t at : {30, 10, 20}) {
    made.push_back(CStartMarker::Create(S(story), at));
    foundry->AddToMarkerList(made.back(), story, 1);
    // Adding files the marker by the rule of its list; InsertSorted then moves it to its place in
    // the text.
    List(1)->InsertSorted(*M(made.back()));
  }
  // A marker of a story of its own goes last.
  CObjRef lone = CStartMarker::Create(S(other), 2);
  foundry->AddToMarkerList(lone, other, 1);
  List(1)->InsertSorted(*M(lone));
  // made holds the offsets 30, 10 and 20, so text order is made[1], made[2], made[0]. The lone
  // marker is at offset 2, but of another story, so its small offset does not bring it forward.
  EXPECT_EQ(Chain(1), (std::vector<CObjectHandle*>{made[1].Handle(), made[2].Handle(), made[0].Handle(), lone.Handle()}));
  // Without a hint the walk starts at the first.
  CObjRef early = CStartMarker::Create(S(story), 5);
  foundry->AddToMarkerList(early, story, 1);
  // With the lone marker out, the chain holds one story's markers, and offset 5 has to come before
  // 10.
  List(1)->Unlink(*M(lone));
  List(1)->InsertSorted(*M(early));
  EXPECT_EQ(Chain(1).front(), early.Handle());
}

TEST_F(MarkerTest, MarkersInCellsOfATableGoByRowThenColumn) {
  CObjRef table = CTableLayout::Create();
  auto* tableLayout = dynamic_cast<CTableLayout*>(table.Handle()->GetObject());
  ASSERT_NE(tableLayout, nullptr);
  std::vector<CObjRef> markers;
  std::vector<CObjRef> cells;
  // Both cells are in row 2, so the column decides, and the larger column is added first.
  for (uint16_t column : {5, 3}) {
    CObjRef cellStory = NewStory("cell");
    cells.push_back(CCellLayout::Create(2, column));
    tableLayout->AppendChild(CTreeObject::Of(cells.back().Handle()));
    // Story, cell and table have to be linked for the comparison: the story lists the cell as its
    // layout, and the cell is a child of the table.
    S(cellStory).Layouts().Add(cells.back().Handle());
    markers.push_back(CStartMarker::Create(S(cellStory), 1));
    foundry->AddToMarkerList(markers.back(), cellStory, 1);
    List(1)->InsertSorted(*M(markers.back()));
  }
  EXPECT_EQ(Chain(1), (std::vector<CObjectHandle*>{markers[1].Handle(), markers[0].Handle()}));
}

TEST_F(MarkerTest, FieldsAreFiledFirstAndBookmarksLast) {
  const struct {
    uint16_t kind;
    bool front;
  } cases[] = {{3, true}, {1, false}, {4, false}};
  for (const auto& c : cases) {
    CObjRef first = foundry->NewMarker(story, c.kind);
    CObjRef second = foundry->NewMarker(story, c.kind);
    // Making a marker files it as well. Of two markers of kind 3 the second stands in front; in
    // kinds 1 and 4 the first keeps its place.
    EXPECT_EQ(Chain(c.kind).front(), c.front ? second.Handle() : first.Handle()) << c.kind;
  }
}

TEST_F(MarkerTest, FindByNameTakesNamesAndIdTexts) {
  CObjRef named = foundry->NewMarker(story, 1);
  M(named)->SetName("Here", CNamedTreeObject::Register::kYes);
  CObjRef unnamed = foundry->NewMarker(story, 1);
  // A marker without a name still answers GetName with a text made from its id, and that text has
  // to find it again.
  const std::string idText = M(unnamed)->GetName();
  EXPECT_EQ(List(1)->FindByName("Here"), named);
  EXPECT_EQ(List(1)->FindByName(idText.c_str()), unnamed);
  EXPECT_TRUE(List(1)->FindByName("\x01zz").IsEmpty());
  // A list searches its own markers, so the name filed in list 1 is not found through list 5; the
  // foundry's search below is told no kind and finds it.
  EXPECT_TRUE(List(5)->FindByName("Here").IsEmpty());
  EXPECT_EQ(foundry->FindMarkerByName("Here"), named);
}

TEST_F(MarkerTest, ListsInsertTheirElementKinds) {
  const struct {
    uint16_t kind;
    uint8_t element;
  } cases[] = {{1, 0x17}, {2, 0x18}, {3, 0x19}, {4, 0x1A}, {5, 0x1C}};
  for (const auto& c : cases) {
    // A new story for each kind, so that the element stands at byte 0 of the paragraph.
    CObjRef s = NewStory("");
    CObjRef marker = foundry->NewMarker(s, c.kind);
    CTextPosition at;
    at.SetToStoryStart(S(s), nullptr);
    CCharAttributeSet attributes;
    ASSERT_EQ(List(c.kind)->InsertElement(at, attributes, marker.Handle(), 1), 1);
    const Bytes text = S(s).FirstParagraph()->CopyText();
    // The last slice below ends at byte 11, so a shorter text has to stop the test before it is
    // cut.
    ASSERT_GE(text.size(), 11u);
    EXPECT_EQ(text[0], c.element);
    EXPECT_EQ(Bytes(text.begin() + 2, text.begin() + 4), (Bytes{7, 0}));
    EXPECT_EQ(Bytes(text.begin() + 8, text.begin() + 11), (Bytes{1, 7, 0}));
    at.Untrack();
  }
  CObjRef s = NewStory("");
  CTextPosition at;
  at.SetToStoryStart(S(s), nullptr);
  const Bytes before = S(s).FirstParagraph()->CopyText();
  // The plain list has no element, so it answers 0 and must leave the paragraph's bytes as they
  // were.
  EXPECT_EQ(List(9)->InsertElement(at, CCharAttributeSet(), nullptr, 0), 0);
  EXPECT_EQ(S(s).FirstParagraph()->CopyText(), before);
}

// Each marker is stored with a reference to an object of a class that does not belong there, such
// as a paragraph where a story should be. Reading has to turn it into no reference, as a later
// cast would take the object for something else.
TEST_F(MarkerTest, ReadReferencesOfTheWrongKindAreNone) {
  CObjRef paragraph = foundry->NewParagraph(nullptr);
  CObjRef mark = foundry->NewMarker(paragraph, 1);
  M(mark)->SetLayout(story.Handle());
  CObjRef cells = foundry->NewTableMarker(story, 1);
  const struct {
    const CObjRef& marker;
  } cases[] = {{mark}, {cells}};
  for (const auto& c : cases) {
    ByteStream out;
    out.stamps.FindOrAdd(story.Handle()->Id().low);
    ASSERT_EQ(M(c.marker)->Write(out, WriteForm::kRecord), kStreamOk);
    // The objects referred to are written along, so that the references do find an object on
    // reading and are turned down for its class, not for being absent.
    for (const CObjRef* other : {&paragraph, &story}) {
      ASSERT_EQ(other->Handle()->GetObject()->Write(out, WriteForm::kRecord), kStreamOk);
    }
    CMarker* back = CMarker::Of(ReadBack(out));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Story(), nullptr);
    EXPECT_EQ(back->Layout(), nullptr);
    // The list was not written: it reads as a handle without an object.
    EXPECT_EQ(back->List(), nullptr);
    reader.Reset();
  }
}

TEST_F(MarkerTest, AListWhoseHolderIsNoHolderGetsAnEmptyOne) {
  CObjRef marker = foundry->NewMarker(story, 1);
  CMarkerList* marks = List(1);
  ByteStream out;
  ASSERT_EQ(marks->Write(out, WriteForm::kRecord), kStreamOk);
  // The holder's id names a marker's record.
  ASSERT_EQ(M(marker)->Write(out, WriteForm::kRecord), kStreamOk);
  // The marker's record was written last, so it is the one that takes the holder's id; the list's
  // reference to its holder then leads to a marker.
  out.records.back().header.id = marks->Holder()->Id();
  CMarkerList* back = CMarkerList::Of(ReadBack(out));
  ASSERT_NE(back, nullptr);
  // Before the repair the list must already cope with the wrong holder and answer that it has no
  // marker.
  EXPECT_TRUE(back->FirstMarker().IsEmpty());
  back->RepairAfterRead(&reader.owner);
  ASSERT_NE(back->Holder(), nullptr);
  EXPECT_NE(dynamic_cast<CRefHolder*>(back->Holder()->GetObject()), nullptr);
  EXPECT_TRUE(back->FirstMarker().IsEmpty());
  EXPECT_TRUE(back->FindByName("Here").IsEmpty());
}

TEST_F(MarkerTest, AStoredChainThatClosesOnItselfIsCut) {
  CObjRef a = foundry->NewMarker(story, 1);
  CObjRef b = foundry->NewMarker(story, 1);
  CObjRef c = foundry->NewMarker(story, 1);
  CObjRef list = foundry->GetMarkerList(1);
  CMarkerList* marks = CMarkerList::Of(list.Handle());
  ByteStream out;
  ASSERT_EQ(marks->Write(out, WriteForm::kRecord), kStreamOk);
  // The holder is stored with the list, as the list reaches its markers through it.
  ASSERT_EQ(marks->Holder()->GetObject()->Write(out, WriteForm::kRecord), kStreamOk);
  // C names A as its next.
  M(c)->SetNext(a.Handle());
  for (const CObjRef* m : {&a, &b, &c}) ASSERT_EQ(M(*m)->Write(out, WriteForm::kRecord), kStreamOk);
  // The ring is needed just for the writing; it is opened again so that the live list can be
  // walked and taken down.
  M(c)->SetNext(nullptr);
  CMarkerList* back = CMarkerList::Of(ReadBack(out));
  ASSERT_NE(back, nullptr);
  back->RepairAfterRead(&reader.owner);
  std::vector<CObjectHandle*> walked;
  CObjRef first = back->FirstMarker();
  // Chain cannot be used here, as it walks the foundry's list and not the one read. An uncut ring
  // would fill all ten places with a, b, c, a and so on.
  for (CObjectHandle* at = first.Handle(); at && walked.size() < 10; at = CMarker::Of(at)->NextHandle())
    walked.push_back(at);
  EXPECT_EQ(walked, (std::vector<CObjectHandle*>{Found(a), Found(b), Found(c)}));
  // A name that is not there makes the search run to the end of the chain, which a ring does not
  // have.
  EXPECT_TRUE(back->FindByName("nope").IsEmpty());
}

}  // namespace
}  // namespace scx
