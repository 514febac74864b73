/*
 * Checks both code page conversions against iconv, then their answers for characters a page lacks,
 * short buffers and refused pages. The first test widens each of the 256 bytes, compares the unit
 * with the reference and narrows that same unit back, so both directions must agree. The tests
 * share no state.
 */
#include "platform/WideChar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/IconvReference.h"

namespace scx::platform {
namespace {

TEST(WideCharTest, EveryByteOfEverySingleBytePageAgreesWithIconv) {
  const uint16_t pages[] = {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 874};
  for (uint16_t page : pages) {
    std::string charset = "CP" + std::to_string(page);
    scx::testing::IconvReference reference(charset.c_str());
    ASSERT_TRUE(reference.Valid()) << charset;
    for (int b = 0; b < 256; ++b) {
      char byte = static_cast<char>(b);
      uint16_t unit = 0;
      ASSERT_EQ(MultiByteToWideChar(page, &byte, 1, &unit, 1), 1u) << page;
      std::optional<uint16_t> expected = reference.Unit(std::string(1, byte));
      // A byte the page leaves unmapped widens to U+00xx, so it still round-trips.
      EXPECT_EQ(unit, expected.value_or(static_cast<uint16_t>(b))) << charset << " byte " << b;
      char back = 0;
      bool usedDefault = false;
      // The flag must stay false, so a replacement that happens to equal the byte still fails.
      ASSERT_EQ(WideCharToMultiByte(page, &unit, 1, &back, 1, 0, &usedDefault), 1u);
      EXPECT_EQ(static_cast<uint8_t>(back), b) << charset << " byte " << b;
      EXPECT_FALSE(usedDefault);
    }
  }
}

TEST(WideCharTest, CharactersWithoutEquivalentBecomeTheDefaultChar) {
  const uint16_t text[] = {'a', 0x0416, 0x20AC};  // Cyrillic zhe is not in 1252
  char out[3] = {};
  bool usedDefault = false;
  ASSERT_EQ(WideCharToMultiByte(1252, text, 3, out, 3, '?', &usedDefault), 3u);
  EXPECT_EQ(std::string(out, 3), "a?\x80");
  EXPECT_TRUE(usedDefault);
  usedDefault = false;
  // Page 1251 has zhe as C6 and the euro sign as 88, so nothing is replaced.
  ASSERT_EQ(WideCharToMultiByte(1251, text, 3, out, 3, '?', &usedDefault), 3u);
  EXPECT_EQ(std::string(out, 3), "a\xC6\x88");
  EXPECT_FALSE(usedDefault);
}

TEST(WideCharTest, RefusesTooLittleRoomAndUnknownPages) {
  uint16_t wide[2] = {0xAAAA, 0xAAAA};
  EXPECT_EQ(MultiByteToWideChar(1252, "abc", 3, wide, 2), 0u);
  // The filler shows that the refused call wrote nothing here.
  EXPECT_EQ(wide[0], 0xAAAA);
  // Null with size 0 asks only for the length.
  EXPECT_EQ(MultiByteToWideChar(1252, "abc", 3, nullptr, 0), 3u);
  EXPECT_EQ(MultiByteToWideChar(1200, "ab", 2, wide, 2), 0u);
  EXPECT_EQ(WideCharToMultiByte(437, wide, 1, nullptr, 0, 0, nullptr), 0u);
}

}  // namespace
}  // namespace scx::platform
