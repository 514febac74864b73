/*
 * Checks a set of override bits kept as three 16-bit masks: the values, which of them are set
 * here, and which were ever touched. SetBits changes the three together according to its mode, and
 * Write and Read carry them through a record in the order values, setHere, touched, followed by a
 * chain of extension blocks.
 */
#include "core/object/OverrideMask.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using Bytes = std::vector<uint8_t>;

struct Masks {
  uint16_t values, setHere, touched;
};

void ExpectMasks(const COverrideMask& mask, Masks expected) {
  EXPECT_EQ(mask.values, expected.values);
  EXPECT_EQ(mask.setHere, expected.setHere);
  EXPECT_EQ(mask.touched, expected.touched);
}

TEST(OverrideMaskTest, SetBitsByMode) {
  COverrideMask mask;
  mask.Init();
  mask.SetBits(5, COverrideMask::kOn);
  ExpectMasks(mask, {5, 5, 5});
  // Inheriting clears the bits from values and setHere but leaves them in touched, so 5, 5, 5
  // becomes 0, 0, 5.
  mask.SetBits(5, COverrideMask::kInherit);
  ExpectMasks(mask, {0, 0, 5});
  // Modes 0 and 3 both act as off: the value bits are clear, yet setHere records that this is a
  // choice made here.
  for (uint16_t off : {uint16_t{0}, uint16_t{3}}) {
    COverrideMask fresh;
    fresh.SetBits(5, off);
    ExpectMasks(fresh, {0, 5, 5});
  }
  // Touched bits count in the comparison.
  COverrideMask a, b;
  a.SetBits(1, COverrideMask::kInherit);
  EXPECT_FALSE(a.Equals(b));
  b.touched = 1;
  EXPECT_TRUE(a.Equals(b));
}

TEST(OverrideMaskTest, StoredForm) {
  testing::ByteStream stream;
  CObjRef object = testing::TakeCreation(new testing::Sample);
  COverrideMask mask;
  mask.values = 5;
  mask.setHere = 7;
  mask.touched = 3;
  ASSERT_EQ(stream.BeginRecord(RecordTag("Samp"), *object.Handle()->GetObject()), kStreamOk);
  mask.Write(stream);
  ASSERT_EQ(stream.EndRecord(), kStreamOk);
  EXPECT_EQ(stream.LastBody(), (Bytes{5, 0, 7, 0, 3, 0, 0, 0}));
  // An extension block the reader does not know is skipped.
  for (const Bytes& body : {Bytes{5, 0, 7, 0, 3, 0, 0, 0}, Bytes{5, 0, 7, 0, 3, 0, 2, 0, 0xAA, 0xBB, 0, 0}}) {
    stream.OpenBody(body);
    COverrideMask read;
    ASSERT_TRUE(read.Read(stream));
    EXPECT_TRUE(read.Equals(mask));
    EXPECT_TRUE(stream.ReadBody().AtEnd());
  }
  stream.OpenBody(Bytes{5, 0, 7});
  COverrideMask shortRead;
  EXPECT_FALSE(shortRead.Read(stream));
  // The first value was complete in the three bytes, but a failed Read leaves the mask unchanged
  // instead of half filled.
  ExpectMasks(shortRead, {0, 0, 0});
}

TEST(OverrideMaskTest, ClampKindCode) {
  struct Case {
    uint8_t in, out;
  };
  // Codes 0 to 7 pass unchanged and larger ones become 0; 7 and 8 test the two sides of the limit.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{7, 7}, Case{8, 0}, Case{255, 0}}) EXPECT_EQ(ClampKindCode(c.in), c.out);
}

}  // namespace
}  // namespace scx
