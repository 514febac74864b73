/*
 * Checks the byte and wide string functions and the resizable blocks against fixed results. The
 * first tests run where each byte is a character; the system page tests then call the same
 * functions where a character may take two bytes. Those go through CheckSystemPage, which sets a
 * page, runs the case tables under it and picks the expected value for that page. Returned
 * pointers are turned into offsets, so that the tables can hold plain integers.
 */
#include "core/strings/StringFunctions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/containers/SizedBlock.h"
#include "support/ScopedCodePage.h"

namespace scx {
namespace {

// The result is -1, 0 or 1, not a byte difference. Only ASCII letters are folded here: 0xE9 stays
// above 0xC9, and the pair 0x82 0x81 is compared byte by byte, 0x81 against 0x60.
TEST(StringFunctionsTest, CompareTextNoCaseOrdersByUpperCasedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // "[" sorts after "a" because "a" compares as "A".
  const Case cases[] = {{"abc", "ABC", 0},     {"abc", "abd", -1}, {"abcd", "abc", 1},
                        {"abc", "abcd", -1},   {"", "", 0},        {"Zeta", "alpha", 1},
                        {"a\xE9", "A\xC9", 1}, {"[", "a", 1},      {"\x82\x81", "\x82\x60", 1}};
  for (const Case& c : cases) EXPECT_EQ(CompareTextNoCase(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(StringFunctionsTest, BoundedCopyAndAppendStopAtTheirCounts) {
  char out[8];
  // The buffer starts uninitialised, so a match also proves that a terminator was written after
  // the last copied character.
  EXPECT_STREQ(CopyTextBounded(out, "abc", 2), "ab");
  EXPECT_STREQ(CopyTextBounded(out, "abc", 3), "abc");
  EXPECT_STREQ(CopyTextBounded(out, "abc", 7), "abc");
  char text[8] = "ab";
  // A count of 3 adds two characters, c and d, whereas the copy above takes as many characters as
  // its count.
  EXPECT_STREQ(AppendTextBounded(text, "cdef", 3), "abcd");
  EXPECT_STREQ(AppendTextBounded(text, "xyz", 0), "abcd");
}

TEST(StringFunctionsTest, NumbersFormatAndParse) {
  char buffer[kNumberTextSize];
  EXPECT_STREQ(FormatNumberRadix(255, buffer, 16), "ff");
  // Radix 8 still gives decimal digits; octal would be 377.
  EXPECT_STREQ(FormatNumberRadix(255, buffer, 8), "255");
  EXPECT_STREQ(FormatNumberRadix(-32768, buffer, 10), "-32768");
  EXPECT_STREQ(FormatLongRadix(-2147483647 - 1, buffer, 10), "-2147483648");
  // In radix 16 a negative value is written as its 32-bit pattern, without a minus.
  EXPECT_STREQ(FormatLongRadix(-1, buffer, 16), "ffffffff");
  EXPECT_EQ(ParseNumber("  \t-42x"), -42);
  EXPECT_EQ(ParseNumber("+17"), 17);
  EXPECT_EQ(ParseNumber("x1"), 0);
  // 4294967297 is 4294967296 + 1, so 32 bits keep the 1.
  EXPECT_EQ(ParseNumber("4294967297"), 1);  // wraps, never overflows
}

TEST(StringFunctionsTest, SingleByteSearchesAndCharacterKinds) {
  const char* text = "a\\b\\c";
  EXPECT_EQ(FindCharInText(text, '\\'), text + 1);
  EXPECT_EQ(FindLastCharInText(text, '\\'), text + 3);
  EXPECT_EQ(FindCharInText(text, 'z'), nullptr);
  EXPECT_EQ(FindCharInText("", 'a'), nullptr);
  // Nothing precedes the start, so the start itself comes back and never a pointer in front of the
  // text.
  EXPECT_EQ(PrevCharInText(text, text), text);
  EXPECT_EQ(PrevCharInText(text, text + 1), text);
  EXPECT_EQ(PrevCharInText(text, text + 5), text + 4);
  EXPECT_EQ(CharKindAt("\x95\x5C", 1), kCharKindSingle);  // no lead bytes in 1252
  EXPECT_EQ(CharKindAt("ab", 2), kCharKindEnd);
  // An index beyond the terminator gets the same answer as the terminator.
  EXPECT_EQ(CharKindAt("ab", 5), kCharKindEnd);
}

TEST(StringFunctionsTest, CharacterTestsAndLowerCaseUseTheSystemPage) {
  EXPECT_TRUE(IsDigitChar('5'));
  EXPECT_FALSE(IsDigitChar('x'));
  EXPECT_TRUE(IsAlphaChar(0xC9));
  EXPECT_TRUE(IsAlnumChar('Q'));
  EXPECT_FALSE(IsAlnumChar('-'));
  char text[] = "Hello \xC9T\xC9 \x8A";
  EXPECT_STREQ(LowerCaseText(text), "hello \xE9t\xE9 \x9A");
}

// Spells text as hex for failure messages, up to its terminator: 0x82 0xA0 gives "82 A0 ".
std::string Hex(const char* text) {
  std::string out;
  char byte[4];
  for (const char* p = text; *p; ++p) {
    // Without the cast a signed char of 0x82 would be widened to FFFFFF82 and cut to fit the
    // buffer.
    std::snprintf(byte, sizeof byte, "%02X ", static_cast<uint8_t>(*p));
    out += byte;
  }
  return out.empty() ? "(empty)" : out;
}

// Expected results under 932, under 950, whose lead bytes are 0xA1 to 0xFE
// (there 0x82 stands alone and 0xB1 starts a character), and under 949, whose
// lead bytes are 0x81 to 0xFE; 949 gives 950's result unless a third is given.
enum class Page : uint8_t { kJapanese, kBig5, kKorean };
// Must differ from every expected result in the tables; -1 is taken, both as a comparison result
// and as kNone.
constexpr int kAsBig5 = -99;
struct PageResult {
  int japanese;
  int big5OrKorean;
  int korean = kAsBig5;
  // {0, 1, 0} gives 0, 1 and 0 for 932, 950 and 949; {1, 0} leaves the third at its default, so
  // 949 gets 0 as 950 does.
  int For(Page page) const {
    if (page == Page::kJapanese) return japanese;
    return page == Page::kKorean && korean != kAsBig5 ? korean : big5OrKorean;
  }
};

// Literals are split where a letter that is also a hex digit follows an escape, since "\xB1a"
// would be read as one longer escape.
struct CompareCase {
  const char* a;
  const char* b;
  PageResult expected;
};
// clang-format off
const CompareCase kCompareCases[] = {
    {"abc", "ABC", {0, 0}},
    {"abc", "ABCD", {-1, -1}},
    {"\x82\x81", "\x82\x60", {0, 1, 0}},   // full-width "a" and "A"
    {"\x82\x9A", "\x82\x79", {0, 1, 0}},   // full-width "z" and "Z"
    {"\x82\x80", "\x82\x5F", {1, 1}},   // just below the folded range
    {"\x82\x9B", "\x82\x7A", {1, 1}},   // just above it
    {"\x82\x81", "\x82\x61", {-1, 1, -1}},  // full-width "a" sorts before full-width "B"
    {"\x83\x61", "\x83\x41", {1, 0, 1}},   // a trail byte is not upper-cased
    {"\xB1" "a", "\xB1" "A", {0, 1}},
    {"\x82\xA0", "z", {1, 1}},          // codes compare unsigned
    {"\x82", "", {0, 1, 0}},               // a lead byte before the terminator is code 0
    {"", "\x82", {0, -1, 0}},
    {"a\x82", "A", {0, 1, 0}},
    {"\xB1", "", {1, 0}},
    {"\x82", "\x82\xA0", {-1, -1}},
    {"\x82\xA0", "\x82\xA0x", {-1, -1}},
    {"\x82\xA0x", "\x82\xA0", {1, 1}},
};
// clang-format on

constexpr int kNone = -1;
// Offsets of the first and last match. In 0x95 0x5C 0x5C 'a' 0x5C, page 932 takes the first two
// bytes as one character, so the matches are at 2 and 4; under 950 the 0x5C at 1 already counts.
struct SearchCase {
  const char* text;
  char byte;
  PageResult first;
  PageResult last;
};
// clang-format off
const SearchCase kSearchCases[] = {
    {"\x95\x5C", '\x5C', {kNone, 1, kNone}, {kNone, 1, kNone}},  // 0x5C as a trail byte
    {"\xA4\x5C", '\x5C', {1, kNone}, {1, kNone}},
    {"\x95\x5C\\a\\", '\\', {2, 1, 2}, {4, 4}},
    {"\x82" "aa", 'a', {2, 1, 2}, {2, 2}},
    {"\x95\x5C", '\x95', {0, 0}, {0, 0}},  // a lead byte is compared
    {"a\x95", '\x95', {1, 1}, {1, 1}},
    {"\x82\0\x5C", '\x5C', {kNone, kNone}, {kNone, kNone}},  // never past the terminator
    {"", '\x5C', {kNone, kNone}, {kNone, kNone}},
};
// clang-format on

struct PrevCase {
  const char* text;
  // Offset of the pointer handed in; it may fall between the two bytes of a character, and then
  // that character's start is expected.
  int position;
  PageResult expected;
};
// clang-format off
const PrevCase kPrevCases[] = {
    {"\x41\x82\xA0", 3, {1, 2, 1}},
    {"\x82\xA0", 2, {0, 1, 0}},
    {"\x82\xA0", 1, {0, 0}},
    {"\x82\xA0", 0, {0, 0}},
    {"\x82\x82\xA0", 3, {2, 2}},  // 0x82 as a trail byte, then a single byte
    {"\xA4\xA4\xA4\xA4", 4, {3, 2}},
};
// clang-format on

struct KindCase {
  const char* text;
  // One digit per byte: 1 single, 2 lead, 3 trail, 0 the terminator. A lead byte with nothing
  // after it still counts as 2.
  const char* japaneseKinds;  // the kind at each index up to the terminator
  const char* big5OrKoreanKinds;
  const char* koreanKinds = nullptr;  // none: as 950
};
// clang-format off
const KindCase kKindCases[] = {
    {"\x41\x82\xA0", "1230", "1110", "1230"},
    {"\xA4\x5C\x82", "1120", "2310", "2320"},
    {"\x82", "20", "10", "20"},
    {"\x82\x82\xA0", "2310", "1110", "2320"},
};
// clang-format on

struct LowerCase {
  const char* text;
  const char* japanese;
  const char* big5OrKorean;
  // Has no default, unlike the other tables: 949 keeps both pairs unchanged, while 932 and 950
  // each keep only one.
  const char* korean;
};
const LowerCase kLowerCases[] = {
    {"A\x83\x41\xA4\x41Z",
     "a\x83\x41\xA4"
     "az",
     "a\x83"
     "a\xA4\x41z",
     "a\x83\x41\xA4\x41z"},
};

// Each page's cases run under that system code page; a failure names the
// page, the function and the text.
void CheckSystemPage(const char* page) {
  // Has to be a named object: a temporary would be destroyed before the first case ran.
  testing::ScopedSystemCodePage systemPage(page);
  // Holds whichever of the three pages is in effect; a name other than 932 or 949 counts as 950.
  const Page japanese = std::strcmp(page, "932") == 0   ? Page::kJapanese
                        : std::strcmp(page, "949") == 0 ? Page::kKorean
                                                        : Page::kBig5;
  auto check = [&](int got, int expected, const char* what, const std::string& text) {
    EXPECT_EQ(got, expected) << page << " " << what << " [" << text << "]";
  };
  // A null result becomes kNone, so "not found" compares like an offset.
  auto offset = [](const char* found, const char* text) { return found ? static_cast<int>(found - text) : kNone; };
  for (const CompareCase& c : kCompareCases) {
    check(CompareTextNoCase(c.a, c.b), c.expected.For(japanese), "compare", Hex(c.a) + "/ " + Hex(c.b));
  }
  for (const SearchCase& c : kSearchCases) {
    check(offset(FindCharInText(c.text, c.byte), c.text), c.first.For(japanese), "first", Hex(c.text));
    check(offset(FindLastCharInText(c.text, c.byte), c.text), c.last.For(japanese), "last", Hex(c.text));
  }
  for (const PrevCase& c : kPrevCases) {
    check(offset(PrevCharInText(c.text, c.text + c.position), c.text), c.expected.For(japanese), "previous",
          Hex(c.text));
  }
  for (const KindCase& c : kKindCases) {
    const char* kinds = japanese == Page::kJapanese                  ? c.japaneseKinds
                        : japanese == Page::kKorean && c.koreanKinds ? c.koreanKinds
                                                                     : c.big5OrKoreanKinds;
    // The loop ends at the null of the kinds string, not at its digit '0', so the index of the
    // text's terminator is checked too.
    for (size_t i = 0; kinds[i]; ++i) check(CharKindAt(c.text, i), kinds[i] - '0', "kind", Hex(c.text));
  }
  for (const LowerCase& c : kLowerCases) {
    char text[16];
    // The case text is a constant shared by the runs for the three pages, so each run lowers its
    // own copy.
    std::snprintf(text, sizeof text, "%s", c.text);
    const char* expected = japanese == Page::kJapanese ? c.japanese
                           : japanese == Page::kKorean ? c.korean
                                                       : c.big5OrKorean;
    bool lowered = std::strcmp(LowerCaseText(text), expected) == 0;
    check(lowered, 1, "lower", Hex(text));
  }
}

TEST(StringFunctionsSystemPageTest, JapaneseSystemGoesByCharacter) { CheckSystemPage("932"); }

TEST(StringFunctionsSystemPageTest, ChineseAndKoreanSystemsGoByTheirOwnLeadBytes) {
  CheckSystemPage("950");
  CheckSystemPage("949");
}

TEST(StringFunctionsTest, WideTextCopiesAndComparesAsUnsignedUnits) {
  const uint16_t a[] = {'a', 0xFF00, 0};
  const uint16_t b[] = {'a', 0x0100, 0};
  const uint16_t prefix[] = {'a', 0};
  // The filler is not 0, so a copy that forgot the terminator would fail the comparison below.
  uint16_t copy[3] = {9, 9, 9};
  CopyWideText(copy, a);
  EXPECT_EQ(CompareWideText(copy, a), 0);
  // 0xFF00 is above 0x0100 only when unsigned; as a signed 16-bit value it would be -256 and sort
  // first.
  EXPECT_EQ(CompareWideText(a, b), 1);
  EXPECT_EQ(CompareWideText(b, a), -1);
  EXPECT_EQ(CompareWideText(prefix, a), -1);
  EXPECT_EQ(CompareWideText(a, prefix), 1);
}

// Grows from 4 to 64 bytes and then shrinks to 2. The block may move, so each result replaces the
// old pointer, and the contents are read with a length because no terminator is stored.
TEST(SizedBlockTest, ReallocKeepsTheSmallerSizesContents) {
  auto* block = static_cast<char*>(AllocSizedBlock(4));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "abcd", 4);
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
