// A new document saved through the native handler and opened again: its
// record, its division tree and the records of every division come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "document/app/Application.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/DocStamp.h"
#include "document/info/DocumentData.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/frames/ExternalGraphic.h"
#include "layout/notes/FootnoteOptions.h"
#include "layout/frames/FrameContent.h"
#include "layout/PageLayout.h"
#include "platform/Clock.h"
#include "storage/FileSource.h"
#include "storage/NativeDocHandler.h"
#include "storage/StorageFixtures.h"
#include "storage/StoredDocument.h"
#include "support/NativeFileTest.h"
#include "support/StoryText.h"
#include "text/markers/Marker.h"
#include "text/markers/MarkerList.h"
#include "text/Paragraph.h"
#include "text/StoryCursor.h"

namespace scx {
namespace {

constexpr char kPath[] = "/docs/new.scx";

// An application whose saves may write the plain (not packed) stream.
class PlainWritingApplication : public CApplication {
 public:
  bool PrefersPlainWriter() const override { return plain; }
  bool plain = false;
};

class DocumentFileTest : public testing::TNativeFileTest<PlainWritingApplication> {
 protected:
  DocumentFileTest() : TNativeFileTest(kPath) {}

  // A new document whose first division is named.
  static CObjRef NewDocument(const char* firstName) {
    CObjRef ref = CDocument::Create();
    CDocument* document = CDocument::FromRef(ref);
    EXPECT_TRUE(document->Init());
    document->FirstChild()->GetDivisionInfo()->SetName(firstName);
    return ref;
  }
};

TEST_F(DocumentFileTest, NewDocumentHasOneDivisionTakingItsData) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  ASSERT_TRUE(document->Init());
  EXPECT_EQ(document->CountChildren(), 1);
  CDocument* division = document->FirstChild();
  ASSERT_NE(division, nullptr);
  EXPECT_EQ(division, document->LastChild());
  EXPECT_EQ(division->GetParentDocument(), document);
  EXPECT_EQ(division->GetFlags() & CDocument::kStoredFlags, 0x02000804u);
  EXPECT_EQ(document->GetFlags() & CDocument::kStoredFlags, 0x02000004u);
  EXPECT_EQ(division->GetDataOwner(), document);
  EXPECT_EQ(division->GetRootDocument(), document);
  EXPECT_EQ(document->GetDivisionInfo()->GetFlags(), 0x120D);
  EXPECT_EQ(division->GetDivisionInfo()->GetFlags(), 0x120F);
  // The division lives in its parent's foundry; its records in its own.
  EXPECT_EQ(division->Handle()->Owner(), document->GetFoundry());
  EXPECT_EQ(division->DivisionInfoRef().Handle()->Owner(), division->GetFoundry());
  EXPECT_EQ(division->GetFoundry()->GetVersionManager(), document->GetFoundry()->GetVersionManager());
  EXPECT_TRUE(division->GetSettings() == nullptr);
  EXPECT_TRUE(division->FootnoteOptionsRef().IsEmpty());
  EXPECT_TRUE(document->IsAncestorOf(division));
  EXPECT_FALSE(division->IsAncestorOf(document));
}

TEST_F(DocumentFileTest, SavedAndOpenedWithItsRecord) {
  for (const std::string format : {"", CNativeDocHandler::kOldFormatName}) {
    SCOPED_TRACE(format);
    CObjRef ref = CDocument::Create();
    CDocument* document = CDocument::FromRef(ref);
    ASSERT_TRUE(document->Init());
    document->GetDivisionInfo()->SetName("Top");
    CDocument* first = document->FirstChild();
    first->GetDivisionInfo()->SetName("One");
    CDocument* second = document->CreateDivision("Two", "Body");
    ASSERT_NE(second, nullptr);
    document->GetStamp()->SetValue(0x1234);
    auto* notes = dynamic_cast<CFootnoteOptions*>(document->FootnoteOptionsRef().Handle()->GetObject());
    ASSERT_NE(notes, nullptr);
    notes->SetContinuedOnNotice("See next page");
    const std::string name = document->GetDocumentName();
    ASSERT_EQ(Save(ref, format), FileStatus::kDone);

    CObjRef readRef = Open();
    CDocument* read = CDocument::FromRef(readRef);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetFlags() & CDocument::kStoredFlags, 0x02000004u);
    EXPECT_TRUE(read->HasFlag(CDocument::kFlagInitialised));
    EXPECT_EQ(read->GetDocumentName(), name);
    ASSERT_NE(read->GetStamp(), nullptr);
    EXPECT_EQ(read->GetStamp()->GetValue(), 0x1234u);
    ASSERT_NE(read->GetDivisionInfo(), nullptr);
    EXPECT_STREQ(read->GetDivisionInfo()->GetName().GetText(), "Top");
    ASSERT_FALSE(read->FootnoteOptionsRef().IsEmpty());
    auto* readNotes = dynamic_cast<CFootnoteOptions*>(read->FootnoteOptionsRef().Handle()->GetObject());
    ASSERT_NE(readNotes, nullptr);
    EXPECT_EQ(readNotes->GetContinuedOnNotice(), "See next page");
    EXPECT_EQ(read->FirstChild()->GetFootnoteOptionsRef().Handle(), read->FootnoteOptionsRef().Handle());
  }
}

