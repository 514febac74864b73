/*
 * Checks how the double-byte code pages classify, count, convert and insert text, mostly against
 * exact codes and bytes. CDoubleByteCodePage serves as 932, while CCodePage950 and CCodePage949
 * show where the same byte means something else. Bytes and Codes build the input strings, and the
 * insertion tests compare the calls that a RecordingTarget noted down in order. The
 * DoubleByteSystemTest cases put a ScopedSystemCodePage in place before they fetch the page
 * object, since the object they get depends on it. Length arguments are not uniform: some methods
 * take bytes, others characters.
 */
#include "core/strings/DoubleByteCodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/strings/CodePageRegistry.h"
#include "support/IconvReference.h"
#include "support/ScopedCodePage.h"
#include "support/TextRunRecorder.h"

namespace scx {
namespace {

using testing::NoAttributes;
using testing::RecordingTarget;

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// 16-bit codes written as their bytes, lead byte first.
std::string Codes(std::initializer_list<uint16_t> codes) {
  std::string out;
  for (uint16_t c : codes) {
    // A code up to 0xFF becomes a single byte, so 0x82A0 followed by 'x' gives 82 A0 78.
    if (c > 0xFF) out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

// The expected values are combinations of class bits. Hiragana 0x82A0 has 0x50000800 and katakana
// 0x8341 has 0x90000800; 0x815B and 0x817C belong to both, and the two values ORed give their
// 0xD0000800. Half-width katakana 0xB1 shares the bit 0x80000000 with 0x8341 but lacks 0x10000000,
// which the listed codes from 0x8140 up carry.
TEST(DoubleByteCodePageTest, JapaneseClassesFollowTheKanaAndKanjiRanges) {
  CDoubleByteCodePage cp;
  struct Case {
    uint16_t code;
    uint32_t bits;
  } cases[] = {
      {0x82A0, 0x50000800}, {0xB1, 0x80000800},   {0x889F, 0x30000800}, {0x8140, 0x10000C00}, {0xA1, 0x80000810},
      {0xA3, 0x80000A00},   {0x8341, 0x90000800}, {0x8142, 0x10000810}, {0x815B, 0xD0000800}, {0x817C, 0xD0000800},
      {0x8165, 0x10000820}, {0x8166, 0x10000A60}, {0x8169, 0x10000880}, {0x816A, 0x10000B00}, {0x816C, 0x10000A00},
      {0x816D, 0x10000800}, {0x8260, 0x10000800}, {'A', 0x8005},        {' ', 0xC00},         {0x80, 0},
      {0x0100, 0x800},
  };
  for (const Case& c : cases) EXPECT_EQ(cp.CharClass(c.code), c.bits) << std::hex << c.code;
  EXPECT_EQ(cp.GetCodePage(), 932);
  EXPECT_EQ(cp.GetScriptFlags(), 68);
}

// 0xA1 is the byte to watch: in 932 it is a whole half-width katakana character, in 950 and 949
// the first half of a pair. Scanning with the wrong page would split or join characters from there
// on.
TEST(DoubleByteCodePageTest, LeadBytesDifferByPage) {
  CDoubleByteCodePage cp932;
  CCodePage950 cp950;
  CCodePage949 cp949;
  EXPECT_FALSE(cp932.IsLeadByte(0x80));
  EXPECT_FALSE(cp932.IsLeadByte(0xFD));
  EXPECT_TRUE(cp932.IsLeadByte(0x81));
  EXPECT_TRUE(cp932.IsLeadByte(0xFC));
  EXPECT_FALSE(cp932.IsLeadByte(0xA1));
  EXPECT_TRUE(cp932.IsHalfWidthKatakana(0xA1));
  EXPECT_TRUE(cp950.IsLeadByte(0xA1));
  EXPECT_TRUE(cp949.IsLeadByte(0xA1));
  EXPECT_FALSE(cp950.IsLeadByte(0x81));
  EXPECT_TRUE(cp949.IsLeadByte(0x81));  // the extended Hangul range
  EXPECT_FALSE(cp949.IsLeadByte(0x80));
  EXPECT_FALSE(cp949.IsLeadByte(0xFF));
  EXPECT_FALSE(cp950.IsHalfWidthKatakana(0xA1));
  EXPECT_FALSE(cp950.IsLeadByte(0xFF));
  EXPECT_EQ(cp950.GetScriptFlags(), 132);
  EXPECT_EQ(cp949.GetScriptFlags(), 260);
  EXPECT_EQ(cp949.GetCodePage(), 949);
  // This is the kanji 0x889F with its bytes exchanged: the lead byte sits in the low half, whereas
  // CharClass expects it in the high half.
  EXPECT_EQ(cp932.GetSampleDoubleByteCode(), 0x9F88);
  EXPECT_EQ(cp949.GetSampleDoubleByteCode(), 0x3A7E);
  // Big5 and Korean characters are not kana there.
  EXPECT_EQ(cp950.CharClass(0xA4), 0u);
  EXPECT_EQ(cp950.CharClass(0xA440), 0x30000800u);
}

TEST(DoubleByteCodePageTest, RunsCountALeadAndTrailByteOnce) {
  CDoubleByteCodePage cp;
  std::string text = Bytes({0x82, 0xA0, 0x41});
  // A length of 0 means that the text runs to its terminator.
  EXPECT_EQ(cp.CharCount(text.c_str(), 0), 2);
  EXPECT_EQ(cp.CharCount(text.data(), 3), 2);
  EXPECT_EQ(cp.CharCount(text.data(), 1), 1);  // the bytes run out inside the character
  EXPECT_EQ(cp.CharClassOfFirst(text.data(), 3), 0x50000800u);
  EXPECT_EQ(cp.CharClassOfLast(text.data(), 3), cp.CharClass('A'));
  EXPECT_EQ(cp.CharClassOfLast(text.data(), 2), 0x50000800u);
  // Here a length of 0 means no text at all, unlike in CharCount, so the class is 0 and not that
  // of the hiragana.
  EXPECT_EQ(cp.CharClassOfFirst(text.data(), 0), 0u);

  std::string kana = Codes({0x82A0, 0x82A2, 'x'});
  uint32_t cls = 0;
  // The run length is in bytes: two hiragana of two bytes each make 4, and 'x' ends the run. The
  // class they share comes back through cls.
  EXPECT_EQ(cp.ClassRunLength(kana.data(), 5, cls), 4);
  EXPECT_EQ(cls, 0x50000800u);
  EXPECT_TRUE(cp.HasHighBytes("abc", 3));
  EXPECT_TRUE(cp.IsDoubleByteCode(0x82A0));
  EXPECT_FALSE(cp.IsDoubleByteCode(0x41));
}

TEST(DoubleByteCodePageTest, CaseChangesLeaveDoubleByteCharactersAlone) {
  CDoubleByteCodePage cp932;
  CCodePage950 cp950;
  EXPECT_EQ(cp932.ToUpperWide(0x8281), 0x8260);
  EXPECT_EQ(cp932.ToLowerWide(0x8260), 0x8281);
  EXPECT_EQ(cp932.ToUpperWide('q'), 'Q');
  EXPECT_EQ(cp950.ToUpperWide(0x8281), 0x8281);
  EXPECT_EQ(cp932.ToUpper(0x8281), 0x8281);

  std::string text = Codes({'a', 0x8281, 'b', 0x82A0});
  std::string plain = text;
  // The count is 4 characters, though the text has 6 bytes. The change must go character by
  // character, because a 932 trail byte can have the value of an ASCII letter, as 0x41 does in
  // 0x8341.
  cp932.UpperInPlace(plain.data(), 4);
  EXPECT_EQ(plain, Codes({'A', 0x8281, 'B', 0x82A0}));
  std::string wide = text;
  cp932.UpperInPlaceWide(wide.data(), 4);
  EXPECT_EQ(wide, Codes({'A', 0x8260, 'B', 0x82A0}));
  cp932.LowerInPlaceWide(wide.data(), 4);
  EXPECT_EQ(wide, text);

  // 0xDF is the semi-voiced mark in 932 and a lead byte in 950: never "SS".
  char out[2] = {};
  EXPECT_FALSE(cp932.HasTwoCharUpper(0xDF));
  EXPECT_EQ(cp932.ToUpperInto(0xDF, out), 1);
  EXPECT_EQ(static_cast<uint8_t>(out[0]), 0xDF);
  EXPECT_EQ(cp950.ToUpperInto(0xDF, out), 1);
}

TEST(DoubleByteCodePageTest, PunctuationOfTheDoubleBytePages) {
  CCodePage949 cp;
  uint16_t currency[3] = {};
  EXPECT_EQ(cp.GetCurrencyChars(currency), 1);
  EXPECT_EQ(currency[0], 36);
  EXPECT_EQ(cp.GetMiddleDotChar(), 165);
  EXPECT_EQ(cp.GetLeftGuillemetChar(), 126);
  EXPECT_EQ(cp.GetRightGuillemetChar(), 62);
  EXPECT_EQ(cp.GetAsciiBlankChar(), 32);
  EXPECT_EQ(cp.DigitValue('7'), 7);
}

TEST(DoubleByteCodePageTest, HalfWidthFormsWidenAndNarrowBack) {
  CDoubleByteCodePage cp;
  EXPECT_EQ(cp.HalfToFullWidthChar(' ', KanjiNumerals::kOff), 0x8140);
  EXPECT_EQ(cp.HalfToFullWidthChar('\\', KanjiNumerals::kOff), 0x818F);
  EXPECT_EQ(cp.HalfToFullWidthChar('~', KanjiNumerals::kOff), 0x8150);
  EXPECT_EQ(cp.HalfToFullWidthChar(0xA6, KanjiNumerals::kOff), 0x8392);
  EXPECT_EQ(cp.HalfToFullWidthChar(0x7F, KanjiNumerals::kOff), 0x7F);
  EXPECT_EQ(cp.HalfToFullWidthChar(0xE0, KanjiNumerals::kOff), 0xE0);
  // A kana and its sound mark travel as one 16-bit code, base byte high and mark low: 0xCA is ha,
  // 0xDF the semi-voiced mark, and together they widen to the single character pa, 0x8370. A pair
  // without a combined form comes back unchanged.
  EXPECT_EQ(cp.HalfToFullWidthChar(0xCADF, KanjiNumerals::kOff), 0x8370);
  EXPECT_EQ(cp.HalfToFullWidthChar(0xB1DE, KanjiNumerals::kOff), 0xB1DE);  // a does not take the voiced mark
  EXPECT_EQ(cp.HalfToFullWidthChar('2', KanjiNumerals::kOn), 0x93F1);
  EXPECT_EQ(cp.FullToHalfWidthChar(0x93F1, KanjiNumerals::kOn), '2');
  EXPECT_EQ(cp.FullToHalfWidthChar(0x93F1, KanjiNumerals::kOff), 0x93F1);
  EXPECT_EQ(cp.FullToHalfWidthChar(0x834B, KanjiNumerals::kOff), 0xB6DE);
  EXPECT_EQ(cp.FullToHalfWidthChar(0x8395, KanjiNumerals::kOff), 0x8395);  // small ka has no half-width form
  EXPECT_EQ(cp.FullToHalfWidthChar(0x889F, KanjiNumerals::kOff), 0x889F);

  // Every printable half-width character comes back from its full-width form.
  for (int b = 0x20; b <= 0xDF; ++b) {
    if (b > 0x7E && b < 0xA1) continue;
    uint16_t full = cp.HalfToFullWidthChar(static_cast<uint16_t>(b), KanjiNumerals::kOff);
    // A code that was not widened would have a zero high byte, so this catches characters that the
    // round trip alone would accept unchanged.
    EXPECT_TRUE(cp.IsLeadByte(static_cast<uint8_t>(full >> 8))) << std::hex << b;
    EXPECT_EQ(cp.FullToHalfWidthChar(full, KanjiNumerals::kOff), b) << std::hex << b;
  }
  for (uint16_t pair : {0xB3DE, 0xB6DE, 0xC4DE, 0xCADE, 0xCEDE, 0xCADF, 0xCEDF}) {
    EXPECT_EQ(cp.FullToHalfWidthChar(cp.HalfToFullWidthChar(pair, KanjiNumerals::kOff), KanjiNumerals::kOff), pair)
        << std::hex << pair;
  }
}

TEST(DoubleByteCodePageTest, WidthTextsCombineMarksAndAppend) {
  CDoubleByteCodePage cp;
  // The result is added after the text already in the buffer, so the buffer must hold a terminated
  // string before the call, if only an empty one.
  char out[16] = "x";
  std::string source = Bytes({0xB6, 0xDE, 'A', 0x82, 0xA0});
  cp.HalfToFullWidthText(out, source.c_str(), 4, KanjiNumerals::kOff);  // ka and mark are two characters
  EXPECT_EQ(std::string(out), "x" + Codes({0x834B, 0x8260, 0x82A0}));

  char narrow[16] = "";
  std::string full = Codes({0x834B, 'z', 0x8260, 0x8E4F});
  cp.FullToHalfWidthText(narrow, full.c_str(), 4, KanjiNumerals::kOn);
  EXPECT_EQ(std::string(narrow), Bytes({0xB6, 0xDE, 'z', 'A', '3'}));

  CCodePage950 cp950;
  char copy[8] = "";
  cp950.HalfToFullWidthText(copy, "abc", 3, KanjiNumerals::kOff);
  EXPECT_STREQ(copy, "ab");  // the base copies at most count - 1 bytes
}

TEST(DoubleByteCodePageTest, KanaConversionsSkipTheGap) {
  CDoubleByteCodePage cp;
  // Hiragana codes run without a break, but katakana codes leave out 0x837F, because 0x7F is not a
  // valid trail byte in 932. The distance between the two is therefore 0xA1 before the gap (0x8341
  // - 0x82A0) and 0xA2 after it (0x8380 - 0x82DE). Katakana 0x8394 has no hiragana partner and
  // stays.
  EXPECT_EQ(cp.KatakanaToHiraganaChar(0x8341), 0x82A0);
  EXPECT_EQ(cp.KatakanaToHiraganaChar(0x8380), 0x82DE);
  EXPECT_EQ(cp.KatakanaToHiraganaChar(0x837F), 0x837F);
  EXPECT_EQ(cp.KatakanaToHiraganaChar(0x8394), 0x8394);
  for (uint16_t h = 0x829F; h <= 0x82F1; ++h) {
    uint16_t k = cp.HiraganaToKatakanaChar(h);
    EXPECT_TRUE(cp.IsFullWidthKatakana(k)) << std::hex << h;
    EXPECT_EQ(cp.KatakanaToHiraganaChar(k), h) << std::hex << h;
  }
  std::string text = Codes({0x8341, 'a', 0x8342});
  cp.KatakanaToHiraganaText(text.data(), 3);
  EXPECT_EQ(text, Codes({0x82A0, 'a', 0x82A1}));
  cp.HiraganaToKatakanaText(text.data(), 3);
  EXPECT_EQ(text, Codes({0x8341, 'a', 0x8342}));
}

TEST(DoubleByteCodePageTest, NormalizeTextWritesUnitsIntoKanjiNumbers) {
  CDoubleByteCodePage cp;
  // Digits written by position become numbers with unit characters. One, two, three turns into
  // hundred, two, ten, three: a one is dropped before hundred and ten but kept before ten
  // thousand, as one with four zeros shows. A zero vanishes with its unit, so two, zero, zero,
  // five gives two, thousand, five, and a lone zero leaves nothing. The 'x' separates two numbers,
  // and a one without a unit stays.
  struct Case {
    std::string in, out;
  } cases[] = {
      {Codes({0x88EA, 0x93F1, 0x8E4F}), Codes({0x9553, 0x93F1, 0x8F5C, 0x8E4F})},
      {Codes({0x815A}), ""},
      {Codes({0x88EA, 0x815A, 0x815A, 0x815A, 0x815A}), Codes({0x88EA, 0x969C})},
      {Codes({0x93F1, 0x815A, 0x815A, 0x8CDC}), Codes({0x93F1, 0x90E7, 0x8CDC})},
      {Codes({0x88EA, 'x', 0x88EA, 0x93F1}), Codes({0x88EA, 'x', 0x8F5C, 0x93F1})},
  };
  for (const Case& c : cases) {
    char buffer[32] = {};
    std::memcpy(buffer, c.in.c_str(), c.in.size());
    cp.NormalizeText(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), c.out);
  }
}

TEST(DoubleByteCodePageTest, NormalizeTextLeavesTextThatWouldNotFit) {
  CDoubleByteCodePage cp;
  std::string twoTwo = Codes({0x93F1, 0x93F1});  // becomes two, ten, two: six bytes
  // The six result bytes need a seventh for the terminator, so a buffer of 6 leaves the text as it
  // was, and 7 is the smallest that works.
  char buffer[6] = {};
  std::memcpy(buffer, twoTwo.c_str(), 4);
  cp.NormalizeText(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), twoTwo);
  char roomy[7] = {};
  std::memcpy(roomy, twoTwo.c_str(), 4);
  cp.NormalizeText(roomy, sizeof roomy);
  EXPECT_EQ(std::string(roomy), Codes({0x93F1, 0x8F5C, 0x93F1}));

  // Nothing past the buffer is read: the text is zero and "A" without a terminator.
  char unterminated[] =
      "\x81\x5A"
      "ABC";
  // The size 3 covers just 81 5A 41, with no terminator among them; dropping the zero makes room
  // to end the text inside those bytes. The literal is split because \x5A would otherwise take the
  // following A, B and C as more hex digits.
  cp.NormalizeText(unterminated, 3);
  EXPECT_STREQ(unterminated, "A");
  EXPECT_EQ(unterminated[4], 'C');
}

TEST(DoubleByteCodePageTest, InsertTextRunsCutsTextByKind) {
  CDoubleByteCodePage cp;
  RecordingTarget target;
  std::string text = Bytes({'a', 'b', 0x82, 0xA0, 0x82, 0xA2, 0xB1, 0xB2, 'c'});
  // The 7 counts characters, while the text has 9 bytes. Moves are in characters too: the two
  // hiragana fill four bytes but move by 2.
  EXPECT_FALSE(cp.InsertTextRuns(NoAttributes(), text.data(), nullptr, 7, DefaultCharCheck::kOff, target));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"8:ab", "move:2", "kanji:82a082a2", "move:2", "kana:b1b2", "move:2",
                                                    "8:c", "move:1"}));
}

