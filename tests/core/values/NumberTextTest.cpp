/*
 * Checks the formatting of numbers as text in one-byte and two-byte characters, and the editing of
 * such text by index. The formatting cases run once per width and must give the same characters;
 * separate tests look at the raw bytes and at the limits of the index.
 */
#include "core/values/NumberText.h"

#include <gtest/gtest.h>

#include <string>

namespace scx {
namespace {

// Keeps only the low byte of a wide character, which is enough for the ASCII results compared
// here.
std::string Narrow(const CNumberText& text) {
  std::string s;
  for (uint16_t i = 0; i < text.GetCount(); ++i) s += static_cast<char>(text.GetAt(i));
  return s;
}

// Uses a comma and a tilde, so that a fixed '.' or '-' in the formatter would fail the cases.
NumberFormat Comma(int16_t precision, NumberTrim trim = NumberTrim::kKeepZeros,
                   NumberNotation notation = NumberNotation::kFixed) {
  NumberFormat format;
  format.precision = precision;
  format.decimalChar = ',';
  format.trim = trim;
  format.notation = notation;
  format.minusChar = '~';
  return format;
}

TEST(NumberTextTest, FormatsInBothWidths) {
  using enum NumberTrim;
  // Trimming also drops a decimal character with nothing after it, but has no effect in scientific
  // notation. The last case shows that 15 significant digits are kept and the rest become zeros.
  struct Case {
    double value;
    NumberFormat format;
    const char* expected;
  } cases[] = {
      {1234.5, Comma(2), "1234,50"},
      {1234.5, Comma(2, kTrimZeros), "1234,5"},
      {2.0, Comma(2, kTrimZeros), "2"},
      {999.999, Comma(2), "1000,00"},
      {0.0163, Comma(2), "0,02"},
      {0.0149, Comma(2), "0,01"},
      {0.5, Comma(0), "1"},
      {0.0, Comma(0), "0"},
      {0.0, Comma(2), "0,00"},
      {0.0, Comma(2, kTrimZeros), "0"},
      {12.0, Comma(0), "12"},
      {0.000123, Comma(2, kKeepZeros, NumberNotation::kScientific), "1,23E-04"},
      {1.0, Comma(2, kTrimZeros, NumberNotation::kScientific), "1,00E+00"},
      {-5.0, Comma(0), "~5"},
      {-1234.5, Comma(1), "~1234,5"},
      {123456789012345678.0, Comma(1), "123456789012346000,0"},
  };
  for (const Case& c : cases) {
    for (uint16_t width : {1, 2}) {
      NumberFormat format = c.format;
      format.width = width;
      CNumberText text(c.value, format);
      EXPECT_EQ(Narrow(text), c.expected) << c.value << " width " << width;
      EXPECT_EQ(text.GetWidth(), width);
    }
  }
}

TEST(NumberTextTest, WideTextCarriesWideDecimalAndMinus) {
  NumberFormat format;
  format.width = 2;
  format.precision = 1;
  format.decimalChar = 0x066B;
  format.minusChar = 0x2212;
  CNumberText text(-2.25, format);
  std::vector<uint8_t> bytes = text.ToText();
  // Low byte first, with a two-byte terminator. 2.25 is exact in binary, so the 3 shows that a
  // half rounds away from zero.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x12, 0x22, '2', 0, 0x6B, 0x06, '3', 0, 0, 0}));
}

TEST(NumberTextTest, FromTextCountsCharactersOfItsWidth) {
  CNumberText narrow;
  narrow.FromText("12,5", 1);
  EXPECT_EQ(narrow.GetCount(), 4);
  EXPECT_EQ(narrow.ToText(), (std::vector<uint8_t>{'1', '2', ',', '5', 0}));

  const char16_t wide[] = u"12,5";
  CNumberText text;
  text.FromText(wide, 2);
  EXPECT_EQ(text.GetCount(), 4);
  EXPECT_EQ(text.GetAt(3), '5');
  EXPECT_EQ(text.GetAt(4), 0);
  EXPECT_EQ(text.GetAt(100), 0);

  text.InsertAt(0, '-');
  // The count is 5 by now, so index 5 is not below it and the call changes nothing.
  text.InsertAt(5, 'x');  // only below the count
  EXPECT_EQ(Narrow(text), "-12,5");
  text.RemoveAt(0);
  EXPECT_EQ(Narrow(text), "12,5");

  CNumberText one;
  one.FromText("7", 1);
  one.RemoveAt(0);
  EXPECT_EQ(one.GetCount(), 0);
  // Removing the last character also resets the width.
  EXPECT_EQ(one.GetWidth(), 0);
}

}  // namespace
}  // namespace scx
