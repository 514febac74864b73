// DDE link markers: a copied marker takes its link into the target's link
// table under a name free there, a marker that leaves takes its link along,
// and a linked OLE object follows its marker.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/VersionHistory.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/DdeLink.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/frames/OleObject.h"
#include "routing/Request.h"
#include "text/markers/MarkerList.h"
#include "text/markers/StoryMarker.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextRange.h"

namespace scx {
namespace {

constexpr uint16_t kDdeList = 2;

class DdeMarkerTest : public ::testing::Test {
 protected:
  DdeMarkerTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindStoryCreators();
    CFoundry::BindReadingCreators();
    source = NewDocument();
    story = NewStory(Foundry(source), "abcdefgh");
  }
  ~DdeMarkerTest() override {
    kept.clear();
    story = CObjRef();
    source = CObjRef();
  }
  static CObjRef NewDocument() {
    CObjRef made = CDocument::Create();
    EXPECT_TRUE(CDocument::FromRef(made)->Init());
    return made;
  }
  static CFoundry& Foundry(const CObjRef& document) { return *CDocument::FromRef(document)->GetFoundry(); }
  static CObjRef NewStory(CFoundry& foundry, const char* text) {
    CObjRef made = foundry.NewStory(nullptr);
    CStory::FromHandle(made.Handle())
        ->GetCursor(nullptr, true)
        ->InsertConvertedText(CCharAttributeSet(), *GetSystemCodePageObject(), text,
                              static_cast<uint16_t>(std::strlen(text)));
    return made;
  }
  CTextPosition At(uint16_t chars) {
    CTextPosition at;
    at.SetToStoryStart(*CStory::FromHandle(story.Handle()), nullptr);
    at.MoveByChars(nullptr, chars, 0);
    return at;
  }
  // A DDE marker "M" over "cd" with a link "Link" holding texts and flags.
  CStoryMarker& LinkedMarker() {
    kept.push_back(Foundry(source).NewStoryMarker(story, kDdeList));
    CStoryMarker& marker = *CStoryMarker::Of(kept.back().Handle());
    CTextRange range;
    range.start = At(2);
    range.end = At(4);
    marker.SetRange(CCharAttributeSet(), range, true);
    marker.SetName("M", CNamedTreeObject::Register::kYes);
    kept.push_back(Foundry(source).NewDdeLink());
    CDdeLink& link = *CDdeLink::Of(kept.back().Handle());
    link.SetName("Link", CNamedTreeObject::Register::kYes);
    link.SetTarget(marker.Handle());
    link.SetFirstText("app");
    link.SetSecondText("topic");
    link.SetThirdText("item");
    link.SetFourthText("extra");
    link.SetFlag(CDdeLink::kFlag1 | CDdeLink::kFlag4, true);
    link.SetFlag2(true);
    CListHolder::AddItem(CObjRef(Foundry(source).UniqueNameTable().Get()), &link);
    return marker;
  }
  // The whole story copied into the foundry.
  CObjRef CopyInto(CFoundry& target) {
    CTextRange range;
    range.start = At(0);
    range.end = At(8);
    return range.CopyToNewStory(nullptr, target, false, false, 0, false);
  }
  static std::vector<std::string> LinkNames(CFoundry& foundry) {
    std::vector<std::string> names;
    auto* table = dynamic_cast<CRefHolder*>(foundry.UniqueNameTable().Get()->GetObject());
    for (CObjectHandle* at = table->Held(); at && names.size() < 10; at = CDdeLink::Of(at)->NextHandle())
      names.push_back(CDdeLink::Of(at)->GetName());
    return names;
  }