// Kanji and half-width katakana records hold Japanese bytes: a Big5 or
// Korean pair is one character, inserted as 16-bit text, converted when no
// 16-bit form comes with it. The lead bytes lie in the kana range.
TEST(DoubleByteSystemTest, BigFiveAndKoreanCharactersGoInAsSixteenBitText) {
  struct Case {
    const char* page;
    std::string text;
    std::vector<uint16_t> wide;
    std::string units;
  };
  const Case cases[] = {
      {"950", Bytes({0xA4, 0x40, 0xB0, 0xA1, 'x'}), {0x4E00, 0x965B, 'x'}, "16:19968;38491;"},
      {"949", Bytes({0xC7, 0xD1, 0xB1, 0xB9, 'x'}), {0xD55C, 0xAD6D, 'x'}, "16:54620;44397;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    testing::ScopedSystemCodePage systemPage(c.page);
    CCodePage* cp = GetSystemCodePageObject();
    ASSERT_NE(cp, nullptr);
    const std::vector<std::string> expected = {c.units, "move:2", "8:x", "move:1"};
    // Without 16-bit text the page must convert the pairs itself, and the calls must match those
    // made when the text is given. Units are recorded in decimal, 0x4E00 as 19968.
    RecordingTarget converted;
    EXPECT_FALSE(cp->InsertTextRuns(NoAttributes(), c.text.data(), nullptr, 3, DefaultCharCheck::kOff, converted));
    EXPECT_EQ(converted.calls, expected);
    RecordingTarget given;
    EXPECT_FALSE(cp->InsertTextRuns(NoAttributes(), c.text.data(), c.wide.data(), 3, DefaultCharCheck::kOff, given));
    EXPECT_EQ(given.calls, expected);
  }
}

TEST(DoubleByteCodePageTest, DefaultCharactersGoThroughTheTextCodePage) {
  ASSERT_EQ(GetDefaultTextCodePage(), 1252);
  CDoubleByteCodePage cp;
  const uint16_t wide[] = {'x', 'y', 'z'};
  RecordingTarget three;
  // A zero byte in the text marks a character whose value is taken from wide. The string is built
  // with an explicit size because a plain C string would end at the first such byte.
  EXPECT_FALSE(cp.InsertTextRuns(NoAttributes(), std::string(3, '\0').data(), wide, 3, DefaultCharCheck::kOn, three));
  EXPECT_EQ(three.calls, (std::vector<std::string>{"8:x", "move:1", "8:y", "move:1", "8:z", "move:1"}));

  // Hiragana has no 1252 form: it goes in as 16-bit text, and the position
  // moves once over it.
  const uint16_t kana[] = {'k', 0x3042};
  RecordingTarget lossy;
  EXPECT_TRUE(cp.InsertTextRuns(NoAttributes(), std::string("k\0", 2).data(), kana, 2, DefaultCharCheck::kOn, lossy));
  EXPECT_EQ(lossy.calls, (std::vector<std::string>{"8:k", "move:1", "16:12354;", "move:1"}));

  RecordingTarget withoutWide;
  // With no 16-bit text there is nothing to take the character from: the zero byte causes neither
  // an insert nor a move.
  EXPECT_FALSE(
      cp.InsertTextRuns(NoAttributes(), std::string("k\0", 2).data(), nullptr, 2, DefaultCharCheck::kOn, withoutWide));
  EXPECT_EQ(withoutWide.calls, (std::vector<std::string>{"8:k", "move:1"}));
}

TEST(DoubleByteCodePageTest, CharactersComeBackFromTheirUnicodeForm) {
  // On a 1252 system 932 converts through its converter; the pair gives
  // back what it was given.
  CDoubleByteCodePage cp;
  uint16_t unicode = cp.CharToUnicode(0x82A0);
  EXPECT_EQ(cp.CharFromUnicode(unicode), 0x82A0);
  EXPECT_EQ(cp.CharToUnicode('a'), 'a');
}

TEST(DoubleByteSystemTest, JapaneseSystemConvertsItsOwnPage) {
  testing::ScopedSystemCodePage systemPage("932");
  CCodePage* cp = GetSystemCodePageObject();
  ASSERT_NE(cp, nullptr);
  EXPECT_EQ(cp->GetCodePage(), 932);
  EXPECT_EQ(GetDefaultTextCodePage(), 1252);
  std::string text = Codes({'a', 0x82A0, 0xB1, 0x889F});
  uint16_t wide[8] = {};
  ASSERT_TRUE(cp->ToUnicode(wide, 8, text.c_str(), 0, 0));
  EXPECT_EQ(wide[0], 'a');
  EXPECT_EQ(wide[1], 0x3042);
  // 0xB1 maps to the half-width form U+FF71 and not to the ordinary katakana U+30A2; otherwise the
  // way back could not tell it from 0x8341.
  EXPECT_EQ(wide[2], 0xFF71);
  EXPECT_EQ(wide[3], 0x4E9C);
  EXPECT_EQ(wide[4], 0);
  char back[16] = {};
  bool lossy = false;
  EXPECT_TRUE(cp->FromUnicode(back, sizeof back, wide, 0, 0, &lossy));
  EXPECT_FALSE(lossy);
  EXPECT_EQ(text, back);
  EXPECT_EQ(cp->CharToUnicode(0x82A0), 0x3042);
  EXPECT_EQ(cp->CharFromUnicode(0x3042), 0x82A0);
  EXPECT_EQ(cp->CharToUnicode(0xB1), 0xFF71);
  EXPECT_EQ(cp->CharFromUnicode(0xFF71), 0xB1);
  const uint16_t hangul[] = {0xAC00, 0};
  // A character without a 932 form is not a failure: the call returns true and reports the loss
  // through lossy. The buffer still held the earlier text, so the zero first byte shows that it
  // was overwritten.
  EXPECT_TRUE(cp->FromUnicode(back, sizeof back, hangul, 0, 0, &lossy));
  EXPECT_TRUE(lossy);
  EXPECT_EQ(back[0], 0);
}

TEST(DoubleByteSystemTest, DefaultCharactersOnAChineseSystemDoNotRecurse) {
  testing::ScopedSystemCodePage systemPage("950");
  CCodePage* cp = GetSystemCodePageObject();
  ASSERT_NE(cp, nullptr);
  // The default page is the system page itself here, so handing a default character on to the
  // default page leads back to the same object, and the call must still come to an end.
  EXPECT_EQ(GetDefaultCodePageObject(), cp);
  // Thai has no Big5 form, the ideograph has one.
  const uint16_t wide[] = {0x0E01, 0x4E00};
  RecordingTarget target;
  EXPECT_TRUE(cp->InsertTextRuns(NoAttributes(), std::string(2, '\0').data(), wide, 2, DefaultCharCheck::kOn, target));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"16:3585;", "move:1", "16:19968;", "move:1"}));
}

