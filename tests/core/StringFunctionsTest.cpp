/*
 * Pins the exact results of the byte text, number and wide text helpers and of the sized blocks,
 * including their edge cases. The helpers write into buffers the caller supplies, and the copying,
 * appending, formatting and lower-casing ones also return the text, which lets a call stand
 * directly inside a check. The sized block test passes one block through growth, shrinking and
 * release.
 */
#include "core/StringFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/SizedBlock.h"

namespace scx {
namespace {

TEST(StringFunctionsTest, CompareTextNoCaseOrdersByUpperCasedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // "[" sorts after "a" because "a" compares as "A".
  const Case cases[] = {{"abc", "ABC", 0}, {"abc", "abd", -1}, {"abcd", "abc", 1}, {"abc", "abcd", -1},
               {"", "", 0},       {"Zeta", "alpha", 1}, {"a\xE9", "A\xC9", 1}, {"[", "a", 1}};
  // Bytes above 127 are not folded in this comparison: 0xE9 stays greater than 0xC9, which gives
  // 1.
  for (const Case& c : cases) EXPECT_EQ(CompareTextNoCase(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(StringFunctionsTest, BoundedCopyAndAppendStopAtTheirCounts) {
  char out[8];
  EXPECT_STREQ(CopyTextBounded(out, "abc", 2), "ab");
  EXPECT_STREQ(CopyTextBounded(out, "abc", 3), "abc");
  EXPECT_STREQ(CopyTextBounded(out, "abc", 7), "abc");
  char text[8] = "ab";
  // A count of 3 appends two characters, "cd", one fewer than the count, whereas the bounded copy
  // above takes its full count.
  EXPECT_STREQ(AppendTextBounded(text, "cdef", 3), "abcd");
  EXPECT_STREQ(AppendTextBounded(text, "xyz", 0), "abcd");
}

TEST(StringFunctionsTest, NumbersFormatAndParse) {
  char buffer[kNumberTextSize];
  EXPECT_STREQ(FormatNumberRadix(255, buffer, 16), "ff");
  // Radix 8 yields decimal digits here, "255" and not "377".
  EXPECT_STREQ(FormatNumberRadix(255, buffer, 8), "255");
  EXPECT_STREQ(FormatNumberRadix(-32768, buffer, 10), "-32768");
  // The lowest value is written as a difference because the literal 2147483648 does not fit an
  // int.
  EXPECT_STREQ(FormatLongRadix(-2147483647 - 1, buffer, 10), "-2147483648");
  EXPECT_STREQ(FormatLongRadix(-1, buffer, 16), "ffffffff");
  EXPECT_EQ(ParseNumber("  \t-42x"), -42);
  EXPECT_EQ(ParseNumber("+17"), 17);
  EXPECT_EQ(ParseNumber("x1"), 0);
  EXPECT_EQ(ParseNumber("4294967297"), 1);  // wraps, never overflows
}

TEST(StringFunctionsTest, SingleByteSearchesAndCharacterKinds) {
  // The backslashes sit at offsets 1 and 3, and offset 5 is the terminator.
  const char* text = "a\\b\\c";
  EXPECT_EQ(FindCharInText(text, '\\'), text + 1);
  EXPECT_EQ(FindLastCharInText(text, '\\'), text + 3);
  EXPECT_EQ(FindCharInText(text, 'z'), nullptr);
  EXPECT_EQ(FindCharInText("", 'a'), nullptr);
  EXPECT_EQ(PrevCharInText(text, text), text);
  EXPECT_EQ(PrevCharInText(text, text + 1), text);
  EXPECT_EQ(PrevCharInText(text, text + 5), text + 4);
  EXPECT_EQ(CharKindAt("\x95\x5C", 1), kCharKindSingle);  // no lead bytes in 1252
  EXPECT_EQ(CharKindAt("ab", 2), kCharKindEnd);
  EXPECT_EQ(CharKindAt("ab", 5), kCharKindEnd);
}

TEST(StringFunctionsTest, CharacterTestsAndLowerCaseUseTheSystemPage) {
  EXPECT_TRUE(IsDigitChar('5'));
  EXPECT_FALSE(IsDigitChar('x'));
  EXPECT_TRUE(IsAlphaChar(0xC9));
  EXPECT_TRUE(IsAlnumChar('Q'));
  EXPECT_FALSE(IsAlnumChar('-'));
  // Lower-casing works in place, so the text must be a writable array. Unlike the comparison, it
  // does fold high bytes, 0xC9 to 0xE9.
  char text[] = "Hello \xC9T\xC9 \x8A";
  EXPECT_STREQ(LowerCaseText(text), "hello \xE9t\xE9 \x9A");
}

TEST(StringFunctionsTest, WideTextCopiesAndComparesAsUnsignedUnits) {
  // As a signed unit 0xFF00 would be negative and sort before 0x0100, reversing both results.
  const uint16_t a[] = {'a', 0xFF00, 0};
  const uint16_t b[] = {'a', 0x0100, 0};
  const uint16_t prefix[] = {'a', 0};
  uint16_t copy[3] = {9, 9, 9};
  CopyWideText(copy, a);
  EXPECT_EQ(CompareWideText(copy, a), 0);
  EXPECT_EQ(CompareWideText(a, b), 1);
  EXPECT_EQ(CompareWideText(b, a), -1);
  EXPECT_EQ(CompareWideText(prefix, a), -1);
  EXPECT_EQ(CompareWideText(a, prefix), 1);
}

TEST(SizedBlockTest, ReallocKeepsTheSmallerSizesContents) {
  auto* block = static_cast<char*>(AllocSizedBlock(4));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abcd", 4);
  // The result replaces the old pointer each time, since the block may have moved.
  block = static_cast<char*>(ReallocSizedBlock(block, 64));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block, 4), "abcd");
  block = static_cast<char*>(ReallocSizedBlock(block, 2));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block, 2), "ab");
  FreeSizedBlock(block);
  FreeSizedBlock(nullptr);
}

}  // namespace
}  // namespace scx
