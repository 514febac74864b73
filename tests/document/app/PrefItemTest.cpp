// Preference items: defaults loaded on first read, the present and changed
// flags, colours and texts.
#include "document/app/PrefItem.h"

#include <gtest/gtest.h>

#include <string>

#include "core/runtime/Directories.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"

namespace scx {
namespace {

// Checks preference items of four types: short, long, colour and text. An item starts without a
// value, and the first Get fetches the default for its id and marks it present. Set and the bit
// operations then mark it changed if the value differs from what is held. Many tests therefore
// call Get before Set, since the order decides whether there is a held value to compare with.
class PrefItemTest : public ::testing::Test {
 protected:
  PrefItemTest() { InitAtomTable(); }
};

TEST_F(PrefItemTest, NumericDefaultsLoadOnFirstRead) {
  struct Case {
    uint16_t id;
    uint32_t value;
  };
  // An id without a default of its own, such as 999, reads as 0 and still becomes present.
  for (Case c : {Case{46, 45}, Case{47, 0}, Case{134, 0}, Case{192, 2}, Case{193, 16}, Case{199, 0}, Case{999, 0}}) {
    CShortPrefItem item(c.id);
    EXPECT_FALSE(item.IsPresent());
    EXPECT_EQ(item.Get(), c.value) << c.id;
    EXPECT_TRUE(item.IsPresent());
    EXPECT_FALSE(item.IsChanged());
  }
  CLongPrefItem size(194);
  EXPECT_EQ(size.Get(), 0x10000u);
  EXPECT_EQ(size.GetFlags(), CPrefItem::kPresent);
}

// Changed means different from the held value, not merely written to.
TEST_F(PrefItemTest, ChangedFlagOnlyWhenTheValueChanges) {
  CShortPrefItem same(46);
  same.Get();
  EXPECT_EQ(same.Set(45), 45);
  EXPECT_FALSE(same.IsChanged());

  CShortPrefItem bitsZero(46);
  // The bit operations load the default first: 45 with no bits added is still 45, so the item
  // becomes present but not changed.
  EXPECT_EQ(bitsZero.SetBits(0), 45);
  EXPECT_TRUE(bitsZero.IsPresent());
  EXPECT_FALSE(bitsZero.IsChanged());

  CShortPrefItem clearNone(46);
  // The argument is the mask of bits to keep: 0xFFFF leaves 45 whole, and 0 further down clears
  // 0x40 to 0.
  EXPECT_EQ(clearNone.ClearBits(0xFFFF), 45);
  EXPECT_FALSE(clearNone.IsChanged());

  CShortPrefItem bits(134);
  EXPECT_EQ(bits.SetBits(0x40), 0x40);
  EXPECT_TRUE(bits.IsChanged());
  EXPECT_EQ(bits.ClearBits(0), 0);

  CLongPrefItem absent(194);
  // Set does not load the default first, so even a value equal to it counts as a change here.
  absent.Set(0x10000);  // not present yet: stored and changed
  EXPECT_TRUE(absent.IsChanged());
  CLongPrefItem differs(194);
  differs.Get();
  differs.Set(12);
  EXPECT_EQ(differs.Get(), 12u);
  EXPECT_TRUE(differs.IsChanged());
}

// An item with id 0 reads as 0 or as an empty text, and reading does not make it present.
TEST_F(PrefItemTest, IdZeroNeverLoadsADefault) {
  CShortPrefItem item(0);
  EXPECT_EQ(item.Get(), 0);
  EXPECT_FALSE(item.IsPresent());
  CTextPrefItem text(0);
  EXPECT_STREQ(text.Get(), "");
  EXPECT_FALSE(text.IsPresent());
}

TEST_F(PrefItemTest, ColourDefaults) {
  struct Case {
    uint16_t id;
    CColor color;
  };
  const CColor yellow(0xFFFF, 0xFFFF, 0);
  const CColor cyan(0, 0xFFFF, 0xFFFF);
  const CColor white(0xFFFF, 0xFFFF, 0xFFFF);
  // Some defaults are explicit red, green and blue values; others carry just a kind as the fourth
  // argument, with zero components. All four parts are compared to tell the two forms apart.
  const Case cases[] = {
      {100, yellow},
      {14, yellow},
      {10, cyan},
      {30, cyan},
      {70, white},
      {77, white},
      {85, white},
      {169, CColor(0, 0, 0, 4)},
      {195, CColor(0, 0, 0, 8)},
      {197, CColor(0, 0, 0, 6)},
      {196, CColor(0, 0, 0, 100)},
      {198, CColor(0, 0, 0, 100)},
      {86, CColor(0, 0, 0, 0)},
      {1, CColor(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    CPairPrefItem item(c.id);
    const CColor& got = item.Get();
    EXPECT_EQ(got.GetRed(), c.color.GetRed()) << c.id;
    EXPECT_EQ(got.GetGreen(), c.color.GetGreen()) << c.id;
    EXPECT_EQ(got.GetBlue(), c.color.GetBlue()) << c.id;
    EXPECT_EQ(got.GetKind(), c.color.GetKind()) << c.id;
    EXPECT_FALSE(item.IsChanged());
  }
}

TEST_F(PrefItemTest, ColourSetComparesByColour) {
  CPairPrefItem white(70);
  white.Get();
  // White by kind equals the held explicit 0xFFFF triple, so nothing is stored and the kind stays
  // explicit.
  white.Set(CColor(0, 0, 0, CColor::kWhite));
  EXPECT_FALSE(white.IsChanged());
  EXPECT_EQ(white.Get().GetKind(), CColor::kExplicit);
  white.Set(CColor(0, 0, 0, CColor::kRed));
  EXPECT_TRUE(white.IsChanged());
  EXPECT_EQ(white.Get().GetKind(), CColor::kRed);
}

// Directory paths depend on the machine, so the expected texts are asked for at run time instead
// of being written out.
std::string Directory(uint16_t kind) {
  CDynString path;
  GetDirectoryPath(path, kind);
  return path.GetText();
}

TEST_F(PrefItemTest, TextDefaults) {
  struct Case {
    uint16_t id;
    std::string text;
  };
  const Case cases[] = {
      {11, "Now() %FLSystemShortDate"},
      {43, "45,47,48,49,43,50,51"},
      {55, "Wingdings,Dingbats"},
      {64, "(None),Body,Memo,Letter"},
      {102, "Orvel Scrivex 97"},
      {106, "qvsuser1.udc"},
      {107, "1"},
      {18, Directory(24)},
      {19, Directory(27)},
      {20, Directory(25)},
      {21, Directory(13)},
      {22, Directory(26)},
      {33, Directory(38)},
      {104, ""},
      {105, ""},
      {112, ""},
      {113, ""},
      {172, ""},
      {177, ""},
      {178, ""},
      {125, ""},
  };
  for (const Case& c : cases) {
    CTextPrefItem item(c.id);
    EXPECT_EQ(item.Get(), c.text) << c.id;
    EXPECT_TRUE(item.IsPresent());
    EXPECT_FALSE(item.IsChanged());
  }
  // Guards the table above: if this directory were empty, its row would merely compare two empty
  // texts.
  EXPECT_FALSE(Directory(24).empty());
}

// The flag depends on the id and is there from construction, before any read.
TEST_F(PrefItemTest, NameFormItemsCarryFlagFour) {
  for (uint16_t id : {112, 113}) {
    CTextPrefItem item(id);
    EXPECT_EQ(item.GetFlags(), CPrefItem::kNameForm) << id;
  }
  CTextPrefItem other(104);
  EXPECT_EQ(other.GetFlags(), 0);
}

TEST_F(PrefItemTest, TextSetOfTheHeldTextStaysUnchanged) {
  CTextPrefItem item(107);
  // Brings in the default "1", so that setting the same text is compared with a held value and
  // leaves the item unchanged.
  item.Get();
  item.Set("1");
  EXPECT_FALSE(item.IsChanged());
  item.Set("2");
  EXPECT_TRUE(item.IsChanged());
  EXPECT_STREQ(item.Get(), "2");
  int32_t atom = item.GetAtom();
  EXPECT_EQ(atom, FindAtom("2"));
}

}  // namespace
}  // namespace scx
