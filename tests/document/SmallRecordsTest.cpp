// The small records of a document: the stamp, the division options and the
// division info, written in formats 10 and 15 and read back.
#include <gtest/gtest.h>

#include <vector>

#include "document/DivOpts.h"
#include "document/DivisionInfo.h"
#include "document/DocStamp.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

// The stamp half of each object id; the tests choose the other half so that records in one stream
// stay apart.
constexpr uint32_t S = 0x5F5E1000;

// Binds the reading creators of three record classes and gives the tests two helpers: WriteAndTail
// stores an object under a chosen id, and ReadBack fetches it by that id through a separate
// manager. That manager has not seen the written object, so what it returns has to come from the
// record.
class SmallRecordsTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  SmallRecordsTest() : stream(GetParam()) {
    InitAtomTable();
    BindObjectLayerCreators();
    BindReadingCreator(CDocStamp::kClassId, &CDocStamp::Read);
    BindReadingCreator(CDivOpts::kClassId, &CDivOpts::Read);
    BindReadingCreator(CDivisionInfo::kClassId, &CDivisionInfo::Read);
    stream.stamps.FindOrAdd(S);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  // The bindings are shared by the whole process and must not reach later tests.
  ~SmallRecordsTest() override {
    BindReadingCreator(CDocStamp::kClassId, nullptr);
    BindReadingCreator(CDivOpts::kClassId, nullptr);
    BindReadingCreator(CDivisionInfo::kClassId, nullptr);
  }

  // Writes the object as a record with id high word `high` and answers the
  // body's own fields (after the persistent base section).
  Bytes WriteAndTail(const CObjRef& object, uint16_t high, size_t tail) {
    object.Handle()->SetId(CObjectId{S, high});
    EXPECT_EQ(object.Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    const Bytes& body = stream.records.back().body;
    // A body shorter than the tail is returned whole, so the comparison fails and shows the bytes,
    // where the subtraction below would run before the start.
    if (body.size() < tail) return body;
    return Bytes(body.end() - static_cast<long>(tail), body.end());
  }
  // Returns null when the object read is not a T, so callers assert on the pointer first.
  template <typename T>
  T* ReadBack(const CObjRef& object) {
    // The reference stays in the fixture, so the object is still held while the test works with
    // the raw pointer.
    read.emplace_back(readManager.FindOrCreateHandle(object.Handle()->Id(), &readOwner));
    return dynamic_cast<T*>(read.back().Handle()->GetObject());
  }

  ByteStream stream;
  testing::RecordingHistory history{false};
  testing::TestOwner readOwner{&history};
  CObjectManager readManager;
  std::vector<CObjRef> read;
};

TEST_P(SmallRecordsTest, NewStampIsThirtySixPointsAndReadsBackEqual) {
  CObjRef stamp = CDocStamp::Create();
  auto* made = static_cast<CDocStamp*>(stamp.Handle()->GetObject());
  EXPECT_EQ(made->GetValue(), 0x240000);
  made->SetValue(0x123456);
  // The base section's length does not matter here, since only the last six bytes are compared:
  // four of value and the closing word.
  EXPECT_EQ(WriteAndTail(stamp, 1, 6), (Bytes{0x56, 0x34, 0x12, 0x00, 0x00, 0x00}));
  auto* back = ReadBack<CDocStamp>(stamp);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetValue(), 0x123456);
}

