/*
 * Checks that numbers are written lowest byte first and read back in the same order, and that a
 * reader fails for good once it is asked for more than is left.
 */
#include "core/containers/ByteCoding.h"

#include <gtest/gtest.h>

namespace scx {
namespace {

TEST(ByteCodingTest, PutsLittleEndianAndReadsBack) {
  std::vector<uint8_t> out;
  PutU16(out, 0x1234);
  PutU32(out, 0x11223344);
  PutU64(out, 0x0102030405060708ull);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x34, 0x12, 0x44, 0x33, 0x22, 0x11, 8, 7, 6, 5, 4, 3, 2, 1}));
  ByteReader r(out);
  uint16_t a = 0;
  uint32_t b = 0;
  uint64_t c = 0;
  ASSERT_TRUE(r.ReadU16(a) && r.ReadU32(b) && r.ReadU64(c));
  EXPECT_EQ(a, 0x1234);
  EXPECT_EQ(b, 0x11223344u);
  EXPECT_EQ(c, 0x0102030405060708ull);
  EXPECT_TRUE(r.AtEnd());
}

TEST(ByteCodingTest, ShortReadFailsLeavesValueAndStaysBad) {
  std::vector<uint8_t> bytes{1, 2, 3};
  ByteReader r(bytes);
  uint32_t v = 99;
  EXPECT_FALSE(r.ReadU32(v));
  EXPECT_EQ(v, 99u);
  uint8_t b = 0;
  // One byte would have been available from the three, but the failed four-byte read has already
  // used up the reader, so Remaining is 0 too.
  EXPECT_FALSE(r.ReadU8(b));
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteCodingTest, SkipBeyondEndFails) {
  std::vector<uint8_t> bytes(4);
  ByteReader r(bytes);
  EXPECT_TRUE(r.Skip(4));
  EXPECT_FALSE(r.Skip(1));
  ByteReader huge(bytes);
  EXPECT_FALSE(huge.Skip(SIZE_MAX));
}

}  // namespace
}  // namespace scx
