/*
 * Implements the code pages in which every character is one byte. The base class holds the shared
 * behaviour, and each derived page passes its resource id and code page number up and overrides
 * only where it differs, as for byte 223 or the currency signs. Single characters are converted by
 * calling the text converters with a count of one, after the codes that need no conversion are
 * returned directly.
 */
#include "core/strings/SingleByteCodePage.h"

#include <algorithm>
#include <cstring>

#include "core/strings/TextRunTarget.h"

namespace scx {
namespace {

constexpr uint16_t kSharpS = 223;
constexpr uint16_t kSingleByteFlags = kScriptSingleByte | kScriptEightBitText;

// A null out asks only for the count.
uint16_t CurrencyDollarOnly(uint16_t* out) {
  if (out) out[0] = 36;
  return 1;
}

}  // namespace

CSingleByteCodePage::CSingleByteCodePage() : CSingleByteCodePage(4004, 1252) {}

CSingleByteCodePage::CSingleByteCodePage(uint16_t rcdataId, uint16_t codePage)
    : CResourceTableCodePage(rcdataId, codePage, kSingleByteFlags) {}

bool CSingleByteCodePage::HasTwoCharUpper(uint16_t c) const { return c == kSharpS; }

// Writes up to two bytes for byte 223, so out needs room for both; the result is the number
// written. It has to agree with HasTwoCharUpper, so a page that overrides one overrides the other.
uint16_t CSingleByteCodePage::ToUpperInto(uint16_t c, char* out) const {
  if (c != kSharpS) return CResourceTableCodePage::ToUpperInto(c, out);
  out[0] = 'S';
  out[1] = 'S';
  return 2;
}

// Codes below '0' wrap to large values ('/' gives 65535), so a single test for less than 10
// rejects non-digits on both sides.
uint16_t CSingleByteCodePage::DigitValue(uint16_t c) const { return static_cast<uint16_t>(c - '0'); }

bool CSingleByteCodePage::ToUnicode(uint16_t* destination, size_t room, const char* source, uint16_t count,
                                    uint32_t flags) const {
  return ToUnicodeSystemFirst(destination, room, source, count, flags);
}

bool CSingleByteCodePage::FromUnicode(char* destination, size_t room, const uint16_t* source, uint16_t count,
                                      uint32_t flags, bool* lossy) const {
  return FromUnicodeSystemFirst(destination, room, source, count, flags, lossy);
}

// Splits text into stretches with and without the conversion default character. With D as that
// character, "abDDc" gives the runs 0-2, 2-4 and 4-5. The middle one is taken from wide, which
// must therefore match text index for index. Without wide those characters are left out, yet the
// result is still true.
bool CSingleByteCodePage::InsertTextRuns(const CCharAttributeSet& attributes, const char* text, const uint16_t* wide,
                                         uint16_t count, DefaultCharCheck check, CTextRunTarget& position) const {
  // The text goes in whole and is not searched, so false here does not mean it has no default
  // characters.
  if (check == DefaultCharCheck::kOff) {
    position.InsertText(attributes, text, count);
    position.MoveByChars(count);
    return false;
  }
  bool hadDefault = false;
  uint16_t start = 0;
  while (start < count) {
    bool isDefault = text[start] == kConversionDefaultChar;
    // The character at start matches its own kind, so end moves at least one step and the outer
    // loop finishes.
    uint16_t end = start;
    while (end < count && (text[end] == kConversionDefaultChar) == isDefault) ++end;
    uint16_t length = end - start;
    if (!isDefault) {
      position.InsertText(attributes, text + start, length);
      position.MoveByChars(length);
    } else {
      hadDefault = true;
      if (wide) {
        // This length is in bytes while the move counts characters: three units pass 6 and move by
        // 3.
        position.InsertUnicodeText(attributes, reinterpret_cast<const char*>(wide + start),
                                   static_cast<uint16_t>(2 * length));
        position.MoveByChars(length);
      }
    }
    start = end;
  }
  return hadDefault;
}

uint16_t CSingleByteCodePage::CharToUnicode(uint16_t c) const {
  // Codes above 0xFF are not single bytes and come back unchanged, as does a byte that fails to
  // convert.
  if (c <= 127 || c > 0xFF) return c;
  char byte = static_cast<char>(c);
  uint16_t unit = 0;
  return ToUnicode(&unit, 1, &byte, 1, 0) ? unit : c;
}

uint16_t CSingleByteCodePage::CharFromUnicode(uint16_t c) const {
  if (c < 128) return c;
  char byte = 0;
  // The cast through uint8_t stops sign extension: byte 0xE9 must give 233, not 0xFFE9. On failure
  // the input itself comes back, so a result above 255 is an unconverted code.
  return FromUnicode(&byte, 1, &c, 1, 0, nullptr) ? static_cast<uint8_t>(byte) : c;
}

CCodePage1252::CCodePage1252() : CSingleByteCodePage(4004, 1252) {}

bool CCodePage1252::HasHighBytes(const char* run, uint16_t length) const {
  auto high = [](char b) {
    // Where char is signed, bytes from 128 up would be negative and miss the range.
    uint8_t byte = static_cast<uint8_t>(b);
    return byte >= 127 && byte <= 159;
  };
  // Eight bytes at a time while none is 127 or above: plain text is mostly
  // below, so the byte test runs only on words that may hold one.
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  // Masking with kLow7 first keeps each byte's sum at 0x80 or less, so no carry reaches its
  // neighbour. 0x7F becomes 0x80 and is caught, 0x7E becomes 0x7F and is not.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    // Copying allows run to start at any alignment.
    std::memcpy(&word, run + i, sizeof word);
    // A byte's top bit is set here when it is 128 or more, or exactly 127.
    if (((word | ((word & kLow7) + kOnes)) & kHigh) != 0 && std::any_of(run + i, run + i + 8, high)) return true;
  }
  // Covers the last bytes, fewer than eight.
  return std::any_of(run + i, run + length, high);
}

