/*
 * Tests the code-page objects: character classes, case mapping, special characters, conversion,
 * the splitting of text into 8-bit and 16-bit runs, and the registry that chooses an object for a
 * page number. Classes and case partners come from tables of each page, while conversion goes
 * through the system or through the page's converter. The expected values assume a 1252 system,
 * and registry tests that need a clean start set one up for their scope. A lossy conversion still
 * succeeds and sets a flag; a conversion without enough room writes nothing and answers false.
 */
#include "core/strings/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/strings/CharsetConverter.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "core/strings/SingleByteCodePage.h"
#include "core/strings/TextRunTarget.h"
#include "core/strings/UnicodeCodePage.h"
#include "platform/FaultInjection.h"
#include "support/ScopedCodePage.h"
#include "support/TextRunRecorder.h"

namespace scx {
namespace {

using testing::NoAttributes;
using testing::RecordingTarget;

CCodePage& System() {
  CCodePage* page = GetSystemCodePageObject();
  // A fatal assertion is not possible in a function that returns a value, so this one only records
  // the failure.
  EXPECT_NE(page, nullptr);
  return *page;
}

TEST(CodePageTest, Western1252ClassesFollowTheTable) {
  ASSERT_EQ(GetSystemCodePage(), 1252);
  // Each row pins the whole set of bits and not a single flag: 'E', for instance, carries 0x4000
  // on top of the 0x8005 of 'A'.
  struct Case {
    uint8_t byte;
    uint32_t bits;
  } cases[] = {{'A', 0x8005},  {'a', 0x8006}, {'E', 0xC005},  {'0', 0x8008},  {' ', 0xC00},   {'-', 0x8000},
               {'\'', 0x8260}, {'"', 0x260},  {'(', 0x80},    {')', 0x300},   {'!', 0x10},    {'`', 0x20},
               {0x93, 0x20},   {0x94, 0x40},  {0xB7, 0x8004}, {0xC9, 0x8005}, {0xE9, 0x8006}, {'#', 0}};
  CCodePage& cp = System();
  // The cast prints the byte as a number in the failure message instead of as a character.
  for (const Case& c : cases) EXPECT_EQ(cp.CharClass(c.byte), c.bits) << "byte " << int(c.byte);
  EXPECT_TRUE(cp.IsAlnum('7'));
  EXPECT_TRUE(cp.IsBlank(' '));
  EXPECT_FALSE(cp.IsUpper('a'));
}

TEST(CodePageTest, RunClassesTakeTheFirstAndLastByte) {
  CCodePage& cp = System();
  EXPECT_EQ(cp.CharClassOfLast("ab", 2), cp.CharClass('b'));
  EXPECT_EQ(cp.CharClassOfFirst("ab", 2), cp.CharClass('a'));
  // An empty run has no byte to look at and gets class 0.
  EXPECT_EQ(cp.CharClassOfFirst("", 0), 0u);
  EXPECT_EQ(cp.CharClassOfLast("", 0), 0u);
}

TEST(CodePageTest, CaseMapsGoThroughThePartnerTable) {
  CCodePage1252 cp1252;
  // Subtracting 0x20, which turns 'a' into 'A', would give 0xDF here, the sharp s; that is why the
  // partner has to come from a table.
  EXPECT_EQ(cp1252.ToUpper(0xFF), 0x9F);  // y with diaeresis has its capital at 0x9F
  EXPECT_EQ(cp1252.ToLower(0x9F), 0xFF);
  EXPECT_EQ(cp1252.ToUpper(0xDF), 0xDF);  // sharp s has no one-byte capital
  EXPECT_EQ(cp1252.ToUpper('1'), '1');
  // Split after the escape, since the 'e' that follows would be read as another hex digit.
  char text[] =
      "Stra\xDF"
      "e \xE9t\xE9";
  // Each byte is replaced by one byte, so the sharp s has to stay although the rest becomes upper
  // case.
  cp1252.UpperInPlace(text, static_cast<uint16_t>(std::strlen(text)));
  EXPECT_STREQ(text,
               "STRA\xDF"
               "E \xC9T\xC9");
  CCodePage1254 cp1254;
  EXPECT_EQ(cp1254.ToUpper(0xFD), 'I');  // dotless i
  CCodePage1251 cp1251;
  EXPECT_EQ(cp1251.ToUpper(0xE0), 0xC0);
}

TEST(CodePageTest, SharpSUppercasesToTwoLettersExceptInCyrillicAndGreek) {
  CCodePage1252 cp1252;
  CCodePage1250 cp1250;
  CCodePage1251 cp1251;
  CCodePage1253 cp1253;
  // The result is counted and not terminated, so two bytes are enough and the text is compared by
  // length.
  char out[2] = {};
  EXPECT_EQ(cp1252.ToUpperInto(223, out), 2);
  EXPECT_EQ(std::string(out, 2), "SS");
  EXPECT_TRUE(cp1252.HasTwoCharUpper(223));
  EXPECT_EQ(cp1250.ToUpperInto(223, out), 2);
  EXPECT_EQ(cp1251.ToUpperInto(223, out), 1);
  EXPECT_EQ(static_cast<uint8_t>(out[0]), 0xDF);  // Cyrillic capital ya is already upper case
  EXPECT_FALSE(cp1251.HasTwoCharUpper(223));
  // In 1253 byte 223 is a Greek letter and not the sharp s, so it takes one byte.
  EXPECT_EQ(cp1253.ToUpperInto(223, out), 1);
  EXPECT_EQ(cp1252.ToUpperInto('b', out), 1);
  EXPECT_EQ(out[0], 'B');
}

TEST(CodePageTest, HighBytesIn1252AreOnlyThoseThatConvertDifferently) {
  CCodePage1252 cp1252;
  CCodePage1250 cp1250;
  std::string latin;
  // In 1252 the bytes from 160 up have the same values in Unicode and need no 16-bit form; in 1250
  // even 0xA0 counts as high.
  for (int b = 160; b < 256; ++b) latin += static_cast<char>(b);
  EXPECT_FALSE(cp1252.HasHighBytes(latin.data(), static_cast<uint16_t>(latin.size())));
  EXPECT_TRUE(cp1252.HasHighBytes("\x80", 1));
  EXPECT_TRUE(cp1250.HasHighBytes("\xA0", 1));
  EXPECT_FALSE(cp1250.HasHighBytes("plain", 5));
  // Every byte value at every place of a text longer than two words, the
  // rest plain or bytes that need no 16-bit form.
  for (char filler : {'a', '\xA0', '\xFF'}) {
    for (int b = 0; b < 256; ++b) {
      // The 19 bytes are two eight-byte words and three more, so each position within a word and
      // in the remainder gets tried.
      for (size_t at = 0; at < 19; ++at) {
        std::string text(19, filler);
        text[at] = static_cast<char>(b);
        // The range starts at 127, one below the first byte with the top bit set.
        EXPECT_EQ(cp1252.HasHighBytes(text.data(), 19), b >= 127 && b <= 159) << b << " at " << at;
        // A high byte past the length given is not looked at.
        EXPECT_FALSE(cp1252.HasHighBytes(text.data(), static_cast<uint16_t>(at))) << b << " at " << at;
      }
    }
  }
}

TEST(CodePageTest, PunctuationAnswersDifferByPage) {
  CCodePage1252 cp1252;
  CCodePage1250 cp1250;
  CCodePage1253 cp1253;
  uint16_t chars[3] = {};
  EXPECT_EQ(cp1252.GetCurrencyChars(chars), 3);
  EXPECT_EQ(chars[1], 163);
  // A null array asks for the count alone.
  EXPECT_EQ(cp1250.GetCurrencyChars(nullptr), 1);
  uint16_t c = 0;
  EXPECT_TRUE(cp1252.GetOneHalfChar(c));
  EXPECT_EQ(c, 189);
  // True does not promise a character: 1250 answers true and sets 0, so callers have to look at
  // the value as well.
  EXPECT_TRUE(cp1250.GetOneHalfChar(c));
  EXPECT_EQ(c, 0);
  EXPECT_TRUE(cp1253.GetOneHalfChar(c));
  EXPECT_EQ(c, 189);
  EXPECT_TRUE(cp1253.GetThreeQuartersChar(c));
  EXPECT_EQ(c, 0);
  // Here the answer itself is false, unlike the true with a zero character above.
  EXPECT_FALSE(cp1252.GetRightArrowChar(c));
  EXPECT_TRUE(cp1252.GetEllipsisChar(c));
  EXPECT_EQ(c, 133);
  EXPECT_EQ(cp1252.DigitValue('7'), 7);
}

TEST(CodePageTest, SystemPageConvertsThroughTheSystemConverter) {
  CCodePage& cp = System();
  EXPECT_EQ(cp.CharToUnicode(200), 200);  // Latin-1 half: unchanged without converting
  EXPECT_EQ(cp.CharToUnicode(128), 0x20AC);
  EXPECT_EQ(cp.CharFromUnicode(0x20AC), 128);
  EXPECT_EQ(cp.CharFromUnicode(0xE9), 0xE9);

  uint16_t wide[4] = {};
  // Three characters and the terminator fill the four units; the euro sign at 0x80 becomes 0x20AC.
  ASSERT_TRUE(cp.ToUnicode(wide, 4, "a\x80z", 0, 0));
  EXPECT_EQ(wide[0], 'a');
  EXPECT_EQ(wide[1], 0x20AC);
  EXPECT_EQ(wide[2], 'z');
  EXPECT_EQ(wide[3], 0);

  const uint16_t kanji[] = {'x', 0x4E00, 'y'};
  char bytes[3] = {};
  bool lossy = false;
  // The kanji has no byte in 1252 and leaves a zero in its place, so each source unit keeps its
  // position in the output.
  ASSERT_TRUE(cp.FromUnicode(bytes, 3, kanji, 3, 0, &lossy));
  EXPECT_TRUE(lossy);
  EXPECT_EQ(std::string(bytes, 3), std::string("x\0y", 3));
  // The lossy flag is optional: a null pointer is accepted and the conversion still succeeds.
  EXPECT_TRUE(cp.FromUnicode(bytes, 3, kanji, 3, 0, nullptr));
  EXPECT_FALSE(cp.FromUnicode(bytes, 2, kanji, 3, 0, &lossy));  // no room: nothing converted
}

// A converter that answers a longer text than the caller asked for.
class OverlongConverter : public CCharsetConverter {
 public:
  explicit OverlongConverter(std::string result) : CCharsetConverter(1250), result_(std::move(result)) {}
  int32_t ToUnicode(uint16_t*, const char*, uint16_t, uint32_t) override { return kConvertFailed; }
  // Ignores the source and answers with the prepared text, whose length may exceed the room the
  // page was given.
  int32_t FromUnicode(CDynString& destination, const uint16_t*, uint16_t, uint32_t) override {
    destination.AssignText(result_.c_str());
    return kConvertOk;
  }

