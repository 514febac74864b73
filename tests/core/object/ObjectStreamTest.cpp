/*
 * Checks the byte layout and failure behaviour of object records by writing them through an
 * in-memory stream and reading them back. A record is opened with BeginRecord, filled field by
 * field and closed with EndRecord; reading starts with OpenRecord, or with OpenBody for hand-made
 * bytes. Fields carry no markers of their own, so the reads must follow the order of the writes.
 * One failed read marks the stream as failed.
 */
#include "core/object/ObjectStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Sample;
using testing::TakeCreation;

using Bytes = std::vector<uint8_t>;

// The first character ends up in the lowest byte: 'H' is 0x48 and 'd' is 0x64, so "Hold" gives
// 0x646C6F48. A three-letter tag needs its trailing space, which becomes the top byte 0x20.
TEST(RecordTagTest, FirstCharacterInTheLowByte) {
  EXPECT_EQ(RecordTag("Hold"), 0x646C6F48u);
  EXPECT_EQ(RecordTag("RIP "), 0x20504952u);
}

// A record with every kind of fixed field, in both formats.
TEST(ObjectStreamTest, RecordFieldsRoundTrip) {
  CObjRef object = TakeCreation(new Sample);
  CObjRef other = TakeCreation(new Sample);
  object.Handle()->SetId(CObjectId{0x5F5E1000, 1});
  other.Handle()->SetId(CObjectId{0x5F5E1000, 2});
  for (uint16_t format : {uint16_t{10}, kCurrentFormat}) {
    ByteStream stream(format);
    CPersistentObject& sample = *object.Handle()->GetObject();
    ASSERT_EQ(stream.BeginRecord(RecordTag("Samp"), sample), kStreamOk);
    stream.WriteU8(7);
    stream.WriteU16(0x1234);
    stream.WriteU32(0xA0B0C0D0);
    stream.WriteRef(other);
    stream.WriteRef(NullObjRef());
    // The first id shares its leading part with the base and the second does not, so both the
    // short and the full stored form pass through the round trip.
    stream.WriteRelativeObjectId(CObjectId{0x5F5E1000, 3}, CObjectId{0x5F5E1000, 1});
    stream.WriteRelativeObjectId(CObjectId{0x11, 3}, CObjectId{0x5F5E1000, 1});
    stream.WriteAtomString(kNoAtom);
    // The block is a 16-bit length followed by that many bytes. The U8 written after the end
    // marker shows that skipping stops exactly behind the chain.
    stream.WriteU16(2);  // an extension block of two bytes the reader does not know
    stream.WriteU16(0xEEEE);
    stream.WriteEndOfBlocks();
    stream.WriteU8(9);
    ASSERT_EQ(stream.EndRecord(), kStreamOk);
    ASSERT_EQ(stream.records.size(), 1u);
    const CStreamRecord& header = stream.records[0].header;
    EXPECT_EQ(header.type, format >= kFirstCompactFormat ? Sample::kClassId : RecordTag("Samp"));
    EXPECT_EQ(header.id, object.Handle()->Id());

    // A fresh manager for each format means the reference cannot be matched to a handle from an
    // earlier round; it is therefore compared by id further down.
    CObjectManager manager;
    stream.manager = &manager;
    stream.OpenRecord(0);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    CObjectHandle* ref = nullptr;
    // Starts out non-null, so the later null check proves that reading a null reference overwrites
    // the output.
    CObjectHandle* none = other.Handle();
    CObjectId relative, far;
    int32_t atom = 0;
    EXPECT_TRUE(stream.ReadU8(u8) && stream.ReadU16(u16) && stream.ReadU32(u32));
    EXPECT_TRUE(stream.ReadRef(ref) && stream.ReadRef(none));
    EXPECT_TRUE(stream.ReadRelativeObjectId(relative, CObjectId{0x5F5E1000, 1}));
    EXPECT_TRUE(stream.ReadRelativeObjectId(far, CObjectId{0x5F5E1000, 1}));
    EXPECT_TRUE(stream.ReadAtomString(atom));
    EXPECT_TRUE(stream.SkipExtensionBlocks());
    EXPECT_TRUE(stream.ReadU8(u8));
    EXPECT_EQ(u8, 9);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0xA0B0C0D0);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->Id(), other.Handle()->Id());
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(relative, (CObjectId{0x5F5E1000, 3}));
    EXPECT_EQ(far, (CObjectId{0x11, 3}));
    EXPECT_EQ(atom, kNoAtom);
    EXPECT_TRUE(stream.ReadBody().AtEnd());
    EXPECT_FALSE(stream.ReadFailed());
    // The body is used up, so one more read has to fail and set the failed state, which was still
    // clear one line earlier.
    EXPECT_FALSE(stream.ReadU8(u8));
    EXPECT_TRUE(stream.ReadFailed());
  }
}

