/*
 * Tests the conversion between code-page bytes and 16-bit text by converters that work through a
 * conversion library loaded on demand, and the code-page objects that use those converters.
 * Converters are kept after their first use, so tests that need the library missing or
 * misreporting begin with a fresh library state. Double-byte pages are compared with the mappings
 * of iconv. A character the target page lacks turns into a zero byte and is reported as lossy,
 * while a missing library makes conversions answer false.
 */
#include "core/strings/CharsetConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/strings/CodePageRegistry.h"
#include "core/strings/DoubleByteCodePage.h"
#include "core/strings/DynString.h"
#include "core/strings/SingleByteCodePage.h"
#include "core/strings/UnicodeCodePage.h"
#include "platform/ConversionLibrary.h"
#include "platform/FaultInjection.h"
#include "platform/Module.h"
#include "support/IconvReference.h"
#include "support/ScopedCodePage.h"

namespace scx {
namespace {

TEST(CharsetConverterTest, ConvertersAreMadeOnceAndFoundAgain) {
  CCharsetConverter* first = GetCharsetConverter(1250, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetCodePage(), 1250);
  CCharsetConverter* unicode = GetUnicodeConverter(0);
  ASSERT_NE(unicode, nullptr);
  EXPECT_EQ(unicode->GetCodePage(), 1200);
  // The same pointer comes back, so converters are shared and callers must not delete them.
  EXPECT_EQ(GetCharsetConverter(1250, 0), first);
  EXPECT_EQ(GetCharsetConverter(437, 0), nullptr);  // a page the library has no converter for
}

TEST(CharsetConverterTest, CentralEuropeanTextRoundTripsOnAWesternSystem) {
  // The test needs a system page other than 1250, so that the conversion goes through the
  // converter of 1250.
  ASSERT_EQ(GetSystemCodePage(), 1252);
  CCodePage* cp = GetCodePageObject(1250, 0);
  ASSERT_NE(cp, nullptr);
  // The literal is split before "d" because a hex escape takes in all hex digits that follow it.
  const std::string text =
      "\x8A\x9A\xE8\xF8 \xA3\xF3"
      "d\xBE";  // Šš čř Łódľ
  std::vector<uint16_t> wide(text.size() + 1);
  // A source length of 0 means up to the terminator, which is converted too; hence the extra unit
  // of room.
  ASSERT_TRUE(cp->ToUnicode(wide.data(), wide.size(), text.c_str(), 0, 0));
  EXPECT_EQ(wide[0], 0x160);
  EXPECT_EQ(wide[2], 0x10D);
  EXPECT_EQ(wide[5], 0x141);
  EXPECT_EQ(wide[text.size()], 0);
  // Filled with '#' so that a missing terminator would show in the comparison.
  std::vector<char> back(text.size() + 1, '#');
  bool lossy = false;
  ASSERT_TRUE(cp->FromUnicode(back.data(), back.size(), wide.data(), 0, 0, &lossy));
  EXPECT_FALSE(lossy);
  EXPECT_EQ(std::string(back.data()), text);

  const uint16_t kana[] = {'a', 0x3042, 'b'};
  char out[4] = {};
  // The length is given because the result has a zero byte in the middle: the kana has no place in
  // 1250, so the output is 'a', 0, 'b' with the lossy flag set.
  EXPECT_TRUE(cp->FromUnicode(out, sizeof out, kana, 3, 0, &lossy));
  EXPECT_TRUE(lossy);
  EXPECT_EQ(std::string(out, 3), std::string("a\0b", 3));
  EXPECT_EQ(cp->CharToUnicode(0x8A), 0x160);
  EXPECT_EQ(cp->CharFromUnicode(0x160), 0x8A);
}

struct Page {
  uint16_t codePage;
  const char* published;
};

// The test framework finds this by its name and prints the page number instead of the raw bytes of
// the struct.
void PrintTo(const Page& page, std::ostream* os) { *os << page.codePage; }

class ConverterDoubleByteTest : public ::testing::TestWithParam<Page> {};

// On a 1252 system every double-byte page converts through its converter.
TEST_P(ConverterDoubleByteTest, EveryCharacterAgreesWithThePublishedMapping) {
  const Page& page = GetParam();
  testing::IconvReference reference(page.published);
  ASSERT_TRUE(reference.Valid());
  testing::PageMapping m = reference.AllCharacters();
  // Converters take 16-bit lengths, so the size is checked before it is narrowed.
  ASSERT_LT(m.bytes.size(), 0xFFFFu);
  uint16_t count = static_cast<uint16_t>(m.bytes.size());

  CCharsetConverter* converter = GetCharsetConverter(page.codePage, 0);
  ASSERT_NE(converter, nullptr);
  // One unit per byte is the most that can come out; a two-byte character gives fewer units than
  // bytes, so the vector is cut to the expected count before comparing.
  std::vector<uint16_t> wide(m.bytes.size());
  ASSERT_EQ(converter->ToUnicode(wide.data(), m.bytes.data(), count, 0), kConvertOk);
  wide.resize(m.units.size());
  EXPECT_EQ(wide, m.units);
  CDynString back;
  ASSERT_EQ(converter->FromUnicode(back, m.units.data(), static_cast<uint16_t>(m.units.size()), 0), kConvertOk);
  // Compared with the round-trip bytes and not the original ones, because several codes of a page
  // can stand for one character and only one of them comes back.
  EXPECT_EQ(std::string(back.GetText(), back.GetLength()), m.roundTrip);

  // The code-page objects give the same through their converter.
  CCodePage* cp = GetCodePageObject(page.codePage, 0);
  if (!cp) return;  // 936 has no code-page class
  std::vector<uint16_t> viaPage(m.bytes.size());
  ASSERT_TRUE(cp->ToUnicode(viaPage.data(), viaPage.size(), m.bytes.data(), count, 0));
  viaPage.resize(m.units.size());
  EXPECT_EQ(viaPage, m.units);
  // A unit needs at most two bytes in these pages; whatever is not used stays zero and is cut off
  // below.
  std::string bytes(2 * m.units.size(), '\0');
  bool lossy = false;
  ASSERT_TRUE(
      cp->FromUnicode(bytes.data(), bytes.size(), m.units.data(), static_cast<uint16_t>(m.units.size()), 0, &lossy));
  EXPECT_FALSE(lossy);
  EXPECT_EQ(bytes.substr(0, m.roundTrip.size()), m.roundTrip);
  EXPECT_EQ(cp->CharCount(m.roundTrip.data(), static_cast<uint16_t>(m.roundTrip.size())), m.units.size());
}

INSTANTIATE_TEST_SUITE_P(Pages, ConverterDoubleByteTest,
                         ::testing::Values(Page{932, "CP932"}, Page{936, "GBK"}, Page{949, "CP949"}, Page{950, "BIG5"}),
                         [](const auto& instance) { return std::to_string(instance.param.codePage); });

TEST(CharsetConverterTest, UnicodePageAsksTheLibraryBeyondItsTable) {
  CUnicodeCodePage cp;
  EXPECT_EQ(cp.CharClass(0x0100), 0x8005u);  // A with macron
  EXPECT_EQ(cp.CharClass(0x0101), 0x8006u);
  EXPECT_EQ(cp.CharClass(0x3000) & kClassBlank, kClassBlank);
  EXPECT_EQ(cp.CharClass(0x3042), 0x40000800u);
  EXPECT_TRUE(cp.IsUpper(0x0410));   // Cyrillic A
  EXPECT_FALSE(cp.IsAlpha(0x4E00));  // kanji are never asked about
  EXPECT_EQ(cp.ToUpper(0x0101), 0x0100);
  EXPECT_EQ(cp.ToLower(0x0410), 0x0430);
  EXPECT_EQ(cp.ToUpper(0x3042), 0x3042);
  // The wide forms of ASCII lie at a fixed distance, 0x41 + 0xFEE0 = 0xFF21, but half-width
  // katakana do not, so both kinds are checked in both directions.
  EXPECT_EQ(cp.HalfToFullWidthChar('A', KanjiNumerals::kOff), 0xFF21);
  EXPECT_EQ(cp.FullToHalfWidthChar(0xFF21, KanjiNumerals::kOff), 'A');
  EXPECT_EQ(cp.HalfToFullWidthChar(0xFF76, KanjiNumerals::kOff), 0x30AB);
  EXPECT_EQ(cp.FullToHalfWidthChar(0x30AB, KanjiNumerals::kOff), 0xFF76);
}

TEST(CharsetConverterTest, FailedGrowthIsAFailureAndLeavesTheDestinationEmpty) {
  CCharsetConverter* converter = GetCharsetConverter(1251, 0);
  ASSERT_NE(converter, nullptr);
  // Both converters are fetched before the fault is armed, so the failure can only come from
  // growing the destination.
  ASSERT_NE(GetUnicodeConverter(0), nullptr);
  // Long enough that the destination needs a buffer of its own.
  std::vector<uint16_t> source(20, 0x416);
  source.push_back(0);
  CDynString destination;
  {
    platform::ScopedFault noMemory(platform::Fault::kAllocation, 1, platform::FaultPersistence::kSticky);
    EXPECT_NE(converter->FromUnicode(destination, source.data(), 20, 0), kConvertOk);
  }
  EXPECT_EQ(destination.GetLength(), 0);
  // The same destination works again once memory is back; length 0 makes the converter stop at the
  // zero unit appended above.
  ASSERT_EQ(converter->FromUnicode(destination, source.data(), 0, 0), kConvertOk);
  EXPECT_EQ(std::string(destination.GetText()), std::string(20, '\xC6'));
}

// Each starts before the library's first load and leaves it unloaded.
TEST(ConverterAbsentTest, FallbacksHoldWithoutTheLibrary) {
  testing::FreshConversionLibrary fresh;
  // A failed load is tried again on the next request, so the fault has to be sticky to keep the
  // library away for the whole test.
  platform::ScopedFault noModules(platform::Fault::kModuleLoad, 1, platform::FaultPersistence::kSticky);
  EXPECT_EQ(GetCharsetConverter(1250, 0), nullptr);
  EXPECT_EQ(GetUnicodeConverter(0), nullptr);
  {
    CUnicodeCodePage unicode;
    // Plain letters and kana keep their classes without the library, whereas 0x0100 gets class 0
    // and loses its case mapping.
    EXPECT_EQ(unicode.CharClass('A'), 0x8005u);
    EXPECT_EQ(unicode.CharClass(0x0100), 0u);
    EXPECT_EQ(unicode.CharClass(0x3042), 0x40000800u);
    EXPECT_FALSE(unicode.IsUpper(0x0100));
    EXPECT_EQ(unicode.ToUpper(0x0101), 0x0101);
    EXPECT_EQ(unicode.HalfToFullWidthChar('A', KanjiNumerals::kOff), 'A');
    CDoubleByteCodePage japanese;
    uint16_t wide[3] = {};
    // Double-byte pages copy the bytes when they cannot convert.
    EXPECT_FALSE(japanese.ToUnicode(wide, 3, "\x82\xA0", 2, 0));
    // The two bytes land side by side in one 16-bit unit; single-byte pages instead widen each
    // byte to a unit of its own.
    EXPECT_EQ(std::memcmp(wide, "\x82\xA0", 2), 0);
    char out[4] = {};
    EXPECT_FALSE(japanese.FromUnicode(out, 4, wide, 1, 0, nullptr));
  }
}

TEST(ConverterAbsentTest, LibraryIsTriedAgainAfterAFailedLoad) {
  testing::FreshConversionLibrary fresh;
  {
    // Fails a single load. The second call shows that the failure was not remembered.
    platform::ScopedFault once(platform::Fault::kModuleLoad, 1);
    EXPECT_FALSE(LoadConversionLibrary());
  }
  EXPECT_TRUE(LoadConversionLibrary());
  EXPECT_NE(GetCharsetConverter(1252, 0), nullptr);
}

// A library whose last-result entry reports a length of its own choosing.
uint32_t g_reported_length = 0;
int32_t ReportLength(platform::CsnHandle, const void*, uint32_t* length) {
  *length = g_reported_length;
  return platform::kCsnOk;
}
// Replaces one entry and passes the others through, so the conversion itself is real and only the
// length reported afterwards is false.
void* LibraryReportingLengths(const char* name) {
  if (std::strcmp(name, "CsnLastResult") == 0) return reinterpret_cast<void*>(&ReportLength);
  return platform::ConversionLibraryProcedure(name);
}

TEST(ConverterAbsentTest, ReportedLengthsStayInsideTheDestination) {
  testing::FreshConversionLibrary fresh;
  // Declared after the fresh library state and therefore destroyed before it, so the real lookup
  // is back when that state is torn down.
  struct LookupInScope {
    LookupInScope() { platform::SetConversionLibraryLookup(&LibraryReportingLengths); }
    ~LookupInScope() { platform::SetConversionLibraryLookup(nullptr); }
  } lookup;
  g_reported_length = 0;
  CCharsetConverter* converter = GetCharsetConverter(1250, 0);
  ASSERT_NE(converter, nullptr);
  const uint16_t source[] = {'a', 'b', 0};
  {
    CDynString destination;
    EXPECT_EQ(converter->FromUnicode(destination, source, 2, 0), kConvertOk);
    EXPECT_EQ(destination.GetLength(), 0);  // not 0xFFFF
    // 32,768 is far beyond the two characters converted; the length must stay below the capacity
    // so that a terminator still fits.
    g_reported_length = 0x8000;
    EXPECT_EQ(converter->FromUnicode(destination, source, 2, 0), kConvertOk);
    EXPECT_LT(destination.GetLength(), destination.GetCapacity());
  }
}

}  // namespace
}  // namespace scx