 private:
  std::string result_;
};

class Page1250WithConverter : public CCodePage1250 {
 public:
  // Sets the inherited pointer directly, which bypasses the lookup of the shared converter. The
  // tests declare the converter before the page, so it outlives the page that points to it.
  explicit Page1250WithConverter(CCharsetConverter* converter) { converter_ = converter; }
};

TEST(CodePageTest, ConverterResultNeverPassesTheCallersRoom) {
  ASSERT_NE(GetSystemCodePage(), 1250);  // 1250 converts through its converter here
  const uint16_t source[] = {'a', 'b', 'c'};
  {
    OverlongConverter converter("abc");
    Page1250WithConverter cp(&converter);
    // The fourth byte lies outside the room of 3 passed below and reveals a write past the end.
    char out[4] = {'#', '#', '#', '#'};
    ASSERT_TRUE(cp.FromUnicode(out, 3, source, 3, 0, nullptr));
    EXPECT_EQ(std::string(out, 4), "abc#");  // the terminator does not fit and is not written
  }
  {
    OverlongConverter converter("abcdef");
    Page1250WithConverter cp(&converter);
    char out[5] = {'#', '#', '#', '#', '#'};
    // Six characters do not fit into 3 bytes. The text is not cut short: the call fails and the
    // buffer keeps its marks.
    EXPECT_FALSE(cp.FromUnicode(out, 3, source, 3, 0, nullptr));
    EXPECT_EQ(std::string(out, 5), "#####");
  }
}

TEST(CodePageTest, WithoutConverterOtherPagesWidenBytesAndReportFailure) {
  testing::FreshConversionLibrary fresh;
  platform::ScopedFault noModules(platform::Fault::kModuleLoad, 1, platform::FaultPersistence::kSticky);
  // Confirms that the library really is away before the page is tried.
  EXPECT_EQ(GetCharsetConverter(1250, 0), nullptr);
  CCodePage1250 cp;
  uint16_t wide[2] = {};
  EXPECT_FALSE(cp.ToUnicode(wide, 2, "\x8A!", 2, 0));
  // The byte keeps its own value as a unit; a working converter would have given 0x160.
  EXPECT_EQ(wide[0], 0x8A);
  EXPECT_EQ(wide[1], '!');
  char out[2] = {};
  EXPECT_FALSE(cp.FromUnicode(out, 2, wide, 2, 0, nullptr));
  EXPECT_EQ(cp.CharToUnicode(0x8A), 0x8A);
}

TEST(CodePageTest, InsertTextRunsTakesDefaultCharactersFromTheWideText) {
  CCodePage& cp = System();
  // A zero byte in the 8-bit text marks a character the page could not hold. Its unit is then
  // taken from here: 0x4E00 goes out as the 16-bit run 19968 between two 8-bit runs.
  const uint16_t wide[] = {'a', 0x4E00, 'b'};
  RecordingTarget target;
  EXPECT_TRUE(
      cp.InsertTextRuns(NoAttributes(), std::string("a\0b", 3).c_str(), wide, 3, DefaultCharCheck::kOn, target));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"8:a", "move:1", "16:19968;", "move:1", "8:b", "move:1"}));

  RecordingTarget withoutWide;
  EXPECT_TRUE(cp.InsertTextRuns(NoAttributes(), std::string("ab\0\0c", 5).c_str(), nullptr, 5, DefaultCharCheck::kOn,
                                withoutWide));
  // Without wide text there is nothing to put in for the zero bytes, so they are skipped and the
  // moves add up to 3, not 5.
  EXPECT_EQ(withoutWide.calls, (std::vector<std::string>{"8:ab", "move:2", "8:c", "move:1"}));

  RecordingTarget unchecked;
  // With the check off, the text goes out as one run and the answer is false.
  EXPECT_FALSE(cp.InsertTextRuns(NoAttributes(), "hello", nullptr, 5, DefaultCharCheck::kOff, unchecked));
  EXPECT_EQ(unchecked.calls, (std::vector<std::string>{"8:hello", "move:5"}));
}

