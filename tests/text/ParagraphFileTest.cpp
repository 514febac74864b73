// A paragraph's own formatting goes into the document file with it: saved
// through the native handler and opened again, twice over, every kind reads
// back the value it was given.
#include <gtest/gtest.h>

#include <string>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/Application.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/Document.h"
#include "document/foundry/DirtBag.h"
#include "document/foundry/Foundry.h"
#include "document/history/DocStamp.h"
#include "document/info/DocumentData.h"
#include "format/BulletSchemeList.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/Piece.h"
#include "format/PiecePool.h"
#include "format/SilverBullet.h"
#include "format/TabRack.h"
#include "format/styles/TextStyle.h"
#include "layout/BaseLayout.h"
#include "storage/FileSource.h"
#include "storage/NativeDocHandler.h"
#include "storage/StoredDocument.h"
#include "support/NativeFileTest.h"
#include "text/numbering/OutlineSeq.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

constexpr char kPath[] = "/docs/formatted.scx";

class ParagraphFileTest : public testing::TNativeFileTest<> {
 protected:
  // The creator for dirt bags is bound here because one of the named objects saved and opened
  // below is a dirt bag.
  ParagraphFileTest() : TNativeFileTest(kPath) { BindReadingCreator(CDirtBag::kClassId, &CDirtBag::Read); }
  void SaveAndOpenTwice(const char* format, bool division);
};

// The values the first paragraph is given, and what reading them checks.
void Format(CTextPosition& at, CFoundry& foundry) {
  // Each value set here has its check in ExpectFormatted, so the two functions must be changed
  // together.
  CAlignmentOverride alignment;
  alignment.SetKind(2);
  at.SetAlignment(alignment);
  CIndentOverride indent;
  // Left is twice right, so a swapped pair would not pass.
  indent.SetLeft(0x240000);
  indent.SetRight(0x120000);
  at.SetIndent(indent);
  CSpacingOverride spacing;
  spacing.items[0].SetAmount(0x60000);
  at.SetSpacing(spacing);
  CParaBorderOverride border;
  border.SetValue(4, 1234);
  at.SetBorder(border);
  CBreaksOverride breaks;
  breaks.SetFlags(0x2, true);
  at.SetBreaks(breaks);
  CNumberingOverride numbering;
  numbering.SetSchemeLevel(3);
  at.SetNumbering(numbering);
  // The tab rack is an object of its own that the paragraph only refers to, so the file has to
  // carry both the reference and the rack. It is made in the foundry that holds the story.
  CObjRef rack = foundry.NewTabStop();
  CTabStop stop;
  stop.position = 0x480000;
  CTabRack::Of(rack.Handle())->AddTab(stop);
  CTabRackOverride tabs;
  tabs.SetRef(rack.Handle());
  at.SetTabRack(tabs);
  CKinsokuOverride kinsoku;
  kinsoku.SetValue(7);
  at.SetKinsoku(kinsoku);
  CBulletOverride bullet;
  // Switched on through the mask with bit 0x8, and checked as kFlag2 in the flags of the resulting
  // bullet.
  bullet.mask.SetBits(0x8, COverrideMask::kOn);
  at.SetBullet(bullet);
  // The named properties are not an override like the others: they hang on the paragraph as a
  // property object, and the paragraph takes over ownership.
  auto named = std::make_unique<CParaNamedProperties>(at.Paragraph());
  named->List().Set("reviewer", "kim");
  at.Paragraph()->AddProperty(std::move(named), true);
}

