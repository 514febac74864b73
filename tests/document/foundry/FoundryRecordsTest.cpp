// The foundry's record and table-marker creators: each new object is bound
// to the foundry, a table marker is filed in its kind's list and copied as
// its own class, and one that cannot be allocated links nothing.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/app/Application.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/Document.h"
#include "document/foundry/DdeLink.h"
#include "document/foundry/Foundry.h"
#include "document/info/DocInfoFieldList.h"
#include "document/info/DocumentData.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/notes/FootnoteOptions.h"
#include "layout/LongValue.h"
#include "layout/frames/OleObject.h"
#include "layout/Section.h"
#include "platform/FaultInjection.h"
#include "table/CellRange.h"
#include "text/markers/Marker.h"
#include "text/markers/MarkerList.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

using platform::Fault;

// Gives each test an initialised foundry and an owner object to make markers for. Members are
// destroyed in reverse order, so the owner reference goes first, then the foundry, and the
// application and defaults outlast both.
class FoundryRecordsTest : public ::testing::Test {
 protected:
  FoundryRecordsTest() {
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
    // A plain long value serves as the owner, because the marker tests only compare its handle and
    // need no text. It is made in the constructor body, when the atom table is already set up.
    owner = CLongValue::Create();
  }
  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CApplication application;
  CFoundry foundry;
  CObjRef owner;
};

TEST_F(FoundryRecordsTest, RecordsAreBoundToTheFoundry) {
  struct Case {
    const char* what;
    std::function<CObjRef(CFoundry&)> make;
    uint16_t classId;
  };
  // Only the document data needs more than the foundry, so its lambda captures the fixture to
  // reach the application.
  const Case cases[] = {
      {"DDE link", [](CFoundry& f) { return f.NewDdeLink(); }, CDdeLink::kClassId},
      {"document data", [this](CFoundry& f) { return f.NewDocumentData(application); }, CDocumentData::kClassId},
      {"field list", [](CFoundry& f) { return f.NewDocInfoFieldList(); }, CDocInfoFieldList::kClassId},
      {"division info", [](CFoundry& f) { return f.NewDivisionInfo(); }, CDivisionInfo::kClassId},
      {"division options", [](CFoundry& f) { return f.NewDivOpts(); }, CDivOpts::kClassId},
      {"footnote options", [](CFoundry& f) { return f.NewFootnoteOptions(); }, CFootnoteOptions::kClassId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CObjRef made = c.make(foundry);
    ASSERT_FALSE(made.IsEmpty());
    EXPECT_EQ(made.Handle()->GetObject()->GetClassId(), c.classId);
    // The handle's owner is what binds a record to its foundry, so it is compared with the
    // foundry's address.
    EXPECT_EQ(made.Handle()->Owner(), &foundry);
    // A second call makes a second record.
    EXPECT_NE(c.make(foundry), made);
  }
}

TEST_F(FoundryRecordsTest, NewDocumentIsBoundWithItsTreeNode) {
  // The argument must show up as the document's flag and as nothing else here: with both values
  // the document and its tree node belong to the foundry.
  for (bool takesData : {false, true}) {
    SCOPED_TRACE(takesData);
    CObjRef made = foundry.NewDocument(takesData);
    CDocument* document = CDocument::FromRef(made);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(made.Handle()->Owner(), &foundry);
    ASSERT_NE(document->GetTreeNode(), nullptr);
    EXPECT_EQ(document->GetTreeNode()->Handle()->Owner(), &foundry);
    EXPECT_EQ(document->HasFlag(CDocument::kFlagTakesDataFromOwner), takesData);
  }
}

TEST_F(FoundryRecordsTest, TableMarkerIsFiledInItsKindsList) {
  // Two kinds in the same foundry show that the lists are separate. If kind 9 went into the list
  // of kind 3, the marker made first would still be at its head and the FirstMarker check would
  // fail.
  for (uint16_t kind : {uint16_t{3}, uint16_t{9}}) {
    SCOPED_TRACE(kind);
    CObjRef made = foundry.NewTableMarker(owner, kind);
    CTextMarker* marker = CTextMarker::Of(made.Handle());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetClassId(), 91);
    EXPECT_EQ(made.Handle()->Owner(), &foundry);
    EXPECT_EQ(marker->Story(), owner.Handle());
    CObjRef list = foundry.FindMarkerList(kind);
    ASSERT_FALSE(list.IsEmpty());
    // The marker and its list must point at each other: the marker names the list, and the list
    // starts with the marker.
    EXPECT_EQ(marker->List(), list.Handle());
    EXPECT_EQ(CMarkerList::Of(list.Handle())->FirstMarker(), made);
  }
}

