// A document's bullet schemes through a saved file: the two defaults and a
// scheme of its own come back with their names, texts, levels, linked
// style and use counts, and no default is made twice; outline sequences
// come back with their items' styles and levels, and a numbering hint with
// its paragraph and entries. With SCX_BULLET_SEEDS set to a directory the
// saved files are stored there as seeds of the document fuzz target.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/object/ObjectManager.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/overrides/BulletOverride.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/overrides/NumberingOverride.h"
#include "format/SilverBullet.h"
#include "format/styles/TextStyle.h"
#include "storage/ContainerSession.h"
#include "storage/NativeDocHandler.h"
#include "support/MemoryEngine.h"
#include "support/StoryRecords.h"
#include "text/numbering/NumberingHint.h"
#include "text/numbering/OutlineSeq.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Both formats are saved to this one path in the engine's memory file system, each save replacing
// the last, and the tests remove it at the end.
constexpr char kPath[] = "/bullets/saved.scx";

// A scheme reduced to plain values, so that schemes of two documents can be compared without
// sharing objects. The defaulted comparison covers every field, so a field added here is checked
// at once.
struct SchemeFacts {
  std::string name;
  std::vector<std::string> text;
  std::vector<int> levels;
  std::string linked;
  uint32_t uses;
  bool operator==(const SchemeFacts&) const = default;
};

// Lists the schemes in list order, so comparing two results also checks that the order survived.
// The limit of 100 ends the walk if a damaged list should run in a circle.
std::vector<SchemeFacts> FactsOf(CFoundry& foundry) {
  std::vector<SchemeFacts> all;
  CBulletSchemeList& list = foundry.BulletSchemes();
  for (CObjRef at = list.NextSilverBullet(foundry, CObjRef()); !at.IsEmpty() && all.size() < 100;
       at = list.NextSilverBullet(foundry, at)) {
    CSilverBullet* scheme = CSilverBullet::Of(at.Handle());
    SchemeFacts facts{scheme->GetName(), testing::StoryRecords(scheme->Story()), {}, {}, scheme->UseCount()};
    for (size_t level = 0; level < CSilverBullet::kLevelCount; ++level) facts.levels.push_back(scheme->Level(level));
    // A scheme without a linked style leaves the text empty, which avoids asking for the text of
    // kNoAtom.
    if (scheme->LinkedStyleAtom() != kNoAtom) facts.linked = GetAtomText(scheme->LinkedStyleAtom());
    all.push_back(facts);
  }
  return all;
}

// Stores the saved file as a seed when asked to.
void KeepAsSeed(testing::MemoryEngine& engine, const std::string& name) {
  // Without the variable nothing is written, so an ordinary run leaves the disk alone.
  const char* dir = std::getenv("SCX_BULLET_SEEDS");
  if (!dir) return;
  // The bytes come from the engine's memory file system, so this has to be called after a
  // successful save. A failed ASSERT in here leaves this function and marks the test failed, but
  // the caller goes on.
  const auto saved = engine.fs.Contents(kPath);
  ASSERT_TRUE(saved.has_value());
  FILE* file = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(saved->data(), 1, saved->size(), file);
  std::fclose(file);
}