// Runs before the save as well as after each opening. Each getter fills two objects, and only the
// first, the value that applies, is checked.
void ExpectFormatted(const CTextPosition& at) {
  CAlignment alignment;
  CAlignmentOverride alignmentLocal;
  at.GetAlignment(alignment, alignmentLocal);
  EXPECT_EQ(alignment.kind, 2);
  CIndent indent;
  CIndentOverride indentLocal;
  at.GetIndent(indent, indentLocal);
  EXPECT_EQ(indent.left, 0x240000);
  EXPECT_EQ(indent.right, 0x120000);
  CSpacing spacing;
  CSpacingOverride spacingLocal;
  at.GetSpacing(spacing, spacingLocal);
  EXPECT_EQ(spacing.items[0].amount, 0x60000);
  CParaBorder border;
  CParaBorderOverride borderLocal;
  at.GetBorder(border, borderLocal);
  EXPECT_EQ(border.values[4], 1234);
  CBreaks breaks;
  CBreaksOverride breaksLocal;
  at.GetBreaks(breaks, breaksLocal);
  // Only the bit that was set is compared, so other break flags may have whatever value they come
  // with.
  EXPECT_EQ(breaks.flags & 0x2, 0x2);
  CNumbering numbering;
  CNumberingOverride numberingLocal;
  at.GetNumbering(numbering, numberingLocal);
  EXPECT_EQ(numbering.schemeLevel, 3);
  CObjRef rack;
  CTabRackOverride tabsLocal;
  at.GetTabRack(rack, tabsLocal);
  CTabStop stop;
  // A missing rack ends this function but not the test that called it, so the kinsoku, bullet and
  // property checks are then skipped.
  ASSERT_NE(CTabRack::Of(rack.Handle()), nullptr);
  EXPECT_TRUE(CTabRack::Of(rack.Handle())->GetTab(0, stop));
  EXPECT_EQ(stop.position, 0x480000);
  CKinsoku kinsoku;
  CKinsokuOverride kinsokuLocal;
  at.GetKinsoku(kinsoku, kinsokuLocal);
  EXPECT_EQ(kinsoku.value, 7);
  CBullet bullet;
  CBulletOverride bulletLocal;
  at.GetBullet(bullet, bulletLocal);
  EXPECT_EQ(bullet.flags & CBullet::kFlag2, CBullet::kFlag2);
  // The cast is unchecked and relies on the property kind to tell the class.
  auto* named = static_cast<CParaNamedProperties*>(at.Paragraph()->FindProperty(nullptr, PropertyKind("PROP")));
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->List().GetValue("reviewer"), "kim");
}

// The story's document: the top document, or its first division, whose
// pieces come from the top document's pool.
CDocument* StoryDocument(CDocument& top, bool division) { return division ? top.FirstChild() : &top; }

// Four runs: the top document and a division, each in two file formats.
TEST_F(ParagraphFileTest, OwnFormattingSurvivesSavingAndOpening) {
  for (bool division : {false, true}) {
    for (const char* format : {"", CNativeDocHandler::kOldFormatName}) {
      SCOPED_TRACE(format);
      SCOPED_TRACE(division ? "division" : "top document");
      SaveAndOpenTwice(format, division);
    }
  }
}

void ParagraphFileTest::SaveAndOpenTwice(const char* format, bool division) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  ASSERT_TRUE(document->Init());
  CDocument* holder = StoryDocument(*document, division);
  ASSERT_NE(holder, nullptr);
  CObjRef story = holder->GetFoundry()->NewStory();
  // The id is kept by value, as it is all that is left to find the story by once the document is
  // gone.
  const CObjectId id = story.Handle()->Id();
  CTextPosition at;
  at.SetToStoryStart(*CStory::FromHandle(story.Handle()), nullptr);
  CCharAttributeSet plain;
  at.InsertText(plain, "formatted", 9);
  // The foundry must be the story's own one, which for a division is not that of the top document.
  Format(at, *holder->GetFoundry());
  // Checked before anything is saved, so that a later failure points to the file and not to the
  // setting of the values.
  ExpectFormatted(at);
  // The position refers into the story, so it is emptied before the story and the document are let
  // go.
  at = CTextPosition();
  ASSERT_EQ(Save(ref, format), FileStatus::kDone);
  // The story's ref goes before the document's data, and the document's own ref goes last, so
  // nothing of the first document is still held when the file is opened.
  story.Release();
  document->ReleaseOwnData();
  ref.Release();

  // Each save writes the list in the reverse order of the one read.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    CObjRef readRef = Open();
    CDocument* read = CDocument::FromRef(readRef);
    ASSERT_NE(read, nullptr);
    CDocument* readHolder = StoryDocument(*read, division);
    ASSERT_NE(readHolder, nullptr);
    // The story is looked up, not created, so a story missing from the file gives null and stops
    // the test.
    CStory* back = CStory::FromHandle(readHolder->GetFoundry()->GetObjectManager()->FindHandle(id));
    ASSERT_NE(back, nullptr);
    CTextPosition readAt;
    readAt.SetToStoryStart(*back, nullptr);
    ExpectFormatted(readAt);
    readAt = CTextPosition();
    // An equal value interned now finds the piece the file stored.
    CAlignmentOverride centred;
    // The same kind 2 that Format gave the paragraph, so the file must already hold an equal
    // piece.
    centred.SetKind(2);
    CPiecePool* pool = readHolder->GetFoundry()->GetPiecePool();
    ASSERT_NE(pool, nullptr);
    // The count is taken before the lookups. If FindOrCreatePiece made a second equal piece, the
    // list would be one longer at the end.
    const size_t listed = pool->ListPieces(CAlignmentPiece::kList).size();
    // FindEqual comes first because it creates nothing. After FindOrCreatePiece a piece would
    // exist in any case and the check would prove nothing.
    CObjRef stored = pool->FindEqual<CAlignmentPiece>(centred);
    EXPECT_FALSE(stored.IsEmpty());
    EXPECT_EQ(pool->FindOrCreatePiece<CAlignmentPiece>(centred).Handle(), stored.Handle());
    EXPECT_EQ(pool->ListPieces(CAlignmentPiece::kList).size(), listed);
    // Let go before the document releases its data, like the position above.
    stored.Release();
    // The first pass saves what it has read, so the second pass opens a file written from a loaded
    // document and not from the one built here.
    if (pass == 0) { ASSERT_EQ(Save(readRef, format), FileStatus::kDone); }
    read->ReleaseOwnData();
  }
}

