// DDE links across a save and an open: a link comes back with its marker,
// texts and flags, and a stored target that is no marker reads as none.
// With SCX_MARKER_SEEDS set the saved files are written there as seeds of
// the document fuzz target.
#include <gtest/gtest.h>

#include <string>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/DdeLink.h"
#include "format/appliers/CharAttributeSet.h"
#include "support/NativeFileTest.h"
#include "support/SeedFiles.h"
#include "support/StoryText.h"
#include "text/markers/MarkerList.h"
#include "text/markers/StoryMarker.h"
#include "text/Story.h"
#include "text/TextRange.h"

namespace scx {
namespace {

constexpr char kPath[] = "/docs/dde.scx";
constexpr uint16_t kDdeList = 2;

class DdeFileTest : public testing::TNativeFileTest<> {
 protected:
  DdeFileTest() : TNativeFileTest(kPath) {
    CStoryMarker::InstallNotifyCallbacks();
    BindReadingCreator(CDdeLink::kClassId, &CDdeLink::Read);
  }

  // "abcd" with a DDE marker "M" over "bc" and two links: "Link" naming
  // the marker, "Stray" naming the story.
  void SaveLinksDocument() {
    CObjRef ref = CDocument::Create();
    CDocument* document = CDocument::FromRef(ref);
    ASSERT_TRUE(document->Init());
    CFoundry* foundry = document->GetFoundry();
    CObjRef story = testing::NewTextStory(*foundry, "abcd");
    CStory& text = *CStory::FromHandle(story.Handle());
    CObjRef marker = foundry->NewStoryMarker(story, kDdeList);
    CStoryMarker& m = *CStoryMarker::Of(marker.Handle());
    CTextRange range;
    range.start.SetToStoryStart(text, nullptr);
    range.start.MoveByChars(nullptr, 1, 0);
    range.end.SetToStoryStart(text, nullptr);
    range.end.MoveByChars(nullptr, 3, 0);
    m.SetRange(CCharAttributeSet(), range, true);
    m.SetName("M", CNamedTreeObject::Register::kYes);
    for (const bool stray : {true, false}) {
      CObjRef made = foundry->NewDdeLink();
      CDdeLink& link = *CDdeLink::Of(made.Handle());
      link.SetName(stray ? "Stray" : "Link", CNamedTreeObject::Register::kYes);
      link.SetTarget(stray ? story.Handle() : marker.Handle());
      link.SetFirstText("app");
      link.SetThirdText("item");
      link.SetFourthText("extra");
      link.SetFlag(CDdeLink::kFlag4, true);
      CListHolder::AddItem(CObjRef(foundry->UniqueNameTable().Get()), &link);
    }
    ASSERT_EQ(Save(ref), FileStatus::kDone);
    WriteSeed("dde_15");
    ASSERT_EQ(Save(ref, CNativeDocHandler::kOldFormatName), FileStatus::kDone);
    WriteSeed("dde_old");
    ASSERT_EQ(Save(ref), FileStatus::kDone);
    marker.Release();
    story.Release();
    document->ReleaseOwnData();
  }
  void WriteSeed(const std::string& name) {
    EXPECT_TRUE(testing::WriteSeedFile("SCX_MARKER_SEEDS", name, Get(kPath)));
  }
};

TEST_F(DdeFileTest, LinksComeBackWithTheirMarkerAndAStrayTargetAsNone) {
  SaveLinksDocument();
  CObjRef readRef = Open();
  CDocument* read = CDocument::FromRef(readRef);
  ASSERT_NE(read, nullptr);
  CFoundry* foundry = read->GetFoundry();
  std::string name;
  CDdeLink* link = CDdeLink::Of(CDdeLink::FindByTargetName(foundry->UniqueNameTable(), "M", &name).Handle());
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(name, "Link");
  EXPECT_STREQ(link->GetText(0), "app");
  EXPECT_STREQ(link->GetText(1), "");
  EXPECT_STREQ(link->GetText(2), "item");
  EXPECT_STREQ(link->GetText(3), "extra");
  EXPECT_EQ(link->GetFlags(), CDdeLink::kFlag4);
  EXPECT_TRUE(link->IsTargetMarkerFlagged());
  CStoryMarker* marker = CStoryMarker::Of(link->GetTarget());
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->RangePlainText(), "bc");
  EXPECT_EQ(CDDEMarkerList::FindDdeLink(*marker).Handle(), link->Handle());
  // The link that named the story has no target.
  CDdeLink* stray = CDdeLink::Of(foundry->FindObject("Stray").Handle());
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(stray->GetTarget(), nullptr);
  EXPECT_EQ(stray->GetTargetName(), "");
  EXPECT_FALSE(stray->IsTargetMarkerFlagged());
  read->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