TEST(BulletSchemeFileTest, SchemesComeBackFromASavedFile) {
  testing::MemoryEngine& engine = testing::MemoryEngine::Get();
  CObjRef document = CDocument::Create();
  CDocument::FromRef(document)->Init();
  CFoundry& foundry = *CDocument::FromRef(document)->GetFoundry();
  CObjRef story = foundry.NewStory();
  CTextPosition at;
  at.SetToStoryStart(*CStory::FromHandle(story.Handle()), nullptr);
  at.InsertText(CCharAttributeSet(), "->", 2);
  CObjRef own = foundry.BulletSchemes().AddSilverBullet(foundry, story);
  CSilverBullet* scheme = CSilverBullet::Of(own.Handle());
  scheme->SetName("Arrow", CNamedTreeObject::Register::kYes);
  scheme->SetLevelBits(4, 0x0A);
  scheme->SetLinkedStyleName("Heading 4");
  CBulletOverride user;
  // Gives the scheme a use before the facts are taken, so that a count of 1 has to come back from
  // the file and not just zeros.
  user.SetBulletCounted(own.Handle(), false);
  const std::vector<SchemeFacts> before = FactsOf(foundry);
  // Two defaults plus "Arrow". Since the list read back must equal this one, a default made a
  // second time would show up as a fourth entry.
  ASSERT_EQ(before.size(), 3u);
  // The empty name saves in the current format, the other in the old one; each file is read back
  // and held to the same facts.
  for (const char* format : {"", CNativeDocHandler::kOldFormatName}) {
    SCOPED_TRACE(format);
    ASSERT_TRUE(IsDone(engine.Save(document, kPath, format)));
    KeepAsSeed(engine, std::string("bullet_schemes_") + (format[0] ? "old" : "15"));
    CObjRef read;
    ASSERT_TRUE(IsDone(engine.Open(kPath, CNativeDocHandler::kOpenRuns, read)));
    CFoundry& back = *CDocument::FromRef(read)->GetFoundry();
    EXPECT_EQ(FactsOf(back), before);
    // The document that was read lets go of its own data before the last reference to it is
    // released, and this happens in each round so that the next save and open start without it.
    CDocument::FromRef(read)->ReleaseOwnData();
    read.Release();
  }
  // The use and the references into the document are given up first, then the document's own data,
  // then the document, and the session is ended last.
  user.ReleaseCounted();
  own.Release();
  story.Release();
  CDocument::FromRef(document)->ReleaseOwnData();
  document.Release();
  EndContainerSession();
  engine.fs.Remove(kPath);
}

// Items as (style name, level), front first.
std::vector<std::pair<std::string, uint16_t>> ItemsOf(const COutlineSeq& sequence) {
  std::vector<std::pair<std::string, uint16_t>> items;
  for (CObjRef at = sequence.NextItem(CObjRef()); !at.IsEmpty() && items.size() < 100; at = sequence.NextItem(at)) {
    COutlineSeqItem* item = COutlineSeqItem::Of(at.Handle());
    CTextStyle* style = item->Style() ? CTextStyle::Of(item->Style()) : nullptr;
    items.emplace_back(style ? style->GetName() : "<none>", item->Level());
  }
  return items;
}

