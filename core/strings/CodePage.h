// Code-page objects: what the engine needs to know about one code page
// (character classes, case, lead bytes, its own punctuation characters,
// conversion to and from 16-bit text, insertion into a story).
#ifndef SCX_CORE_STRINGS_CODEPAGE_H
#define SCX_CORE_STRINGS_CODEPAGE_H

#include <cstddef>
#include <cstdint>

namespace scx {

class CCharAttributeSet;
class CCharsetConverter;
class CTextRunTarget;

// Whether inserting text looks for the default character, where a
// conversion from 16-bit text found no equivalent.
enum class DefaultCharCheck : uint8_t { kOff, kOn };
inline DefaultCharCheck DefaultCharCheckIf(bool on) { return on ? DefaultCharCheck::kOn : DefaultCharCheck::kOff; }
// Whether width conversion also turns digits into kanji numerals (to full
// width) or kanji numerals into digits (to half width).
enum class KanjiNumerals : uint8_t { kOff, kOn };

// Character-class bits.
inline constexpr uint32_t kClassUpper = 0x1;
inline constexpr uint32_t kClassLower = 0x2;
inline constexpr uint32_t kClassLetter = 0x4;
inline constexpr uint32_t kClassDigit = 0x8;
inline constexpr uint32_t kClassSentenceEnd = 0x10;
inline constexpr uint32_t kClassOpeningQuote = 0x20;
inline constexpr uint32_t kClassClosingQuote = 0x40;
inline constexpr uint32_t kClassOpeningBracket = 0x80;
inline constexpr uint32_t kClassClosingParen = 0x100;
inline constexpr uint32_t kClassClosingPunct = 0x200;
inline constexpr uint32_t kClassBlank = 0x400;
inline constexpr uint32_t kClassBreak = 0x800;
inline constexpr uint32_t kClassExponent = 0x4000;
inline constexpr uint32_t kClassWord = 0x8000;
inline constexpr uint32_t kClassDoubleByte = 0x10000000;
inline constexpr uint32_t kClassKanji = 0x20000000;
inline constexpr uint32_t kClassHiragana = 0x40000000;
inline constexpr uint32_t kClassKatakana = 0x80000000;

// Script flags.
inline constexpr uint16_t kScriptSingleByte = 1;
inline constexpr uint16_t kScriptUnicode = 2;
inline constexpr uint16_t kScriptDoubleByte = 4;
inline constexpr uint16_t kScriptSystem = 8;
inline constexpr uint16_t kScriptUnicodeText = 16;
inline constexpr uint16_t kScriptEightBitText = 32;
inline constexpr uint16_t kScriptJapanese = 64;
inline constexpr uint16_t kScriptTraditionalChinese = 128;
inline constexpr uint16_t kScriptKorean = 256;

// The byte a conversion writes for a character without an equivalent.
inline constexpr char kConversionDefaultChar = 0;

// Root of every code-page class. Texts are 8-bit runs (pointer and byte
// count) or zero-terminated; c is a byte value, a double-byte code with the
// lead byte high, or a UCS-2 character in the Unicode class. The defaults
// here are the answers every class shares unless it says otherwise.
class CCodePage {
 public:
  virtual ~CCodePage();
  CCodePage(const CCodePage&) = delete;
  CCodePage& operator=(const CCodePage&) = delete;

  uint16_t GetCodePage() const { return codePage_; }
  uint16_t GetScriptFlags() const { return scriptFlags_; }
  void AddScriptFlags(uint16_t flags) { scriptFlags_ |= flags; }

  virtual uint32_t CharClass(uint16_t c) const = 0;
  virtual uint32_t CharClassOfFirst(const char* run, uint16_t length) const = 0;
  virtual uint32_t CharClassOfLast(const char* run, uint16_t length) const = 0;
  virtual bool IsUpper(uint16_t c) const = 0;
  virtual bool IsLower(uint16_t c) const = 0;
  virtual bool IsAlpha(uint16_t c) const = 0;
  virtual bool IsDigit(uint16_t c) const = 0;
  virtual bool IsAlnum(uint16_t c) const = 0;
  virtual bool IsBlank(uint16_t c) const = 0;
  virtual bool HasTwoCharUpper(uint16_t c) const;
  virtual void UpperInPlace(char* run, uint16_t length) const = 0;
  virtual uint16_t ToUpper(uint16_t c) const = 0;
  virtual void LowerInPlace(char* run, uint16_t length) const = 0;
  virtual uint16_t ToLower(uint16_t c) const = 0;
  // Write the case form into out (room for 2 bytes) and answer the bytes written.
  virtual uint16_t ToUpperInto(uint16_t c, char* out) const = 0;
  virtual uint16_t ToLowerInto(uint16_t c, char* out) const = 0;