TEST_F(DocumentFileTest, DivisionsComeBackWithTheirRecords) {
  for (const std::string format : {"", CNativeDocHandler::kOldFormatName}) {
    SCOPED_TRACE(format);
    CObjRef ref = NewDocument("One");
    CDocument* document = CDocument::FromRef(ref);
    ASSERT_NE(document->CreateDivision("Two", "Body"), nullptr);
    ASSERT_EQ(Save(ref, format), FileStatus::kDone);
    CObjRef readRef = Open();
    CDocument* read = CDocument::FromRef(readRef);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->CountChildren(), 2);
    CDocument* one = read->FirstChild();
    CDocument* two = read->LastChild();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->NextSibling(), two);
    EXPECT_EQ(two->PreviousSibling(), one);
    EXPECT_EQ(one->GetParentDocument(), read);
    EXPECT_EQ(two->GetParentDocument(), read);
    EXPECT_EQ(two->GetFlags() & CDocument::kStoredFlags, 0x02000804u);
    ASSERT_NE(one->GetDivisionInfo(), nullptr);
    ASSERT_NE(two->GetDivisionInfo(), nullptr);
    EXPECT_STREQ(one->GetDivisionInfo()->GetName().GetText(), "One");
    EXPECT_STREQ(two->GetDivisionInfo()->GetName().GetText(), "Two");
    EXPECT_STREQ(two->GetDivisionInfo()->GetKind().GetText(), "Body");
    EXPECT_EQ(two->GetDivisionInfo()->OwnerDocument(), two->Handle());
    EXPECT_FALSE(two->DivOptsRef().IsEmpty());
    EXPECT_EQ(one->GetDataOwner(), read);
    EXPECT_NE(read->GetOwnDocumentData(), nullptr);
    // What was read is saved again and read again alike.
    ASSERT_EQ(Save(readRef, format), FileStatus::kDone);
    CObjRef again = Open();
    ASSERT_NE(CDocument::FromRef(again), nullptr);
    EXPECT_EQ(CDocument::FromRef(again)->CountChildren(), 2);
  }
}

// What a page layout holds that a save keeps, for comparing a layout with
// the one read back.
struct PageFields {
  std::string name;
  std::string description;
  uint32_t flags[3];
  uint16_t useWhen;
  bool header;
  bool footer;
  std::string styleName;

  static PageFields Of(CObjectHandle* handle) {
    auto* page = dynamic_cast<CPageLayout*>(CBaseLayout::Of(handle));
    if (!page) return {"<none>", "", {}, 0, false, false, ""};
    const char* description = page->GetDescription();
    CBaseLayout* style = page->StyleLayout();
    return {page->HasName() ? page->GetName() : "",
            description ? description : "",
            {page->Flags(CBaseLayout::kFirstFlags), page->Flags(CBaseLayout::kSecondFlags),
             page->Flags(CBaseLayout::kThirdFlags)},
            page->GetUseWhenCondition().flags,
            page->Header() != nullptr,
            page->Footer() != nullptr,
            style ? style->GetName() : "<none>"};
  }
  bool operator==(const PageFields&) const = default;
};