uint16_t CCodePage1252::CharToUnicode(uint16_t c) const {
  // Outside 128 to 159 this page agrees with Unicode, so only that block needs the converter;
  // 0x80, for example, is U+20AC.
  return (c >= 128 && c <= 159) ? CSingleByteCodePage::CharToUnicode(c) : c;
}

uint16_t CCodePage1252::CharFromUnicode(uint16_t c) const {
  return (c <= 127 || (c >= 160 && c <= 255)) ? c : CSingleByteCodePage::CharFromUnicode(c);
}

CCodePage1250::CCodePage1250() : CSingleByteCodePage(4002, 1250) {}

uint16_t CCodePage1250::GetCurrencyChars(uint16_t* out) const { return CurrencyDollarOnly(out); }

CCodePage1251::CCodePage1251() : CSingleByteCodePage(4003, 1251) {}

// In this page byte 223 is a Cyrillic capital letter, so the sharp s rule must not apply.
bool CCodePage1251::HasTwoCharUpper(uint16_t) const { return false; }

uint16_t CCodePage1251::ToUpperInto(uint16_t c, char* out) const { return CResourceTableCodePage::ToUpperInto(c, out); }

uint16_t CCodePage1251::GetCurrencyChars(uint16_t* out) const { return CurrencyDollarOnly(out); }

CCodePage1253::CCodePage1253() : CSingleByteCodePage(4005, 1253) {}

// Byte 223 is a Greek letter here and has a one-byte capital form.
bool CCodePage1253::HasTwoCharUpper(uint16_t) const { return false; }

uint16_t CCodePage1253::ToUpperInto(uint16_t c, char* out) const { return CResourceTableCodePage::ToUpperInto(c, out); }

CCodePage1254::CCodePage1254() : CSingleByteCodePage(4006, 1254) {}

CCodePage874::CCodePage874() : CSingleByteCodePage(4009, 874) {}

}  // namespace scx
