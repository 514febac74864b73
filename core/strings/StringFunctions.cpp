/*
 * Compares, copies, searches, formats and parses zero-terminated texts through plain pointers. The
 * functions that depend on the character set fetch the system code page object on each call;
 * without one, searches step byte by byte and the class tests answer false. Since a byte's role as
 * lead or trail depends on what precedes it, searches walk forward from the start, and stepping
 * back rescans through CharKindAt.
 */
#include "core/strings/StringFunctions.h"

#include <cstdio>
#include <cstring>

#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"

namespace scx {
namespace {

// Comparisons fold only "a" to "z", whatever the locale.
uint8_t UpperAscii(uint8_t byte) { return (byte >= 'a' && byte <= 'z') ? byte - ('a' - 'A') : byte; }

bool IsLead(const CCodePage* page, uint8_t byte) { return page && page->IsLeadByte(byte); }

bool IsDoubleBytePage(uint16_t codePage) { return codePage == 932 || codePage == 949 || codePage == 950; }

// The next character of text as one code, the lead byte high; text moves past it.
uint16_t NextFoldedCode(const CCodePage* page, const uint8_t*& text) {
  uint8_t byte = *text;
  if (byte == 0) return 0;
  if (IsLead(page, byte)) {
    ++text;
    // A lead byte cut off by the terminator reads as the end; text stays on the terminator, so the
    // caller does not run past it.
    if (*text == 0) return 0;
    uint16_t code = static_cast<uint16_t>(byte << 8 | *text++);
    constexpr uint16_t kFullWidthLowerA = 0x8281, kFullWidthLowerZ = 0x829A, kFullWidthCaseStep = 33;
    // Full-width letters fold too: 0x8281 less 33 is 0x8260.
    if (code >= kFullWidthLowerA && code <= kFullWidthLowerZ) code -= kFullWidthCaseStep;
    return code;
  }
  ++text;
  return UpperAscii(byte);
}

// The byte a search compares after p: a lead byte's trail byte is passed
// over, but never the terminator.
const char* NextSearchedByte(const CCodePage* page, const char* p) {
  return (IsLead(page, static_cast<uint8_t>(*p)) && p[1] != 0) ? p + 2 : p + 1;
}

}  // namespace

int CompareTextNoCase(const char* a, const char* b) {
  const uint8_t* pa = reinterpret_cast<const uint8_t*>(a);
  const uint8_t* pb = reinterpret_cast<const uint8_t*>(b);
  // Double-byte pages are compared by whole codes, so a trail byte in the range a to z is not
  // folded as a letter.
  if (IsDoubleBytePage(GetSystemCodePage())) {
    const CCodePage* page = GetSystemCodePageObject();
    for (;;) {
      uint16_t ca = NextFoldedCode(page, pa);
      uint16_t cb = NextFoldedCode(page, pb);
      if (ca != cb) return ca > cb ? 1 : -1;
      // The codes were equal, so the position after them tells whether a text has ended; a shorter
      // a sorts first.
      if (*pa == 0) return *pb == 0 ? 0 : -1;
    }
  }
  for (;; ++pa, ++pb) {
    uint8_t ca = UpperAscii(*pa);
    uint8_t cb = UpperAscii(*pb);
    if (ca != cb) return ca > cb ? 1 : -1;
    if (ca == 0) return 0;
  }
}

char* CopyTextBounded(char* destination, const char* source, size_t count) {
  size_t n = 0;
  while (n < count && source[n] != 0) {
    destination[n] = source[n];
    ++n;
  }
  destination[n] = 0;
  return destination;
}

char* AppendTextBounded(char* text, const char* source, size_t count) {
  // With 0, count - 1 would wrap to the largest size_t and the copy would be unbounded.
  if (count == 0) return text;
  char* end = text + std::strlen(text);
  CopyTextBounded(end, source, count - 1);
  return text;
}

char* FormatNumberRadix(int16_t value, char* buffer, int radix) {
  if (radix == 16) {
    // Widening through int keeps the sign, so -1 prints as ffffffff, not ffff.
    std::snprintf(buffer, kNumberTextSize, "%x", static_cast<unsigned>(static_cast<int>(value)));
  } else {
    std::snprintf(buffer, kNumberTextSize, "%d", static_cast<int>(value));
  }
  return buffer;
}

char* FormatLongRadix(int32_t value, char* buffer, int radix) {
  if (radix == 16) {
    // Going through uint32_t keeps -1 at eight digits where long has 64 bits. The longest decimal,
    // -2147483648, takes 11 characters and a terminator, just kNumberTextSize.
    std::snprintf(buffer, kNumberTextSize, "%lx", static_cast<unsigned long>(static_cast<uint32_t>(value)));
  } else {
    std::snprintf(buffer, kNumberTextSize, "%ld", static_cast<long>(value));
  }
  return buffer;
}

int32_t ParseNumber(const char* text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Unsigned arithmetic: an overlong number wraps instead of overflowing.
  uint32_t value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

char* LowerCaseText(char* text) {
  if (const CCodePage* page = GetSystemCodePageObject()) page->LowerInPlace(text, page->CharCount(text, 0));
  return text;
}

bool IsDigitChar(uint8_t byte) {
  const CCodePage* page = GetSystemCodePageObject();
  return page && page->IsDigit(byte);
}

bool IsAlphaChar(uint8_t byte) {
  const CCodePage* page = GetSystemCodePageObject();
  return page && page->IsAlpha(byte);
}

bool IsAlnumChar(uint8_t byte) {
  const CCodePage* page = GetSystemCodePageObject();
  return page && page->IsAlnum(byte);
}

const char* FindCharInText(const char* text, char byte) {
  const CCodePage* page = GetSystemCodePageObject();
  // The loop stops before comparing the terminator, so a search for byte 0 gives null, unlike
  // strchr.
  for (const char* p = text; *p; p = NextSearchedByte(page, p)) {
    if (*p == byte) return p;
  }
  return nullptr;
}

const char* FindLastCharInText(const char* text, char byte) {
  const CCodePage* page = GetSystemCodePageObject();
  const char* found = nullptr;
  for (const char* p = text; *p; p = NextSearchedByte(page, p)) {
    if (*p == byte) found = p;
  }
  return found;
}

const char* PrevCharInText(const char* start, const char* position) {
  if (position - start <= 1) return start;
  // The byte before position settles the step: with position at 3 and byte 2 a trail, the
  // character starts at 1.
  size_t before = static_cast<size_t>(position - start) - 1;
  return CharKindAt(start, before) == kCharKindTrail ? position - 2 : position - 1;
}

int CharKindAt(const char* text, size_t index) {
  const CCodePage* page = GetSystemCodePageObject();
  size_t i = 0;
  // Steps over whole characters until index is reached. A pair starting at i covers i + 1, so an
  // index there is a trail; an index past the terminator gives kCharKindEnd without reading
  // further.
  while (i < index) {
    if (text[i] == 0) return kCharKindEnd;
    if (IsLead(page, static_cast<uint8_t>(text[i])) && text[i + 1] != 0) {
      if (i + 1 == index) return kCharKindTrail;
      i += 2;
    } else {
      ++i;
    }
  }
  if (text[i] == 0) return kCharKindEnd;
  return IsLead(page, static_cast<uint8_t>(text[i])) ? kCharKindLead : kCharKindSingle;
}

uint16_t* CopyWideText(uint16_t* destination, const uint16_t* source) {
  size_t i = 0;
  // The increment sits in the test, after the copy, so the terminator is copied as well.
  do { destination[i] = source[i]; } while (source[i++] != 0);
  return destination;
}

int CompareWideText(const uint16_t* a, const uint16_t* b) {
  size_t i = 0;
  while (a[i] != 0 && a[i] == b[i]) ++i;
  // Equal units here are both terminators; otherwise the 16-bit values decide, so a text that is
  // the start of the other sorts first.
  if (a[i] == b[i]) return 0;
  return a[i] > b[i] ? 1 : -1;
}

}  // namespace scx
