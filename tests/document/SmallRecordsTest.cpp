// The small records of a document: the stamp and the division options,
// written in formats 10 and 15 and read back.
#include <gtest/gtest.h>

#include <vector>

#include "document/DivOpts.h"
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

constexpr uint32_t S = 0x5F5E1000;

class SmallRecordsTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  SmallRecordsTest() : stream(GetParam()) {
    InitAtomTable();
    BindObjectLayerCreators();
    BindReadingCreator(CDocStamp::kClassId, &CDocStamp::Read);
    BindReadingCreator(CDivOpts::kClassId, &CDivOpts::Read);
    stream.stamps.FindOrAdd(S);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  ~SmallRecordsTest() override {
    BindReadingCreator(CDocStamp::kClassId, nullptr);
    BindReadingCreator(CDivOpts::kClassId, nullptr);
  }

  // Writes the object as a record with id high word `high` and answers the
  // body's own fields (after the persistent base section).
  Bytes WriteAndTail(const CObjRef& object, uint16_t high, size_t tail) {
    object.Handle()->SetId(CObjectId{S, high});
    EXPECT_EQ(object.Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    const Bytes& body = stream.records.back().body;
    if (body.size() < tail) return body;
    return Bytes(body.end() - static_cast<long>(tail), body.end());
  }
  template <typename T>
  T* ReadBack(const CObjRef& object) {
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
  EXPECT_EQ(WriteAndTail(stamp, 1, 6), (Bytes{0x56, 0x34, 0x12, 0x00, 0x00, 0x00}));
  auto* back = ReadBack<CDocStamp>(stamp);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetValue(), 0x123456);
}

TEST_P(SmallRecordsTest, DivisionOptionsStoreTheirValuesInOrder) {
  CObjRef fresh = CDivOpts::Create();
  EXPECT_EQ(WriteAndTail(fresh, 1, 18),
            (Bytes{0x00, 0x00, 0x05, 0x00, 0x03, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  CObjRef changed = CDivOpts::Create();
  auto* options = static_cast<CDivOpts*>(changed.Handle()->GetObject());
  options->SetValue(7);
  options->SetLanguage(0x409);
  CDivOptsValues values;
  values.values = {1, 2, 3, 4};
  options->SetValues(values);
  WriteAndTail(changed, 2, 0);
  auto* back = ReadBack<CDivOpts>(changed);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetValue(), 7);
  EXPECT_EQ(back->GetLanguage().language, 0x409);
  EXPECT_EQ(back->GetValues().values, values.values);
  EXPECT_EQ(back->GetValues().owner, back);
}

INSTANTIATE_TEST_SUITE_P(Formats, SmallRecordsTest, ::testing::Values(uint16_t{10}, uint16_t{15}));

}  // namespace
}  // namespace scx
