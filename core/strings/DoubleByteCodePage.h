// The double-byte code pages: Japanese (932), traditional Chinese (950) and
// Korean (949). A character is one byte or a lead byte and a trail byte; as a
// 16-bit code the lead byte is high. A half-width kana and its voiced or
// semi-voiced mark travel the same way, the kana byte high.
#ifndef SCX_CORE_STRINGS_DOUBLEBYTECODEPAGE_H
#define SCX_CORE_STRINGS_DOUBLEBYTECODEPAGE_H

#include "core/strings/CodePage.h"

namespace scx {

class CDoubleByteCodePage : public CResourceTableCodePage {
 public:
  // The kinds of text a run is inserted as.
  enum RunKind : uint16_t { kKanjiRun = 0, kAsciiRun = 1, kHalfKatakanaRun = 2, kOtherRun = 3 };

  CDoubleByteCodePage();

  uint32_t CharClass(uint16_t c) const override;
  uint32_t CharClassOfFirst(const char* run, uint16_t length) const override;
  uint32_t CharClassOfLast(const char* run, uint16_t length) const override;
  // Byte 223 is a kana mark or a lead byte here, never the sharp s.
  bool HasTwoCharUpper(uint16_t c) const override;
  // These take a count of characters and leave double-byte characters alone.
  void UpperInPlace(char* run, uint16_t count) const override;
  void LowerInPlace(char* run, uint16_t count) const override;

  uint16_t GetMiddleDotChar() const override { return 165; }
  uint16_t GetLeftGuillemetChar() const override { return 126; }
  uint16_t GetRightGuillemetChar() const override { return 62; }
  uint16_t GetCurrencyChars(uint16_t* out) const override;
  uint16_t DigitValue(uint16_t c) const override { return static_cast<uint16_t>(c - '0'); }

  bool IsDoubleByteCode(uint16_t code) const override;
  bool IsHalfWidthKanaCode(uint16_t code) const override { return IsHalfWidthKatakana(code); }
  bool IsLeadByte(uint8_t byte) const override;
  bool IsKanji(uint16_t code) const override;
  bool IsHiragana(uint16_t code) const override;
  bool IsKatakana(uint16_t code) const override;
  bool IsHalfWidthKatakana(uint16_t code) const override;
  bool IsFullWidthKatakana(uint16_t code) const override;
  bool IsFullWidthUpper(uint16_t code) const override;
  bool IsFullWidthLower(uint16_t code) const override;
  bool IsVoicedKanaPair(uint16_t code) const override;
  bool IsSemiVoicedKanaPair(uint16_t code) const override;
  // The text forms append their result to the zero-terminated destination,
  // which has room for two bytes a source character and a terminator.
  void HalfToFullWidthText(char* destination, const char* source, uint16_t count,
                           KanjiNumerals numerals) const override;
  uint16_t HalfToFullWidthChar(uint16_t c, KanjiNumerals numerals) const override;
  void FullToHalfWidthText(char* destination, const char* source, uint16_t count,
                           KanjiNumerals numerals) const override;
  uint16_t FullToHalfWidthChar(uint16_t c, KanjiNumerals numerals) const override;
  void KatakanaToHiraganaText(char* run, uint16_t count) const override;
  uint16_t KatakanaToHiraganaChar(uint16_t c) const override;
  void HiraganaToKatakanaText(char* run, uint16_t count) const override;
  uint16_t HiraganaToKatakanaChar(uint16_t c) const override;
  void UpperInPlaceWide(char* run, uint16_t count) const override;
  uint16_t ToUpperWide(uint16_t c) const override;
  void LowerInPlaceWide(char* run, uint16_t count) const override;
  uint16_t ToLowerWide(uint16_t c) const override;
  // Rewrites kanji numbers written digit by digit with unit characters; the
  // text stays as it is when the result would not fit in bufferSize bytes.
  void NormalizeText(char* text, uint16_t bufferSize) const override;
  bool HasHighBytes(const char* run, uint16_t length) const override;
  uint16_t CharCount(const char* text, uint16_t bytes) const override;
  bool ToUnicode(uint16_t* destination, size_t room, const char* source, uint16_t count, uint32_t flags) const override;
  bool FromUnicode(char* destination, size_t room, const uint16_t* source, uint16_t count, uint32_t flags,
                   bool* lossy) const override;
  bool InsertTextRuns(const CCharAttributeSet& attributes, const char* text, const uint16_t* wide, uint16_t count,
                      DefaultCharCheck check, CTextRunTarget& position) const override;
  uint16_t CharToUnicode(uint16_t c) const override;
  uint16_t CharFromUnicode(uint16_t c) const override;
  uint16_t ClassRunLength(const char* run, uint16_t length, uint32_t& classOut) const override;