// The foundry's chain of every layout, first to last.
std::vector<CObjectHandle*> LayoutChain(CFoundry& foundry) {
  std::vector<CObjectHandle*> chain;
  for (CObjRef at = foundry.NextLayout(CObjRef()); !at.IsEmpty() && chain.size() < 64; at = foundry.NextLayout(at))
    chain.push_back(at.Handle());
  return chain;
}

TEST_F(DocumentFileTest, PageLayoutsAndTheirStylesReadBackEqual) {
  for (const std::string format : {"", CNativeDocHandler::kOldFormatName}) {
    SCOPED_TRACE(format);
    CObjRef ref = CDocument::Create();
    CDocument* document = CDocument::FromRef(ref);
    ASSERT_TRUE(document->Init());
    CDocument* division = document->FirstChild();
    CFoundry* foundry = division->GetFoundry();
    // A page style of odd pages besides the default one.
    ASSERT_FALSE(foundry->GetOddPageStyle().IsEmpty());
    CDivisionInfo* info = division->GetDivisionInfo();
    // A frame on the page: frames are not stored, the page reads back
    // without it.
    CObjRef frame = foundry->NewFrameLayout(0);
    CBaseLayout::Of(info->PageLayout().Get())->AddChild(CBaseLayout::Of(frame.Handle()), nullptr, false, false);
    frame.Release();
    const PageFields page = PageFields::Of(info->PageLayout().Get());
    const PageFields style = PageFields::Of(info->GetPageStyle());
    const PageFields odd = PageFields::Of(foundry->GetOddPageStyle().Handle());
    ASSERT_FALSE(style.name.empty());
    ASSERT_FALSE(style.description.empty());
    ASSERT_TRUE(style.header && style.footer);
    EXPECT_EQ(odd.useWhen, CUseWhen::kOdd);
    // The frame is not stored: the chain read ends before it.
    const size_t chained = LayoutChain(*foundry).size() - 1;
    ASSERT_EQ(Save(ref, format), FileStatus::kDone);

    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      CObjRef readRef = Open();
      CDocument* read = CDocument::FromRef(readRef);
      ASSERT_NE(read, nullptr);
      CDocument* readDivision = read->FirstChild();
      ASSERT_NE(readDivision, nullptr);
      CDivisionInfo* readInfo = readDivision->GetDivisionInfo();
      CFoundry* readFoundry = readDivision->GetFoundry();
      ASSERT_NE(readInfo->PageLayout().Get(), nullptr);
      EXPECT_EQ(PageFields::Of(readInfo->PageLayout().Get()), page);
      EXPECT_EQ(PageFields::Of(readInfo->GetPageStyle()), style);
      EXPECT_EQ(readInfo->GetPageStyle(), readFoundry->GetDefaultPageStyle().Handle());
      EXPECT_EQ(PageFields::Of(readFoundry->GetOddPageStyle().Handle()), odd);
      // The page layout is under the root layout, in the chain, after its
      // style; the header and footer under the style.
      EXPECT_EQ(CBaseLayout::Of(readInfo->PageLayout().Get())->ParentHandle(), readFoundry->RootLayout().Get());
      const std::vector<CObjectHandle*> chain = LayoutChain(*readFoundry);
      EXPECT_EQ(chain.size(), chained);
      EXPECT_NE(std::find(chain.begin(), chain.end(), readInfo->PageLayout().Get()), chain.end());
      auto* readStyle = dynamic_cast<CPageLayout*>(CBaseLayout::Of(readInfo->GetPageStyle()));
      ASSERT_NE(readStyle, nullptr);
      EXPECT_EQ(CBaseLayout::Of(readStyle->Header())->ParentHandle(), readStyle->Handle());
      // A new layout joins the chain read at its end.
      CObjRef added = readFoundry->NewPageLayout(0);
      EXPECT_EQ(LayoutChain(*readFoundry).size(), chained + 1);
      EXPECT_EQ(LayoutChain(*readFoundry).back(), added.Handle());
      // What was read is saved again (a layout less), and the next round
      // reads that.
      CBaseLayout::DetachIfAttached(CBaseLayout::Of(added.Handle()));
      added.Release();
      ASSERT_EQ(Save(readRef, format), FileStatus::kDone);
    }
  }
}