  CObjRef source;
  CObjRef story;
  std::vector<CObjRef> kept;
};

TEST_F(DdeMarkerTest, ACopiedMarkerTakesItsLinkUnderANameFreeInTheTarget) {
  LinkedMarker();
  CObjRef target = NewDocument();
  CFoundry& other = Foundry(target);
  kept.push_back(CopyInto(other));
  // Into a document without links: the name, texts and flags as they are.
  ASSERT_EQ(LinkNames(other), std::vector<std::string>{"Link"});
  std::string name;
  CDdeLink* copy = CDdeLink::Of(CDdeLink::FindByTargetName(other.UniqueNameTable(), "M", &name).Handle());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(name, "Link");
  EXPECT_STREQ(copy->GetText(0), "app");
  EXPECT_STREQ(copy->GetText(1), "topic");
  EXPECT_STREQ(copy->GetText(2), "item");
  EXPECT_STREQ(copy->GetText(3), "extra");
  EXPECT_EQ(copy->GetFlags(), CDdeLink::kFlag1 | CDdeLink::kFlag2 | CDdeLink::kFlag4);
  // The link's marker is the clone, in the target.
  ASSERT_NE(copy->GetTarget(), nullptr);
  EXPECT_EQ(copy->GetTarget()->Owner(), &other);
  EXPECT_TRUE(copy->IsTargetMarkerFlagged());
  // Into one that holds the name: the next number, newest first.
  kept.push_back(CopyInto(other));
  EXPECT_EQ(LinkNames(other), (std::vector<std::string>{"Link1", "Link"}));
  kept.push_back(CopyInto(other));
  EXPECT_EQ(LinkNames(other), (std::vector<std::string>{"Link2", "Link1", "Link"}));
  // The target's division now knows it holds links.
  EXPECT_TRUE(CDocument::FromRef(target)->GetDivisionInfo()->HasFlag(CDivisionInfo::kFlagHasLinks));
  // The source's table is untouched.
  EXPECT_EQ(LinkNames(Foundry(source)), std::vector<std::string>{"Link"});
  kept.clear();
  target = CObjRef();
}

TEST_F(DdeMarkerTest, ALeavingMarkerTakesItsLinkUnlessItsDocumentIsGoing) {
  CStoryMarker& marker = LinkedMarker();
  CVersionManager* history = Foundry(source).GetVersionManager();
  ASSERT_NE(history, nullptr);
  history->State().stampingFlags |= CHistoryState::kReleased;
  marker.RemoveFromList();
  EXPECT_EQ(LinkNames(Foundry(source)), std::vector<std::string>{"Link"});
  history->State().stampingFlags &= ~CHistoryState::kReleased;
  marker.SetMarkerList(Foundry(source).GetMarkerList(kDdeList).Handle());
  marker.RemoveFromList();
  EXPECT_TRUE(LinkNames(Foundry(source)).empty());
}

TEST_F(DdeMarkerTest, ElementDataNamesTheMarkerOnlyWhileItsLinkReachesIt) {
  CStoryMarker& marker = LinkedMarker();
  auto data = [&] {
    CRequest request;
    marker.StartPosition()->PutApiData(request, nullptr, false);
    std::vector<std::string> strings;
    for (size_t i = 0; i < request.GetResultCount(); ++i) {
      const char* text = nullptr;
      if (request.GetResultString(i, &text)) strings.emplace_back(text);
    }
    return strings;
  };
  // The kind's name comes first, then the element's own data.
  EXPECT_EQ(data(), (std::vector<std::string>{"DDE", "M"}));
  // A link that names another marker's name: no link for this one.
  CDdeLink::Of(kept.back().Handle())->SetTarget(nullptr);
  EXPECT_EQ(data(), std::vector<std::string>{"DDE"});
}

TEST_F(DdeMarkerTest, ALinkedOleObjectFollowsItsMarkerAndReleasesItsLoadedObject) {
  CStoryMarker& marker = LinkedMarker();
  CObjRef oleRef = Foundry(source).NewOleObject();
  COleObject* ole = COleObject::Of(oleRef.Handle());
  ASSERT_NE(ole, nullptr);
  ole->SetLink(CObjRef(marker.Handle()), COleObject::kLoadedLink);
  ole->HoldLoadedObject();
  ole->HoldLoadedObject();
  EXPECT_EQ(CDDEMarkerList::FindLinkedOleObject(marker).Handle(), oleRef.Handle());
  // A copy relinks the OLE object instead of copying the DDE link.
  CObjRef target = NewDocument();
  CFoundry& other = Foundry(target);
  kept.push_back(CopyInto(other));
  EXPECT_TRUE(LinkNames(other).empty());
  CObjRef relinked = other.ContentRegistry().NextOleObject(CObjRef());
  ASSERT_NE(COleObject::Of(relinked.Handle()), nullptr);
  CMarker* clone = CMarker::Of(COleObject::Of(relinked.Handle())->GetLinkRef().Handle());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Handle()->Owner(), &other);
  EXPECT_EQ(COleObject::Of(relinked.Handle())->LinkKind(), COleObject::kLoadedLink);
  // Emptying the foundry and the marker leaving each release the loaded
  // object once; the DDE link stays.
  auto* list = dynamic_cast<CDDEMarkerList*>(CMarkerList::Of(marker.List()));
  ASSERT_NE(list, nullptr);
  list->ReleaseMarkerLink(marker);
  EXPECT_EQ(ole->LoadedUses(), 1u);
  marker.RemoveFromList();
  EXPECT_EQ(ole->LoadedUses(), 0u);
  EXPECT_EQ(LinkNames(Foundry(source)), std::vector<std::string>{"Link"});
  COleObject::Of(relinked.Handle())->SetLink(CObjRef(), 0);
  ole->SetLink(CObjRef(), 0);
  relinked = CObjRef();
  oleRef = CObjRef();
  kept.clear();
  target = CObjRef();
}

}  // namespace
}  // namespace scx
