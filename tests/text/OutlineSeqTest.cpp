// Outline sequences: item levels taken from the style's own numbering, the
// 'NOSq' and 'OSIt' record bytes, and what a damaged file gives: an item
// naming something other than a paragraph style, an item chain closing on
// itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "format/styles/CharacterStyle.h"
#include "format/overrides/NumberingOverride.h"
#include "format/styles/ParagraphStyle.h"
#include "support/ByteStream.h"
#include "text/numbering/OutlineSeq.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Cat;
using Bytes = std::vector<uint8_t>;

COutlineSeq* Seq(const CObjRef& ref) { return COutlineSeq::Of(ref.Handle()); }
COutlineSeqItem* Item(const CObjRef& ref) { return COutlineSeqItem::Of(ref.Handle()); }

// Members are built in declaration order and destroyed in reverse. The atom table is therefore up
// before the defaults and the foundries, and the stream goes before the foundries that may point
// to it.
class OutlineSeqTest : public ::testing::Test {
 protected:
  // Creators are bound before a foundry is initialised. The foundry named read is left out here
  // because ReadBack initialises it.
  OutlineSeqTest() {
    BindObjectLayerCreators();
    CFoundry::BindReadingCreators();
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
    EXPECT_EQ(other.Init(nullptr), FoundryInitStatus::kOk);
  }

  // Names the style before registering it, and answers the ref that RegisterTextStyle fills in
  // rather than the one made, so that a test works on the style the foundry lists. Passing false
  // for paragraph gives the wrong kind of style on purpose.
  CObjRef Style(CFoundry& where, const char* name, bool paragraph = true) {
    CObjRef made = paragraph ? where.NewParagraphStyle(false) : where.NewCharacterStyle();
    CTextStyle::Of(made.Handle())->SetName(name);
    CObjRef listed;
    where.RegisterTextStyle(listed, made, true);
    return listed;
  }
  CObjRef Sequence(const char* name) {
    CObjRef made = foundry.NewOutlineSeq();
    Seq(made)->SetName(name, CNamedTreeObject::Register::kYes);
    return made;
  }
  // Steps from an empty ref, which asks for the first item, until an empty ref comes back.
  static std::vector<CObjectHandle*> Walk(const CObjRef& sequence) {
    std::vector<CObjectHandle*> out;
    // The limit of 10 turns a loop that was not cut into a failed comparison instead of an endless
    // test. It must stay above the longest chain walked here, which has nine items.
    for (CObjRef at = Seq(sequence)->NextItem(CObjRef()); !at.IsEmpty() && out.size() < 10;
         at = Seq(sequence)->NextItem(at))
      out.push_back(at.Handle());
    return out;
  }
  // Encodes a reference on a scratch stream. The main stream's stamps are copied first so that the
  // bytes can be compared with those inside a record.
  Bytes Ref(const CObjectHandle* handle) {
    ByteStream refs(kCurrentFormat);
    refs.stamps = stream.stamps;
    refs.WriteRef(handle);
    return refs.WriteBody();
  }
  // The record's last bytes, the size of the expected tail.
  static Bytes Tail(const ByteStream& written, size_t size) {
    // Looks at the last record only, so a test must check a tail before it writes the next object.
    const Bytes& body = written.records.back().body;
    // A body shorter than the tail is answered whole. The comparison then fails, where the
    // subtraction would have given an iterator before the beginning.
    return size <= body.size() ? Bytes(body.end() - static_cast<std::ptrdiff_t>(size), body.end()) : body;
  }
  // Reads the records back into a fresh foundry and answers the object of
  // the id there.
  CObjRef ReadBack(const CObjectHandle* written) {
    // Initialises the foundry, so a test calls this once. The stream gets its new owner and its
    // reader before the foundry is given the stream, since the object asked for by id is filled
    // from there.
    EXPECT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
    stream.SetStreamOwner(&read);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    read.SetObjectStream(&stream);
    return CObjRef(read.GetObjectManager()->FindOrCreateHandle(written->Id(), &read));
  }

  // The comma expression runs InitAtomTable as a member initialiser, ahead of the members below,
  // which a call in the constructor's body could not do.
  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
  CFoundry other;
  CFoundry read;
  ByteStream stream{kCurrentFormat, &foundry};
};

