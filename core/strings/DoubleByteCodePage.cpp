/*
 * Handles text in which a character takes one or two bytes: the Japanese page 932, and the 950 and
 * 949 pages derived from it with other lead-byte ranges. Walking the text rests on the virtual
 * IsLeadByte, directly or through CharBytes and CodeAt, so one override changes how a page splits
 * its text. Single bytes outside the katakana range get their class from the inherited table,
 * double-byte codes from fixed code ranges. For insertion, InsertRuns cuts the text into runs of
 * one kind and InsertRun passes each to the target, sending characters without an equivalent
 * through the default code page.
 */
#include "core/strings/DoubleByteCodePage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/strings/CodePageRegistry.h"
#include "core/strings/TextRunTarget.h"
#include "resources/WidthTables.h"

namespace scx {
namespace {

constexpr uint16_t kDoubleByteTable = 4007;
constexpr uint16_t kFlags932 = kScriptDoubleByte | kScriptJapanese;
constexpr uint16_t kFlags950 = kScriptDoubleByte | kScriptTraditionalChinese;
constexpr uint16_t kFlags949 = kScriptDoubleByte | kScriptKorean;

// Half-width text stores a sound mark as a byte of its own after the kana. The width conversion
// joins the two into one code with the kana high: 0xB6 followed by 0xDE becomes 0xB6DE.
constexpr uint8_t kVoicedMark = 0xDE;
constexpr uint8_t kSemiVoicedMark = 0xDF;

// Full-width forms of the 932 page.
constexpr uint16_t kFullWidthDigitZero = 0x824F;
constexpr uint16_t kFullWidthDigitNine = 0x8258;
constexpr uint16_t kFullWidthUpperA = 0x8260;
constexpr uint16_t kFullWidthUpperLast = 0x827F;
constexpr uint16_t kFullWidthLowerA = 0x8281;
constexpr uint16_t kFullWidthLowerZ = 0x829A;
// 0x21, one more than the ASCII case distance of 0x20.
constexpr uint16_t kFullWidthCaseStep = kFullWidthLowerA - kFullWidthUpperA;
constexpr uint16_t kLastSymbol = 0x8197;
constexpr uint16_t kLastHalfWidthKatakana = 0x8394;

// Kanji numerals zero to nine and the units ten to ten thousand.
constexpr uint16_t kKanjiDigits[10] = {0x815A, 0x88EA, 0x93F1, 0x8E4F, 0x8E6C, 0x8CDC, 0x985A, 0x8EB5, 0x94AA, 0x8BE3};
// Indexed by a digit's place counted from the right. Place 0 has no unit, and NormalizeText never
// writes its entry.
constexpr uint16_t kKanjiUnits[5] = {0, 0x8F5C, 0x9553, 0x90E7, 0x969C};

int KanjiDigitValue(uint16_t code) {
  for (int d = 0; d < 10; ++d) {
    if (kKanjiDigits[d] == code) return d;
  }
  return -1;
}

uint8_t High(uint16_t code) { return static_cast<uint8_t>(code >> 8); }
uint8_t Low(uint16_t code) { return static_cast<uint8_t>(code); }
uint8_t Byte(const char* text, size_t i) { return static_cast<uint8_t>(text[i]); }

// Writes a code as one byte, or two bytes high first when it has a high byte.
char* PutCode(char* out, uint16_t code) {
  if (code > 0xFF) *out++ = static_cast<char>(High(code));
  *out++ = static_cast<char>(Low(code));
  // The new end of the output; callers subtract the start from it to get the byte count.
  return out;
}

// Writes both bytes even when the high one is zero, unlike PutCode. In ChangeWide this keeps a
// changed character in the two bytes it already had.
char* PutPair(char* out, uint16_t code) {
  *out++ = static_cast<char>(High(code));
  *out++ = static_cast<char>(Low(code));
  return out;
}

}  // namespace

CDoubleByteCodePage::CDoubleByteCodePage() : CDoubleByteCodePage(932, kFlags932) {}

// The double-byte pages share one table resource and differ here only in number and flags.
CDoubleByteCodePage::CDoubleByteCodePage(uint16_t codePage, uint16_t scriptFlags)
    : CResourceTableCodePage(kDoubleByteTable, codePage, scriptFlags) {}

uint16_t CDoubleByteCodePage::CharBytes(const char* text, size_t length) const {
  // A zero byte never trails, so a lead byte before one stands alone.
  return (length >= 2 && IsLeadByte(Byte(text, 0)) && text[1] != 0) ? 2 : 1;
}

// Reads text[0] even for length 0, so callers pass at least one byte. The bytes 0x82 0xA0 give
// 0x82A0; a lead byte at the end of the run gives just its own value.
uint16_t CDoubleByteCodePage::CodeAt(const char* text, size_t length) const {
  if (CharBytes(text, length) == 2) return static_cast<uint16_t>(Byte(text, 0) << 8 | Byte(text, 1));
  return Byte(text, 0);
}

uint32_t CDoubleByteCodePage::CharClass(uint16_t c) const {
  if (IsHiragana(c)) return kClassDoubleByte | kClassHiragana | kClassBreak;
  if (IsHalfWidthKatakana(c)) {
    // 0xA1 and 0xA3 lie in the half-width katakana range but act as punctuation, so they get an
    // extra class bit.
    if (c == 0xA1) return kClassKatakana | kClassBreak | kClassSentenceEnd;
    if (c == 0xA3) return kClassKatakana | kClassBreak | kClassClosingPunct;
    return kClassKatakana | kClassBreak;
  }
  if (IsFullWidthKatakana(c)) return kClassDoubleByte | kClassKatakana | kClassBreak;
  if (IsKanji(c)) return kClassDoubleByte | kClassKanji | kClassBreak;
  // A single byte has a high byte of zero, which is no lead byte, and takes its class from the
  // table. A larger code whose high byte cannot lead gets only the break bit.
  if (!IsLeadByte(High(c))) return c > 0xFF ? kClassBreak : TableClass(Low(c));
  constexpr uint32_t kDouble = kClassDoubleByte | kClassBreak;
  switch (c) {
    case 0x8140:
      return kDouble | kClassBlank;
    case 0x8142:
    case 0x8144:
    case 0x8148:
    case 0x8149:
      return kDouble | kClassSentenceEnd;
    case 0x815B:
    case 0x817C:
      // Both kana bits are set, so a test for either script accepts these codes. ClassRunLength
      // compares whole class words, however, and still separates them from neighbouring kana.
      return kClassDoubleByte | kClassHiragana | kClassKatakana | kClassBreak;
    case 0x8165:
    case 0x8167:
      return kDouble | kClassOpeningQuote;
    case 0x8166:
    case 0x8168:
      return kDouble | kClassClosingPunct | kClassOpeningQuote | kClassClosingQuote;
    case 0x8169:
      return kDouble | kClassOpeningBracket;
    case 0x816A:
      return kDouble | kClassClosingParen | kClassClosingPunct;
    default:
      break;
  }
  // In this stretch opening and closing brackets alternate: the even codes close, and the odd ones
  // fall through to the plain double-byte class.
  if (c >= 0x816C && c <= 0x817A && c % 2 == 0) return kDouble | kClassClosingPunct;
  return kDouble;
}

uint32_t CDoubleByteCodePage::CharClassOfFirst(const char* run, uint16_t length) const {
  if (length == 0) return 0;
  if (length >= 2 && IsLeadByte(Byte(run, 0))) {
    return CharClass(static_cast<uint16_t>(Byte(run, 0) << 8 | Byte(run, 1)));
  }
  return CharClass(Byte(run, 0));
}

uint32_t CDoubleByteCodePage::CharClassOfLast(const char* run, uint16_t length) const {
  if (length == 0) return 0;
  if (length >= 2 && IsLeadByte(Byte(run, length - 2))) {
    return CharClass(static_cast<uint16_t>(Byte(run, length - 2) << 8 | Byte(run, length - 1)));
  }
  return CharClass(Byte(run, length - 1));
}

bool CDoubleByteCodePage::HasTwoCharUpper(uint16_t) const { return false; }

// Walks count characters, not bytes, and stops early at a zero byte: one ASCII letter and one
// double-byte character with count 2 cover three bytes. A null operation leaves its kind of
// character unchanged. The operations are pointers to virtual members, so a derived page's
// override is the one called. Each result must keep the width of its source, since the text is
// rewritten in place.
template <typename Op>
void CDoubleByteCodePage::ChangeWide(char* run, uint16_t count, Op wide, Op single) const {
  size_t i = 0;
  for (uint16_t n = 0; n < count && run[i] != 0; ++n) {
    // run[i] is not zero here, so in a zero-terminated text run[i + 1] can be read: it is at worst
    // the terminator.
    if (CharBytes(run + i, 2) == 2) {
      if (wide) PutPair(run + i, (this->*wide)(CodeAt(run + i, 2)));
      i += 2;
    } else {
      if (single) run[i] = static_cast<char>((this->*single)(Byte(run, i)));
      i += 1;
    }
  }
}

void CDoubleByteCodePage::UpperInPlace(char* run, uint16_t count) const {
  // Op is spelled out because it cannot be deduced when one argument is nullptr. Full-width
  // letters keep their case here; UpperInPlaceWide changes them too.
  ChangeWide<uint16_t (CCodePage::*)(uint16_t) const>(run, count, nullptr, &CCodePage::ToUpper);
}

void CDoubleByteCodePage::LowerInPlace(char* run, uint16_t count) const {
  ChangeWide<uint16_t (CCodePage::*)(uint16_t) const>(run, count, nullptr, &CCodePage::ToLower);
}

void CDoubleByteCodePage::UpperInPlaceWide(char* run, uint16_t count) const {
  ChangeWide<uint16_t (CCodePage::*)(uint16_t) const>(run, count, &CCodePage::ToUpperWide, &CCodePage::ToUpper);
}

void CDoubleByteCodePage::LowerInPlaceWide(char* run, uint16_t count) const {
  ChangeWide<uint16_t (CCodePage::*)(uint16_t) const>(run, count, &CCodePage::ToLowerWide, &CCodePage::ToLower);
}

uint16_t CDoubleByteCodePage::ToUpperWide(uint16_t c) const {
  if (c < 0xFF) return ToUpper(c);
  // For example 0x8281 - 0x21 = 0x8260, full-width a to A.
  return IsFullWidthLower(c) ? static_cast<uint16_t>(c - kFullWidthCaseStep) : c;
}

uint16_t CDoubleByteCodePage::ToLowerWide(uint16_t c) const {
  if (c < 0xFF) return ToLower(c);
  return IsFullWidthUpper(c) ? static_cast<uint16_t>(c + kFullWidthCaseStep) : c;
}

uint16_t CDoubleByteCodePage::GetCurrencyChars(uint16_t* out) const {
  if (out) out[0] = 36;
  return 1;
}

bool CDoubleByteCodePage::IsDoubleByteCode(uint16_t code) const { return IsLeadByte(High(code)); }

// The gap from 0xA0 to 0xDF leaves room for half-width katakana, which are single bytes on page
// 932.
bool CDoubleByteCodePage::IsLeadByte(uint8_t byte) const {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// There is no upper bound, so in CharClass a code above 0x889E is answered as kanji before the
// lead-byte test is reached.
bool CDoubleByteCodePage::IsKanji(uint16_t code) const { return code > 0x889E; }
bool CDoubleByteCodePage::IsHiragana(uint16_t code) const { return code >= 0x829F && code <= 0x82F1; }
bool CDoubleByteCodePage::IsKatakana(uint16_t code) const {
  return IsFullWidthKatakana(code) || IsHalfWidthKatakana(code);
}
bool CDoubleByteCodePage::IsHalfWidthKatakana(uint16_t code) const { return code >= 0xA0 && code <= 0xDF; }
bool CDoubleByteCodePage::IsFullWidthKatakana(uint16_t code) const { return code >= 0x8340 && code <= 0x8396; }
bool CDoubleByteCodePage::IsFullWidthUpper(uint16_t code) const { return code >= 0x8260 && code <= 0x8279; }
bool CDoubleByteCodePage::IsFullWidthLower(uint16_t code) const {
  return code >= kFullWidthLowerA && code <= kFullWidthLowerZ;
}

// Takes the kana in the high byte and the mark in the low one: 0xB6DE qualifies, 0xB1DE does not,
// because that kana has no voiced form. On page 932 none of these kana bytes can lead, so a pair
// cannot be confused with a real double-byte character.
bool CDoubleByteCodePage::IsVoicedKanaPair(uint16_t code) const {
  uint8_t kana = High(code);
  return Low(code) == kVoicedMark && (kana == 0xB3 || (kana >= 0xB6 && kana <= 0xC4) || (kana >= 0xCA && kana <= 0xCE));
}

bool CDoubleByteCodePage::IsSemiVoicedKanaPair(uint16_t code) const {
  uint8_t kana = High(code);
  return Low(code) == kSemiVoicedMark && kana >= 0xCA && kana <= 0xCE;
}

uint16_t CDoubleByteCodePage::HalfToFullWidthChar(uint16_t c, KanjiNumerals numerals) const {
  uint16_t full = c;
  if (c <= 0xFF) {
    full = kHalfToFullWidth[c];
  } else if (IsVoicedKanaPair(c)) {
    // The range test just made keeps the index inside the table, which starts at
    // kFirstCombiningKana.
    full = kVoicedFullWidth[High(c) - kFirstCombiningKana];
  } else if (IsSemiVoicedKanaPair(c)) {
    full = kSemiVoicedFullWidth[High(c) - kFirstCombiningKana];
  }
  // Tests the converted value, so a digit that was full-width from the start is changed as well:
  // 0x8254 is entry 5 and becomes 0x8CDC.
  if (numerals == KanjiNumerals::kOn && full >= kFullWidthDigitZero && full <= kFullWidthDigitNine) {
    return kKanjiDigits[full - kFullWidthDigitZero];
  }
  return full;
}

uint16_t CDoubleByteCodePage::FullToHalfWidthChar(uint16_t c, KanjiNumerals numerals) const {
  // Covers the ten digits only; a unit such as 0x8F5C (ten) comes back unchanged.
  if (numerals == KanjiNumerals::kOn) {
    int digit = KanjiDigitValue(c);
    if (digit >= 0) return static_cast<uint16_t>('0' + digit);
  }
  if (c >= kFirstFullWidthSymbol && c <= kLastSymbol) return kFullToHalfWidthSymbols[c - kFirstFullWidthSymbol];
  if ((c >= kFullWidthDigitZero && c <= kFullWidthDigitNine) || (c >= kFullWidthUpperA && c <= kFullWidthUpperLast)) {
    // One distance serves digits and capitals because both sets lie equally far apart in the two
    // forms: 0x824F gives 0x30 ('0') and 0x8260 gives 0x41 ('A'). Small letters sit one code
    // further on and need 0x8220.
    return static_cast<uint16_t>(c - 0x821F);
  }
  if (c >= kFullWidthLowerA && c <= kFullWidthLowerZ) return static_cast<uint16_t>(c - 0x8220);
  if (c >= kFirstFullWidthKatakana && c <= kLastHalfWidthKatakana) {
    return kFullToHalfWidthKatakana[c - kFirstFullWidthKatakana];
  }
  return c;
}

// The destination must already be zero-terminated and have room for two more bytes per source
// character plus the terminator. A kana and its sound mark count as two characters of count,
// though they yield one.
void CDoubleByteCodePage::HalfToFullWidthText(char* destination, const char* source, uint16_t count,
                                              KanjiNumerals numerals) const {
  char* out = destination + std::strlen(destination);
  size_t i = 0;
  for (uint16_t n = 0; n < count && source[i] != 0; ++n) {
    if (CharBytes(source + i, 2) == 2) {
      // Copied without conversion, so full-width digits in the source do not become kanji numerals
      // even with numerals on.
      out = PutPair(out, CodeAt(source + i, 2));
      i += 2;
      continue;
    }
    uint16_t c = Byte(source, i);
    // The mark must lie within count too: 0xB6 0xDE with count 2 becomes one voiced character,
    // while with count 1 the kana is converted alone.
    if (n + 1 < count && source[i + 1] != 0) {
      uint16_t pair = static_cast<uint16_t>(c << 8 | Byte(source, i + 1));
      if (IsVoicedKanaPair(pair) || IsSemiVoicedKanaPair(pair)) {
        out = PutPair(out, HalfToFullWidthChar(pair, numerals));
        i += 2;
        ++n;
        continue;
      }
    }
    out = PutPair(out, HalfToFullWidthChar(c, numerals));
    i += 1;
  }
  *out = 0;
}

void CDoubleByteCodePage::FullToHalfWidthText(char* destination, const char* source, uint16_t count,
                                              KanjiNumerals numerals) const {
  char* out = destination + std::strlen(destination);
  size_t i = 0;
  for (uint16_t n = 0; n < count && source[i] != 0; ++n) {
    if (CharBytes(source + i, 2) == 2) {
      // The output never outgrows the source, since a two-byte character becomes one or two bytes
      // and single bytes are copied.
      out = PutCode(out, FullToHalfWidthChar(CodeAt(source + i, 2), numerals));
      i += 2;
    } else {
      *out++ = source[i++];
    }
  }
  *out = 0;
}

uint16_t CDoubleByteCodePage::KatakanaToHiraganaChar(uint16_t c) const {
  constexpr uint16_t kGap = 0x837F;  // no hiragana answers to the code before the gap
  if (!IsFullWidthKatakana(c) || c >= 0x8394 || c == kGap) return c;
  // Code 0x837F is skipped, so the distance grows by one behind it: 0x837E - 161 = 0x82DD and
  // 0x8380 - 162 = 0x82DE, which are neighbours. HiraganaToKatakanaChar reverses this, switching
  // distance after 0x82DD.
  return static_cast<uint16_t>(c < kGap ? c - 161 : c - 162);
}

uint16_t CDoubleByteCodePage::HiraganaToKatakanaChar(uint16_t c) const {
  if (!IsHiragana(c)) return c;
  return static_cast<uint16_t>(c > 0x82DD ? c + 162 : c + 161);
}

void CDoubleByteCodePage::KatakanaToHiraganaText(char* run, uint16_t count) const {
  // With no single-byte operation, half-width katakana stay as they are.
  ChangeWide<uint16_t (CCodePage::*)(uint16_t) const>(run, count, &CCodePage::KatakanaToHiraganaChar, nullptr);
}

void CDoubleByteCodePage::HiraganaToKatakanaText(char* run, uint16_t count) const {
  ChangeWide<uint16_t (CCodePage::*)(uint16_t) const>(run, count, &CCodePage::HiraganaToKatakanaChar, nullptr);
}

// Rewrites each series of kanji digits with its units. Two, zero, five is read backwards: five has
// place 0 and is written alone, zero writes nothing but uses up place 1, and two at place 2 gets
// the hundred, giving two, hundred, five.
void CDoubleByteCodePage::NormalizeText(char* text, uint16_t bufferSize) const {
  // An unterminated buffer ends where its size says.
  size_t length = strnlen(text, bufferSize);
  std::vector<uint16_t> codes;
  for (size_t i = 0; i < length;) {
    uint16_t bytes = CharBytes(text + i, length - i);
    codes.push_back(CodeAt(text + i, length - i));
    i += bytes;
  }
  // Built from the last character backwards, then turned around.
  std::vector<uint16_t> reversed;
  // The place of the next digit within the current series; any other character sets it back to 0.
  unsigned k = 0;
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
    int digit = KanjiDigitValue(*it);
    if (digit < 0) {
      reversed.push_back(*it);
      k = 0;
      continue;
    }
    bool hasUnit = k >= 1 && k <= 4;
    // A one is left out before ten, hundred and thousand, where the unit alone says it, but kept
    // before ten thousand. It is also kept in place 0 and beyond place 4, where there is no unit.
    if (digit == 1) {
      if (hasUnit) reversed.push_back(kKanjiUnits[k]);
      if (!hasUnit || k == 4) reversed.push_back(*it);
    } else if (digit >= 2) {
      if (hasUnit) reversed.push_back(kKanjiUnits[k]);
      reversed.push_back(*it);
    }
    ++k;
  }
  std::string result;
  for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) {
    char bytes[2];
    result.append(bytes, PutCode(bytes, *it) - bytes);
  }
  // The text may grow (two becomes two, ten): never past the caller's buffer.
  if (result.size() + 1 > bufferSize) return;
  // Reached only when the result and its terminator fit; otherwise the text stays as it was, not
  // cut short.
  std::memcpy(text, result.c_str(), result.size() + 1);
}