TEST_F(DocumentFileTest, GraphicsAreFoundByScanningOnceReadFromTheOldFormat) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  ASSERT_TRUE(document->Init());
  CFoundry& foundry = *document->GetFoundry();
  CContentRegistry& registry = foundry.ContentRegistry();
  ASSERT_TRUE(registry.HasGraphicsChain());
  foundry.NewStory();
  CObjRef graphic = foundry.NewGraphic(true);
  auto* made = dynamic_cast<CExternalGraphic*>(graphic.Handle()->GetObject());
  ASSERT_NE(made, nullptr);
  made->SetFileName("picture.tex");
  made->SetDataKind(".tex");
  made->SetFirstBlock({1, 2, 3});
  made->SetSecondBlock("extra", {9});
  made->SetDescription("A picture");
  CObjRef unlinked = foundry.NewGraphic(false);
  foundry.NewStory();
  // A new document walks its graphics chain.
  EXPECT_EQ(registry.NextGraphic(CObjRef()).Handle(), graphic.Handle());
  EXPECT_TRUE(registry.NextGraphic(graphic).IsEmpty());
  EXPECT_FALSE(CFrameContent::Of(unlinked.Handle())->NextPicture());

  // Saved in 15 the chain comes back.
  ASSERT_EQ(Save(ref, ""), FileStatus::kDone);
  {
    CObjRef readRef = Open();
    CDocument* read = CDocument::FromRef(readRef);
    ASSERT_NE(read, nullptr);
    CContentRegistry& readRegistry = read->GetFoundry()->ContentRegistry();
    EXPECT_TRUE(readRegistry.HasGraphicsChain());
    CObjRef found = readRegistry.NextGraphic(CObjRef());
    ASSERT_FALSE(found.IsEmpty());
    EXPECT_EQ(dynamic_cast<CExternalGraphic*>(found.Handle()->GetObject())->GetDescription(), "A picture");
    EXPECT_TRUE(readRegistry.NextGraphic(found).IsEmpty());
  }
  // Written in format 10 (no graphics chain), read, saved in 15, read again.
  ASSERT_EQ(Save(ref, CNativeDocHandler::kOldFormatName), FileStatus::kDone);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    CObjRef readRef = Open();
    CDocument* read = CDocument::FromRef(readRef);
    ASSERT_NE(read, nullptr);
    CContentRegistry& readRegistry = read->GetFoundry()->ContentRegistry();
    EXPECT_FALSE(readRegistry.HasGraphicsChain());
    CObjRef found = readRegistry.NextGraphic(CObjRef());
    auto* back = found.Handle() ? dynamic_cast<CExternalGraphic*>(found.Handle()->GetObject()) : nullptr;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFileName(), "picture.tex");
    EXPECT_EQ(back->GetDataKind(), ".tex");
    EXPECT_EQ(back->FirstBlock(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(back->GetSecondBlockName(), "extra");
    EXPECT_EQ(back->SecondBlock(), (std::vector<uint8_t>{9}));
    // Format 10 carries no description; 15 does.
    EXPECT_EQ(back->GetDescription(), "");
    EXPECT_TRUE(readRegistry.NextGraphic(found).IsEmpty());
    back->SetDescription("");
    ASSERT_EQ(Save(readRef, ""), FileStatus::kDone);
  }
}

// No request writes a graphic's storage items: a graphic saved without them
// keeps its reference and description through every reopen and save.
TEST_F(DocumentFileTest, GraphicWithoutStorageItemsKeepsItsFieldsThroughSaves) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  ASSERT_TRUE(document->Init());
  CObjRef graphic = document->GetFoundry()->NewGraphic(true);
  auto* made = dynamic_cast<CExternalGraphic*>(graphic.Handle()->GetObject());
  ASSERT_NE(made, nullptr);
  made->SetFileName("figure1.png");
  made->SetDescription("Figure one");
  ASSERT_EQ(Save(ref, ""), FileStatus::kDone);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    CObjRef readRef = Open();
    CDocument* read = CDocument::FromRef(readRef);
    ASSERT_NE(read, nullptr);
    CObjRef found = read->GetFoundry()->ContentRegistry().NextGraphic(CObjRef());
    auto* back = found.Handle() ? dynamic_cast<CExternalGraphic*>(found.Handle()->GetObject()) : nullptr;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFileName(), "figure1.png");
    EXPECT_EQ(back->GetDescription(), "Figure one");
    EXPECT_EQ(back->Flags(), CExternalGraphic::kNoData | CExternalGraphic::kMissingAccepted);
    EXPECT_EQ(back->GetScaledWidth(nullptr), 216 * 65536);
    EXPECT_EQ(back->FirstItemName().rfind("Gr", 0), 0u);
    EXPECT_EQ(back->FirstItemName().substr(back->FirstItemName().size() - 2), "-D");
    ASSERT_EQ(Save(readRef, ""), FileStatus::kDone);
  }
}

