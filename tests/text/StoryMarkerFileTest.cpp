// Story markers, ruby markers and bookmarks across a save and an open: each
// end lands on its own element again, tracked, and follows edits made
// after the open; a marker whose element went missing comes back with that
// side empty. With SCX_MARKER_SEEDS set the saved files are written there
// as seeds of the document fuzz target.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/CodePageRegistry.h"
#include "format/appliers/CharAttributeSet.h"
#include "support/NativeFileTest.h"
#include "support/SeedFiles.h"
#include "text/markers/BookMark.h"
#include "text/markers/MarkerList.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/markers/StoryMarker.h"
#include "text/TextRange.h"

namespace scx {
namespace {

constexpr char kPath[] = "/docs/marks.scx";

class PlainWriting : public CApplication {
 public:
  bool PrefersPlainWriter() const override { return plain; }
  bool plain = false;
};

class StoryMarkerFileTest : public testing::TNativeFileTest<PlainWriting> {
 protected:
  // The element callbacks come back by their place in the table.
  StoryMarkerFileTest() : TNativeFileTest(kPath) { CStoryMarker::InstallNotifyCallbacks(); }

  // "abcdefgh" with a bookmark "Intro" over "cd" and a ruby marker over
  // "fg"; the document is saved and let go.
  // With damage, the bookmark's start element names no marker any more.
  void SaveMarkedDocument(const char* seedName, bool damage = false) {
    CObjRef ref = CDocument::Create();
    CDocument* document = CDocument::FromRef(ref);
    ASSERT_TRUE(document->Init());
    CFoundry* foundry = document->GetFoundry();
    CObjRef story = foundry->NewStory();
    storyId = story.Handle()->Id();
    CStory& text = *CStory::FromHandle(story.Handle());
    text.GetCursor(nullptr, true)->InsertConvertedText(CCharAttributeSet(), *GetSystemCodePageObject(), "abcdefgh", 8);
    CObjRef marker = foundry->NewStoryMarker(story, 1);
    CStoryMarker::Of(marker.Handle())->SetName("M", CNamedTreeObject::Register::kYes);
    SetRange(text, *CStoryMarker::Of(marker.Handle()), 2, 4);
    CObjRef bookmark = foundry->NewBookMark();
    CBookMark::Of(bookmark.Handle())->SetName("Intro", CNamedTreeObject::Register::kYes);
    CBookMark::Of(bookmark.Handle())->SetMarker(marker.Handle());
    CBookMark::Of(bookmark.Handle())->SetOptions(CBookMark::kOption1 | CBookMark::kOption2);
    CListHolder::AddItem(CObjRef(foundry->BookmarkTable().Get()), CBookMark::Of(bookmark.Handle()));
    CObjRef ruby = CRubyMarker::Create();
    foundry->AddToMarkerList(ruby, story, 5);
    // Counted with the bookmark's two elements.
    SetRange(text, *CStoryMarker::Of(ruby.Handle()), 7, 9);
    if (damage) {
      CTextPosition start(*CStoryMarker::Of(marker.Handle())->StartPosition());
      uint8_t* record = start.LockRecord();
      std::memset(record + 4, 0, 4);
      start.UnlockRecord();
      marker.Handle()->ReleaseRef();
    }
    for (bool plain : {false, true}) {
      app.plain = plain;
      ASSERT_EQ(Save(ref), FileStatus::kDone);
      WriteSeed(std::string(seedName) + (plain ? "_plain" : ""));
    }
    ASSERT_EQ(Save(ref, CNativeDocHandler::kOldFormatName), FileStatus::kDone);
    WriteSeed(std::string(seedName) + "_old");
    app.plain = false;
    ASSERT_EQ(Save(ref), FileStatus::kDone);
    marker.Release();
    ruby.Release();
    bookmark.Release();
    story.Release();
    document->ReleaseOwnData();
  }
  static void SetRange(CStory& text, CStoryMarker& marker, uint16_t from, uint16_t to) {
    CTextRange range;
    range.start.SetToStoryStart(text, nullptr);
    range.start.MoveByChars(nullptr, from, 0);
    range.end.SetToStoryStart(text, nullptr);
    range.end.MoveByChars(nullptr, to, 0);
    marker.SetRange(CCharAttributeSet(), range, true);
  }
  void WriteSeed(const std::string& name) {
    if (name.empty() || name[0] == '_') return;
    EXPECT_TRUE(testing::WriteSeedFile("SCX_MARKER_SEEDS", name, Get(kPath)));
  }
  static std::string Inside(const CStoryMarker& marker) {
    CDynString text;
    CTextPosition from(*marker.StartPosition());
    from.NextRecord();
    from.AppendPlainText(text, &marker.EndPosition(), false);
    return text.GetText() ? text.GetText() : "";
  }