// Registers the object under the name, without which a search by name could not find it. The
// object must be a CNamedTreeObject, as the cast is not checked. Paragraph styles do not come this
// way: they are registered through RegisterTextStyle.
void Name(const CObjRef& made, const char* text) {
  dynamic_cast<CNamedTreeObject*>(made.Handle()->GetObject())->SetName(text, CNamedTreeObject::Register::kYes);
}

// Named objects of the foundry, found by name in a document just opened:
// none of them is loaded yet, and no other object holds its name.
TEST_F(ParagraphFileTest, NamedObjectsAreFoundBeforeTheyLoad) {
  // The members are plain function pointers, so the lambdas in the table cannot capture and get
  // the foundry and the name as arguments.
  struct Case {
    const char* name;
    void (*make)(CFoundry&, const char*);
    CObjRef (*find)(CFoundry&, const char*);
  };
  const Case cases[] = {
      {"Kept Body",
       [](CFoundry& foundry, const char* text) {
         CObjRef made = foundry.NewParagraphStyle(false);
         CTextStyle::Of(made.Handle())->SetName(text);
         CObjRef registered;
         foundry.RegisterTextStyle(registered, made, false);
       },
       [](CFoundry& foundry, const char* text) { return foundry.FindParagraphStyle(text); }},
      {"Kept Page", [](CFoundry& foundry, const char* text) { Name(foundry.NewPageStyle(1), text); },
       [](CFoundry& foundry, const char* text) { return foundry.FindPageStyle(text); }},
      {"Kept Bag", [](CFoundry& foundry, const char* text) { Name(foundry.NewDirtBag(), text); },
       [](CFoundry& foundry, const char* text) { return foundry.FindDirtBag(text); }},
      {"Kept Heads", [](CFoundry& foundry, const char* text) { Name(foundry.NewOutlineSeq(), text); },
       [](CFoundry& foundry, const char* text) { return foundry.FindOutlineSeq(text); }},
      {"Kept Bullets",
       [](CFoundry& foundry, const char* text) {
         // This row names a bullet taken from the scheme list, where the other rows name an object
         // just made.
         Name(foundry.BulletSchemes().NextSilverBullet(foundry, CObjRef()), text);
       },
       [](CFoundry& foundry, const char* text) { return foundry.BulletSchemes().FindSilverBulletByName(text); }},
  };
  for (bool division : {false, true}) {
    SCOPED_TRACE(division ? "division" : "top document");
    CObjRef ref = CDocument::Create();
    CDocument* document = CDocument::FromRef(ref);
    ASSERT_TRUE(document->Init());
    CDocument* holder = StoryDocument(*document, division);
    ASSERT_NE(holder, nullptr);
    for (const Case& c : cases) c.make(*holder->GetFoundry(), c.name);
    ASSERT_EQ(Save(ref, ""), FileStatus::kDone);
    document->ReleaseOwnData();
    ref.Release();
    // The names must have left the atom table with the first document. If one were still there, a
    // search could succeed on that leftover and say nothing about the file.
    for (const Case& c : cases) ASSERT_EQ(FindAtom(c.name), kNoAtom) << c.name;

    CObjRef readRef = Open();
    CDocument* read = CDocument::FromRef(readRef);
    ASSERT_NE(read, nullptr);
    CDocument* readHolder = StoryDocument(*read, division);
    ASSERT_NE(readHolder, nullptr);
    for (const Case& c : cases) {
      // The ref lasts for one round only, so no found object is still held when the document
      // releases its data.
      CObjRef found = c.find(*readHolder->GetFoundry(), c.name);
      // An empty ref has no object to ask, so it becomes null here and shows below as an empty
      // name that does not match, instead of a crash.
      auto* named = found.IsEmpty() ? nullptr : dynamic_cast<CNamedTreeObject*>(found.Handle()->GetObject());
      EXPECT_EQ(named ? named->GetName() : "", c.name);
      // A name that was never given must find nothing, which rules out a search that answers any
      // object of the right class.
      EXPECT_TRUE(c.find(*readHolder->GetFoundry(), "Never Named").IsEmpty()) << c.name;
    }
    read->ReleaseOwnData();
  }
}

}  // namespace
}  // namespace scx