  virtual uint16_t GetSampleDoubleByteCode() const { return 0x9F88; }
  virtual uint16_t GetAsciiBlankChar() const { return 32; }
  // Inserts count bytes of one kind; kind kOtherRun takes count characters
  // from wide (when given) in the application's text code page.
  virtual bool InsertTextRun(const CCharAttributeSet& attributes, const char* text, uint16_t count,
                             const uint16_t* wide, RunKind kind, CTextRunTarget& position) const;

 protected:
  CDoubleByteCodePage(uint16_t codePage, uint16_t scriptFlags);

  // The byte length of the character at text (1 or 2), within length bytes.
  uint16_t CharBytes(const char* text, size_t length) const;
  uint16_t CodeAt(const char* text, size_t length) const;

 private:
  enum class Nesting : uint8_t { kTop, kNested };
  bool InsertRuns(const CCharAttributeSet& attributes, const char* text, const uint16_t* wide, uint16_t count,
                  DefaultCharCheck check, CTextRunTarget& position, Nesting nesting) const;
  bool InsertRun(const CCharAttributeSet& attributes, const char* text, uint16_t count, const uint16_t* wide,
                 RunKind kind, CTextRunTarget& position, Nesting nesting) const;
  // Inserts the characters of count bytes as 16-bit text, taken from wide
  // when given, else converted one by one.
  void InsertAsUnicode(const CCharAttributeSet& attributes, const char* text, uint16_t count, const uint16_t* wide,
                       CTextRunTarget& position) const;
  RunKind KindOf(uint8_t byte, DefaultCharCheck check) const;
  template <typename Op>
  void ChangeWide(char* run, uint16_t count, Op wide, Op single) const;
};

class CCodePage950 : public CDoubleByteCodePage {
 public:
  CCodePage950();

  bool IsLeadByte(uint8_t byte) const override;
  bool IsHiragana(uint16_t) const override { return false; }
  bool IsKatakana(uint16_t) const override { return false; }
  bool IsHalfWidthKatakana(uint16_t) const override { return false; }
  bool IsFullWidthUpper(uint16_t) const override { return false; }
  bool IsFullWidthLower(uint16_t) const override { return false; }
  bool IsVoicedKanaPair(uint16_t) const override { return false; }
  bool IsSemiVoicedKanaPair(uint16_t) const override { return false; }
  void HalfToFullWidthText(char* destination, const char* source, uint16_t count,
                           KanjiNumerals numerals) const override;
  uint16_t HalfToFullWidthChar(uint16_t c, KanjiNumerals) const override { return c; }
  void FullToHalfWidthText(char* destination, const char* source, uint16_t count,
                           KanjiNumerals numerals) const override;
  uint16_t FullToHalfWidthChar(uint16_t c, KanjiNumerals) const override { return c; }
  void KatakanaToHiraganaText(char*, uint16_t) const override {}
  uint16_t KatakanaToHiraganaChar(uint16_t c) const override { return c; }
  void HiraganaToKatakanaText(char*, uint16_t) const override {}
  uint16_t HiraganaToKatakanaChar(uint16_t c) const override { return c; }
  uint16_t ToUpperWide(uint16_t c) const override { return c; }
  uint16_t ToLowerWide(uint16_t c) const override { return c; }
  uint16_t GetSampleDoubleByteCode() const override { return 0x3A7E; }

 protected:
  CCodePage950(uint16_t codePage, uint16_t scriptFlags);
};

// Korean: besides the national set (lead bytes 0xA1 to 0xFE) the extended
// Hangul range leads with 0x81 to 0xA0, which the system converter decodes.
class CCodePage949 : public CCodePage950 {
 public:
  CCodePage949();

  bool IsLeadByte(uint8_t byte) const override;
};

}  // namespace scx

#endif
