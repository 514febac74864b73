// A document's bullet schemes: the two default schemes and their texts,
// use counts kept by the bullets that name them, discarding, and finding
// or copying a scheme's counterpart in another document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "format/overrides/BulletOverride.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/styles/ParagraphStyle.h"
#include "format/SilverBullet.h"
#include "support/StoryRecords.h"
#include "text/Story.h"
#include "text/TextElementKind.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

CSilverBullet* Scheme(const CObjRef& ref) { return CSilverBullet::Of(ref.Handle()); }

// The story's text with "#kl" for a number of kind k at level l.
std::string Text(CObjectHandle* story) {
  std::string out;
  for (const std::string& record : testing::StoryRecords(story)) {
    if (record.size() > 1 && record[0] == '#') {
      // "#k,0,l,0"
      size_t first = record.find(',');
      size_t second = record.find(',', first + 1);
      size_t third = record.find(',', second + 1);
      out += "#" + record.substr(1, first - 1) + record.substr(second + 1, third - second - 1);
    } else {
      out += record;
    }
  }
  return out;
}

class BulletSchemesTest : public ::testing::Test {
 protected:
  BulletSchemesTest() {
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
    EXPECT_EQ(other.Init(nullptr), FoundryInitStatus::kOk);
  }
  // A scheme of the foundry whose text is the given characters.
  CObjRef Made(CFoundry& where, const char* text, const char* name = nullptr) {
    CObjRef story = where.NewStory();
    CTextPosition at;
    at.SetToStoryStart(*CStory::FromHandle(story.Handle()), nullptr);
    at.InsertText(CCharAttributeSet(), text, static_cast<uint16_t>(std::string(text).size()));
    CObjRef scheme = where.BulletSchemes().AddSilverBullet(where, story);
    if (name) Scheme(scheme)->SetName(name, CNamedTreeObject::Register::kYes);
    return scheme;
  }
  size_t Count(CFoundry& where) {
    size_t n = 0;
    for (CObjRef at = where.BulletSchemes().NextSilverBullet(where, CObjRef()); !at.IsEmpty();
         at = where.BulletSchemes().NextSilverBullet(where, at))
      ++n;
    return n;
  }

  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
  CFoundry other;
};

TEST_F(BulletSchemesTest, TheDefaultSchemesAreMadeOnFirstUse) {
  ASSERT_TRUE(foundry.BulletSchemes().IsEmpty());
  CObjRef first = foundry.BulletSchemes().NextSilverBullet(foundry, CObjRef());
  EXPECT_EQ(Scheme(first)->GetName(), "Legal Numbering");
  CObjRef second = foundry.BulletSchemes().NextSilverBullet(foundry, first);
  EXPECT_EQ(Scheme(second)->GetName(), "Default Outline");
  EXPECT_TRUE(foundry.BulletSchemes().NextSilverBullet(foundry, second).IsEmpty());
  EXPECT_EQ(Text(Scheme(first)->Story()), "#11.#12.#13.#14.#15.#16.#17.#18.#19");
  EXPECT_EQ(Text(Scheme(second)->Story()), "#41.#22.#13.#54.#35.#16)#57)#38)(#19)");
  EXPECT_EQ(Scheme(first)->Level(0), 0);
  for (size_t level = 1; level < 10; ++level) EXPECT_EQ(Scheme(second)->Level(level), 1) << level;
  // The level masks ride in the text attributes of each level's text.
  CTextPosition at;
  at.SetToStoryStart(*CStory::FromHandle(Scheme(first)->Story()), nullptr);
  at.NextRecord();
  CCharAttributeSet attributes;
  at.GetCharAttributes(attributes, true);
  CTextAttributes plain;
  attributes.textAttributes.GetValues(plain);
  EXPECT_EQ(plain.number, 0x3);
  EXPECT_EQ(Count(foundry), 2u);
  EXPECT_EQ(Scheme(first)->GetHighestLevel(), 9);
  EXPECT_EQ(Scheme(first)->GetLowestLevel(), 1);
  CObjRef textOnly = Made(foundry, "*");
  EXPECT_EQ(Scheme(textOnly)->GetHighestLevel(), 0);
  EXPECT_EQ(Scheme(textOnly)->GetLowestLevel(), 10);
  // The linked style is the foundry's paragraph style of the name.
  CObjRef heading = foundry.NewParagraphStyle(false);
  CTextStyle::Of(heading.Handle())->SetName("Heading");
  CObjRef listed;
  foundry.RegisterTextStyle(listed, heading, true);
  Scheme(textOnly)->SetLinkedStyleName("Heading");
  EXPECT_EQ(Scheme(textOnly)->GetLinkedStyle(), heading);
  Scheme(textOnly)->SetLinkedStyleName("Missing");
  EXPECT_TRUE(Scheme(textOnly)->GetLinkedStyle().IsEmpty());
}