// Answers without reading the run, so it is true even for plain ASCII or an empty run.
bool CDoubleByteCodePage::HasHighBytes(const char*, uint16_t) const { return true; }

uint16_t CDoubleByteCodePage::CharCount(const char* text, uint16_t bytes) const {
  // A byte count of 0 means up to the terminator, so a caller with an empty counted run must not
  // ask. Zero bytes inside a counted run count as characters.
  size_t length = bytes ? bytes : std::strlen(text);
  uint16_t n = 0;
  for (size_t i = 0; i < length && n < 0xFFFF; ++n) i += CharBytes(text + i, length - i);
  return n;
}

bool CDoubleByteCodePage::ToUnicode(uint16_t* destination, size_t room, const char* source, uint16_t count,
                                    uint32_t flags) const {
  return ToUnicodeSystemFirst(destination, room, source, count, flags);
}

bool CDoubleByteCodePage::FromUnicode(char* destination, size_t room, const uint16_t* source, uint16_t count,
                                      uint32_t flags, bool* lossy) const {
  return FromUnicodeSystemFirst(destination, room, source, count, flags, lossy);
}

uint16_t CDoubleByteCodePage::CharToUnicode(uint16_t c) const {
  if (c < 128) return c;
  char bytes[2];
  // 1 or 2, never 0, which ToUnicode would take as a request for a terminated text.
  uint16_t count = static_cast<uint16_t>(PutCode(bytes, c) - bytes);
  uint16_t units[2] = {};
  return ToUnicode(units, 2, bytes, count, 0) ? units[0] : c;
}