TEST_P(SmallRecordsTest, DivisionOptionsStoreTheirValuesInOrder) {
  CObjRef fresh = CDivOpts::Create();
  // Nine words: 0, 5, 3, 2 and five zeros. The defaults must be stored alike in both formats.
  EXPECT_EQ(WriteAndTail(fresh, 1, 18),
            (Bytes{0x00, 0x00, 0x05, 0x00, 0x03, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  CObjRef changed = CDivOpts::Create();
  auto* options = static_cast<CDivOpts*>(changed.Handle()->GetObject());
  options->SetValue(7);
  options->SetLanguage(0x409);
  CDivOptsValues values;
  values.values = {1, 2, 3, 4};
  options->SetValues(values);
  // A tail of 0 asks for the write alone; the empty result is dropped.
  WriteAndTail(changed, 2, 0);
  auto* back = ReadBack<CDivOpts>(changed);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetValue(), 7);
  EXPECT_EQ(back->GetLanguage().language, 0x409);
  EXPECT_EQ(back->GetValues().values, values.values);
  // The owner must be the object that was read, not the one that was written.
  EXPECT_EQ(back->GetValues().owner, back);
}

TEST_P(SmallRecordsTest, DivisionInfoKeepsItsFieldsAndDropsLinkFlagsInOldFormats) {
  CObjRef info = CDivisionInfo::Create();
  auto* made = static_cast<CDivisionInfo*>(info.Handle()->GetObject());
  EXPECT_EQ(made->GetFlags(), 0x120F);
  ASSERT_FALSE(made->RootLayout().IsEmpty());
  // The info refers to its root layout, which gets an id of its own, distinct from the info's 1.
  made->RootLayout().Get()->SetId(CObjectId{S, 9});
  made->SetName("Part one");
  made->SetKindName("DocumentEndnote");
  const bool old = GetParam() <= 10;
  // The tail: page layout (null), value 1, colour kind 4, null story, no
  // extra block, closing 0.
  Bytes tail = WriteAndTail(info, 1, 4);
  EXPECT_EQ(tail, (Bytes{0, 0, 0, 0}));
  auto* back = ReadBack<CDivisionInfo>(info);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  // Format 10 loses the bit 0x1000: 0x120F comes back as 0x020F. The other flags survive in both
  // formats.
  EXPECT_EQ(back->GetFlags(), old ? 0x020F : 0x120F);
  EXPECT_STREQ(back->GetName().GetText(), "Part one");
  EXPECT_STREQ(back->GetKind().GetText(), "DocumentEndnote");
  EXPECT_EQ(back->GetValue(), 1);
  EXPECT_EQ(back->GetColor().GetKind(), CDivisionInfo::kColorKindLightGrey);
  EXPECT_FALSE(back->RootLayout().IsEmpty());
  EXPECT_TRUE(back->PageLayout().IsEmpty());
}

// A block's stated length is checked against the bytes that remain. 4 with four bytes present is
// read, and 5 with four present fails. 0xFFFFFFFF also fails, a length that would wrap if it were
// added to a position in 32 bits.
TEST_P(SmallRecordsTest, DivisionInfoExtraBlockMustLieInsideTheRecord) {
  struct Case {
    uint32_t length;
    size_t present;
    bool fails;
  };
  // Each round uses two ids, one for the info and one for its root layout: 1 and 2, then 3 and 4,
  // then 5 and 6.
  uint16_t high = 1;
  for (Case c : {Case{4, 4, false}, Case{5, 4, true}, Case{0xFFFFFFFF, 4, true}}) {
    CObjRef info = CDivisionInfo::Create();
    auto* made = static_cast<CDivisionInfo*>(info.Handle()->GetObject());
    made->RootLayout().Get()->SetId(CObjectId{S, static_cast<uint16_t>(high + 1)});
    made->SetName("x");
    WriteAndTail(info, high, 0);
    high = static_cast<uint16_t>(high + 2);
    // A reference into the stored record: the edits below change what ReadBack will read.
    Bytes& body = stream.records.back().body;
    // The extra-block word and the closing 0 become a block and the closing 0.
    body.resize(body.size() - 4);
    // The word 1 announces a block; its 32-bit length follows, low byte first, and then the
    // content.
    Bytes extra{0x01, 0x00};
    for (int shift = 0; shift < 32; shift += 8) extra.push_back(static_cast<uint8_t>(c.length >> shift));
    extra.insert(extra.end(), c.present, 0xAB);
    // The failing cases get no closing word, because its two bytes would supply the fifth byte
    // that length 5 is missing.
    if (!c.fails) extra.insert(extra.end(), {0x00, 0x00});
    body.insert(body.end(), extra.begin(), extra.end());
    auto* back = ReadBack<CDivisionInfo>(info);
    ASSERT_NE(back, nullptr) << c.length;
    EXPECT_EQ(stream.ReadFailed(), c.fails) << c.length;
    // The name lies before the block, so it must be there even when the block fails.
    EXPECT_STREQ(back->GetName().GetText(), "x");
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SmallRecordsTest, ::testing::Values(uint16_t{10}, uint16_t{15}));

}  // namespace
}  // namespace scx