TEST_F(BulletSchemesTest, OnlyTheMissingDefaultIsMade) {
  Made(foundry, "x", "Legal Numbering");
  EXPECT_EQ(Count(foundry), 2u);
  EXPECT_EQ(Text(Scheme(foundry.BulletSchemes().FindSilverBulletByName("Legal Numbering"))->Story()), "x");
}

TEST_F(BulletSchemesTest, UseCountsDecideWhenASchemeLeavesItsList) {
  CObjRef unnamed = Made(foundry, "*");
  CObjRef named = Made(foundry, "-", "Dash");
  {
    CBulletOverride a, b;
    a.SetBulletCounted(named.Handle(), false);
    b.SetBulletCounted(named.Handle(), false);
    EXPECT_EQ(Scheme(named)->UseCount(), 2u);
    Scheme(named)->Discard();
    EXPECT_FALSE(foundry.BulletSchemes().FindSilverBulletByName("Dash").IsEmpty());
    EXPECT_TRUE(Scheme(named)->Flags() & CSilverBullet::kDiscarded);
    a.ReleaseCounted();
    EXPECT_FALSE(foundry.BulletSchemes().FindSilverBulletByName("Dash").IsEmpty());
    b.ReleaseCounted();
    // Discarded and out of use: gone.
    EXPECT_TRUE(foundry.BulletSchemes().FindSilverBulletByName("Dash").IsEmpty());
    CBulletOverride c;
    c.SetBulletCounted(unnamed.Handle(), false);
    c.ReleaseCounted();
  }
  EXPECT_TRUE(foundry.BulletSchemes().FindMatchingSilverBullet(*Scheme(unnamed)).IsEmpty());
}

TEST_F(BulletSchemesTest, CounterpartsAreMatchedByNameOrByContent) {
  CObjRef named = Made(foundry, "-", "Dash");
  Scheme(named)->SetLevelBits(2, 1);
  CObjRef there = Made(other, "=", "Dash");
  CObjRef unnamed = Made(foundry, "*");
  CObjRef equal = Made(other, "*");
  size_t before = Count(other);
  // A named scheme takes the namesake, refreshed only when asked.
  EXPECT_EQ(Scheme(named)->GetCounterpartIn(other, false), there);
  EXPECT_EQ(Text(Scheme(there)->Story()), "=");
  EXPECT_EQ(Scheme(named)->GetCounterpartIn(other, true), there);
  EXPECT_EQ(Text(Scheme(there)->Story()), "-");
  EXPECT_EQ(Scheme(there)->Level(2), 1);
  EXPECT_EQ(Scheme(there)->Story()->Owner(), &other);
  // An unnamed one finds an equal scheme rather than listing a copy.
  EXPECT_EQ(Scheme(unnamed)->GetCounterpartIn(other, true), equal);
  EXPECT_EQ(Count(other), before);
  // Copying every scheme: the defaults come along, nothing twice.
  other.CopyBulletSchemesFrom(foundry, true);
  EXPECT_EQ(Count(other), Count(foundry));
}

}  // namespace
}  // namespace scx