uint16_t CDoubleByteCodePage::CharFromUnicode(uint16_t c) const {
  if (c < 128) return c;
  char bytes[2] = {};
  bool lossy = false;
  // A failed or lossy conversion returns c itself, so the result alone does not tell the caller
  // whether it is a code of this page.
  if (!FromUnicode(bytes, 2, &c, 1, 0, &lossy) || lossy) return c;
  // The buffer starts as zeros, so a one-byte result is followed by a zero and is not read as a
  // pair.
  uint16_t n = CharBytes(bytes, 2);
  return n == 2 ? static_cast<uint16_t>(Byte(bytes, 0) << 8 | Byte(bytes, 1)) : Byte(bytes, 0);
}

// Answers bytes, not characters, and never splits a double-byte character. The run goes on only
// while the whole class word stays equal.
uint16_t CDoubleByteCodePage::ClassRunLength(const char* run, uint16_t length, uint32_t& classOut) const {
  classOut = 0;
  if (length == 0) return 0;
  classOut = CharClass(CodeAt(run, length));
  size_t i = CharBytes(run, length);
  while (i < length && CharClass(CodeAt(run + i, length - i)) == classOut) i += CharBytes(run + i, length - i);
  return static_cast<uint16_t>(i);
}

CDoubleByteCodePage::RunKind CDoubleByteCodePage::KindOf(uint8_t byte, DefaultCharCheck check) const {
  // With the check off a zero byte counts as ASCII and travels with the text around it.
  if (check == DefaultCharCheck::kOn && byte == static_cast<uint8_t>(kConversionDefaultChar)) return kOtherRun;
  if (byte < 0x80) return kAsciiRun;
  // The lead-byte test comes before the kana range: 950 and 949 lead bytes
  // lie inside it, and 932's lie outside it.
  if (IsLeadByte(byte)) return kKanjiRun;
  if (byte >= 0xA0 && byte <= 0xDF) return kHalfKatakanaRun;
  return kOtherRun;
}