// A current file relabelled as an early format reads its document record
// with the wrong fields: the open fails, and the root's handle goes with
// the reader (the sanitizer build sees a handle left behind as a leak).
TEST_F(DocumentFileTest, DocumentWhoseRecordFailsToReadLeavesNothingBehind) {
  app.plain = true;
  CObjRef ref = CDocument::Create();
  ASSERT_TRUE(CDocument::FromRef(ref)->Init());
  ASSERT_EQ(Save(ref), FileStatus::kDone);
  CDocument::FromRef(ref)->ReleaseOwnData();
  ref.Release();
  testing::Bytes file = Get(kPath);
  // The header record's words: writer, format, revision, writer, format.
  const testing::Bytes words = {0x01, 0x07, 15, 0x00, 0xEE, 0x06, 0x01, 0x07, 15, 0x00};
  auto at = std::search(file.begin(), file.end(), words.begin(), words.end());
  ASSERT_NE(at, file.end());
  at[2] = at[8] = 11;
  fs_.PutDurable(kPath, file);
  CNamedFileSource source(kPath, "", 0);
  app.SetProtectionSettings(ProtectionSettings{});
  EXPECT_FALSE(IsDone(source.OpenDocument(0, CNativeDocHandler::kOpenRuns, 0, 0, 0, 0)));
  CObjRef read;
  app.TakeDocumentJustRead(read);
  EXPECT_TRUE(read.IsEmpty());
}

// A paragraph whose record fails its read (its property list ends in a
// wrong tag) leaves its handle without an object. The readable paragraphs
// are linked around it both ways, so that walks from either end pass it,
// and what is saved then reads back the same.
TEST_F(DocumentFileTest, ReadableParagraphsAreLinkedAroundOneThatFailsItsRead) {
  struct Case {
    const char* unreadable;
    const char* text;
  };
  const Case cases[] = {
      {"alpha", "bravo\ncharlie\n"},
      {"bravo", "alpha\ncharlie\n"},
      {"charlie", "alpha\nbravo\n"},
  };
  app.plain = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unreadable);
    CObjRef ref = CDocument::Create();
    CDocument* document = CDocument::FromRef(ref);
    ASSERT_TRUE(document->Init());
    CObjRef story = document->GetFoundry()->NewStory();
    const CObjectId id = story.Handle()->Id();
    CStoryCursor* cursor = CStory::FromHandle(story.Handle())->GetCursor(nullptr, true);
    CCharAttributeSet attributes;
    for (const char* word : {"alpha", "bravo", "charlie"}) {
      if (*word != 'a') {
        ASSERT_EQ(cursor->Position().SplitParagraph(attributes, false), 1);
      }
      cursor->InsertConvertedText(attributes, *GetSystemCodePageObject(), word,
                                  static_cast<uint16_t>(std::string_view(word).size()));
    }
    ASSERT_EQ(Save(ref), FileStatus::kDone);
    story.Release();
    document->ReleaseOwnData();
    ref.Release();

    testing::Bytes file = Get(kPath);
    const std::string_view word = c.unreadable;
    auto at = std::search(file.begin(), file.end(), word.begin(), word.end());
    ASSERT_NE(at, file.end());
    const std::string_view end = "SEnd";
    at = std::search(at, file.end(), end.begin(), end.end());
    ASSERT_NE(at, file.end());
    at[2] = 'f';
    fs_.PutDurable(kPath, file);

    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      CObjRef readRef = Open();
      CDocument* read = CDocument::FromRef(readRef);
      ASSERT_NE(read, nullptr);
      CStory* back = CStory::FromHandle(read->GetFoundry()->GetObjectManager()->FindHandle(id));
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(testing::TextOf(*back), c.text);
      std::vector<CParagraph*> forward;
      for (CParagraph* p = back->FirstParagraph(); p && forward.size() < 4; p = p->Next()) forward.push_back(p);
      std::vector<CParagraph*> backward;
      for (CParagraph* p = back->LastParagraph(); p && backward.size() < 4; p = p->PreviousParagraph())
        backward.insert(backward.begin(), p);
      EXPECT_EQ(forward.size(), 2u);
      EXPECT_EQ(backward, forward);
      // The second pass reads what the first one saved.
      if (pass == 0) {
        ASSERT_EQ(Save(readRef), FileStatus::kDone);
      }
      read->ReleaseOwnData();
    }
  }
}