// Copies between two foundries. The marker's cells, rows 4 to 5 and columns 2 to 3, lie within the
// copied range of rows 3 to 6 and columns 2 to 4.
TEST_F(FoundryRecordsTest, CopiedTableMarkerKeepsItsClass) {
  CObjRef made = foundry.NewTableMarker(owner, 3);
  CTextMarker::Of(made.Handle())->CellRange().SetCorners(4, 2, 5, 3);
  CFoundry target;
  ASSERT_EQ(target.Init(nullptr), FoundryInitStatus::kOk);
  CObjRef newOwner = CLongValue::Create();
  const CCellRange range(3, 2, 6, 4);
  // The last two arguments are the row and column where the range's first cell lands in the
  // target.
  foundry.CopyCellMarkersTo(owner.Handle(), target, newOwner.Handle(), &range, 10, 0);
  CTextMarker* copy = CTextMarker::Of(target.GetFirstMarker(3).Handle());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Story(), newOwner.Handle());
  // Cells keep their distance from the start of the range: row 4 is 1 below row 3 and lands on 10
  // + 1 = 11, and column 3 is 1 past column 2 and lands on 0 + 1 = 1.
  EXPECT_EQ(copy->CellRange().First().row, 11);
  EXPECT_EQ(copy->CellRange().Last().column, 1);
}

TEST_F(FoundryRecordsTest, TableMarkerThatCannotBeMadeLinksNothing) {
  {
    platform::ScopedFault fail(Fault::kAllocation, 1);
    EXPECT_TRUE(foundry.NewTableMarker(owner, 3).IsEmpty());
    EXPECT_EQ(platform::FaultHitCount(Fault::kAllocation), 1u);
  }
  // A failed marker must not leave an empty list behind either. The foundry is new, so no list of
  // any kind may exist afterwards.
  EXPECT_TRUE(foundry.FindMarkerList(3).IsEmpty());
  EXPECT_TRUE(foundry.FirstMarkerList().IsEmpty());
}

