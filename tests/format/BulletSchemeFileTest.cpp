// A document's bullet schemes through a saved file: the two defaults and a
// scheme of its own come back with their names, texts, levels, linked
// style and use counts, and no default is made twice. With
// SCX_BULLET_SEEDS set to a directory the saved file is stored there as a
// seed of the document fuzz target.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/BulletOverride.h"
#include "format/CharAttributeSet.h"
#include "format/SilverBullet.h"
#include "storage/ContainerSession.h"
#include "storage/NativeDocHandler.h"
#include "support/MemoryEngine.h"
#include "support/StoryRecords.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

constexpr char kPath[] = "/bullets/saved.scx";

struct SchemeFacts {
  std::string name;
  std::vector<std::string> text;
  std::vector<int> levels;
  std::string linked;
  uint32_t uses;
  bool operator==(const SchemeFacts&) const = default;
};

std::vector<SchemeFacts> FactsOf(CFoundry& foundry) {
  std::vector<SchemeFacts> all;
  CBulletSchemeList& list = foundry.BulletSchemes();
  for (CObjRef at = list.NextSilverBullet(foundry, CObjRef()); !at.IsEmpty() && all.size() < 100;
       at = list.NextSilverBullet(foundry, at)) {
    CSilverBullet* scheme = CSilverBullet::Of(at.Handle());
    SchemeFacts facts{scheme->GetName(), testing::StoryRecords(scheme->Story()), {}, {}, scheme->UseCount()};
    for (size_t level = 0; level < CSilverBullet::kLevelCount; ++level) facts.levels.push_back(scheme->Level(level));
    if (scheme->LinkedStyleAtom() != kNoAtom) facts.linked = GetAtomText(scheme->LinkedStyleAtom());
    all.push_back(facts);
  }
  return all;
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
  user.SetBulletCounted(own.Handle(), false);
  const std::vector<SchemeFacts> before = FactsOf(foundry);
  ASSERT_EQ(before.size(), 3u);
  for (const char* format : {"", CNativeDocHandler::kOldFormatName}) {
    SCOPED_TRACE(format);
    ASSERT_TRUE(IsDone(engine.Save(document, kPath, format)));
    if (const char* dir = std::getenv("SCX_BULLET_SEEDS")) {
      const auto saved = engine.fs.Contents(kPath);
      ASSERT_TRUE(saved.has_value());
      const std::string name = std::string(dir) + "/bullet_schemes_" + (format[0] ? "old" : "15");
      FILE* file = std::fopen(name.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fwrite(saved->data(), 1, saved->size(), file);
      std::fclose(file);
    }
    CObjRef read;
    ASSERT_TRUE(IsDone(engine.Open(kPath, CNativeDocHandler::kOpenRuns, read)));
    CFoundry& back = *CDocument::FromRef(read)->GetFoundry();
    EXPECT_EQ(FactsOf(back), before);
    CDocument::FromRef(read)->ReleaseOwnData();
    read.Release();
  }
  user.ReleaseCounted();
  own.Release();
  story.Release();
  CDocument::FromRef(document)->ReleaseOwnData();
  document.Release();
  EndContainerSession();
  engine.fs.Remove(kPath);
}

}  // namespace
}  // namespace scx