TEST_F(DocumentFileTest, MarkersComeBackInTheirListsAfterASaveAndAnOpen) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  ASSERT_TRUE(document->Init());
  CFoundry* foundry = document->GetFoundry();
  CObjRef story = foundry->NewStory();
  const CObjectId storyId = story.Handle()->Id();
  CObjRef mark = foundry->NewMarker(story, 1);
  CMarker::Of(mark.Handle())->SetName("Here", CNamedTreeObject::Register::kYes);
  CMarker::Of(mark.Handle())->SetChanged(true);
  CObjRef cells = foundry->NewTableMarker(CObjRef(), 4);
  CTextMarker::Of(cells.Handle())->CellRange().SetCorners(2, 3, 4, 7);
  foundry->NewMarker(story, 9);
  ASSERT_EQ(Save(ref), FileStatus::kDone);
  mark.Release();
  cells.Release();
  story.Release();
  document->ReleaseOwnData();
  ref.Release();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    CObjRef readRef = Open();
    CDocument* read = CDocument::FromRef(readRef);
    ASSERT_NE(read, nullptr);
    CFoundry* back = read->GetFoundry();
    CMarker* marker = CMarker::Of(back->GetFirstMarker(1).Handle());
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetName(), "Here");
    EXPECT_EQ(marker->Story(), back->GetObjectManager()->FindHandle(storyId));
    EXPECT_EQ(marker->List(), back->FindMarkerList(1).Handle());
    EXPECT_EQ(marker->Flags(), CMarker::kChangedFlag);
    EXPECT_EQ(marker->ChangeCount(), 0u);
    EXPECT_EQ(marker->NextHandle(), nullptr);
    CTextMarker* block = CTextMarker::Of(back->GetFirstMarker(4).Handle());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->FirstRow(), 2);
    EXPECT_EQ(block->ColumnCount(), 5);
    // The plain list and its markers are never stored.
    EXPECT_TRUE(back->FindMarkerList(9).IsEmpty());
    if (pass == 0) {
      ASSERT_EQ(Save(readRef), FileStatus::kDone);
    }
    read->ReleaseOwnData();
  }
}

TEST_F(DocumentFileTest, AStoredMarkerChainThatClosesOnItselfEndsEveryWalk) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  ASSERT_TRUE(document->Init());
  CFoundry* foundry = document->GetFoundry();
  CObjRef story = foundry->NewStory();
  std::vector<CObjectId> ids;
  std::vector<CObjRef> markers;
  for (int i = 0; i < 3; ++i) {
    markers.push_back(foundry->NewMarker(story, 1));
    ids.push_back(markers.back().Handle()->Id());
  }
  // C names A as its next, and the list of bookmarks names the click-here
  // list as its next, which names the bookmark list again.
  CMarker::Of(markers[2].Handle())->SetNext(markers[0].Handle());
  CObjRef bookmarks = foundry->GetMarkerList(1);
  CObjRef blocks = foundry->GetMarkerList(4);
  CMarkerList::Of(blocks.Handle())->SetNext(bookmarks.Handle());
  ASSERT_EQ(foundry->NextMarkerList(blocks), bookmarks);
  ASSERT_EQ(Save(ref), FileStatus::kDone);
  CMarker::Of(markers[2].Handle())->SetNext(nullptr);
  CMarkerList::Of(blocks.Handle())->SetNext(nullptr);
  markers.clear();
  bookmarks.Release();
  blocks.Release();
  story.Release();
  document->ReleaseOwnData();
  ref.Release();
  CObjRef readRef = Open();
  CDocument* read = CDocument::FromRef(readRef);
  ASSERT_NE(read, nullptr);
  CFoundry* back = read->GetFoundry();
  std::vector<CObjectId> walked;
  for (CObjRef at = back->GetFirstMarker(1); !at.IsEmpty() && walked.size() < 10;
       at = CObjRef(CMarker::Of(at.Handle())->NextHandle()))
    walked.push_back(at.Handle()->Id());
  EXPECT_EQ(walked, ids);
  std::vector<CObjRef> lists;
  for (CObjRef at = back->FirstMarkerList(); !at.IsEmpty() && lists.size() < 10; at = back->NextMarkerList(at))
    lists.push_back(at);
  EXPECT_EQ(lists.size(), 2u);
  EXPECT_TRUE(back->FindMarkerByName("nope").IsEmpty());
  back->DetachMarkersFrom(back->GetObjectManager()->FindHandle(ids[0]));
  lists.clear();
  read->ReleaseOwnData();
}