TEST_F(OutlineSeqTest, AnItemTakesTheLevelThatItsStylesOwnNumberingSets) {
  struct Case {
    const char* name;
    bool setLevel;
    bool setSchemeLevel;
    uint16_t expected;
  };
  // The second row sets a scheme level of 3 and still expects 0: a scheme level does not stand in
  // for the level. The numbers 4 and 3 differ so that a mix-up would show in the result.
  const Case cases[] = {
      {"level 4", true, false, 4},
      {"scheme level only", false, true, 0},
      {"nothing", false, false, 0},
  };
  CObjRef seq = Sequence("Heads");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CObjRef style = Style(foundry, c.name);
    CNumberingOverride numbering;
    if (c.setLevel) numbering.SetLevel(4);
    if (c.setSchemeLevel) numbering.SetSchemeLevel(3);
    // The numbering is put on the style before the item is added, so that it is there for
    // AddItemForStyle to take the level from.
    dynamic_cast<CParagraphStyle*>(CTextStyle::Of(style.Handle()))->SetNumbering(numbering);
    CObjRef item = Seq(seq)->AddItemForStyle(style.Handle());
    ASSERT_NE(Item(item), nullptr);
    EXPECT_EQ(Item(item)->Level(), c.expected);
    EXPECT_EQ(Seq(seq)->FindItemForStyle(style.Handle()), item);
  }
  // The level set on the based-on style is not the style's own.
  CObjRef base = Style(foundry, "Base");
  CNumberingOverride level2;
  level2.SetLevel(2);
  dynamic_cast<CParagraphStyle*>(CTextStyle::Of(base.Handle()))->SetNumbering(level2);
  CObjRef derived = Style(foundry, "Derived");
  CTextStyle::Of(derived.Handle())->SetBasedOn(base.Handle());
  // Base has level 2 and Derived sets no numbering, so 0 is expected here and a 2 would mean that
  // the lookup followed the based-on link.
  EXPECT_EQ(Item(Seq(seq)->AddItemForStyle(derived.Handle()))->Level(), 0);
}

TEST_F(OutlineSeqTest, ACopyWithoutNamesakeStylesHasNoItems) {
  CObjRef seq = Sequence("Heads");
  Item(Seq(seq)->AddItemForStyle(Style(foundry, "A").Handle()))->SetLevel(1);
  Item(Seq(seq)->AddItemForStyle(Style(foundry, "B").Handle()))->SetLevel(2);
  // The target foundry has a style of its own, but none called A or B, so neither item finds a
  // namesake to point to.
  Style(other, "Unrelated");
  CObjRef copy = Seq(seq)->CopyToFoundry(other, false);
  ASSERT_NE(Seq(copy), nullptr);
  EXPECT_EQ(Seq(copy)->GetName(), "Heads");
  EXPECT_TRUE(Seq(copy)->NextItem(CObjRef()).IsEmpty());
  // The copy is also listed under its name in the target, with no registering call made here.
  EXPECT_EQ(other.FindOutlineSeq("Heads"), copy);
}