bool CDoubleByteCodePage::InsertTextRuns(const CCharAttributeSet& attributes, const char* text, const uint16_t* wide,
                                         uint16_t count, DefaultCharCheck check, CTextRunTarget& position) const {
  return InsertRuns(attributes, text, wide, count, check, position, Nesting::kTop);
}

// count is in characters. i moves through the bytes and n through the characters, because wide has
// one unit per character: for A, B, 0x82 0xA0 with count 3, the second run starts at byte 2 and at
// wide + 2 and is two bytes long.
bool CDoubleByteCodePage::InsertRuns(const CCharAttributeSet& attributes, const char* text, const uint16_t* wide,
                                     uint16_t count, DefaultCharCheck check, CTextRunTarget& position,
                                     Nesting nesting) const {
  bool result = false;
  size_t i = 0;
  uint16_t n = 0;
  while (n < count) {
    RunKind kind = KindOf(Byte(text, i), check);
    size_t start = i;
    uint16_t first = n;
    // Each default character opens a new run: three in a row give three runs, although the kind
    // does not change.
    do {
      i += kind == kKanjiRun ? CharBytes(text + i, 2) : 1;
      ++n;
    } while (n < count && KindOf(Byte(text, i), check) == kind &&
             !(kind == kOtherRun && check == DefaultCharCheck::kOn && text[i] == kConversionDefaultChar));
    const uint16_t* runWide = wide ? wide + first : nullptr;
    // The |= calls InsertRun even when result is already true; a short-circuiting || would drop
    // the remaining runs.
    result |= InsertRun(attributes, text + start, static_cast<uint16_t>(i - start), runWide, kind, position, nesting);
  }
  return result;
}

