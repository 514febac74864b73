/*
 * Converts between double-byte code pages and UTF-16 units and checks the results. The
 * parameterised test takes the characters of one code page from an iconv reference, widens them in
 * a single call, then narrows the result and compares both directions. The plain tests cover what
 * such valid input can't reach: broken sequences, buffers that are too small and characters the
 * page lacks.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/WideChar.h"
#include "support/IconvReference.h"

namespace scx::platform {
namespace {

struct Page {
  uint16_t codePage;
  const char* published;
  size_t atLeast;  // characters the page is known to hold
};

// Found by GoogleTest through argument-dependent lookup, so a failing instance shows its page
// number instead of the raw bytes of the struct.
void PrintTo(const Page& page, std::ostream* os) { *os << page.codePage; }

class SystemDoubleByteTest : public ::testing::TestWithParam<Page> {};

TEST_P(SystemDoubleByteTest, EveryCharacterAgreesWithThePublishedMapping) {
  const Page& page = GetParam();
  scx::testing::IconvReference reference(page.published);
  ASSERT_TRUE(reference.Valid());
  scx::testing::PageMapping m = reference.AllCharacters();
  ASSERT_GE(m.units.size(), page.atLeast);

  std::vector<uint16_t> wide(m.units.size());
  // Equal counts mean one unit per character, which lets the loop below compare by index.
  ASSERT_EQ(MultiByteToWideChar(page.codePage, m.bytes.data(), m.bytes.size(), wide.data(), wide.size()),
            m.units.size());
  for (size_t i = 0; i < wide.size(); ++i) ASSERT_EQ(wide[i], m.units[i]) << "character " << i;

  // Compared with roundTrip and not with bytes: where two byte sequences widen to the same unit,
  // only one of them can come back.
  std::string back(m.roundTrip.size(), '\0');
  bool usedDefault = false;
  ASSERT_EQ(WideCharToMultiByte(page.codePage, wide.data(), wide.size(), back.data(), back.size(), 0, &usedDefault),
            back.size());
  EXPECT_FALSE(usedDefault);
  EXPECT_EQ(back, m.roundTrip);
}

INSTANTIATE_TEST_SUITE_P(Pages, SystemDoubleByteTest,
                         ::testing::Values(Page{932, "CP932", 7900}, Page{936, "GBK", 21000}, Page{949, "CP949", 17000},
                                           Page{950, "BIG5", 13000}),
                         [](const auto& instance) { return std::to_string(instance.param.codePage); });

// glibc's CP949 takes every byte of this text and still reports a bad
// sequence; nothing past the text may be read.
TEST(SystemDoubleByteTest, BadSequenceReportedAtTheEndReadsNothingPastTheText) {
  const char text[] = "\xD4\xD4\x21\xB0\xC5\xC5\xC5\xA1\xF0\x20\xA2\xE8";
  // The terminating zero is left out, since with it a read one byte too far would still land
  // inside the block.
  std::vector<char> bytes(text, text + sizeof text - 1);  // exactly 12 bytes, for the sanitizer
  uint16_t wide[16] = {};
  size_t units = MultiByteToWideChar(949, bytes.data(), bytes.size(), wide, 16);
  EXPECT_GT(units, 0u);
  EXPECT_LE(units, bytes.size());
}

TEST(SystemDoubleByteTest, BrokenCharactersWidenToOneUnitAndUnknownOnesUseTheDefault) {
  uint16_t wide[4] = {};
  // A lone lead byte at the end, and a byte that starts no character.
  EXPECT_EQ(MultiByteToWideChar(932, "a\x80\x82", 3, wide, 4), 3u);
  EXPECT_EQ(wide[0], 'a');
  EXPECT_EQ(wide[1], '?');
  EXPECT_EQ(wide[2], '?');
  // A null buffer of size 0 asks for the number of units needed; a buffer that is too small, as in
  // the next call, gives 0.
  EXPECT_EQ(MultiByteToWideChar(932, "\x82\xA0", 2, nullptr, 0), 1u);
  EXPECT_EQ(MultiByteToWideChar(932, "\x82\xA0\x82\xA0", 4, wide, 1), 0u);

  const uint16_t thai[] = {'x', 0x0E01, 0x3042};
  char bytes[8] = {};
  bool usedDefault = false;
  // 'x' takes one byte, the Thai letter becomes '#', and 0x3042 takes two, making 4. The last call
  // offers only 3 bytes and so gets 0.
  EXPECT_EQ(WideCharToMultiByte(932, thai, 3, bytes, sizeof bytes, '#', &usedDefault), 4u);
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(std::string(bytes, 4), "x#\x82\xA0");
  EXPECT_EQ(WideCharToMultiByte(932, thai, 3, bytes, 3, '#', nullptr), 0u);
}

}  // namespace
}  // namespace scx::platform
