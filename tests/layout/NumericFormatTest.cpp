// Numeric formats: the texts and decimals each format type gives a number,
// the subsets for zero and negative numbers, the colour of a number, and
// the stored form with its strings.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/AtomTable.h"
#include "layout/NumericFormat.h"
#include "support/ByteStream.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::Bytes;

class NumericFormatTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitAtomTable(); }
};

TEST_F(NumericFormatTest, TypesGiveTheirSymbolsDecimalsAndParentheses) {
  struct Case {
    uint16_t type;
    double x;
    const char* leading;
    const char* trailing;
    uint16_t decimals;
  };
  const Case cases[] = {
      {45, -5, "", "", 2},                             // the initial type: no symbol
      {43, -5, "($", ")", 2},                          // a leading currency, unseparated
      {43, 5, "$", "", 2},     {14, 5, "", " DM", 2},  // a trailing currency with its blank
      {1, -5, "(A", ")", 2},                           // types 1 and 2 are never separated
      {2, 0, "A$", "", 2},     {6, 5, "\xA3", "", 2},  // code page 1252 symbols
      {3, 5, "", " \xD6S", 2}, {21, 5, "L. ", "", 0},  // a leading currency with its blank
      {22, 5, "\xA5", "", 0},  {49, -5, "", "%", 2},   // the percentage: no blank, no parentheses
      {48, -5, "(", ")", 2},                           // no symbol, yet the currencies' parentheses
      {51, -5, "", "", 2},     {60, 5, "", "", 2},
  };
  for (const Case& c : cases) {
    CNumericFormat format;
    format.SetType(c.type);
    const CNumericFormatSubset& subset = format.GetPositiveSubset();
    EXPECT_EQ(subset.GetLeadingText(c.type, c.x), c.leading) << c.type;
    EXPECT_EQ(subset.GetTrailingText(c.type, c.x), c.trailing) << c.type;
    EXPECT_EQ(format.GetDecimals(), c.decimals) << c.type;
    format.SetDecimals(3);
    EXPECT_EQ(format.GetDecimals(), 3) << c.type;
  }
  EXPECT_TRUE(CNumericFormat::IsCurrency(44));
  EXPECT_FALSE(CNumericFormat::IsCurrency(45));
  EXPECT_FALSE(CNumericFormat::IsCurrency(0));
}

TEST_F(NumericFormatTest, TextsSetOnASubsetReplaceTheSymbol) {
  CNumericFormatSubset subset;
  subset.SetLeadingText("<");
  EXPECT_EQ(subset.GetLeadingText(43, -5), "<");
  EXPECT_EQ(subset.GetTrailingText(43, -5), ")");
  subset.SetTrailingText("");
  EXPECT_EQ(subset.GetTrailingText(43, -5), "");
}

TEST_F(NumericFormatTest, ResetForTypeTakesTheTypesSymbol) {
  CNumericFormat format;
  CNumericFormatSubset zero;
  zero.SetLeadingText("z");
  format.SetZeroSubset(zero);
  CNumericFormatSubset positive;
  positive.SetLeadingText("p");
  positive.SetFlags(positive.Flags() | CNumericFormatSubset::kColorInUse);
  positive.Color() = CColor(1, 2, 3);
  format.SetPositiveSubset(positive);
  format.SetType(14);
  format.ResetForType();
  EXPECT_EQ(format.Flags() & (CNumericFormat::kZeroInUse | CNumericFormat::kNegativeInUse), 0);
  const CNumericFormatSubset& reset = format.GetPositiveSubset();
  EXPECT_EQ(reset.Flags(), CNumericFormatSubset::kColorInUse);
  EXPECT_EQ(reset.Color().GetKind(), CColor::kAbsentSide);
  EXPECT_EQ(reset.LeadingText().GetAtom(), kNoAtom);
  EXPECT_STREQ(reset.TrailingText().GetText(), " DM");
  format.SetType(46);
  format.ResetForType();
  EXPECT_EQ(format.GetPositiveSubset().TrailingText().GetAtom(), kNoAtom);
}

TEST_F(NumericFormatTest, ZeroAndNegativeSubsetsAndColours) {
  CNumericFormat format;
  // An equal subset leaves the zero subset out of use.
  format.SetZeroSubset(CNumericFormatSubset());
  EXPECT_EQ(format.Flags() & CNumericFormat::kZeroInUse, 0);
  EXPECT_EQ(&format.GetZeroSubset(), &format.GetPositiveSubset());

  CColor out(1, 1, 1, 0);
  EXPECT_FALSE(format.GetColorForNumber(3, out));
  EXPECT_EQ(out.GetKind(), CColor::kAbsentSide);

  CNumericFormatSubset blue;
  blue.Color() = CColor(0, 0, 0xFFFF);
  blue.SetFlags(CNumericFormatSubset::kColorInUse);
  format.SetPositiveSubset(blue);
  CNumericFormatSubset green = blue;
  green.Color() = CColor(0, 0xFFFF, 0);
  format.SetZeroSubset(green);
  EXPECT_NE(format.Flags() & CNumericFormat::kZeroInUse, 0);
  CNumericFormatSubset red = blue;
  red.Color() = CColor(0xFFFF, 0, 0);
  format.SetNegativeSubset(red);

  struct Case {
    double x;
    uint16_t red, green, blue;
  };
  for (const Case& c :
       {Case{2, 0, 0, 0xFFFF}, Case{0.0, 0, 0xFFFF, 0}, Case{-0.0, 0, 0xFFFF, 0}, Case{-1, 0xFFFF, 0, 0}}) {
    ASSERT_TRUE(format.GetColorForNumber(c.x, out)) << c.x;
    EXPECT_TRUE(out.Equals(CColor(c.red, c.green, c.blue))) << c.x;
  }
  // A negative subset whose colour is not in use falls back to the positive one.
  red.SetFlags(0);
  format.SetNegativeSubset(red);
  ASSERT_TRUE(format.GetColorForNumber(-1, out));
  EXPECT_TRUE(out.Equals(CColor(0, 0, 0xFFFF)));
}

TEST_F(NumericFormatTest, StoredFormRoundTripsWithStrings) {
  EXPECT_EQ(testing::Stored(CNumericFormat()).size(), 68u);
  CNumericFormat format;
  format.SetType(43);
  format.SetDecimals(4);
  CNumericFormatSubset negative;
  negative.SetLeadingText("minus ");
  negative.SetTrailingText("!");
  format.SetNegativeSubset(negative);
  Bytes stored = testing::Stored(format);
  testing::ByteStream stream;
  EXPECT_EQ(stored.size(), format.StoredSize(stream));
  CNumericFormat back = testing::ReadStored<CNumericFormat>(stored);
  EXPECT_TRUE(back.Equals(format));
  EXPECT_EQ(back.GetNegativeSubset().GetLeadingText(43, -1), "minus ");
  CNumericFormat copy = back;
  back.Release();
  EXPECT_EQ(back.GetNegativeSubset().LeadingText().GetAtom(), kNoAtom);
  EXPECT_TRUE(copy.Equals(format));

  // A cut record fails.
  testing::ByteStream cut;
  cut.OpenBody(Bytes(stored.begin(), stored.end() - 8));
  CNumericFormat partial;
  EXPECT_FALSE(partial.Read(cut));
}

}  // namespace
}  // namespace scx