bool CDoubleByteCodePage::InsertTextRun(const CCharAttributeSet& attributes, const char* text, uint16_t count,
                                        const uint16_t* wide, RunKind kind, CTextRunTarget& position) const {
  return InsertRun(attributes, text, count, wide, kind, position, Nesting::kTop);
}

// count is in bytes here, unlike in InsertRuns. The result is true when 16-bit characters had to
// be inserted for want of an equivalent.
bool CDoubleByteCodePage::InsertRun(const CCharAttributeSet& attributes, const char* text, uint16_t count,
                                    const uint16_t* wide, RunKind kind, CTextRunTarget& position,
                                    Nesting nesting) const {
  // Kanji and half-width katakana records hold Japanese bytes: what another
  // double-byte page makes of them is other characters.
  if ((kind == kKanjiRun || kind == kHalfKatakanaRun) && GetCodePage() != GetJapaneseCodePage()) {
    InsertAsUnicode(attributes, text, count, wide, position);
    return false;
  }
  switch (kind) {
    case kKanjiRun:
      position.InsertKanjiText(attributes, text, count);
      break;
    case kAsciiRun:
      position.InsertText(attributes, text, count);
      break;
    case kHalfKatakanaRun:
      position.InsertHalfKatakanaText(attributes, text, count);
      break;
    case kOtherRun: {
      // When wide is null, nothing is inserted for this run and the position does not move.
      if (!wide) return false;
      const CCodePage* target = GetDefaultCodePageObject();
      // Tells whether the target can take the nesting mark. A double-byte target is entered again
      // as nested, and a character that fails there too is inserted as 16-bit text, which ends the
      // recursion.
      const auto* doubleByte = dynamic_cast<const CDoubleByteCodePage*>(target);
      // Characters of this kind take one byte each, so count is also the number of 16-bit units.
      // Each may need two bytes in the target page, and the two spare bytes stay zero.
      std::vector<char> bytes(2u * count + 2, 0);
      bool lossy = false;
      // A double-byte text page has no better form for what it could not
      // convert the first time: insert the 16-bit characters themselves.
      if (!target || (doubleByte && nesting == Nesting::kNested) ||
          !target->FromUnicode(bytes.data(), bytes.size(), wide, count, 0, &lossy)) {
        position.InsertUnicodeText(attributes, reinterpret_cast<const char*>(wide), static_cast<uint16_t>(2 * count));
        position.MoveByChars(count);
        return true;
      }
      // Each 16-bit character became one character of the target page.
      bool result = doubleByte ? doubleByte->InsertRuns(attributes, bytes.data(), wide, count,
                                                        DefaultCharCheckIf(lossy), position, Nesting::kNested)
                               : target->InsertTextRuns(attributes, bytes.data(), wide, count,
                                                        DefaultCharCheckIf(lossy), position);
      // The 8-bit pages move the position over what they inserted; the 16-bit
      // page leaves that to its caller.
      if (target->IsUnicode()) position.MoveByChars(count);
      return result;
    }
  }
  bool doubleByteKind = position.GetKindFlags() & CTextRunTarget::kDoubleByteKind;
  // count is in bytes but the position moves by characters: four bytes in a double-byte run move
  // it by two.
  position.MoveByChars(doubleByteKind ? count / 2 : count);
  return false;
}