TEST_F(FoundryRecordsTest, ClearingReleasesTheLoadedObjectOfADdeMarkersOleLink) {
  // Only a DDE-link marker's OLE object linked with kind 3 lets go of its
  // loaded object; the marker keeps its layout, whatever it is.
  struct Case {
    const char* what;
    uint16_t kind;
    uint16_t linkKind;
    bool released;
  };
  // Each of the last two rows changes one condition of the first, the link kind or the marker
  // kind, and either change alone keeps the loaded object.
  const Case cases[] = {
      {"DDE marker with a loaded link", 2, COleObject::kLoadedLink, true},
      {"DDE marker with another link", 2, 1, false},
      {"bookmark with a loaded link", 1, COleObject::kLoadedLink, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clear changes the whole foundry, so each case works on one of its own.
    CFoundry cleared;
    ASSERT_EQ(cleared.Init(nullptr), FoundryInitStatus::kOk);
    CObjRef link = cleared.NewDdeLink();
    CObjRef marker = cleared.NewMarker(owner, c.kind);
    CMarker::Of(marker.Handle())->SetLayout(link.Handle());
    CObjRef ole = cleared.NewOleObject();
    ASSERT_NE(COleObject::Of(ole.Handle()), nullptr);
    COleObject::Of(ole.Handle())->SetLink(marker, c.linkKind);
    // Brings the uses to 1 before the clearing, so that 0 afterwards can only come from a release.
    COleObject::Of(ole.Handle())->HoldLoadedObject();
    cleared.Clear(nullptr, CFoundry::Finality::kKeepStructure, CFoundry::Unloading::kNo);
    EXPECT_EQ(CMarker::Of(marker.Handle())->Layout(), link.Handle());
    EXPECT_EQ(COleObject::Of(ole.Handle())->LoadedUses(), c.released ? 0u : 1u);
    // Takes the marker out of the OLE object before the locals go. They are destroyed in reverse
    // order, the three references first and their foundry last.
    COleObject::Of(ole.Handle())->SetLink(CObjRef(), 0);
  }
}

// Collects the section chain in order. The limit of 100 ends the walk if the chain runs in a
// circle, so the comparison fails instead of the test hanging.
std::vector<CObjectHandle*> Sections(const CFoundry& foundry) {
  std::vector<CObjectHandle*> found;
  for (CObjRef at = foundry.NextSection(CObjRef()); !at.IsEmpty() && found.size() < 100; at = foundry.NextSection(at))
    found.push_back(at.Handle());
  return found;
}

TEST_F(FoundryRecordsTest, SectionsAreFiledInCreationOrder) {
  CObjRef plain = foundry.NewSection();
  CObjRef index = foundry.NewIndexSection();
  ASSERT_NE(CSection::Of(plain.Handle()), nullptr);
  ASSERT_NE(CSection::Of(index.Handle()), nullptr);
  EXPECT_EQ(plain.Handle()->GetObject()->GetClassId(), 136);
  EXPECT_EQ(index.Handle()->GetObject()->GetClassId(), 48);
  // Both kinds are CSection objects, so code holding a section tells them apart by this answer and
  // not by the cast.
  EXPECT_FALSE(CSection::Of(plain.Handle())->IsIndexSection());
  EXPECT_TRUE(CSection::Of(index.Handle())->IsIndexSection());
  EXPECT_EQ(CSection::Of(plain.Handle())->Flags(), 0);
  // The index section's own flags start at 1; its section flag is clear.
  EXPECT_EQ(CSection::Of(index.Handle())->Flags(), 0);
  EXPECT_EQ(dynamic_cast<CIndexSection*>(CSection::Of(index.Handle()))->IndexFlags(), 1);
  EXPECT_EQ(plain.Handle()->Owner(), &foundry);
  EXPECT_EQ(index.Handle()->Owner(), &foundry);
  EXPECT_EQ(Sections(foundry), (std::vector<CObjectHandle*>{plain.Handle(), index.Handle()}));
  foundry.Clear(nullptr, CFoundry::Finality::kKeepStructure, CFoundry::Unloading::kNo);
  // Clearing must take the sections out of the chain even though the test still holds references
  // to both.
  EXPECT_TRUE(Sections(foundry).empty());
}

// A section ends where the next one starts in the same story, else at the
// end of its story; anchoring files its element in the text.
TEST_F(FoundryRecordsTest, ASectionEndsAtTheNextSectionOfItsStory) {
  CObjRef storyRef = foundry.NewStory();
  CStory* story = CStory::FromHandle(storyRef.Handle());
  ASSERT_NE(story, nullptr);
  CTextPosition at;
  at.SetToStoryStart(*story, nullptr);
  // Gives the story text to move through, so the two anchors can be put at different places.
  ASSERT_EQ(at.InsertText(CCharAttributeSet(), "abcd", 4), 1);
  CObjRef first = foundry.NewSection();
  CObjRef second = foundry.NewIndexSection();
  CTextPosition place;
  place.SetToStoryStart(*story, nullptr);
  CSection::Of(first.Handle())->InsertAnchor(0, &place);
  // The position is set back to the start because it was used for the first anchor. Moving three
  // characters on puts the second section behind the first.
  place.SetToStoryStart(*story, nullptr);
  place.MoveByChars(nullptr, 3, 0);
  CSection::Of(second.Handle())->InsertAnchor(0, &place);

  auto* firstAnchor = dynamic_cast<CTextPosition*>(CSection::Of(first.Handle())->GetAnchor());
  auto* secondAnchor = dynamic_cast<CTextPosition*>(CSection::Of(second.Handle())->GetAnchor());
  ASSERT_NE(firstAnchor, nullptr);
  ASSERT_NE(secondAnchor, nullptr);
  // The element found at each anchor must be the section itself, so text and section lead to one
  // another.
  EXPECT_EQ(firstAnchor->ElementObject(), first.Handle());
  EXPECT_EQ(secondAnchor->ElementObject(), second.Handle());
  EXPECT_EQ(CSection::Of(first.Handle())->GetAnchorStory().Handle(), storyRef.Handle());

  CTextPosition end;
  // The first section ends exactly where the second is anchored. The second has no successor in
  // the story, so its end is the end of the story; the same position object is filled again for
  // it.
  ASSERT_TRUE(CSection::Of(first.Handle())->GetEndPosition(end));
  EXPECT_TRUE(end.Equals(*secondAnchor));
  ASSERT_TRUE(CSection::Of(second.Handle())->GetEndPosition(end));
  EXPECT_TRUE(end.IsAtStoryEnd(nullptr, false));
  // Without an anchor there is no end.
  CObjRef loose = foundry.NewSection();
  EXPECT_FALSE(CSection::Of(loose.Handle())->GetEndPosition(end));
}

TEST_F(FoundryRecordsTest, SectionThatCannotBeMadeLinksNothing) {
  // One section made beforehand shows that a failed creation also leaves the existing chain as it
  // was.
  CObjRef first = foundry.NewSection();
  for (bool index : {false, true}) {
    SCOPED_TRACE(index);
    // Armed afresh in each pass, so both creators meet the failure at their first allocation. The
    // chain is read after the loop, when no fault is armed.
    platform::ScopedFault fail(Fault::kAllocation, 1);
    EXPECT_TRUE((index ? foundry.NewIndexSection() : foundry.NewSection()).IsEmpty());
    EXPECT_EQ(platform::FaultHitCount(Fault::kAllocation), 1u);
  }
  EXPECT_EQ(Sections(foundry), std::vector<CObjectHandle*>{first.Handle()});
}

TEST(FoundryRecordsDocumentTest, AnIndexSectionShowsInTheDocument) {
  InitAtomTable();
  CAppDefaults defaults;
  CObjRef document = CDocument::Create();
  CDocument* owner = CDocument::FromRef(document);
  ASSERT_TRUE(owner->Init());
  // Sections count in the group divisions, the first child of a new document.
  ASSERT_NE(owner->FirstChild(), nullptr);
  // The sections go into the foundry of the child division, while the question is put to the
  // document above it.
  CFoundry* foundry = owner->FirstChild()->GetFoundry();
  ASSERT_NE(foundry, nullptr);
  foundry->NewSection();
  // The plain section must not count; only the index section made next turns the answer to true.
  EXPECT_FALSE(owner->HasIndexSection());
  foundry->NewIndexSection();
  EXPECT_TRUE(owner->HasIndexSection());
  owner->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