TEST(CodePageTest, UnicodePageAnswersTheEllipsisAndKanaClasses) {
  CUnicodeCodePage cp;
  uint16_t c = 0;
  EXPECT_TRUE(cp.GetEllipsisChar(c));
  EXPECT_EQ(c, 0x2026);
  EXPECT_TRUE(cp.GetTrademarkChar(c));
  EXPECT_EQ(c, 8482);
  EXPECT_EQ(cp.CharClass(0x3042), 0x40000800u);
  EXPECT_EQ(cp.CharClass(0x4E00), 0x20000800u);
  EXPECT_EQ(cp.CharClass(0x0100), 0x8005u);  // beyond the table: the conversion library answers
  EXPECT_EQ(cp.CharClass('A'), 0x8005u);
  EXPECT_TRUE(cp.IsAlpha('a'));
  EXPECT_FALSE(cp.IsAlpha('1'));
  EXPECT_EQ(cp.GetScriptFlags(), 18);
  char out[2] = {};
  // Even the Unicode page writes bytes here, so sharp s gives the two letters "SS".
  EXPECT_EQ(cp.ToUpperInto(223, out), 2);
  EXPECT_EQ(std::string(out, 2), "SS");
}

TEST(CodePageRegistryTest, SystemCodePageFallsBackTo1252) {
  // Pages that cannot serve as the system page are replaced by 1252; this includes 936, which has
  // a converter but no code-page class.
  EXPECT_EQ(SystemCodePageFromAnsi(1255), 1252);
  EXPECT_EQ(SystemCodePageFromAnsi(936), 1252);
  EXPECT_EQ(SystemCodePageFromAnsi(1251), 1251);
  EXPECT_EQ(SystemCodePageFromAnsi(932), 932);
  EXPECT_FALSE(IsSupportedCodePage(1258));
  EXPECT_EQ(GetJapaneseCodePage(), 932);
}