TEST_F(OutlineSeqTest, RecordsEndWithTheirFieldsAndReadBackEqual) {
  CObjRef style = Style(foundry, "H");
  CObjRef seq = Sequence("Heads");
  CObjRef item = Seq(seq)->AddItemForStyle(style.Handle());
  Item(item)->SetLevel(3);
  ASSERT_EQ(Seq(seq)->Write(stream, WriteForm::kRecord), kStreamOk);
  // The tail is the reference to the items holder and four more bytes. Their leading 1 is the
  // value that Setting() answers after the read below.
  EXPECT_EQ(Tail(stream, Ref(Seq(seq)->ItemsHolder()).size() + 4), Cat({Ref(Seq(seq)->ItemsHolder()), {1, 0, 0, 0}}));
  ASSERT_EQ(Item(item)->Write(stream, WriteForm::kRecord), kStreamOk);
  EXPECT_EQ(Tail(stream, Ref(style.Handle()).size() + 4), Cat({Ref(style.Handle()), {3, 0, 0, 0}}));
  // The style and the items holder are written too, because the read follows references by id:
  // from the sequence through its holder to the item, and from there to the style. They come after
  // the tail checks, which need the last record.
  ASSERT_EQ(CTextStyle::Of(style.Handle())->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(Seq(seq)->ItemsHolder()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);

  CObjRef back = ReadBack(seq.Handle());
  ASSERT_NE(Seq(back), nullptr);
  EXPECT_TRUE(Seq(back)->ReadOk());
  EXPECT_EQ(Seq(back)->Setting(), 1);
  CObjRef itemBack = Seq(back)->NextItem(CObjRef());
  ASSERT_NE(Item(itemBack), nullptr);
  EXPECT_EQ(Item(itemBack)->Level(), 3);
  ASSERT_NE(Item(itemBack)->Style(), nullptr);
  // Ids are compared, not handles, since the two styles live in different foundries.
  EXPECT_EQ(Item(itemBack)->Style()->Id(), style.Handle()->Id());
  // The stream is destroyed before this foundry, so the foundry must let go of it first.
  read.SetObjectStream(nullptr);
}

TEST_F(OutlineSeqTest, AnItemNamingAnythingButAParagraphStyleHasNoStyle) {
  CObjRef character = Style(foundry, "C", false);
  CObjRef seq = Sequence("Heads");
  // The item is still made for a character style. It just answers no style and cannot be found by
  // that one.
  CObjRef item = Seq(seq)->AddItemForStyle(character.Handle());
  ASSERT_NE(Item(item), nullptr);
  EXPECT_EQ(Item(item)->Style(), nullptr);
  EXPECT_TRUE(Seq(seq)->FindItemForStyle(character.Handle()).IsEmpty());
  // A file whose item names the sequence: read as no style, written as none.
  Item(item)->SetHeld(seq.Handle());
  ASSERT_EQ(Item(item)->Write(stream, WriteForm::kRecord), kStreamOk);
  EXPECT_EQ(Tail(stream, Ref(nullptr).size() + 4), Cat({Ref(nullptr), {0, 0, 0, 0}}));
  // Writing drops the wrong reference, so the damage has to be put into the bytes by hand. This
  // happens while the item's record is still the last one.
  Bytes& body = stream.records.back().body;
  const Bytes none = Cat({Ref(nullptr), {0, 0, 0, 0}});
  const Bytes self = Cat({Ref(seq.Handle()), {0, 0, 0, 0}});
  // The two references may differ in length, so the old tail is removed by its own size and the
  // new one appended, rather than overwritten in place.
  body.erase(body.end() - static_cast<std::ptrdiff_t>(none.size()), body.end());
  body.insert(body.end(), self.begin(), self.end());
  // With these records present, the item's reference leads to a real object of the wrong kind
  // instead of to nothing.
  ASSERT_EQ(Seq(seq)->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(Seq(seq)->ItemsHolder()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
  CObjRef back = ReadBack(item.Handle());
  ASSERT_NE(Item(back), nullptr);
  // Held() answers the reference as it was read, while Style() answers null for it because it
  // names no paragraph style.
  EXPECT_EQ(Item(back)->Held()->Id(), seq.Handle()->Id());
  EXPECT_EQ(Item(back)->Style(), nullptr);
  read.SetObjectStream(nullptr);
}

TEST_F(OutlineSeqTest, AnItemChainClosingOnItselfIsCutWhereItCloses) {
  CObjRef seq = Sequence("Heads");
  CObjRef a = Seq(seq)->AddItemForStyle(Style(foundry, "A").Handle());
  CObjRef b = Seq(seq)->AddItemForStyle(Style(foundry, "B").Handle());
  CObjRef c = Seq(seq)->AddItemForStyle(Style(foundry, "C").Handle());  // c, b, a
  // The last links back to the second, as a damaged file may have it.
  Item(a)->SetNext(b.Handle());
  // Uncut, the chain would run c, b, a, b, a and on to the limit of Walk. The walk itself changes
  // the chain: the next check finds the last item's link gone.
  EXPECT_EQ(Walk(seq), (std::vector<CObjectHandle*>{c.Handle(), b.Handle(), a.Handle()}));
  EXPECT_EQ(Item(a)->NextHandle(), nullptr);
  // No item has level 7, so the search has to run to the end of the chain and stop there.
  EXPECT_TRUE(Seq(seq)->FindItemAtLevel(7).IsEmpty());
}

// The one-walk listing keeps every item once whatever the loop's length and
// where it closes, and leaves the chain cut as the stepwise walk does.
TEST_F(OutlineSeqTest, ItemsInOrderListsEachItemOnceAndCutsALoop) {
  const char* names[] = {"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"};
  std::vector<CObjRef> styles;
  for (const char* name : names) styles.push_back(Style(foundry, name));
  // With length 3, the last item links to item 0, to item 1, to itself as item 2, and for 3 to
  // nothing. Lengths 1 to 9 give 54 chains in all.
  for (size_t length = 1; length <= styles.size(); ++length) {
    // Back to item `to`, or no loop for to == length.
    for (size_t to = 0; to <= length; ++to) {
      SCOPED_TRACE(::testing::Message() << length << " items, last links to " << to);
      CObjRef seq = Sequence("Loop");
      std::vector<CObjRef> items;
      // Added last first: items[0] is the head.
      for (size_t i = length; i-- > 0;) items.insert(items.begin(), Seq(seq)->AddItemForStyle(styles[i].Handle()));
      if (to < length) Item(items.back())->SetNext(items[to].Handle());
      std::vector<COutlineSeqItem*> expected;
      for (const CObjRef& item : items) expected.push_back(Item(item));
      // This call comes first on the looped chain, so the cut checked on the next line is its own
      // work and not that of Walk.
      EXPECT_EQ(Seq(seq)->ItemsInOrder(), expected);
      EXPECT_EQ(Item(items.back())->NextHandle(), nullptr);
      EXPECT_EQ(Walk(seq).size(), length);
      // The next round makes another sequence with the same name, so this one is removed first.
      foundry.RemoveOutlineSeq(seq);
    }
  }
  EXPECT_TRUE(Seq(Sequence("Empty"))->ItemsInOrder().empty());
}

}  // namespace
}  // namespace scx