// The parent, previous-sibling and last-child links are not counted: a
// damaged file may name documents that do not list the node, and such a
// document can go while the node stays (a later save wrote through the
// freed handle). They come back set from the counted links (each parent's
// run of children); a good file's come back as stored.
TEST_F(DocumentFileTest, TreeLinksComeBackFromTheChildrenLists) {
  struct Case {
    const char* name;
    bool damage;
  };
  for (const Case& test : {Case{"good", false}, Case{"damaged", true}}) {
    SCOPED_TRACE(test.name);
    CObjRef ref = CDocument::Create();
    CDocument* document = CDocument::FromRef(ref);
    ASSERT_TRUE(document->Init());
    CDocument* one = document->FirstChild();
    one->GetDivisionInfo()->SetName("One");
    CDocument* two = document->CreateDivision("Two", "Body");
    CDocument* three = document->CreateDivision("Three", "Body");
    ASSERT_NE(three, nullptr);
    CDocument* sub = one->CreateDivision("Sub", "Body");
    CDocument* sub2 = one->CreateDivision("Sub2", "Body");
    ASSERT_NE(sub2, nullptr);
    if (test.damage) {
      three->GetTreeNode()->SetParentDocument(one->Handle());
      three->GetTreeNode()->SetPreviousDocument(one->Handle());
      sub2->GetTreeNode()->SetParentDocument(two->Handle());
      sub->GetTreeNode()->SetPreviousDocument(three->Handle());
      document->GetTreeNode()->SetChildren(one->Handle(), two->Handle());
    }
    ASSERT_EQ(Save(ref), FileStatus::kDone);

    CObjRef readRef = Open();
    CDocument* read = CDocument::FromRef(readRef);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->CountChildren(), 3);
    CDocument* readOne = read->FirstChild();
    CDocument* readTwo = readOne->NextSibling();
    CDocument* readThree = readTwo->NextSibling();
    ASSERT_NE(readThree, nullptr);
    CDocument* readSub = readOne->FirstChild();
    ASSERT_NE(readSub, nullptr);
    CDocument* readSub2 = readSub->NextSibling();
    ASSERT_NE(readSub2, nullptr);
    EXPECT_EQ(read->LastChild(), readThree);
    EXPECT_EQ(readOne->LastChild(), readSub2);
    EXPECT_EQ(readThree->GetParentDocument(), read);
    EXPECT_EQ(readThree->PreviousSibling(), readTwo);
    EXPECT_EQ(readTwo->PreviousSibling(), readOne);
    EXPECT_EQ(readOne->PreviousSibling(), nullptr);
    EXPECT_EQ(readSub->PreviousSibling(), nullptr);
    EXPECT_EQ(readSub2->PreviousSibling(), readSub);
    EXPECT_EQ(readSub->GetParentDocument(), readOne);
    EXPECT_EQ(readSub2->GetParentDocument(), readOne);
    EXPECT_EQ(readSub2->GetRootDocument(), read);

    // The second division goes; nothing names it afterwards (the sanitizer
    // build sees a write through it), and the document saves and opens
    // again.
    read->RemoveChild(readTwo);
    EXPECT_EQ(readThree->PreviousSibling(), readOne);
    ASSERT_EQ(Save(readRef), FileStatus::kDone);
    readRef.Release();
    CObjRef againRef = Open();
    CDocument* again = CDocument::FromRef(againRef);
    ASSERT_NE(again, nullptr);
    if (!test.damage) {
      EXPECT_EQ(again->CountChildren(), 2);
      EXPECT_EQ(again->LastChild()->PreviousSibling(), again->FirstChild());
    }
  }
}