  virtual uint16_t GetMiddleDotChar() const { return 183; }
  virtual uint16_t GetGreaterThanChar() const { return 62; }
  virtual uint16_t GetPilcrowChar() const { return 182; }
  virtual uint16_t GetLeftGuillemetChar() const { return 171; }
  virtual uint16_t GetRightGuillemetChar() const { return 187; }
  virtual uint16_t GetBlankChar() const { return 32; }
  virtual uint16_t GetHyphenChar() const { return 45; }
  // Writes the currency characters into out (room for 3) when given; answers their count.
  virtual uint16_t GetCurrencyChars(uint16_t* out) const;
  virtual uint16_t GetExponentChars(uint16_t* out) const;
  virtual uint16_t DigitValue(uint16_t c) const;
  virtual uint16_t GetDecimalPointChar() const { return 46; }
  virtual uint16_t GetMinusChar() const { return 45; }
  virtual uint16_t GetUnderscoreChar() const { return 95; }
  virtual uint16_t GetPercentChar() const { return 37; }
  virtual uint16_t GetDashChar() const { return 45; }
  virtual uint16_t GetPlusChar() const { return 43; }
  virtual uint16_t GetOpenParenChar() const { return 40; }
  virtual uint16_t GetCloseParenChar() const { return 41; }
  virtual uint16_t GetCommaChar() const { return 44; }
  virtual uint16_t GetColonChar() const { return 58; }
  virtual uint16_t GetSemicolonChar() const { return 59; }
  // These write the character and answer whether the code page has it.
  virtual bool GetRegisteredChar(uint16_t& out) const { return Answer(out, 174, true); }
  virtual bool GetCopySignChar(uint16_t& out) const { return Answer(out, 169, true); }
  virtual bool GetTrademarkChar(uint16_t& out) const { return Answer(out, 153, true); }
  virtual bool GetLongDashChar(uint16_t& out) const { return Answer(out, 151, true); }
  virtual bool GetEllipsisChar(uint16_t& out) const { return Answer(out, 133, true); }
  virtual bool GetOneHalfChar(uint16_t& out) const { return Answer(out, 189, true); }
  virtual bool GetOneQuarterChar(uint16_t& out) const { return Answer(out, 188, true); }
  virtual bool GetThreeQuartersChar(uint16_t& out) const { return Answer(out, 190, true); }
  virtual bool GetRightArrowChar(uint16_t& out) const { return Answer(out, 240, false); }
  virtual bool GetLeftArrowChar(uint16_t& out) const { return Answer(out, 239, false); }
  virtual bool GetDoubleArrowChar(uint16_t& out) const { return Answer(out, 243, false); }
  virtual bool GetOpenSingleQuoteChar(uint16_t& out) const { return Answer(out, 145, true); }
  virtual bool GetCloseSingleQuoteChar(uint16_t& out) const { return Answer(out, 146, true); }
  virtual bool GetOpenDoubleQuoteChar(uint16_t& out) const { return Answer(out, 147, true); }
  virtual bool GetCloseDoubleQuoteChar(uint16_t& out) const { return Answer(out, 148, true); }

  virtual bool IsDoubleByteCode(uint16_t code) const;
  virtual bool IsHalfWidthKanaCode(uint16_t code) const;
  virtual bool IsLeadByte(uint8_t byte) const;
  virtual bool IsKanji(uint16_t code) const;
  virtual bool IsHiragana(uint16_t code) const;
  virtual bool IsKatakana(uint16_t code) const;
  virtual bool IsHalfWidthKatakana(uint16_t code) const;
  virtual bool IsFullWidthKatakana(uint16_t code) const;
  virtual bool IsFullWidthUpper(uint16_t code) const;
  virtual bool IsFullWidthLower(uint16_t code) const;
  virtual bool IsVoicedKanaPair(uint16_t code) const;
  virtual bool IsSemiVoicedKanaPair(uint16_t code) const;
  // Appends the converted source to the zero-terminated text in destination.
  virtual void HalfToFullWidthText(char* destination, const char* source, uint16_t count, KanjiNumerals numerals) const;
  virtual uint16_t HalfToFullWidthChar(uint16_t c, KanjiNumerals numerals) const;
  virtual void FullToHalfWidthText(char* destination, const char* source, uint16_t count, KanjiNumerals numerals) const;
  virtual uint16_t FullToHalfWidthChar(uint16_t c, KanjiNumerals numerals) const;
  virtual void KatakanaToHiraganaText(char* run, uint16_t count) const;
  virtual uint16_t KatakanaToHiraganaChar(uint16_t c) const;
  virtual void HiraganaToKatakanaText(char* run, uint16_t count) const;
  virtual uint16_t HiraganaToKatakanaChar(uint16_t c) const;
  virtual void UpperInPlaceWide(char* run, uint16_t count) const;
  virtual uint16_t ToUpperWide(uint16_t c) const;
  virtual void LowerInPlaceWide(char* run, uint16_t count) const;
  virtual uint16_t ToLowerWide(uint16_t c) const;
  virtual void NormalizeText(char* text, uint16_t bufferSize) const;
  virtual uint16_t GetApostropheChar() const { return 39; }
  virtual uint16_t GetQuoteChar() const { return 34; }
  virtual bool IsUnicode() const;
  virtual bool HasHighBytes(const char* run, uint16_t length) const = 0;
  // Characters of the text; with bytes 0, of the text up to its zero byte.
  virtual uint16_t CharCount(const char* text, uint16_t bytes) const = 0;