TEST(BulletSchemeFileTest, SequencesAndHintsComeBackFromASavedFile) {
  testing::MemoryEngine& engine = testing::MemoryEngine::Get();
  CObjRef document = CDocument::Create();
  CDocument::FromRef(document)->Init();
  CFoundry& foundry = *CDocument::FromRef(document)->GetFoundry();
  std::vector<CObjRef> styles;
  for (const char* name : {"Part", "Chapter"}) {
    CObjRef made = foundry.NewParagraphStyle(false);
    CTextStyle::Of(made.Handle())->SetName(name);
    // The slot is added first because RegisterTextStyle is handed a reference to fill, and the
    // items below are made from what is in that slot.
    styles.emplace_back();
    foundry.RegisterTextStyle(styles.back(), made, true);
  }
  CObjRef sequence = foundry.NewOutlineSeq();
  COutlineSeq* made = COutlineSeq::Of(sequence.Handle());
  made->SetName("Book", CNamedTreeObject::Register::kYes);
  for (size_t i = 0; i < styles.size(); ++i) {
    // Levels start at 3, so "Part" gets 3 and "Chapter" 4. Values that differ from each other and
    // from zero reveal a level that was lost or swapped.
    COutlineSeqItem::Of(made->AddItemForStyle(styles[i].Handle()).Handle())->SetLevel(static_cast<uint16_t>(i + 3));
  }
  CObjRef story = foundry.NewStory();
  CParagraph* paragraph = CStory::FromHandle(story.Handle())->FirstParagraph();
  // The paragraph's own numbering and bullet.
  CObjRef legal = foundry.BulletSchemes().NextSilverBullet(foundry, CObjRef());
  ASSERT_FALSE(legal.IsEmpty());
  const std::string schemeName = CSilverBullet::Of(legal.Handle())->GetName();
  CNumberingOverride numbering;
  numbering.SetSchemeLevel(2);
  paragraph->SetNumbering(numbering);
  {
    CBulletOverride bullet;
    bullet.SetBullet(legal.Handle(), false);
    // SetBullet stores the scheme but does not mark it as set; without this bit the paragraph
    // would have no bullet of its own to save.
    bullet.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
    paragraph->SetBullet(bullet);
  }
  CObjRef hint = CNumberingHint::Create(&foundry);
  CNumberingHint::Of(hint.Handle())->SetParagraph(paragraph->Handle());
  // The entry refers to the same paragraph as the hint itself, so two separate references to one
  // object have to be restored, along with the key 7.
  CNumberingHint::Of(hint.Handle())->SetEntry(0, paragraph->Handle(), 7);
  // Layouts keep hints; until then the foundry's held objects store it.
  foundry.AddNamedObject(hint);
  // The id is noted before saving because it also identifies the paragraph in the document read
  // back, where the handle is a different one.
  const CObjectId paragraphId = paragraph->Handle()->Id();
  using Items = std::vector<std::pair<std::string, uint16_t>>;
  // The list starts with "Chapter", the style added last. Checking this before the save keeps a
  // wrong setup from being taken for a fault in the file.
  ASSERT_EQ(ItemsOf(*made), (Items{{"Chapter", 4}, {"Part", 3}}));
  for (const char* format : {"", CNativeDocHandler::kOldFormatName}) {
    SCOPED_TRACE(format);
    ASSERT_TRUE(IsDone(engine.Save(document, kPath, format)));
    KeepAsSeed(engine, std::string("outline_") + (format[0] ? "old" : "15"));
    CObjRef read;
    ASSERT_TRUE(IsDone(engine.Open(kPath, CNativeDocHandler::kOpenRuns, read)));
    CFoundry& back = *CDocument::FromRef(read)->GetFoundry();
    CObjRef found = back.FindOutlineSeq("Book");
    ASSERT_FALSE(found.IsEmpty());
    EXPECT_EQ(ItemsOf(*COutlineSeq::Of(found.Handle())), (Items{{"Chapter", 4}, {"Part", 3}}));
    // The hint was added without a name, so it is looked up with a null name.
    CObjRef heldBack = back.FindHeldObjectByName(nullptr);
    CNumberingHint* hintBack = CNumberingHint::Of(heldBack.Handle());
    ASSERT_NE(hintBack, nullptr);
    CObjectHandle* paragraphBack = back.GetObjectManager()->FindHandle(paragraphId);
    ASSERT_NE(paragraphBack, nullptr);
    // Comparing handles proves that the hint points at the restored paragraph itself and not at a
    // second copy of it.
    EXPECT_EQ(hintBack->Paragraph(), paragraphBack);
    EXPECT_EQ(hintBack->Entry(0).Paragraph(), paragraphBack);
    EXPECT_EQ(hintBack->Entry(0).key, 7);
    CParagraph* para = CParagraph::FromHandle(paragraphBack);
    ASSERT_NE(para, nullptr);
    CNumberingOverride numberingBack;
    ASSERT_TRUE(para->GetLocalNumbering(numberingBack));
    EXPECT_EQ(numberingBack.schemeLevel, 2);
    {
      // The bullet's count on its scheme goes before the document does.
      CBulletOverride bulletBack;
      ASSERT_TRUE(para->GetLocalBullet(bulletBack));
      ASSERT_NE(bulletBack.Scheme(), nullptr);
      EXPECT_EQ(CSilverBullet::Of(bulletBack.Scheme())->GetName(), schemeName);
    }
    // References into the document that was read are dropped before its data is, as is done for
    // the original document below.
    found.Release();
    heldBack.Release();
    CDocument::FromRef(read)->ReleaseOwnData();
    read.Release();
  }
  hint.Release();
  legal.Release();
  story.Release();
  sequence.Release();
  styles.clear();
  CDocument::FromRef(document)->ReleaseOwnData();
  document.Release();
  EndContainerSession();
  engine.fs.Remove(kPath);
}

}  // namespace
}  // namespace scx
