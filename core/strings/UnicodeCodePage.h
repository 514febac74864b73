// The 16-bit code page (1200, also asked for as 10646): texts are runs of
// 16-bit units in memory order. Characters up to 255 are answered from its
// table; beyond them the conversion library answers, and without it the
// character is unchanged and has no class beyond its kana or kanji range.
#ifndef SCX_CORE_STRINGS_UNICODECODEPAGE_H
#define SCX_CORE_STRINGS_UNICODECODEPAGE_H

#include "core/strings/CodePage.h"

namespace scx {

// Texts pass through char pointers though a character takes two bytes, so watch the unit of each
// length: the case and width functions take a count of characters, while the class lookups,
// HasDefaultChar and ClassRunLength take a length in bytes. Single characters are passed as 16-bit
// values.
class CUnicodeCodePage : public CCodePage {
 public:
  CUnicodeCodePage();

  uint32_t CharClass(uint16_t c) const override;
  uint32_t CharClassOfFirst(const char* run, uint16_t length) const override;
  uint32_t CharClassOfLast(const char* run, uint16_t length) const override;
  // The six tests share TestBits, which is satisfied by any one of the bits given; IsAlnum
  // therefore accepts a letter or a digit.
  bool IsUpper(uint16_t c) const override { return TestBits(c, kClassUpper); }
  bool IsLower(uint16_t c) const override { return TestBits(c, kClassLower); }
  bool IsAlpha(uint16_t c) const override { return TestBits(c, kClassLetter); }
  bool IsDigit(uint16_t c) const override { return TestBits(c, kClassDigit); }
  bool IsAlnum(uint16_t c) const override { return TestBits(c, kClassLetter | kClassDigit); }
  bool IsBlank(uint16_t c) const override { return TestBits(c, kClassBlank); }
  bool HasTwoCharUpper(uint16_t c) const override;
  void UpperInPlace(char* run, uint16_t count) const override;
  uint16_t ToUpper(uint16_t c) const override;
  void LowerInPlace(char* run, uint16_t count) const override;
  uint16_t ToLower(uint16_t c) const override;
  uint16_t ToUpperInto(uint16_t c, char* out) const override;
  uint16_t ToLowerInto(uint16_t c, char* out) const override;
  uint16_t DigitValue(uint16_t c) const override;

  // These answers are fixed Unicode code points, independent of the table and the converter. 8482
  // is U+2122, the trade mark sign.
  bool GetTrademarkChar(uint16_t& out) const override { return Answer(out, 8482, true); }
  // U+2015, the horizontal bar, not the em dash U+2014.
  bool GetLongDashChar(uint16_t& out) const override { return Answer(out, 8213, true); }
  // U+2026 horizontal ellipsis.
  bool GetEllipsisChar(uint16_t& out) const override { return Answer(out, 8230, true); }
  // U+21E8, a white arrow; the left arrow is its mirror U+21E6, and the double arrow is U+21D4.
  bool GetRightArrowChar(uint16_t& out) const override { return Answer(out, 8680, true); }
  bool GetLeftArrowChar(uint16_t& out) const override { return Answer(out, 8678, true); }
  bool GetDoubleArrowChar(uint16_t& out) const override { return Answer(out, 8660, true); }
  // U+2018 and U+2019, with U+201C and U+201D for the double quotes.
  bool GetOpenSingleQuoteChar(uint16_t& out) const override { return Answer(out, 8216, true); }
  bool GetCloseSingleQuoteChar(uint16_t& out) const override { return Answer(out, 8217, true); }
  bool GetOpenDoubleQuoteChar(uint16_t& out) const override { return Answer(out, 8220, true); }
  bool GetCloseDoubleQuoteChar(uint16_t& out) const override { return Answer(out, 8221, true); }

  bool IsDoubleByteCode(uint16_t code) const override;
  // Same answer as IsHalfWidthKatakana, because a code here is the character itself and half-width
  // kana have no separate byte code.
  bool IsHalfWidthKanaCode(uint16_t code) const override { return IsHalfWidthKatakana(code); }
  bool IsKanji(uint16_t code) const override;
  bool IsHiragana(uint16_t code) const override;
  bool IsKatakana(uint16_t code) const override;
  bool IsHalfWidthKatakana(uint16_t code) const override;
  void HalfToFullWidthText(char* destination, const char* source, uint16_t count,
                           KanjiNumerals numerals) const override;
  uint16_t HalfToFullWidthChar(uint16_t c, KanjiNumerals numerals) const override;
  void FullToHalfWidthText(char* destination, const char* source, uint16_t count,
                           KanjiNumerals numerals) const override;
  uint16_t FullToHalfWidthChar(uint16_t c, KanjiNumerals numerals) const override;
  // Kana conversions of 16-bit text; the text forms do nothing.
  void KatakanaToHiraganaText(char*, uint16_t) const override {}
  void HiraganaToKatakanaText(char*, uint16_t) const override {}
  uint16_t KatakanaToHiraganaChar(uint16_t c) const override;
  uint16_t HiraganaToKatakanaChar(uint16_t c) const override;
  bool IsUnicode() const override;
  // True for any run, even an empty or pure ASCII one: the content is not examined.
  bool HasHighBytes(const char* run, uint16_t length) const override;
  uint16_t CharCount(const char* text, uint16_t bytes) const override;
  // The flags have no effect here or in FromUnicode. FromUnicode also leaves lossy unwritten, so a
  // caller that reads it must set it beforehand.
  bool ToUnicode(uint16_t* destination, size_t room, const char* source, uint16_t count, uint32_t flags) const override;
  bool FromUnicode(char* destination, size_t room, const uint16_t* source, uint16_t count, uint32_t flags,
                   bool* lossy) const override;
  // The check is ignored, as no character needs converting, and the result is false whatever the
  // position's insertion returns.
  bool InsertTextRuns(const CCharAttributeSet& attributes, const char* text, const uint16_t* wide, uint16_t count,
                      DefaultCharCheck check, CTextRunTarget& position) const override;
  // Identity both ways: the codes of this page already are 16-bit characters.
  uint16_t CharToUnicode(uint16_t c) const override { return c; }
  uint16_t CharFromUnicode(uint16_t c) const override { return c; }
  bool HasDefaultChar(const char* run, uint16_t length) const override;
  uint16_t ClassRunLength(const char* run, uint16_t length, uint32_t& classOut) const override;

 private:
  // The map argument picks the character form to apply, so both width conversions share one loop.
  // The count is in characters, and destination needs 2 * count bytes.
  void MapPairs(char* destination, const char* source, uint16_t count, KanjiNumerals numerals,
                uint16_t (CUnicodeCodePage::*map)(uint16_t, KanjiNumerals) const) const;
  // Includes half-width katakana through IsKatakana. MapCase and TestBits use it to keep these
  // characters from the converter, which they would otherwise ask for case and class.
  bool IsKanaOrKanji(uint16_t c) const { return IsKanji(c) || IsHiragana(c) || IsKatakana(c); }
  bool TestBits(uint16_t c, uint32_t bits) const;
  // Case beyond the first 256 characters, through the converter; unchanged without one.
  uint16_t MapCase(uint16_t c, bool upper) const;
};

}  // namespace scx

#endif