  CObjectId storyId;
};

TEST_F(StoryMarkerFileTest, MarkersLandOnTheirElementsAndFollowLaterEdits) {
  SaveMarkedDocument("story_markers");
  CObjRef readRef = Open();
  CDocument* read = CDocument::FromRef(readRef);
  ASSERT_NE(read, nullptr);
  CFoundry* foundry = read->GetFoundry();
  CBookMark* bookmark = FirstBookmark(*foundry);
  ASSERT_NE(bookmark, nullptr);
  EXPECT_EQ(bookmark->OwnName(), "Intro");
  EXPECT_EQ(bookmark->Options(), CBookMark::kOption1 | CBookMark::kOption2);
  EXPECT_EQ(bookmark->Transient(), 0);
  EXPECT_EQ(bookmark->GetMarkerName(), "M");
  // The name entered the document's name table.
  EXPECT_EQ(foundry->FindObject("Intro").Handle(), bookmark->Handle());
  CStoryMarker* marker = CStoryMarker::Of(bookmark->Marker());
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(marker->IsEditable());
  EXPECT_EQ(marker->StartPosition()->MarkerSide(), 0);
  EXPECT_EQ(marker->EndPosition().MarkerSide(), 1);
  EXPECT_EQ(Inside(*marker), "cd");
  CRubyMarker* ruby = CRubyMarker::Of(foundry->GetFirstMarker(5).Handle());
  ASSERT_NE(ruby, nullptr);
  EXPECT_EQ(ruby->GetClassId(), CRubyMarker::kClassId);
  EXPECT_TRUE(ruby->IsEditable());
  EXPECT_EQ(Inside(*ruby), "fg");
  // The stored registrations carry on: typing at the story start moves
  // both markers, and deleting the bookmark's end element untracks it.
  CStory& text = *CStory::FromHandle(foundry->GetObjectManager()->FindHandle(storyId));
  CTextPosition at;
  at.SetToStoryStart(text, nullptr);
  ASSERT_EQ(at.InsertText(CCharAttributeSet(), "XY", 2), 1);
  EXPECT_EQ(Inside(*marker), "cd");
  EXPECT_EQ(Inside(*ruby), "fg");
  EXPECT_EQ(marker->CheckIntegrity(nullptr, IntegrityRepair::kReportOnly), 0);
  CTextPosition end(marker->EndPosition());
  ASSERT_EQ(end.DeleteChars(nullptr, 1, false), 1);
  EXPECT_EQ(marker->RangeFlags() & 3, CStoryMarker::kStartTracked);
  read->ReleaseOwnData();
}

TEST_F(StoryMarkerFileTest, ASideWhoseElementIsMissingComesBackEmptyAndUntracked) {
  SaveMarkedDocument("", true);
  CObjRef readRef = Open();
  CDocument* read = CDocument::FromRef(readRef);
  ASSERT_NE(read, nullptr);
  CBookMark* bookmark = FirstBookmark(*read->GetFoundry());
  ASSERT_NE(bookmark, nullptr);
  CStoryMarker* marker = CStoryMarker::Of(bookmark->Marker());
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->RangeFlags() & 3, CStoryMarker::kEndTracked);
  EXPECT_TRUE(marker->StartPosition()->IsEmpty());
  EXPECT_EQ(marker->EndPosition().MarkerSide(), 1);
  EXPECT_FALSE(marker->IsEditable());
  // Not listed for hosts, and nothing to repair.
  EXPECT_FALSE(bookmark->IsListed());
  EXPECT_EQ(marker->CheckIntegrity(nullptr, IntegrityRepair::kRepair), 0);
  EXPECT_EQ(marker->RangeFlags() & 3, CStoryMarker::kEndTracked);
  read->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