// A document that used up a second's ids rolls over to an older stamp, and
// saves that one as its last. Opened again within the same second, the ids
// the reader hands out must still repeat none of those in the file: a
// repeated id made a new record take the place of a stored one.
TEST_F(DocumentFileTest, IdsMadeAfterAnOpenRepeatNoneOfTheFile) {
  platform::ScopedClock clock([] { return int64_t{1700000000}; });
  for (const std::string format : {"", CNativeDocHandler::kOldFormatName}) {
    SCOPED_TRACE(format);
    CObjRef ref = NewDocument("One");
    CDocument* document = CDocument::FromRef(ref);
    CObjectManager* manager = document->GetFoundry()->GetObjectManager();
    for (uint32_t i = 0; i < 0x10000; ++i) manager->NextObjectId();
    // "Two" is made before the first save, "Three" once the file is open.
    for (const char* added : {"Two", "Three"}) {
      document = CDocument::FromRef(ref);
      ASSERT_NE(document, nullptr);
      ASSERT_NE(document->CreateDivision(added, "Body"), nullptr);
      ASSERT_EQ(Save(ref, format), FileStatus::kDone);
      ref.Release();
      ref = Open();
    }
    CDocument* again = CDocument::FromRef(ref);
    ASSERT_NE(again, nullptr);
    std::vector<std::string> names;
    for (CDocument* child = again->FirstChild(); child && names.size() < 5; child = child->NextSibling())
      names.push_back(child->GetDivisionInfo() ? child->GetDivisionInfo()->GetName().GetText() : "?");
    EXPECT_EQ(names, (std::vector<std::string>{"One", "Two", "Three"}));
  }
}

// A damaged tree may loop through its depth: a division's children list
// names the top document or a document above it. The walks that read the
// tree meet each document once on their way down, and the file opens, loads,
// saves and opens again.
TEST_F(DocumentFileTest, ATreeLoopingThroughItsDepthIsReadAndSaved) {
  enum class Loop { kTopUnderFirst, kFirstUnderItsChild, kTopUnderAGrandchild };
  for (const Loop loop : {Loop::kTopUnderFirst, Loop::kFirstUnderItsChild, Loop::kTopUnderAGrandchild}) {
    SCOPED_TRACE(static_cast<int>(loop));
    CObjRef ref = NewDocument("One");
    CDocument* document = CDocument::FromRef(ref);
    CDocument* one = document->FirstChild();
    CDocument* sub = one->CreateDivision("Sub", "Body");
    ASSERT_NE(sub, nullptr);
    CDocument* inside = loop == Loop::kTopUnderFirst ? one : sub;
    CDocument* above = loop == Loop::kFirstUnderItsChild ? one : document;
    inside->GetTreeNode()->SetChildren(above->Handle(), above->Handle());
    ASSERT_EQ(Save(ref), FileStatus::kDone);
    // The loop holds the tree made here: it goes by letting go of its data.
    document->ReleaseOwnData();
    ref.Release();
    CObjRef readRef = Open();
    CDocument* read = CDocument::FromRef(readRef);
    ASSERT_NE(read, nullptr);
    read->LoadAllObjects(true);
    read->FinishReading();
    read->LoadAllBeforeEdit();
    read->PurgeUnused();
    read->MarkVersionSelection();
    read->SetFieldOption(true);
    read->CheckReferences(nullptr, IntegrityRepair::kReportOnly);
    EXPECT_FALSE(read->Clone(nullptr, CObjRef(), false).IsEmpty());
    // Marked documents stay: the loop's three are all marked here.
    for (CDocument* at = read; at && !at->HasFlag(CDocument::kFlagMarked); at = at->FirstChild())
      at->SetFlags(at->GetFlags() | CDocument::kFlagMarked);
    read->SweepUnmarked();
    ASSERT_EQ(Save(readRef), FileStatus::kDone);
    readRef.Release();
    EXPECT_NE(CDocument::FromRef(Open()), nullptr);
  }
}

}  // namespace
}  // namespace scx
