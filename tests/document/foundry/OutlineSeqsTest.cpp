// The foundry's outline sequences: the default one made on request, items
// found and removed by style, copies into another foundry by name; dirt
// bags and everything else a template gives a new document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/DirtBag.h"
#include "document/foundry/Foundry.h"
#include "format/styles/ParagraphStyle.h"
#include "format/SilverBullet.h"
#include "support/ByteStream.h"
#include "text/numbering/OutlineSeq.h"

namespace scx {
namespace {

// Seq and Item give borrowed pointers to the object behind a reference. The tests assert on them
// where a lookup might have found nothing.
COutlineSeq* Seq(const CObjRef& ref) { return COutlineSeq::Of(ref.Handle()); }
COutlineSeqItem* Item(const CObjRef& ref) { return COutlineSeqItem::Of(ref.Handle()); }

// Holds two separate foundries, one as the source and the other as the target of copies. The
// helpers take the foundry as a parameter, and they turn sequences into plain strings so that
// order, style and level are compared together.
class OutlineSeqsTest : public ::testing::Test {
 protected:
  OutlineSeqsTest() {
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
    EXPECT_EQ(other.Init(nullptr), FoundryInitStatus::kOk);
  }

  // Makes, names and then registers a paragraph style. The reference returned is the one
  // RegisterTextStyle fills in, not the one first made, so callers hold the listed style.
  CObjRef Style(CFoundry& where, const char* name) {
    CObjRef made = where.NewParagraphStyle(false);
    CTextStyle::Of(made.Handle())->SetName(name);
    CObjRef listed;
    where.RegisterTextStyle(listed, made, true);
    return listed;
  }
  // A named sequence with items (style, level), added in the order given.
  CObjRef Sequence(CFoundry& where, const char* name, const std::vector<std::pair<CObjRef, uint16_t>>& items) {
    // Each new item goes to the front of the sequence, so reading it back gives the reverse of the
    // order passed in. The level is set after the item is made, as AddItemForStyle takes the style
    // alone.
    CObjRef made = where.NewOutlineSeq();
    Seq(made)->SetName(name, CNamedTreeObject::Register::kYes);
    for (const auto& [style, level] : items) Item(Seq(made)->AddItemForStyle(style.Handle()))->SetLevel(level);
    return made;
  }
  // "style:level" of each item, first to last.
  static std::vector<std::string> Items(const CObjRef& sequence) {
    // Starts from an empty reference and stops at an empty one. The style's name is read through
    // the item, so each item must have a style that is still there.
    std::vector<std::string> out;
    for (CObjRef at = Seq(sequence)->NextItem(CObjRef()); !at.IsEmpty(); at = Seq(sequence)->NextItem(at))
      out.push_back(CTextStyle::Of(Item(at)->Style())->GetName() + ":" + std::to_string(Item(at)->Level()));
    return out;
  }
  // Passes false, so that listing an empty foundry does not make the default sequence and change
  // what is being checked.
  static std::vector<std::string> Names(CFoundry& where) {
    std::vector<std::string> out;
    for (CObjRef at = where.NextOutlineSeq(CObjRef(), false); !at.IsEmpty(); at = where.NextOutlineSeq(at, false))
      out.push_back(Seq(at)->GetName());
    return out;
  }

  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
  CFoundry other;
};

// The flag matters just for an empty list at the start of a walk. With true, the first call makes
// the default sequence, a repeat returns that same one, and a step past it still ends the walk.
TEST_F(OutlineSeqsTest, AnEmptyListGetsDefaultHeadingsOnlyWhenAskedToCreate) {
  EXPECT_TRUE(foundry.NextOutlineSeq(CObjRef(), false).IsEmpty());
  CObjRef first = foundry.NextOutlineSeq(CObjRef(), true);
  ASSERT_NE(Seq(first), nullptr);
  EXPECT_EQ(Seq(first)->GetName(), "Default Headings");
  EXPECT_EQ(Seq(first)->Setting(), 1);
  EXPECT_EQ(first.Handle()->Owner(), &foundry);
  EXPECT_EQ(foundry.NextOutlineSeq(CObjRef(), true), first);
  EXPECT_TRUE(foundry.NextOutlineSeq(first, true).IsEmpty());
  EXPECT_EQ(foundry.FindOutlineSeq("Default Headings"), first);
  EXPECT_TRUE(foundry.FindOutlineSeq("Other").IsEmpty());
  foundry.RemoveOutlineSeq(first);
  EXPECT_TRUE(foundry.NextOutlineSeq(CObjRef(), false).IsEmpty());
}

TEST_F(OutlineSeqsTest, ItemsAreFoundByStyleAndLevelAndGoWithTheirStyle) {
  CObjRef heading1 = Style(foundry, "Heading 1");
  CObjRef heading2 = Style(foundry, "Heading 2");
  CObjRef title = Style(foundry, "Title");
  CObjRef seq = Sequence(foundry, "Heads", {{heading1, 1}, {title, 1}, {heading2, 2}});
  // Added as Heading 1, Title, Heading 2 and read back the other way round, since each went in at
  // the front.
  EXPECT_EQ(Items(seq), (std::vector<std::string>{"Heading 2:2", "Title:1", "Heading 1:1"}));
  // Of two items of one level the nearer the front (the later added).
  EXPECT_EQ(Item(Seq(seq)->FindItemAtLevel(1))->Style(), title.Handle());
  EXPECT_EQ(Item(Seq(seq)->FindItemForStyle(heading1.Handle()))->Level(), 1);
  // The preset text shows whether the name is written: a hit replaces it, while a miss returns
  // false and leaves it as it was.
  std::string name = "unchanged";
  EXPECT_TRUE(foundry.FindOutlineSeqOfItem("Heading 2", name));
  EXPECT_EQ(name, "Heads");
  std::string sequenceName;
  // The same question asked from the style's side must give the same sequence.
  EXPECT_TRUE(dynamic_cast<CParagraphStyle*>(CTextStyle::Of(title.Handle()))->GetOutlineSequenceName(sequenceName));
  EXPECT_EQ(sequenceName, "Heads");
  name = "unchanged";
  EXPECT_FALSE(foundry.FindOutlineSeqOfItem("Body", name));
  EXPECT_EQ(name, "unchanged");
  // Takes out the items that use the style. The style itself stays, and so do the items of other
  // styles.
  foundry.RemoveOutlineItemsFor(title.Handle());
  EXPECT_EQ(Items(seq), (std::vector<std::string>{"Heading 2:2", "Heading 1:1"}));
  // A style that goes takes its items along.
  foundry.RemoveTextStyle(heading2);
  // The style has been taken off the foundry's list, and this drops the test's own reference. Its
  // item does not keep it alive and disappears with it.
  heading2.Release();
  EXPECT_EQ(Items(seq), (std::vector<std::string>{"Heading 1:1"}));
}

TEST_F(OutlineSeqsTest, CopiesNameTheTargetsStylesAndKeepTheOrder) {
  // The style "Lost" has no namesake in the target. The source reads B, Lost, A; the copy leaves
  // out the item it cannot match and keeps the others in order, giving B:2 and A:1.
  CObjRef seq =
      Sequence(foundry, "Heads", {{Style(foundry, "A"), 1}, {Style(foundry, "Lost"), 3}, {Style(foundry, "B"), 2}});
  Seq(seq)->SetSetting(7);
  Sequence(foundry, "Second", {});
  Style(other, "A");
  Style(other, "B");
  other.CopyOutlineSeqsFrom(foundry, false);
  EXPECT_EQ(Names(other), Names(foundry));
  CObjRef copy = other.FindOutlineSeq("Heads");
  ASSERT_NE(Seq(copy), nullptr);
  EXPECT_EQ(Items(copy), (std::vector<std::string>{"B:2", "A:1"}));
  // Styles are matched by name, so the copied item points to the target's own style and not back
  // into the source.
  EXPECT_EQ(CTextStyle::Of(Item(Seq(copy)->NextItem(CObjRef()))->Style())->Foundry(), &other);
  // A new sequence starts with setting 1.
  EXPECT_EQ(Seq(copy)->Setting(), 1);
  // Without replace the namesake stays; with replace it is made again,
  // keeping its setting.
  Seq(copy)->SetSetting(5);
  // Level 9 marks the existing copy. If it survives, the copy was left alone; if B is at level 2
  // again, the items were made anew from the source.
  Item(Seq(copy)->NextItem(CObjRef()))->SetLevel(9);
  EXPECT_EQ(Seq(seq)->CopyToFoundry(other, false), copy);
  EXPECT_EQ(Items(copy), (std::vector<std::string>{"B:9", "A:1"}));
  CObjRef replaced = Seq(seq)->CopyToFoundry(other, true);
  EXPECT_NE(replaced, copy);
  EXPECT_EQ(Items(replaced), (std::vector<std::string>{"B:2", "A:1"}));
  // The three possible origins have different values: 7 in the source, 1 in a new sequence and 5
  // in the one replaced. Finding 5 shows it was carried over from the old one.
  EXPECT_EQ(Seq(replaced)->Setting(), 5);
  EXPECT_EQ(other.FindOutlineSeq("Heads"), replaced);
  // Still two sequences, so the replacement took the place of its namesake and did not join it.
  EXPECT_EQ(Names(other).size(), 2u);
}

TEST_F(OutlineSeqsTest, SequenceAndItemsReadBack) {
  BindObjectLayerCreators();
  CFoundry::BindReadingCreators();
  CObjRef style = Style(foundry, "H");
  CObjRef seq = Sequence(foundry, "Heads", {{style, 4}});
  Seq(seq)->SetSetting(3);
  testing::ByteStream stream(kCurrentFormat, &foundry);
  stream.reader = [](testing::ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  CObjRef item = Seq(seq)->NextItem(CObjRef());
  // The item, its style, the sequence and the holder of its items are each written as a record of
  // their own, since a sequence stores references to its parts.
  ASSERT_EQ(Item(item)->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(CTextStyle::Of(style.Handle())->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(Seq(seq)->Write(stream, WriteForm::kRecord), kStreamOk);
  // Every object the records name is written: a reference to one missing
  // from the file stays pending.
  ASSERT_EQ(Seq(seq)->ItemsHolder()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);

  CFoundry read;
  ASSERT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
  // Records are now read on behalf of the new foundry, and it needs the stream attached to load an
  // object when its handle is asked for.
  stream.SetStreamOwner(&read);
  read.SetObjectStream(&stream);
  // Loaded from the sequence down, as a document's objects load.
  CObjRef seqBack(read.GetObjectManager()->FindOrCreateHandle(seq.Handle()->Id(), &read));
  ASSERT_NE(Seq(seqBack), nullptr);
  EXPECT_TRUE(Seq(seqBack)->ReadOk());
  EXPECT_EQ(Seq(seqBack)->GetName(), "Heads");
  EXPECT_EQ(Seq(seqBack)->Setting(), 3);
  CObjRef itemBack = Seq(seqBack)->NextItem(CObjRef());
  ASSERT_NE(Item(itemBack), nullptr);
  // The ids tie the loaded objects to the stored ones, so the item must come back under the id it
  // was written with.
  EXPECT_EQ(itemBack.Handle()->Id(), item.Handle()->Id());
  EXPECT_EQ(Item(itemBack)->Level(), 4);
  ASSERT_NE(CTextStyle::Of(Item(itemBack)->Style()), nullptr);
  EXPECT_EQ(CTextStyle::Of(Item(itemBack)->Style())->GetName(), "H");
  // Detaches the foundry from the stream once the checks that may still load objects are done.
  read.SetObjectStream(nullptr);
}

TEST_F(OutlineSeqsTest, ATemplateGivesSchemesStylesBagsAndSequencesInOrder) {
  CObjRef older = foundry.NewDirtBag();
  static_cast<CDirtBag*>(older.Handle()->GetObject())->SetName("Older", CNamedTreeObject::Register::kYes);
  // Three bytes of content, so the copied bag can be checked for its data as well as its name.
  static_cast<CDirtBag*>(older.Handle()->GetObject())->Append("abc", 3);
  CObjRef newer = foundry.NewDirtBag();
  static_cast<CDirtBag*>(newer.Handle()->GetObject())->SetName("Newer", CNamedTreeObject::Register::kYes);
  CObjRef heading = Style(foundry, "Heading");
  Sequence(foundry, "Heads", {{heading, 1}});
  // Called for its effect: the template must already have the endnote style for it to be passed
  // on.
  foundry.GetEndnoteStyle();

  CFoundry made;
  // Called on the template, with the new foundry as the argument. That foundry has had no Init
  // call of its own, unlike the targets in the other tests.
  ASSERT_EQ(foundry.InitFromTemplate(made, nullptr), FoundryInitStatus::kOk);
  std::vector<std::string> bags;
  for (CObjRef at = made.NextDirtBag(CObjRef()); !at.IsEmpty(); at = made.NextDirtBag(at))
    bags.push_back(static_cast<CDirtBag*>(at.Handle()->GetObject())->GetName());
  // The bag made last comes first in the template, and the copy has to keep that order and not
  // turn it round.
  EXPECT_EQ(bags, (std::vector<std::string>{"Newer", "Older"}));
  EXPECT_EQ(static_cast<CDirtBag*>(made.FindDirtBag("Older").Handle()->GetObject())->GetSize(), 3u);
  CObjRef heads = made.FindOutlineSeq("Heads");
  ASSERT_NE(Seq(heads), nullptr);
  // The item survives because the style "Heading" was there to match when the sequence was copied.
  // Styles must therefore come before sequences, or the item would be left out.
  EXPECT_EQ(Items(heads), (std::vector<std::string>{"Heading:1"}));
  // The endnote style came with its template scheme, which lives here.
  auto* endnote = dynamic_cast<CParagraphStyle*>(CTextStyle::Of(made.FindParagraphStyle("Endnote").Handle()));
  ASSERT_NE(endnote, nullptr);
  CSilverBullet* scheme = CSilverBullet::Of(endnote->GetBulletOverride().Scheme());
  ASSERT_NE(scheme, nullptr);
  // Both the scheme and its story must belong to the new foundry. A style still pointing to the
  // template's scheme would pass the checks by name but fail here.
  EXPECT_EQ(scheme->Handle()->Owner(), &made);
  EXPECT_NE(scheme->Story(), nullptr);
  EXPECT_EQ(scheme->Story()->Owner(), &made);
  // The two default schemes were made in the template and copied.
  EXPECT_FALSE(made.BulletSchemes().FindSilverBulletByName("Default Outline").IsEmpty());
  EXPECT_FALSE(made.BulletSchemes().FindSilverBulletByName("Legal Numbering").IsEmpty());
}

}  // namespace
}  // namespace scx