void CDoubleByteCodePage::InsertAsUnicode(const CCharAttributeSet& attributes, const char* text, uint16_t count,
                                          const uint16_t* wide, CTextRunTarget& position) const {
  // count must not be 0, which CharCount would read as up to the terminator; the runs cut by
  // InsertRuns hold at least one character.
  const uint16_t chars = CharCount(text, count);
  std::vector<uint16_t> units(chars);
  if (wide) {
    // The original 16-bit text is preferred when there is one, as it needs no conversion back from
    // bytes.
    std::copy(wide, wide + chars, units.begin());
  } else {
    size_t i = 0;
    for (uint16_t& unit : units) {
      unit = CharToUnicode(CodeAt(text + i, count - i));
      i += CharBytes(text + i, count - i);
    }
  }
  position.InsertUnicodeText(attributes, reinterpret_cast<const char*>(units.data()), static_cast<uint16_t>(2 * chars));
  position.MoveByChars(chars);
}

CCodePage950::CCodePage950() : CCodePage950(950, kFlags950) {}

CCodePage950::CCodePage950(uint16_t codePage, uint16_t scriptFlags) : CDoubleByteCodePage(codePage, scriptFlags) {}

// This range covers the bytes that are half-width katakana on page 932, so here they begin a pair
// instead.
bool CCodePage950::IsLeadByte(uint8_t byte) const { return byte >= 0xA1 && byte <= 0xFE; }

void CCodePage950::HalfToFullWidthText(char* destination, const char* source, uint16_t count,
                                       KanjiNumerals numerals) const {
  // The qualified call goes past the 932 version, whose tables and kana pairs hold codes of that
  // page. Page 949 inherits this.
  CCodePage::HalfToFullWidthText(destination, source, count, numerals);
}

void CCodePage950::FullToHalfWidthText(char* destination, const char* source, uint16_t count,
                                       KanjiNumerals numerals) const {
  CCodePage::FullToHalfWidthText(destination, source, count, numerals);
}

CCodePage949::CCodePage949() : CCodePage950(949, kFlags949) {}

// Starts lower than the 950 range; the rest of the behaviour comes from CCodePage950.
bool CCodePage949::IsLeadByte(uint8_t byte) const { return byte >= 0x81 && byte <= 0xFE; }

}  // namespace scx
