/*
 * Implements a table of character-set procedures that callers look up by name and call through
 * untyped pointers. A converter is a small heap record made by Open and released by Close; it
 * names one code page and remembers the outcome of the last conversion into it. Conversions decode
 * the source into 16-bit units and encode those for the target, so two 8-bit pages meet in the
 * middle. Case, width and character tests work only on a converter for the 16-bit page.
 */
#include "platform/ConversionLibrary.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Iconv.h"
#include "platform/WideChar.h"
#include "resources/WidthTables.h"

namespace scx::platform {
namespace {

constexpr uint16_t kWidePage = 1200;
constexpr char kQuestionMark = '?';

struct ConverterRecord {
  uint16_t codePage;
  uint16_t variant;
  int32_t lastStatus;
  // Must stay at byte 8 (2 + 2 + 4 bytes precede it), because the header publishes that offset.
  const char* defaultChar;
  uint32_t lastLength;
};
static_assert(offsetof(ConverterRecord, defaultChar) == kCsnDefaultCharOffset);

ConverterRecord* Record(CsnHandle handle) { return static_cast<ConverterRecord*>(handle); }

// Character tests and case maps of 16-bit text, independent of the
// process's own locale.
locale_t WideLocale() {
  // Built once on first use and kept for the life of the process; the plain "C" locale stands in
  // when "C.UTF-8" is absent.
  static locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return l ? l : newlocale(LC_CTYPE_MASK, "C", nullptr);
  }();
  return locale;
}

uint16_t FullWidth(uint16_t c) {
  if (c == 0x20) return 0x3000;
  // 'A' (0x41) becomes 0x41 - 0x21 + 0xFF01 = 0xFF21.
  if (c >= 0x21 && c <= 0x7E) return static_cast<uint16_t>(c - 0x21 + 0xFF01);
  if (c >= kFirstHalfWidthKanaUnit && c < kFirstHalfWidthKanaUnit + kHalfWidthKanaFullForms.size()) {
    return kHalfWidthKanaFullForms[c - kFirstHalfWidthKanaUnit];
  }
  return c;
}

uint16_t HalfWidth(uint16_t c) {
  if (c == 0x3000) return 0x20;
  if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<uint16_t>(c - 0xFF01 + 0x21);
  // The table runs from half to full width, so the reverse needs a search; the index found is the
  // offset from the first half-width unit.
  auto it = std::find(kHalfWidthKanaFullForms.begin(), kHalfWidthKanaFullForms.end(), c);
  if (it != kHalfWidthKanaFullForms.end()) {
    return static_cast<uint16_t>(kFirstHalfWidthKanaUnit + (it - kHalfWidthKanaFullForms.begin()));
  }
  return c;
}

uint16_t Map(uint16_t c, uint16_t mode) {
  // Modes are compared whole, not as flags: upper and full width combined (9) match no case and
  // leave the character unchanged.
  switch (mode) {
    case kCsnMapUpper:
      return static_cast<uint16_t>(towupper_l(c, WideLocale()));
    case kCsnMapLower:
      return static_cast<uint16_t>(towlower_l(c, WideLocale()));
    case kCsnMapHalfWidth:
      return HalfWidth(c);
    case kCsnMapFullWidth:
      return FullWidth(c);
    default:
      return c;
  }
}

// Shares the signature of the iswctype-style tests so that CharTest can take it as a template
// argument.
int IsBreak(wint_t c, locale_t locale) {
  return iswspace_l(c, locale) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

int32_t Answer(bool yes) { return yes ? kCsnTrue : kCsnFalse; }

int32_t Open(CsnHandle* out, int32_t, uint16_t variant, uint32_t charsetId) {
  if (!out) return kCsnFailed;
  *out = nullptr;
  // The range check comes before the narrowing cast, which would otherwise turn 0x104B0 into page
  // 1200.
  if (charsetId > 0xFFFF || !IconvCharsetName(static_cast<uint16_t>(charsetId))) return kCsnFailed;
  *out = new ConverterRecord{static_cast<uint16_t>(charsetId), variant, kCsnOk, &kQuestionMark, 0};
  return kCsnOk;
}

int32_t Close(CsnHandle converter) {
  delete Record(converter);
  return kCsnOk;
}

int32_t MapChars(CsnHandle converter, uint16_t* destination, const uint16_t* source, uint16_t mode) {
  if (!converter || Record(converter)->codePage != kWidePage) return kCsnFailed;
  // Units map one to one, so the destination needs n + 1 units.
  size_t n = WideTextLength(source);
  for (size_t i = 0; i < n; ++i) destination[i] = Map(source[i], mode);
  destination[n] = 0;
  return kCsnOk;
}

int32_t CharsetId(uint32_t* out, const uint16_t* codePages, int32_t count) {
  // Only the first code page is considered, and its number serves as the identifier that Open
  // accepts.
  if (!out || !codePages || count < 1 || !IconvCharsetName(codePages[0])) return kCsnFailed;
  *out = codePages[0];
  return kCsnOk;
}

int32_t Convert(CsnHandle target, CsnHandle source, void* destination, size_t room, const void* text, uint32_t count,
                uint32_t) {
  if (!target || !source || !destination || !text) return kCsnFailed;
  ConverterRecord* to = Record(target);
  const ConverterRecord* from = Record(source);
  std::vector<uint16_t> units;
  // Here count means 16-bit units; for an 8-bit source it means bytes.
  if (from->codePage == kWidePage) {
    const auto* wide = static_cast<const uint16_t*>(text);
    units.assign(wide, wide + count);
  } else if (!DecodeText(from->codePage, static_cast<const char*>(text), count, units)) {
    return kCsnFailed;
  }
  std::string bytes;
  bool usedDefault = false;
  if (to->codePage == kWidePage) {
    bytes.assign(reinterpret_cast<const char*>(units.data()), 2 * units.size());
  } else if (!EncodeText(to->codePage, units.data(), units.size(), bytes, *to->defaultChar, &usedDefault)) {
    return kCsnFailed;
  }
  to->lastLength = 0;
  // Nothing is copied when the result is too long, and the recorded length stays 0.
  if (bytes.size() > room) return to->lastStatus = kCsnNoRoom;
  std::memcpy(destination, bytes.data(), bytes.size());
  // Counts one byte beyond those written: 5 bytes are recorded as 6.
  to->lastLength = static_cast<uint32_t>(bytes.size() + 1);
  return to->lastStatus = usedDefault ? kCsnLossy : kCsnOk;
}

int32_t ConvertText(CsnHandle target, CsnHandle source, void* destination, size_t room, const void* text,
                    uint32_t flags) {
  if (!source || !text) return kCsnFailed;
  size_t count = Record(source)->codePage == kWidePage ? WideTextLength(static_cast<const uint16_t*>(text)) + 1
                                                       : std::strlen(static_cast<const char*>(text)) + 1;
  // Convert rejects a null target, so the record is touched below only after a success. "AB" to an
  // 8-bit page typically writes 3 bytes, is recorded as 4 and corrected to 3.
  int32_t status = Convert(target, source, destination, room, text, static_cast<uint32_t>(count), flags);
  // The terminator was converted with the text.
  if ((status == kCsnOk || status == kCsnLossy) && Record(target)->lastLength) --Record(target)->lastLength;
  return status;
}

template <int (*Test)(wint_t, locale_t)>
int32_t CharTest(CsnHandle converter, const uint16_t* pair) {
  if (!converter || !pair || Record(converter)->codePage != kWidePage) return kCsnFailed;
  return Answer(Test(pair[0], WideLocale()) != 0);
}

// The length leaves out the terminator, and the converter is ignored.
int32_t TextLength(CsnHandle, const uint16_t* text, uint32_t* out) {
  if (!text || !out) return kCsnFailed;
  *out = static_cast<uint32_t>(WideTextLength(text));
  return kCsnOk;
}

// Convert never stores kCsnFailed, so that answer here means a null argument. A fresh converter
// reports kCsnOk and length 0.
int32_t LastResult(CsnHandle converter, const void*, uint32_t* length) {
  if (!converter || !length) return kCsnFailed;
  *length = Record(converter)->lastLength;
  return Record(converter)->lastStatus;
}

int32_t Unused() { return kCsnFailed; }

// Entries must keep the order of kCsnProcedureNames, since the lookup shares one index between
// both arrays; Unused holds the reserved places.
void* const kProcedures[kCsnProcedureCount] = {
    reinterpret_cast<void*>(&Open),
    reinterpret_cast<void*>(&Close),
    reinterpret_cast<void*>(&MapChars),
    reinterpret_cast<void*>(&CharsetId),
    reinterpret_cast<void*>(&Convert),
    reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&CharTest<iswalpha_l>),
    reinterpret_cast<void*>(&CharTest<iswdigit_l>),
    reinterpret_cast<void*>(&CharTest<iswlower_l>),
    reinterpret_cast<void*>(&CharTest<iswblank_l>),
    reinterpret_cast<void*>(&CharTest<IsBreak>),
    reinterpret_cast<void*>(&CharTest<iswupper_l>),
    reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&ConvertText),
    reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&TextLength),
    reinterpret_cast<void*>(&LastResult),
};

}  // namespace

// The match is exact and case-sensitive, and name must not be null. Callers must cast the result
// to the matching function type, as the pointer carries no signature.
void* ConversionLibraryProcedure(const char* name) {
  for (int i = 0; i < kCsnProcedureCount; ++i) {
    if (std::strcmp(kCsnProcedureNames[i], name) == 0) return kProcedures[i];
  }
  return nullptr;
}

}  // namespace scx::platform