TEST(ObjectStreamTest, StoredForms) {
  ByteStream stream;
  CObjRef object = TakeCreation(new Sample);
  ASSERT_EQ(stream.BeginRecord(RecordTag("Samp"), *object.Handle()->GetObject()), kStreamOk);
  // A second record cannot begin inside the first.
  EXPECT_NE(stream.BeginRecord(RecordTag("Samp"), *object.Handle()->GetObject()), kStreamOk);
  stream.WriteAtomString(kNoAtom);
  // With base number 1, number 2 under the same leading part 5 is stored as the single byte 0. The
  // next id has leading part 6, so it is stored as the byte 255, then 6 in four bytes and 2 in
  // two.
  stream.WriteRelativeObjectId(CObjectId{5, 2}, CObjectId{5, 1});
  stream.WriteRelativeObjectId(CObjectId{6, 2}, CObjectId{5, 1});
  int32_t atom = InternAtom("Ab");
  stream.WriteAtomString(atom);
  ASSERT_EQ(stream.EndRecord(), kStreamOk);
  // An atom string is a 16-bit size, a 16-bit character count and the characters. No atom gives 2,
  // 0, 0, 0, and "Ab" gives size 4, because the size covers the count as well as the two
  // characters.
  EXPECT_EQ(stream.LastBody(), (Bytes{2, 0, 0, 0, 0, 255, 6, 0, 0, 0, 2, 0, 4, 0, 2, 0, 'A', 'b'}));
  stream.OpenRecord(0);
  int32_t read = kNoAtom;
  CObjectId id;
  ASSERT_TRUE(stream.ReadAtomString(read) && read == kNoAtom);
  ASSERT_TRUE(stream.ReadRelativeObjectId(id, CObjectId{5, 1}) && stream.ReadRelativeObjectId(id, CObjectId{5, 1}));
  ASSERT_TRUE(stream.ReadAtomString(read));
  EXPECT_EQ(read, atom);
  // Two releases balance two references, the one from InternAtom and the one gained by reading the
  // string back.
  ReleaseAtom(read);
  ReleaseAtom(atom);
}

TEST(ObjectStreamTest, DamagedFieldsFailTheRest) {
  ByteStream stream;
  CObjectManager manager;
  stream.manager = &manager;
  // Blocks whose length runs past the body; a stamp entry never defined;
  // a block chain without its end.
  for (const Bytes& body : {Bytes{5, 0, 1, 2}, Bytes{2, 0, 1, 2}}) {
    // The first body announces 5 bytes where 2 remain. The second holds a complete 2-byte block
    // but ends before the zero length that closes the chain.
    stream.OpenBody(body);
    EXPECT_FALSE(stream.SkipExtensionBlocks());
    EXPECT_TRUE(stream.ReadFailed());
  }
  stream.OpenBody(Bytes{9, 1, 0, 0});
  CObjectHandle* handle = nullptr;
  EXPECT_FALSE(stream.ReadRef(handle));
  EXPECT_EQ(handle, nullptr);
  uint8_t rest = 0;
  // Refused because of the failed reference before it: a failure is not limited to the field that
  // caused it.
  EXPECT_FALSE(stream.ReadU8(rest));
  // A damaged reference must not leave a handle behind in the manager.
  EXPECT_TRUE(manager.Index().IsEmpty());
}

// A stream that carries no records refuses them and reads nothing.
TEST(ObjectStreamTest, StreamWithoutRecordCalls) {
  testing::FakeStream stream;
  CObjRef object = TakeCreation(new Sample);
  EXPECT_NE(stream.BeginRecord(RecordTag("Samp"), *object.Handle()->GetObject()), kStreamOk);
  stream.WriteU32(1);
  EXPECT_NE(stream.EndRecord(), kStreamOk);
  uint16_t v = 0;
  EXPECT_FALSE(stream.ReadU16(v));
  int32_t atom = 0;
  EXPECT_FALSE(stream.ReadAtomString(atom));
  // A failed read still sets the output, to kNoAtom, so a caller does not go on with a stale atom.
  EXPECT_EQ(atom, kNoAtom);
}

}  // namespace
}  // namespace scx
