/*
 * Answers class, case, width and kana questions for 16-bit characters and copies 16-bit text.
 * Values up to 255 take class and case from the loaded table, kana and kanji are recognised by
 * range, and other classes and mappings come from the converter; a missing or failing converter
 * leaves a character unchanged. Two byte orders occur: the in-place case functions read units in
 * memory order through UnitAt, while the width text functions and the first and last class lookups
 * take the high byte first.
 */
#include "core/strings/UnicodeCodePage.h"

#include <cstring>

#include "core/strings/CharsetConverter.h"
#include "core/strings/DynString.h"
#include "core/strings/TextRunTarget.h"

namespace scx {
namespace {

constexpr uint16_t kUnicodeTable = 4008;
constexpr uint16_t kSharpS = 223;

// The index counts units, not bytes. memcpy is used because a char run may start at an odd
// address, where a direct 16-bit read is undefined.
uint16_t UnitAt(const char* run, size_t index) {
  uint16_t unit = 0;
  std::memcpy(&unit, run + 2 * index, 2);
  return unit;
}

void PutUnit(char* run, size_t index, uint16_t unit) { std::memcpy(run + 2 * index, &unit, 2); }

// A code taken from two bytes of a run, the first byte high.
uint16_t CodeOfBytes(const char* run) {
  return static_cast<uint16_t>(static_cast<uint8_t>(run[0]) << 8 | static_cast<uint8_t>(run[1]));
}

}  // namespace

CUnicodeCodePage::CUnicodeCodePage() : CCodePage(1200, kScriptUnicode | kScriptUnicodeText) {
  LoadTables(kUnicodeTable);
}

// The ranges are tested first, so the converter is not asked about kana or kanji. After them the
// bits add up: an upper-case letter can carry kClassUpper, kClassLetter and kClassWord at once.
uint32_t CUnicodeCodePage::CharClass(uint16_t c) const {
  if (c <= 0xFF) return TableClass(static_cast<uint8_t>(c));
  if (IsKanji(c)) return kClassKanji | kClassBreak;
  if (IsKatakana(c)) return kClassKatakana | kClassBreak;
  if (IsHiragana(c)) return kClassHiragana | kClassBreak;
  CCharsetConverter* converter = Converter();
  if (!converter) return 0;
  uint32_t bits = 0;
  if (converter->IsUpperWide(c)) bits |= kClassUpper;
  if (converter->IsLowerWide(c)) bits |= kClassLower;
  if (converter->IsAlphaWide(c)) bits |= kClassLetter | kClassWord;
  if (converter->IsDigitWide(c)) bits |= kClassDigit | kClassWord;
  if (converter->IsBlankWide(c)) bits |= kClassBlank;
  if (converter->IsBreakWide(c)) bits |= kClassBreak;
  return bits;
}

uint32_t CUnicodeCodePage::CharClassOfFirst(const char* run, uint16_t length) const {
  return length >= 2 ? CharClass(CodeOfBytes(run)) : 0;
}

uint32_t CUnicodeCodePage::CharClassOfLast(const char* run, uint16_t length) const {
  return length >= 2 ? CharClass(CodeOfBytes(run + length - 2)) : 0;
}

// True when c has at least one of the asked bits. Beyond 255 only upper, lower, letter, digit and
// blank are looked up; kana and kanji answer false, so here they count neither as letters nor as
// cased.
bool CUnicodeCodePage::TestBits(uint16_t c, uint32_t bits) const {
  if (c <= 0xFF) return TableClass(static_cast<uint8_t>(c)) & bits;
  CCharsetConverter* converter = IsKanaOrKanji(c) ? nullptr : Converter();
  if (!converter) return false;
  if ((bits & kClassUpper) && converter->IsUpperWide(c)) return true;
  if ((bits & kClassLower) && converter->IsLowerWide(c)) return true;
  if ((bits & kClassLetter) && converter->IsAlphaWide(c)) return true;
  if ((bits & kClassDigit) && converter->IsDigitWide(c)) return true;
  return (bits & kClassBlank) && converter->IsBlankWide(c);
}

uint16_t CUnicodeCodePage::MapCase(uint16_t c, bool upper) const {
  CCharsetConverter* converter = IsKanaOrKanji(c) ? nullptr : Converter();
  if (!converter) return c;
  CDynString mapped;
  int32_t status = upper ? converter->MapUpper(mapped, &c, 1) : converter->MapLower(mapped, &c, 1);
  // One unit is two bytes, so a shorter result holds no character. Of a longer mapping only the
  // first unit is kept.
  if (status != kConvertOk || mapped.GetLength() < 2) return c;
  uint16_t unit = 0;
  std::memcpy(&unit, mapped.GetText(), 2);
  return unit;
}

bool CUnicodeCodePage::HasTwoCharUpper(uint16_t c) const { return c == kSharpS; }

void CUnicodeCodePage::UpperInPlace(char* run, uint16_t count) const {
  // Each unit maps to exactly one unit, so the run keeps its length and nothing is expanded to two
  // letters.
  for (uint16_t i = 0; i < count; ++i) PutUnit(run, i, ToUpper(UnitAt(run, i)));
}

uint16_t CUnicodeCodePage::ToUpper(uint16_t c) const {
  // Both directions read the same CaseMap, so the class test decides whether it applies; an
  // upper-case letter comes back as it is.
  if (c <= 0xFF) return IsLower(c) ? CaseMap(static_cast<uint8_t>(c)) : c;
  return MapCase(c, true);
}

void CUnicodeCodePage::LowerInPlace(char* run, uint16_t count) const {
  for (uint16_t i = 0; i < count; ++i) PutUnit(run, i, ToLower(UnitAt(run, i)));
}

uint16_t CUnicodeCodePage::ToLower(uint16_t c) const {
  if (c <= 0xFF) return IsUpper(c) ? CaseMap(static_cast<uint8_t>(c)) : c;
  return MapCase(c, false);
}

uint16_t CUnicodeCodePage::HalfToFullWidthChar(uint16_t c, KanjiNumerals) const {
  CCharsetConverter* converter = Converter();
  uint16_t out = c;
  return converter && converter->MapFullWidth(c, out) == kConvertOk ? out : c;
}

uint16_t CUnicodeCodePage::FullToHalfWidthChar(uint16_t c, KanjiNumerals) const {
  CCharsetConverter* converter = Converter();
  uint16_t out = c;
  return converter && converter->MapHalfWidth(c, out) == kConvertOk ? out : c;
}

// The text forms walk count characters stored as byte pairs, first byte high.
void CUnicodeCodePage::MapPairs(char* destination, const char* source, uint16_t count, KanjiNumerals numerals,
                                uint16_t (CUnicodeCodePage::*map)(uint16_t, KanjiNumerals) const) const {
  for (uint16_t i = 0; i < count; ++i) {
    // Both source bytes are read before the pair is written, so destination may be source itself.
    // A map result of 0xFF21 is stored as FF, then 21.
    uint16_t c = (this->*map)(CodeOfBytes(source + 2 * i), numerals);
    destination[2 * i] = static_cast<char>(c >> 8);
    destination[2 * i + 1] = static_cast<char>(c & 0xFF);
  }
}

void CUnicodeCodePage::HalfToFullWidthText(char* destination, const char* source, uint16_t count,
                                           KanjiNumerals numerals) const {
  MapPairs(destination, source, count, numerals, &CUnicodeCodePage::HalfToFullWidthChar);
}

void CUnicodeCodePage::FullToHalfWidthText(char* destination, const char* source, uint16_t count,
                                           KanjiNumerals numerals) const {
  MapPairs(destination, source, count, numerals, &CUnicodeCodePage::FullToHalfWidthChar);
}

uint16_t CUnicodeCodePage::ToUpperInto(uint16_t c, char* out) const {
  if (c == kSharpS) {
    out[0] = 'S';
    out[1] = 'S';
  } else {
    PutUnit(out, 0, ToUpper(c));
  }
  return 2;
}

uint16_t CUnicodeCodePage::ToLowerInto(uint16_t c, char* out) const {
  PutUnit(out, 0, ToLower(c));
  return 2;
}

uint16_t CUnicodeCodePage::DigitValue(uint16_t c) const { return static_cast<uint16_t>(c - '0'); }

bool CUnicodeCodePage::IsDoubleByteCode(uint16_t code) const {
  // IsKanaOrKanji takes in half-width katakana, hence the exclusion: 0xFF71 gives false,
  // full-width 0xFF21 true.
  return (code >= 0xFF00 && code <= 0xFF5F) || (IsKanaOrKanji(code) && !IsHalfWidthKatakana(code));
}

// Wider than the ideographs: Hangul syllables and surrogate units fall in this range too, so
// MapCase returns them unchanged.
bool CUnicodeCodePage::IsKanji(uint16_t code) const { return code >= 0x4000 && code <= 0xEFFF; }
bool CUnicodeCodePage::IsHiragana(uint16_t code) const { return code >= 0x3040 && code <= 0x309F; }
bool CUnicodeCodePage::IsKatakana(uint16_t code) const {
  return IsHalfWidthKatakana(code) || (code >= 0x30A0 && code <= 0x30F0);
}
bool CUnicodeCodePage::IsHalfWidthKatakana(uint16_t code) const { return code >= 0xFF60 && code <= 0xFF9F; }

uint16_t CUnicodeCodePage::KatakanaToHiraganaChar(uint16_t c) const {
  constexpr uint16_t kKanaStep = 96;
  bool full = IsKatakana(c) && !IsHalfWidthKatakana(c);
  // Hiragana lies 96 below full-width katakana: 0x30A2 becomes 0x3042. The iteration marks 0x30FD
  // and 0x30FE lie beyond the range of IsKatakana and are named singly.
  if ((full && c < 0x30F5) || c == 0x30FD || c == 0x30FE) return c - kKanaStep;
  return c;
}

uint16_t CUnicodeCodePage::HiraganaToKatakanaChar(uint16_t c) const {
  constexpr uint16_t kKanaStep = 96;
  // The sound marks 0x309B and 0x309C sit between the letters and the iteration marks and stay
  // unchanged, so the range stops short and the marks after them are listed.
  if ((IsHiragana(c) && c < 0x3095) || c == 0x309D || c == 0x309E) return c + kKanaStep;
  return c;
}

bool CUnicodeCodePage::IsUnicode() const { return true; }

bool CUnicodeCodePage::HasHighBytes(const char*, uint16_t) const { return true; }

uint16_t CUnicodeCodePage::CharCount(const char* text, uint16_t bytes) const {
  // A byte count of 0 means a terminated text, measured up to 65535 units. An odd last byte is
  // dropped: 7 bytes make 3 characters.
  if (bytes) return bytes / 2;
  uint16_t n = 0;
  while (n < 0xFFFF && UnitAt(text, n) != 0) ++n;
  return n;
}

bool CUnicodeCodePage::ToUnicode(uint16_t* destination, size_t room, const char* source, uint16_t count,
                                 uint32_t) const {
  // With count 0 the terminator is copied too: a text of 2 units takes 3. A given count copies
  // just that many and adds none.
  size_t units = count ? count : CharCount(source, 0) + 1u;
  if (units > room) return false;
  std::memcpy(destination, source, 2 * units);
  return true;
}

bool CUnicodeCodePage::FromUnicode(char* destination, size_t room, const uint16_t* source, uint16_t count, uint32_t,
                                   bool*) const {
  size_t units = count ? count : CharCount(reinterpret_cast<const char*>(source), 0) + 1u;
  // Room is in bytes here but in units in ToUnicode; when it is too small, destination is left
  // untouched.
  if (2 * units > room) return false;
  std::memcpy(destination, source, 2 * units);
  return true;
}

bool CUnicodeCodePage::InsertTextRuns(const CCharAttributeSet& attributes, const char* text, const uint16_t*,
                                      uint16_t count, DefaultCharCheck, CTextRunTarget& position) const {
  // The text goes in as a single run, and wide is not needed since text is 16-bit already. The
  // byte count has 16 bits, so count may be 32767 at most.
  position.InsertUnicodeText(attributes, text, static_cast<uint16_t>(2 * count));
  return false;
}

bool CUnicodeCodePage::HasDefaultChar(const char* run, uint16_t length) const {
  // A zero unit stands for the default character; an odd last byte is not looked at.
  for (uint16_t i = 0; i < length / 2; ++i) {
    if (UnitAt(run, i) == 0) return true;
  }
  return false;
}

uint16_t CUnicodeCodePage::ClassRunLength(const char*, uint16_t length, uint32_t& classOut) const {
  // No splitting by class: the run is reported whole, with class 0.
  classOut = 0;
  return length;
}

}  // namespace scx
