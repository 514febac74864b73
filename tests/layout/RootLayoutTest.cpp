// Root layouts and the small stored records beside them: the boxed 32-bit
// value, four-side records and the line-number options.
#include <gtest/gtest.h>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "layout/FourSides.h"
#include "layout/LayoutPieces.h"
#include "layout/LineNumberOptions.h"
#include "layout/LongValue.h"
#include "layout/RootLayout.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "support/RecordReadBack.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::ByteStream;
using testing::Cat;

// Checks the exact bytes that root layouts, boxed values and two small option records are stored
// as, and that reading them gives the same values back. Objects with an identity go through
// Record, which numbers them, writes them to a stream and hands back the record's body; the plain
// structures use the stored-form helpers instead. Other checks cover what makes a root special:
// where walks up the parents stop, which defaults it answers, and its refusal to be copied.
constexpr uint32_t kStamp = 0x5F5E1000;

// A layout of the root's own section alone ('VLay').
class PlainLayout : public CBaseLayout {
 public:
  // No creator is bound for this class here, so its records are written for comparison but not
  // read back.
  uint16_t GetClassId() const override { return 204; }
};

class RootLayoutTest : public ::testing::Test {
 protected:
  // Reading a record back needs a creator bound to its class id, so the three classes are bound
  // once, before the first test runs.
  static void SetUpTestSuite() {
    InitAtomTable();
    BindReadingCreator(CRootLayoutBase::kClassId, &CRootLayoutBase::Read);
    BindReadingCreator(CRootLayout::kClassId, &CRootLayout::Read);
    BindReadingCreator(CLongValue::kClassId, &CLongValue::Read);
  }
  // Each call gives the object a new id, even one that already had one: in the first test the root
  // is written as number 2 and later as number 4. The stamp is added to a stream once, however
  // many records follow.
  Bytes Record(const CObjRef& object, ByteStream& stream) {
    object.Handle()->SetId(CObjectId{kStamp, ++lastId});
    stream.stamps.FindOrAdd(kStamp);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(object.Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    return stream.records.back().body;
  }
  uint16_t lastId = 0;
};

TEST_F(RootLayoutTest, RootRecordsCloseOneLevelEach) {
  ByteStream stream(kCurrentFormat);
  const Bytes plain = Record(CreateLayout<PlainLayout>(), stream);
  CObjRef root = CRootLayout::Create();
  CObjRef base = CreateLayout<CRootLayoutBase>();
  // Each root level adds two zero bytes to the plain layout's body: the base class one pair, the
  // full root two.
  EXPECT_EQ(Record(root, stream), Cat({plain, {0, 0, 0, 0}}));
  EXPECT_EQ(stream.records.back().header.type, CRootLayout::kClassId);
  EXPECT_EQ(Record(base, stream), Cat({plain, {0, 0}}));
  EXPECT_EQ(stream.records.back().header.type, CRootLayoutBase::kClassId);
  // Each level's closing zero, the layout section's first.
  const Bytes& body = stream.records[1].body;
  // Record 1 is the full root. Its last six bytes are three pairs of zeros, one each for the
  // layout section, the base level and the root level.
  EXPECT_EQ(Bytes(body.end() - 6, body.end()), Bytes(6, 0));

  ByteStream single(kCurrentFormat);
  Record(root, single);
  testing::RecordReadBack back;
  auto* read = dynamic_cast<CRootLayout*>(back.Read(single)->GetObject());
  ASSERT_NE(read, nullptr);
  // Nothing is left over, so the reader took in each closing pair too.
  EXPECT_EQ(back.in->ReadBody().Remaining(), 0u);
  ByteStream again(kCurrentFormat);
  // Written directly, since Record would give the object a new id.
  EXPECT_EQ(read->Write(again, WriteForm::kRecord), kStreamOk);
  EXPECT_EQ(again.records.back().body, single.records.back().body);
}

TEST_F(RootLayoutTest, RootsStopWalksAndAreNeverCopied) {
  CObjRef root = CRootLayout::Create();
  CObjRef base = CreateLayout<CRootLayoutBase>();
  auto* rootLayout = CBaseLayout::Of(root.Handle());
  auto* baseLayout = CBaseLayout::Of(base.Handle());
  EXPECT_EQ(rootLayout->StopsParentWalk(), 1);
  EXPECT_EQ(baseLayout->StopsParentWalk(), 0);
  EXPECT_EQ(rootLayout->IsRootLayout(), 1);
  EXPECT_EQ(baseLayout->IsRootLayout(), 1);
  EXPECT_EQ(rootLayout->GetTopLevelValue(3, 77), 77);
  // The join and numeric-format defaults are the pieces' own.
  EXPECT_TRUE(rootLayout->GetJoin() == DefaultLayoutJoin());
  ASSERT_NE(rootLayout->GetNumericFormat(), nullptr);
  EXPECT_TRUE(rootLayout->GetNumericFormat()->Equals(CNumericFormat()));
  // The owner is given the history's address, so the history is declared first and outlives it.
  testing::RecordingHistory history(false);
  testing::TestOwner foundry(&history);
  EXPECT_FALSE(rootLayout->CopyToDocument(foundry));
  EXPECT_FALSE(baseLayout->CopyToDocument(foundry));

  // A walk up from a child stops below the root.
  CObjRef child = CreateLayout<PlainLayout>();
  rootLayout->InsertChild(CBaseLayout::Of(child.Handle()), nullptr, false, 0);
  // The child has the root as its parent and is still its own top level.
  EXPECT_EQ(CBaseLayout::Of(child.Handle())->GetTopLevelLayoutRef().Handle(), child.Handle());
  static_cast<CRootLayout*>(rootLayout)->DetachChildren();
  EXPECT_EQ(rootLayout->Children().FirstHandle(), nullptr);
}

// The value is stored low byte first, 0x12345678 as 78 56 34 12, and a pair of zeros closes the
// record.
TEST_F(RootLayoutTest, LongValueRecordIsSixBytes) {
  CObjRef value = CLongValue::Create();
  static_cast<CLongValue*>(value.Handle()->GetObject())->SetValue(0x12345678);
  ByteStream stream(kCurrentFormat);
  EXPECT_EQ(Record(value, stream), (Bytes{0x78, 0x56, 0x34, 0x12, 0, 0}));
  testing::RecordReadBack back;
  auto* read = dynamic_cast<CLongValue*>(back.Read(stream)->GetObject());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Value(), 0x12345678);
}

// Four sides take 18 bytes: left, top, right and bottom as signed 32-bit values, low byte first,
// then two zeros. The right side, -3, becomes FD FF FF FF.
TEST(SmallLayoutRecordsTest, FourSidesAndLineNumberOptionsStoredForms) {
  CFourSides sides;
  sides.left = -1;
  sides.top = 2;
  sides.right = -3;
  sides.bottom = 4;
  EXPECT_EQ(testing::Stored(sides),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(testing::RoundTrip(sides).Equals(sides));
  sides.Clear();
  EXPECT_TRUE(sides.Equals(CFourSides()));

  const CLineNumberOptions options;
  EXPECT_EQ(testing::Stored(options), (Bytes{0, 0, 2, 0, 1, 0, 0, 0, 0x0C, 0, 0, 0, 9, 0, 0, 0}));
  CLineNumberOptions changed;
  changed.kind = 2;
  changed.measureB = -5;
  CLineNumberOptions back = testing::RoundTrip(changed);
  EXPECT_EQ(back.kind, 2);
  EXPECT_EQ(back.measureB, -5);
  // A field that was not changed keeps its default through the round trip.
  EXPECT_EQ(back.value, 1);
}

}  // namespace
}  // namespace scx