  // Converts count bytes (the text and its terminator when count is 0) into
  // at most room 16-bit units; true when it converted.
  virtual bool ToUnicode(uint16_t* destination, size_t room, const char* source, uint16_t count, uint32_t flags) const;
  // Converts count 16-bit units (the text and its terminator when count is
  // 0) into at most room bytes. Sets *lossy (when given) when a character had
  // no equivalent; true when it converted.
  virtual bool FromUnicode(char* destination, size_t room, const uint16_t* source, uint16_t count, uint32_t flags,
                           bool* lossy) const;
  // Inserts count characters of text at the position, as runs of the right
  // kinds. With the check on, runs of the default character are taken from wide (the
  // 16-bit text the bytes came from) when it is given. True when the text held
  // default characters.
  virtual bool InsertTextRuns(const CCharAttributeSet& attributes, const char* text, const uint16_t* wide,
                              uint16_t count, DefaultCharCheck check, CTextRunTarget& position) const = 0;
  virtual uint16_t CharToUnicode(uint16_t c) const = 0;
  virtual uint16_t CharFromUnicode(uint16_t c) const = 0;
  virtual bool HasDefaultChar(const char* run, uint16_t length) const = 0;
  // The class of the run's first characters and the bytes they take.
  virtual uint16_t ClassRunLength(const char* run, uint16_t length, uint32_t& classOut) const = 0;

 protected:
  CCodePage(uint16_t codePage, uint16_t scriptFlags);

  // Copies the class words and case map of a code-page table resource.
  void LoadTables(uint16_t rcdataId);
  uint32_t TableClass(uint8_t byte) const { return classes_[byte]; }
  uint8_t CaseMap(uint8_t byte) const { return caseMap_[byte]; }

  // The converter of this code page, obtained on first need; null when none can be had.
  CCharsetConverter* Converter() const;

  // The system converts its own code page; others go through the converter.
  bool IsSystemPage() const;
  // The system's conversions for its own page, the converter's for others.
  bool ToUnicodeSystemFirst(uint16_t* destination, size_t room, const char* source, uint16_t count,
                            uint32_t flags) const;
  bool FromUnicodeSystemFirst(char* destination, size_t room, const uint16_t* source, uint16_t count, uint32_t flags,
                              bool* lossy) const;

  // The conversions through the converter, for code pages the system does not convert.
  bool ToUnicodeThroughConverter(uint16_t* destination, size_t room, const char* source, uint16_t count,
                                 uint32_t flags) const;
  bool FromUnicodeThroughConverter(char* destination, size_t room, const uint16_t* source, uint16_t count,
                                   uint32_t flags, bool* lossy) const;

  static bool Answer(uint16_t& out, uint16_t c, bool available) {
    out = c;
    return available;
  }

  uint16_t codePage_;
  uint16_t scriptFlags_;
  mutable CCharsetConverter* converter_ = nullptr;

 private:
  uint32_t classes_[256] = {};
  uint8_t caseMap_[256] = {};
};

// The table-driven operations, for the classes built from a table resource.
class CResourceTableCodePage : public CCodePage {
 public:
  uint32_t CharClass(uint16_t c) const override;
  uint32_t CharClassOfFirst(const char* run, uint16_t length) const override;
  uint32_t CharClassOfLast(const char* run, uint16_t length) const override;
  bool IsUpper(uint16_t c) const override { return CharClass(c) & kClassUpper; }
  bool IsLower(uint16_t c) const override { return CharClass(c) & kClassLower; }
  bool IsAlpha(uint16_t c) const override { return CharClass(c) & kClassLetter; }
  bool IsDigit(uint16_t c) const override { return CharClass(c) & kClassDigit; }
  bool IsAlnum(uint16_t c) const override { return CharClass(c) & (kClassLetter | kClassDigit); }
  bool IsBlank(uint16_t c) const override { return CharClass(c) & kClassBlank; }
  void UpperInPlace(char* run, uint16_t length) const override;
  uint16_t ToUpper(uint16_t c) const override;
  void LowerInPlace(char* run, uint16_t length) const override;
  uint16_t ToLower(uint16_t c) const override;
  uint16_t ToUpperInto(uint16_t c, char* out) const override;
  uint16_t ToLowerInto(uint16_t c, char* out) const override;
  bool HasHighBytes(const char* run, uint16_t length) const override;
  uint16_t CharCount(const char* text, uint16_t bytes) const override;
  bool HasDefaultChar(const char* run, uint16_t length) const override;
  uint16_t ClassRunLength(const char* run, uint16_t length, uint32_t& classOut) const override;

 protected:
  CResourceTableCodePage(uint16_t rcdataId, uint16_t codePage, uint16_t scriptFlags);
};

}  // namespace scx

#endif