// Every character the system converter decodes, extended Hangul included,
// comes back whole from its 16-bit form and counts as one character.
TEST(DoubleByteSystemTest, KoreanSystemGivesBackEveryCharacter) {
  testing::ScopedSystemCodePage systemPage("949");
  testing::IconvReference reference("CP949");
  ASSERT_TRUE(reference.Valid());
  CCodePage* cp = GetSystemCodePageObject();
  ASSERT_NE(cp, nullptr);
  ASSERT_EQ(cp->GetCodePage(), 949);
  size_t checked = 0;
  size_t extended = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 1; trail < 256; ++trail) {
      std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      std::optional<uint16_t> unit = reference.Unit(bytes);
      // The reference decides which pairs exist and the others are skipped, so the totals after
      // the loop are needed to prove that enough was tested.
      if (!unit) continue;
      uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
      ASSERT_EQ(cp->CharToUnicode(code), *unit) << std::hex << code;
      ASSERT_EQ(cp->CharFromUnicode(*unit), code) << std::hex << code;
      ASSERT_EQ(cp->CharCount(bytes.data(), 2), 1) << std::hex << code;
      ++checked;
      // Counts the extended Hangul under lead bytes 0x81 to 0xA0 alone: 32 leads with 178 trail
      // bytes each (0x41-0x5A, 0x61-0x7A, 0x81-0xFE) give the 5696 expected below.
      if (lead <= 0xA0) ++extended;
    }
  }
  EXPECT_EQ(extended, 5696u);
  EXPECT_GT(checked, 17000u);
  EXPECT_EQ(cp->CharFromUnicode(cp->CharToUnicode(0x8141)), 0x8141);
}

}  // namespace
}  // namespace scx
