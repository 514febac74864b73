/*
 * Supplies the behaviour of code pages: neutral defaults in CCodePage, and byte classes and case
 * mapping read from a resource in CResourceTableCodePage. Conversions take one of two routes:
 * straight to a converter from the conversion library, or to the system first when the page is the
 * system's own. The converter is looked up on the first conversion that needs it and then
 * remembered. A count of 0 means a zero-terminated text in the conversions, and lossy is only ever
 * raised, so callers must clear it beforehand.
 */
#include "core/strings/CodePage.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "core/containers/ByteCoding.h"
#include "core/runtime/Resources.h"
#include "core/strings/CharsetConverter.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "core/strings/StringFunctions.h"
#include "platform/WideChar.h"
#include "resources/CodePageTables.h"

namespace scx {
namespace {

// Both ends count as private use, so 0xE000 and 0xF8FE pass and 0xF8FF does not.
bool IsPrivateUse(uint16_t unit) { return unit >= 0xE000 && unit <= 0xF8FE; }

}  // namespace

CCodePage::CCodePage(uint16_t codePage, uint16_t scriptFlags) : codePage_(codePage), scriptFlags_(scriptFlags) {}

CCodePage::~CCodePage() = default;

// The resource holds 256 four-byte class words followed by the case map. A resource of any other
// size is ignored and both tables keep their previous contents. Everything is copied out before
// the resource is freed, since the span only views its bytes.
void CCodePage::LoadTables(uint16_t rcdataId) {
  RcData resource = LoadRcData(rcdataId);
  std::span<const uint8_t> table = resource.bytes;
  if (table.size() != kCodePageTableSize) {
    FreeRcData(resource.handle);
    return;
  }
  // The class word of byte i starts at offset 4 * i, so that of byte 65 is read at offset 260.
  for (size_t i = 0; i < 256; ++i) classes_[i] = DecodeU32(table.data() + 4 * i);
  std::memcpy(caseMap_, table.data() + kCodePageClassBytes, sizeof caseMap_);
  FreeRcData(resource.handle);
}

CCharsetConverter* CCodePage::Converter() const {
  // A null answer is not remembered, so each later conversion asks again. The pointer belongs to
  // the converter list and dangles once the library is unloaded.
  if (!converter_) converter_ = GetCharsetConverter(codePage_, 0);
  return converter_;
}

bool CCodePage::HasTwoCharUpper(uint16_t) const { return false; }

// A null out asks for the count alone; otherwise out needs room for three units. GetExponentChars
// follows the same pattern with two.
uint16_t CCodePage::GetCurrencyChars(uint16_t* out) const {
  if (out) {
    out[0] = 36;
    out[1] = 163;
    out[2] = 165;
  }
  return 3;
}

uint16_t CCodePage::GetExponentChars(uint16_t* out) const {
  if (out) {
    out[0] = 'E';
    out[1] = 'e';
  }
  return 2;
}

uint16_t CCodePage::DigitValue(uint16_t) const { return 0; }

// These answers describe a page without double-byte or kana characters; a page that has them must
// supply its own.
bool CCodePage::IsDoubleByteCode(uint16_t) const { return false; }
bool CCodePage::IsHalfWidthKanaCode(uint16_t) const { return false; }
bool CCodePage::IsLeadByte(uint8_t) const { return false; }
bool CCodePage::IsKanji(uint16_t) const { return false; }
bool CCodePage::IsHiragana(uint16_t) const { return false; }
bool CCodePage::IsKatakana(uint16_t) const { return false; }
bool CCodePage::IsHalfWidthKatakana(uint16_t) const { return false; }
bool CCodePage::IsFullWidthKatakana(uint16_t) const { return false; }
bool CCodePage::IsFullWidthUpper(uint16_t) const { return false; }
bool CCodePage::IsFullWidthLower(uint16_t) const { return false; }
bool CCodePage::IsVoicedKanaPair(uint16_t) const { return false; }
bool CCodePage::IsSemiVoicedKanaPair(uint16_t) const { return false; }

void CCodePage::HalfToFullWidthText(char* destination, const char* source, uint16_t count, KanjiNumerals) const {
  AppendTextBounded(destination, source, count);
}

uint16_t CCodePage::HalfToFullWidthChar(uint16_t c, KanjiNumerals) const { return c; }

void CCodePage::FullToHalfWidthText(char* destination, const char* source, uint16_t count, KanjiNumerals) const {
  AppendTextBounded(destination, source, count);
}

uint16_t CCodePage::FullToHalfWidthChar(uint16_t c, KanjiNumerals) const { return c; }
void CCodePage::KatakanaToHiraganaText(char*, uint16_t) const {}
uint16_t CCodePage::KatakanaToHiraganaChar(uint16_t c) const { return c; }
void CCodePage::HiraganaToKatakanaText(char*, uint16_t) const {}
uint16_t CCodePage::HiraganaToKatakanaChar(uint16_t c) const { return c; }
// The wide forms fall back on the byte forms, so with the table-driven class a character above
// 0xFF comes back unchanged.
void CCodePage::UpperInPlaceWide(char* run, uint16_t count) const { UpperInPlace(run, count); }
uint16_t CCodePage::ToUpperWide(uint16_t c) const { return ToUpper(c); }
void CCodePage::LowerInPlaceWide(char* run, uint16_t count) const { LowerInPlace(run, count); }
uint16_t CCodePage::ToLowerWide(uint16_t c) const { return ToLower(c); }
void CCodePage::NormalizeText(char*, uint16_t) const {}
bool CCodePage::IsUnicode() const { return false; }

bool CCodePage::ToUnicode(uint16_t* destination, size_t room, const char* source, uint16_t count,
                          uint32_t flags) const {
  return ToUnicodeThroughConverter(destination, room, source, count, flags);
}

bool CCodePage::FromUnicode(char* destination, size_t room, const uint16_t* source, uint16_t count, uint32_t flags,
                            bool* lossy) const {
  return FromUnicodeThroughConverter(destination, room, source, count, flags, lossy);
}

bool CCodePage::IsSystemPage() const { return GetSystemCodePage() == codePage_; }

bool CCodePage::ToUnicodeSystemFirst(uint16_t* destination, size_t room, const char* source, uint16_t count,
                                     uint32_t flags) const {
  // The flags reach the converter only; the system call takes none.
  if (!IsSystemPage()) return ToUnicodeThroughConverter(destination, room, source, count, flags);
  size_t bytes = count ? count : std::strlen(source) + 1;
  return platform::MultiByteToWideChar(codePage_, source, bytes, destination, room) > 0;
}

bool CCodePage::FromUnicodeSystemFirst(char* destination, size_t room, const uint16_t* source, uint16_t count,
                                       uint32_t flags, bool* lossy) const {
  if (!IsSystemPage()) return FromUnicodeThroughConverter(destination, room, source, count, flags, lossy);
  size_t units = count ? count : platform::WideTextLength(source) + 1;
  bool usedDefault = false;
  size_t written =
      platform::WideCharToMultiByte(codePage_, source, units, destination, room, kConversionDefaultChar, &usedDefault);
  // A caller that passes no lossy pointer accepts substituted characters, so the system's result
  // stands without a second attempt.
  if (!usedDefault || !lossy) return written > 0;
  // Private-use characters may be what another converter can map.
  if (std::any_of(source, source + units, IsPrivateUse)) {
    return FromUnicodeThroughConverter(destination, room, source, count, flags, lossy);
  }
  *lossy = true;
  return written > 0;
}

bool CCodePage::ToUnicodeThroughConverter(uint16_t* destination, size_t room, const char* source, uint16_t count,
                                          uint32_t flags) const {
  // A converted text never has more 16-bit units than bytes.
  size_t bytes = count ? count : std::strlen(source) + 1;
  // The test is made before anything is written: 5 bytes into room for 4 units fails and leaves
  // the destination alone.
  if (bytes > room) return false;
  if (CCharsetConverter* converter = Converter()) {
    // Only full success counts here; a lossy status is answered with false, unlike in the opposite
    // direction.
    return converter->ToUnicode(destination, source, count, flags) == kConvertOk;
  }
  // Without a converter the destination is still filled with a raw copy, but the answer stays
  // false so that callers can tell it from a conversion.
  if (scriptFlags_ & kScriptDoubleByte) {
    std::memcpy(destination, source, bytes);
  } else {
    // The cast prevents sign extension: byte 0xE9 becomes 0x00E9, where a signed char would give
    // 0xFFE9.
    for (size_t i = 0; i < bytes; ++i) destination[i] = static_cast<uint8_t>(source[i]);
  }
  return false;
}

bool CCodePage::FromUnicodeThroughConverter(char* destination, size_t room, const uint16_t* source, uint16_t count,
                                            uint32_t flags, bool* lossy) const {
  CCharsetConverter* converter = Converter();
  if (!converter) return false;
  CDynString result;
  int32_t status = converter->FromUnicode(result, source, count, flags);
  if (status != kConvertOk && status != kConvertLossy) return false;
  // The converter may make more bytes than the caller has room for: never
  // copy past the room, and a result cut short is a failure.
  size_t length = result.GetLength();
  if (length > room) return false;
  // The terminator is copied only if it fits. A result of 4 bytes gives 5 bytes in room for 5, 4
  // unterminated bytes in room for 4, and a failure in room for 3.
  std::memcpy(destination, result.GetText(), std::min(length + 1, room));
  // The converter can report success although it substituted characters, so the result is searched
  // too. A default character that was already in the source therefore also counts as loss.
  if (lossy && (status == kConvertLossy || HasDefaultChar(result.GetText(), result.GetLength()))) *lossy = true;
  return true;
}

CResourceTableCodePage::CResourceTableCodePage(uint16_t rcdataId, uint16_t codePage, uint16_t scriptFlags)
    : CCodePage(codePage, scriptFlags) {
  LoadTables(rcdataId);
}

// Only the low byte selects the class, so 0x0141 has the class of 0x41.
uint32_t CResourceTableCodePage::CharClass(uint16_t c) const { return TableClass(static_cast<uint8_t>(c)); }

// An empty run has class 0, which also keeps the first and last byte from being read when there is
// none.
uint32_t CResourceTableCodePage::CharClassOfFirst(const char* run, uint16_t length) const {
  return length ? CharClass(static_cast<uint8_t>(run[0])) : 0;
}

uint32_t CResourceTableCodePage::CharClassOfLast(const char* run, uint16_t length) const {
  return length ? CharClass(static_cast<uint8_t>(run[length - 1])) : 0;
}

// Each byte maps to exactly one byte, so the run keeps its length and can be changed in place.
void CResourceTableCodePage::UpperInPlace(char* run, uint16_t length) const {
  for (uint16_t i = 0; i < length; ++i) run[i] = static_cast<char>(ToUpper(static_cast<uint8_t>(run[i])));
}

uint16_t CResourceTableCodePage::ToUpper(uint16_t c) const {
  // One case map serves both directions, so the class decides whether it applies. Without the
  // IsLower test, a capital whose entry holds its small letter would be turned into that small
  // letter.
  if (c > 0xFF || !IsLower(c)) return c;
  return CaseMap(static_cast<uint8_t>(c));
}

void CResourceTableCodePage::LowerInPlace(char* run, uint16_t length) const {
  for (uint16_t i = 0; i < length; ++i) run[i] = static_cast<char>(ToLower(static_cast<uint8_t>(run[i])));
}

uint16_t CResourceTableCodePage::ToLower(uint16_t c) const {
  if (c > 0xFF || !IsUpper(c)) return c;
  return CaseMap(static_cast<uint8_t>(c));
}

// Returns the number of bytes written, without a terminator, so that callers can advance by it.
uint16_t CResourceTableCodePage::ToUpperInto(uint16_t c, char* out) const {
  out[0] = static_cast<char>(ToUpper(c));
  return 1;
}

uint16_t CResourceTableCodePage::ToLowerInto(uint16_t c, char* out) const {
  out[0] = static_cast<char>(ToLower(c));
  return 1;
}

bool CResourceTableCodePage::HasHighBytes(const char* run, uint16_t length) const {
  // The cast is needed because a signed char is never 0x80 or more. An empty run gives false.
  return std::any_of(run, run + length, [](char b) { return static_cast<uint8_t>(b) >= 0x80; });
}

uint16_t CResourceTableCodePage::CharCount(const char* text, uint16_t bytes) const {
  if (bytes) return bytes;
  // The length is capped, not wrapped: 70000 bytes count as 65535, where a bare cast would give
  // 4464.
  return static_cast<uint16_t>(std::min<size_t>(std::strlen(text), 0xFFFF));
}

bool CResourceTableCodePage::HasDefaultChar(const char* run, uint16_t length) const {
  return std::find(run, run + length, kConversionDefaultChar) != run + length;
}

// The tables are not consulted: the whole run is reported as a single stretch of class 0.
uint16_t CResourceTableCodePage::ClassRunLength(const char*, uint16_t length, uint32_t& classOut) const {
  classOut = 0;
  return length;
}

}  // namespace scx
