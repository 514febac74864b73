// Clipboard formats by name: the standard ten and the names a process
// registers.
#include <gtest/gtest.h>

#include <utility>

#include "storage/ClipboardFormats.h"

namespace scx {
namespace {

// The two host names must be new to the process, since the test expects the first lookup of an
// unknown name to hand out the next free number from 0xC000 up.
TEST(ClipboardFormatsTest, StandardNamesHaveFixedNumbersAndOthersAreRegisteredInOrder) {
  const std::pair<const char*, uint32_t> standard[] = {
      {"CF_TEXT", 1}, {"CF_BITMAP", 2},  {"CF_METAFILEPICT", 3}, {"CF_SYLK", 4},    {"CF_DIF", 5},
      {"CF_TIFF", 6}, {"CF_OEMTEXT", 7}, {"CF_DIB", 8},          {"CF_PALETTE", 9}, {"CF_RIFF", 11},
  };
  for (const auto& [name, number] : standard) {
    EXPECT_EQ(ClipboardFormatFromName(name), number);
    EXPECT_EQ(ClipboardFormatName(number), name);
  }
  EXPECT_EQ(ClipboardFormatFromName("cf_bitmap"), 2u);
  // An empty name answers 0 instead of being registered. Number 10 is the gap between CF_PALETTE
  // (9) and CF_RIFF (11), so it has no name, just like 0.
  EXPECT_EQ(ClipboardFormatFromName(""), 0u);
  EXPECT_EQ(ClipboardFormatName(0), "");
  EXPECT_EQ(ClipboardFormatName(10), "");
  const uint32_t first = ClipboardFormatFromName("Host Picture A");
  const uint32_t second = ClipboardFormatFromName("Host Picture B");
  EXPECT_GE(first, 0xC000u);
  EXPECT_EQ(second, first + 1);
  // A lookup in other case must find the number already given. Had it registered a new name,
  // second + 1 would have a name below.
  EXPECT_EQ(ClipboardFormatFromName("HOST PICTURE A"), first);
  EXPECT_EQ(ClipboardFormatName(second), "Host Picture B");
  EXPECT_EQ(ClipboardFormatName(second + 1), "");
}

}  // namespace
}  // namespace scx