// Each starts with an empty registry on a 1252 system.
TEST(CodePageRegistryTest, FlagsCanSelectAnObjectOfAnotherPage) {
  testing::ScopedSystemCodePage systemPage("1252");
  CCodePage* western = GetCodePageObject(1252, 0);
  ASSERT_NE(western, nullptr);
  EXPECT_EQ(western->GetScriptFlags(), 33);
  // The western object already exists and its flags, 33 = 32 + 1, contain the requested 32, so it
  // is returned although 1250 was asked for. With flags 0 the page number decides.
  EXPECT_EQ(GetCodePageObject(1250, 32), western);  // shares the 8-bit text flag
  CCodePage* central = GetCodePageObject(1250, 0);
  ASSERT_NE(central, nullptr);
  EXPECT_NE(central, western);
  EXPECT_EQ(central->GetCodePage(), 1250);
  EXPECT_EQ(GetCodePageObject(1250, 0), central);
  EXPECT_EQ(GetCodePageObject(1255, 0), nullptr);
  EXPECT_EQ(GetCodePageObject(0, 0), nullptr);
  EXPECT_EQ(GetSystemCodePageObject(), western);
  EXPECT_TRUE(western->GetScriptFlags() & kScriptSystem);
  CCodePage* unicode = GetCodePageObject(10646, 0);
  ASSERT_NE(unicode, nullptr);
  EXPECT_TRUE(unicode->IsUnicode());
  // 10646 and 1200 are two numbers for one shared Unicode object.
  EXPECT_EQ(GetCodePageObject(1200, 0), unicode);
  EXPECT_EQ(GetDefaultCodePageObject(), western);
}

TEST(CodePageRegistryTest, UnicodeTextMakesTheDefaultPage1200) {
  testing::ScopedSystemCodePage systemPage("1252");
  SetUnicodeTextQuery([] { return true; });
  EXPECT_EQ(GetDefaultTextCodePage(), 1200);
  CCodePage* page = GetDefaultCodePageObject();
  // The query is global, so it is removed before the assertion below, which could otherwise end
  // the test with it still installed.
  SetUnicodeTextQuery(nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsUnicode());
}

}  // namespace
}  // namespace scx
