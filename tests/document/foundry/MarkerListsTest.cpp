// The foundry's marker lists: made on first use per kind, the plain list
// walked first and not stored, click-here markers numbered across a save,
// cell markers copied with their corners moved, and the version shown and
// stamping restored after the plain list is made.
#include <gtest/gtest.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "layout/LongValue.h"
#include "support/ByteStream.h"
#include "table/CellRange.h"
#include "text/markers/Marker.h"
#include "text/markers/MarkerList.h"

namespace scx {
namespace {

using testing::ByteStream;

// Marker gives the view shared by the kinds of marker used here, and Cells the text marker that
// also carries a cell range. Both borrow from the reference.
CMarker* Marker(const CObjRef& ref) { return CMarker::Of(ref.Handle()); }
CTextMarker* Cells(const CObjRef& ref) { return CTextMarker::Of(ref.Handle()); }

// A plain CLongValue serves as the story that owns the markers, because the tests only compare its
// handle and never look inside.
class MarkerListsTest : public ::testing::Test {
 protected:
  MarkerListsTest() {
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
    owner = CLongValue::Create();
  }
  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
  CObjRef owner;
};

TEST_F(MarkerListsTest, FirstBookmarkMakesItsListAndTheSecondReusesIt) {
  CObjRef first = foundry.NewMarker(owner, 1);
  CObjRef list = foundry.FindMarkerList(1);
  ASSERT_FALSE(list.IsEmpty());
  EXPECT_EQ(list.Handle()->GetObject()->GetClassId(), 210);
  EXPECT_EQ(Marker(first)->List(), list.Handle());
  EXPECT_EQ(Marker(first)->Story(), owner.Handle());
  CObjRef second = foundry.NewMarker(owner, 1);
  EXPECT_EQ(foundry.FindMarkerList(1), list);
  // The second marker went behind the first, so the first is still what a walk of this kind meets.
  EXPECT_EQ(foundry.GetFirstMarker(1), first);
  EXPECT_EQ(foundry.FirstMarkerList(), list);
  // Detaching clears the story of the owner's markers; the marker object itself lives on through
  // the test's reference.
  foundry.DetachMarkersFrom(owner.Handle());
  EXPECT_EQ(Marker(second)->Story(), nullptr);
}

TEST_F(MarkerListsTest, PlainListComesFirstAndIsNotStored) {
  // The list for kind 3 is made before the plain one. That the plain list still comes first shows
  // its place does not depend on when it was made.
  foundry.NewMarker(owner, 3);
  CObjRef plain = foundry.GetMarkerList(9);
  ASSERT_FALSE(plain.IsEmpty());
  EXPECT_EQ(plain.Handle()->GetObject()->GetClassId(), CMarkerList::kClassId);
  EXPECT_TRUE(plain.Handle()->HasFlag(CObjectHandle::kNeverWritten));
  EXPECT_EQ(foundry.FirstMarkerList(), plain);
  EXPECT_EQ(foundry.NextMarkerList(plain), foundry.FindMarkerList(3));
  EXPECT_EQ(foundry.GetMarkerList(9), plain);
}

TEST_F(MarkerListsTest, ClickHereMarkersAreNumberedAcrossASave) {
  // Both bindings have to be in place before anything is read, since they supply the creators that
  // turn stored records into objects.
  BindObjectLayerCreators();
  CFoundry::BindReadingCreators();
  for (const char* name : {"ClickHere1", "ClickHere2", "ClickHere3"}) {
    CObjRef marker = foundry.NewClickHereMarker(owner, 4);
    ASSERT_NE(Marker(marker), nullptr);
    EXPECT_EQ(Marker(marker)->GetName(), name);
    EXPECT_EQ(foundry.FindMarkerByName(name), marker);
  }
  EXPECT_EQ(foundry.FindMarkerList(4).Handle()->GetObject()->GetClassId(), 212);
  ByteStream stream(kCurrentFormat, &foundry);
  stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  CObjRef record = CLongValue::Create();
  record.Handle()->SetOwner(&foundry);
  // The foundry writes its own part into an open record, so a throwaway object owned by the
  // foundry provides one.
  ASSERT_EQ(stream.BeginRecord(RecordTag("Doc "), *record.Handle()->GetObject()), kStreamOk);
  ASSERT_EQ(foundry.Write(stream), kStreamOk);
  ASSERT_EQ(stream.EndRecord(), kStreamOk);
  // The body is copied here because WriteAllObjects goes on to write further records, and the last
  // body would then be another one.
  std::vector<uint8_t> part = stream.LastBody();
  ASSERT_EQ(foundry.GetObjectManager()->WriteAllObjects(stream), kStreamOk);
  CFoundry read;
  stream.SetStreamOwner(&read);
  // The stream's owner, the object manager and the opened body must be set before Init, which
  // reads the foundry from that body. The object stream is attached afterwards, for the objects
  // the part refers to.
  read.SetObjectManager(CFoundry::NewObjectManager());
  stream.OpenBody(part);
  ASSERT_EQ(read.Init(nullptr, &stream), FoundryInitStatus::kOk);
  read.SetObjectStream(&stream);
  read.FinishReading();
  // The counter itself is stored: after three markers it reads back as 3, so the next name is
  // ClickHere4 and does not repeat one already used.
  EXPECT_EQ(read.GetClickHereCounter(), 3u);
  // The plain list was not written, so it is missing after reading until GetMarkerList makes it
  // anew.
  EXPECT_TRUE(read.FindMarkerList(9).IsEmpty());
  CObjRef fourth = read.NewClickHereMarker(owner, 4);
  EXPECT_EQ(Marker(fourth)->GetName(), "ClickHere4");
  EXPECT_FALSE(read.GetMarkerList(9).IsEmpty());
  read.SetObjectStream(nullptr);
}

TEST_F(MarkerListsTest, CellMarkersCopyWithTheirCornersMoved) {
  CObjRef table = CLongValue::Create();
  CObjRef inside = foundry.NewTableMarker(table, 3);
  // A single cell, row 4 and column 2, inside the range from (3, 2) to (5, 4). The marker at (9,
  // 9) lies outside and must be left alone by the copy and the removal.
  Cells(inside)->CellRange().SetCorners(4, 2, 4, 2);
  CObjRef outside = foundry.NewTableMarker(table, 3);
  Cells(outside)->CellRange().SetCorners(9, 9, 9, 9);
  CCellRange range(3, 2, 5, 4);
  // Both corners count, compared unsigned.
  EXPECT_TRUE(range.Contains(3, 2));
  EXPECT_TRUE(range.Contains(5, 4));
  EXPECT_FALSE(range.Contains(2, 2));
  EXPECT_EQ(foundry.FindCellMarker(table.Handle(), range), inside);
  CFoundry target;
  ASSERT_EQ(target.Init(nullptr), FoundryInitStatus::kOk);
  CObjRef newTable = CLongValue::Create();
  // The corner moves by its distance from the range's first cell to the new position: row 4 - 3 +
  // 10 = 11 and column 2 - 2 + 0 = 0.
  foundry.CopyCellMarkersTo(table.Handle(), target, newTable.Handle(), &range, 10, 0);
  CObjRef copy = target.GetFirstMarker(3);
  ASSERT_NE(Marker(copy), nullptr);
  EXPECT_EQ(Marker(copy)->Story(), newTable.Handle());
  EXPECT_EQ(Cells(copy)->CellRange().First().row, 11);
  EXPECT_EQ(Cells(copy)->CellRange().First().column, 0);
  EXPECT_EQ(CMarkerList::Of(Marker(copy)->List())->FirstMarker(), copy);
  // There is no second copy, so the marker outside the range did not come along.
  EXPECT_EQ(Marker(copy)->NextHandle(), nullptr);
  foundry.RemoveTableMarkersInRange(table.Handle(), range);
  EXPECT_EQ(foundry.GetFirstMarker(3), outside);
  // This range does cover (9, 9). Detaching clears the marker's story, where the removal above
  // took the marker out of its list.
  foundry.DetachCellMarkersFrom(table.Handle(), CCellRange(0, 0, 100, 100));
  EXPECT_EQ(Marker(outside)->Story(), nullptr);
}

TEST(MarkerListsDocumentTest, PlainListRestoresTheVersionShownAndStamping) {
  InitAtomTable();
  CAppDefaults defaults;
  CObjRef document = CDocument::Create();
  CDocument* owner = CDocument::FromRef(document);
  ASSERT_TRUE(owner->Init());
  CFoundry* foundry = owner->GetFoundry();
  CVersionManager* history = foundry->GetVersionManager();
  ASSERT_NE(history, nullptr);
  // A further version is added so that the entry shown and the stamping state are taken from a
  // history with more than its starting point. Both are noted before the plain list is made and
  // compared afterwards.
  history->NewStoredVersion("Second");
  CHistoryEntry* shown = history->CurrentEntry();
  const bool stamping = (history->State().stampingFlags & CHistoryState::kStampingOn) != 0;
  EXPECT_FALSE(foundry->GetMarkerList(9).IsEmpty());
  EXPECT_EQ(history->CurrentEntry(), shown);
  EXPECT_EQ((history->State().stampingFlags & CHistoryState::kStampingOn) != 0, stamping);
  owner->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
