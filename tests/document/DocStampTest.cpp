// The document stamp's record, written in formats 10 and 15 and read back.
#include "document/DocStamp.h"

#include <gtest/gtest.h>

#include <vector>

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

// The first half of the object ids used here. The fixture registers it in the stream's stamp table
// before anything is written.
constexpr uint32_t S = 0x5F5E1000;

// Runs each test once per format. Reading goes through an owner and a manager of its own, so an
// object read back cannot be the one that was written.
class DocStampTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  DocStampTest() : stream(GetParam()) {
    InitAtomTable();
    BindObjectLayerCreators();
    BindReadingCreator(CDocStamp::kClassId, &CDocStamp::Read);
    stream.stamps.FindOrAdd(S);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  // The creator table outlives the fixture, so the entry is taken out again for the tests that
  // follow.
  ~DocStampTest() override { BindReadingCreator(CDocStamp::kClassId, nullptr); }

  ByteStream stream;
  // Declared before readOwner, which holds its address, and so destroyed after it.
  testing::RecordingHistory history{false};
  testing::TestOwner readOwner{&history};
  CObjectManager readManager;
};

TEST_P(DocStampTest, NewStampIsThirtySixPointsAndReadsBackEqual) {
  CObjRef stamp = CDocStamp::Create();
  auto* made = static_cast<CDocStamp*>(stamp.Handle()->GetObject());
  // 36 * 65536 = 0x240000, so the value has 16 fraction bits.
  EXPECT_EQ(made->GetValue(), 0x240000);
  made->SetValue(0x123456);
  // The id must be set before writing, because the record is looked up by it below.
  stamp.Handle()->SetId(CObjectId{S, 1});
  ASSERT_EQ(made->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(stream.records.size(), 1u);
  const Bytes& body = stream.records[0].body;
  ASSERT_GE(body.size(), 6u);
  // The value in four bytes, low byte first, then the closing zero word.
  EXPECT_EQ(Bytes(body.end() - 6, body.end()), (Bytes{0x56, 0x34, 0x12, 0x00, 0x00, 0x00}));

  CObjRef read(readManager.FindOrCreateHandle(stamp.Handle()->Id(), &readOwner));
  auto* back = dynamic_cast<CDocStamp*>(read.Handle()->GetObject());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetValue(), 0x123456);
}

INSTANTIATE_TEST_SUITE_P(Formats, DocStampTest, ::testing::Values(uint16_t{10}, uint16_t{15}));

}  // namespace
}  // namespace scx
