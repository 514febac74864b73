// Layout pieces: their records and inline entries, reading them back,
// records that run past their body, the pool's sharing of equal values,
// and the columns value that never holds fewer than one column.
#include <gtest/gtest.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/foundry/Foundry.h"
#include "format/PiecePool.h"
#include "layout/LayoutPieces.h"
#include "support/ByteStream.h"
#include "support/RecordReadBack.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::ByteStream;
using testing::Cat;

// A null reference fills seven zero bytes in a record body. Each body in these tests starts with
// two of them, so kLinks.size() is 14 and a piece's own value starts at offset 14.
const Bytes kNullRef(7, 0);
const Bytes kLinks = Cat({kNullRef, kNullRef});
// Serves both as the stamp in piece ids and as the entry in a stream's stamp table. The two must
// agree, so the helpers below take it from here.
constexpr uint32_t kStamp = 0x5F5E1000;

Bytes Zeros(size_t n) { return Bytes(n, 0); }

class LayoutPiecesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitAtomTable();
    BindLayoutPieceCreators();
  }

  // The piece of the value written as a record of a stream of the format.
  template <class P>
  uint16_t Write(const typename P::Value& value, ByteStream& stream) {
    // The piece is kept in the fixture so that its handle outlives this call. Its id is its
    // position in that list counted from 1, so two pieces written to one stream get ids 1 and 2
    // and stay distinct.
    pieces.push_back(P::Create(value));
    pieces.back().Handle()->SetId(CObjectId{kStamp, static_cast<uint16_t>(pieces.size())});
    // The stamp is entered in the stream's table before the write, because the piece's id carries
    // it.
    stream.stamps.FindOrAdd(kStamp);
    return P::Of(pieces.back().Handle())->Write(stream, WriteForm::kRecord);
  }
  // The first record of the stream read back as a P; none when it made
  // no piece.
  template <class P>
  P* ReadBack(const ByteStream& written) {
    // Answers a plain pointer into what the shared reader made. The reader is therefore a fixture
    // member and not a local of this function, and the caller owns nothing.
    return P::Of(back.Read(written));
  }
  // Writes the value, checks the record body and reads it back equal.
  template <class P>
  void ExpectRecord(const typename P::Value& value, const Bytes& expected) {
    // An empty expected list skips the byte comparison and leaves just the round trip. A failed
    // ASSERT returns from this helper alone, so the calling test goes on to its next value.
    ByteStream stream(kCurrentFormat);
    ASSERT_EQ(Write<P>(value, stream), kStreamOk);
    ASSERT_EQ(stream.records.size(), 1u);
    EXPECT_EQ(stream.records[0].header.type, P::kClassId);
    // The expected bytes leave out the two links, which are put in front here.
    if (!expected.empty()) { EXPECT_EQ(stream.records[0].body, Cat({kLinks, expected})) << P::kClassId; }
    P* read = ReadBack<P>(stream);
    ASSERT_NE(read, nullptr) << P::kClassId;
    EXPECT_TRUE(read->EqualsValue(value)) << P::kClassId;
    // Equality alone would miss bytes left over, so the reader must also have consumed the body to
    // its end, closing zeros included.
    EXPECT_EQ(back.in->ReadBody().Remaining(), 0u) << P::kClassId;
  }
  // A record of the class with the given body after the links.
  template <class P>
  P* ReadBody(const Bytes& body) {
    // The record is put together by hand, without the piece's writer, so a test can pass bodies
    // the writer would not produce, such as a column count of 0 or a body that ends inside a
    // field.
    ByteStream stream(kCurrentFormat);
    ByteStream::Record record;
    record.header.type = P::kClassId;
    record.header.id = CObjectId{kStamp, 1};
    record.header.storedCount = 1;
    record.body = Cat({kLinks, body});
    stream.records.push_back(record);
    // A hand-made record needs its stamp in the table just as a written one does, since its id is
    // built from the same stamp.
    stream.stamps.FindOrAdd(kStamp);
    return ReadBack<P>(stream);
  }

  std::vector<CObjRef> pieces;
  testing::RecordReadBack back;
};

TEST_F(LayoutPiecesTest, DefaultValuesWriteTheirRecordsAndReadBackEqual) {
  // One number format subset takes 20 bytes. The numerics record below holds three of them, giving
  // 6 + 3 * 20 + 4 = 70 bytes after the links.
  const Bytes subset = {0, 0, 0, 0, 0, 0, 0x63, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  // Numbers are stored low byte first: E8 03 00 00 reads as 0x3E8, which is 1000.
  ExpectRecord<CLayoutScalePiece>(CLayoutScale(), Cat({{0x12, 0, 0xE8, 3, 0, 0}, Zeros(22)}));
  ExpectRecord<CLayoutRelationPiece>(CLayoutRelation(), {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0});
  // Twelve bytes: a u16 count of 1, the u32 width 0, the u32 gap 0x000C3D70, and the closing u16
  // 0. Each further column would add eight bytes.
  ExpectRecord<CLayoutColumnsPiece>(CPairArray(), {1, 0, 0, 0, 0, 0, 0x70, 0x3D, 0x0C, 0, 0, 0});
  // A nested value closes its own blocks before the piece closes its.
  ExpectRecord<CLayoutJoinPiece>(DefaultLayoutJoin(), Cat({Zeros(10), {1, 0, 0x0F, 0}, Zeros(8), {0x64, 0}, Zeros(4)}));
  ExpectRecord<CLayoutShadowPiece>(CShadowValue(), Cat({Zeros(6), {0x64, 0}, Zeros(12)}));
  ExpectRecord<CLayoutBackgroundPiece>(CLayoutBackgroundPiece::DefaultValue(),
                                       Cat({{1, 0}, Zeros(6), {2, 0}, Zeros(6), {1, 0}, Zeros(4)}));
  // The last four zeros are two closings, first the format's own and then the piece's.
  ExpectRecord<CLayoutNumericsPiece>(CNumericFormat(), Cat({{0, 0, 2, 0, 0x2D, 0}, subset, subset, subset, Zeros(4)}));
}

// These values differ from the defaults so that a field the reader skipped would show up as a
// mismatch. Negative numbers are among them to check that signs survive. The expected bytes are
// empty, so just the round trip is compared.
TEST_F(LayoutPiecesTest, SetValuesOfEveryKindReadBackEqual) {
  CLayoutGeometry geometry;
  geometry.width = 0x480000;
  geometry.position = {-5, 7};
  // Angles count tenths of a degree, so this is minus 45 degrees, an angle that is no right angle.
  geometry.angle = CRotation(-450);
  geometry.rotationCode = 3;
  ExpectRecord<CLayoutGeometryPiece>(geometry, {});
  CLayoutScale scale;
  scale.offset = {3, -4};
  scale.flags = 2;
  ExpectRecord<CLayoutScalePiece>(scale, {});
  CLayoutMargins margins;
  margins.outer.left = -1;
  margins.inner.bottom = 9;
  ExpectRecord<CLayoutMarginsPiece>(margins, {});
  CPairArray columns;
  columns.SetCount(3);
  // Index 2 is the last of the three columns, so setting it changes a width without making the
  // array grow.
  columns.SetWidth(2, 0x10000);
  ExpectRecord<CLayoutColumnsPiece>(columns, {});
  CBorderSides border = DefaultLayoutBorder();
  // Only the top side gets the new width, so a reader that gave each side the same width would
  // fail.
  border.SetWidth(0x20000, kSideTop);
  ExpectRecord<CLayoutBorderPiece>(border, {});
  ExpectRecord<CLayoutGutterPiece>(DefaultLayoutGutter(), {});
  CLayoutRelation relation;
  relation.flags = 1;
  relation.offset = {0, -0x10000};
  ExpectRecord<CLayoutRelationPiece>(relation, {});
  CNumericFormat format;
  format.SetType(43);
  // Just the negative subset is changed, which shows whether the three subsets come back in their
  // own places.
  CNumericFormatSubset red;
  red.Color() = CColor(0xFFFF, 0, 0);
  red.SetFlags(CNumericFormatSubset::kColorInUse);
  red.SetTrailingText("-");
  format.SetNegativeSubset(red);
  ExpectRecord<CLayoutNumericsPiece>(format, {});
}

// The value states 68 bytes: 6 before the subsets, 60 for the subsets and 2 for its own closing.
// The piece then adds its closing u16, which makes the 70 bytes found after the links.
TEST_F(LayoutPiecesTest, NumericsRecordIsToldItsSize) {
  ByteStream stream(kCurrentFormat);
  ASSERT_EQ(Write<CLayoutNumericsPiece>(CNumericFormat(), stream), kStreamOk);
  EXPECT_EQ(CNumericFormat().StoredSize(stream), 68u);
  EXPECT_EQ(stream.records[0].body.size(), kLinks.size() + 68 + 2);
}

// A stream of version 10 takes no piece records. Write answers 0 for each class, and since the
// eleven calls share one stream, the two checks at the end cover them together: no record was
// added and no byte went into the open body.
TEST_F(LayoutPiecesTest, OlderFilesHoldNoPieces) {
  ByteStream stream(10);
  EXPECT_EQ(Write<CLayoutGeometryPiece>(CLayoutGeometry(), stream), 0);
  EXPECT_EQ(Write<CLayoutScalePiece>(CLayoutScale(), stream), 0);
  EXPECT_EQ(Write<CLayoutMarginsPiece>(CLayoutMargins(), stream), 0);
  EXPECT_EQ(Write<CLayoutColumnsPiece>(CPairArray(), stream), 0);
  EXPECT_EQ(Write<CLayoutBorderPiece>(DefaultLayoutBorder(), stream), 0);
  EXPECT_EQ(Write<CLayoutGutterPiece>(DefaultLayoutGutter(), stream), 0);
  EXPECT_EQ(Write<CLayoutBackgroundPiece>(CFill(), stream), 0);
  EXPECT_EQ(Write<CLayoutJoinPiece>(DefaultLayoutJoin(), stream), 0);
  EXPECT_EQ(Write<CLayoutShadowPiece>(CShadowValue(), stream), 0);
  EXPECT_EQ(Write<CLayoutNumericsPiece>(CNumericFormat(), stream), 0);
  EXPECT_EQ(Write<CLayoutRelationPiece>(CLayoutRelation(), stream), 0);
  EXPECT_TRUE(stream.records.empty());
  EXPECT_TRUE(stream.WriteBody().empty());
}

TEST_F(LayoutPiecesTest, InlineEntriesDropTheFlagsWordAndReadBack) {
  // Both values get nonzero flags, so that losing them in the inline form can be seen after
  // reading back.
  CLayoutScale scale;
  scale.percent = 500;
  scale.flags = 3;
  CLayoutRelation relation;
  relation.anchorKind = 4;
  relation.flags = 1;
  // The records are written just to measure their bodies against the inline entries.
  ByteStream records(kCurrentFormat);
  Write<CLayoutScalePiece>(scale, records);
  Write<CLayoutRelationPiece>(relation, records);

  ByteStream old(10);
  CLayoutScalePiece::WriteInline(old, scale);
  const Bytes scaleEntry = old.WriteBody();
  // Inline writes append to the open body, so it is emptied here. Otherwise the second entry would
  // still carry the scale's bytes in front and its size check would fail.
  old.WriteBody().clear();
  CLayoutRelationPiece::WriteInline(old, relation);
  const Bytes relationEntry = old.WriteBody();
  // Tag, the value two bytes shorter than the record's, u16 0.
  EXPECT_EQ(scaleEntry.size(), 4 + records.records[0].body.size() - kLinks.size() - 2);
  // For a body of 16 bytes after the links, as the default relation has, the entry takes 4 + 16 -
  // 2 = 18 bytes: the tag, a value of 12 and the closing u16.
  EXPECT_EQ(relationEntry.size(), 4 + records.records[1].body.size() - kLinks.size() - 2);
  EXPECT_EQ(Bytes(scaleEntry.begin(), scaleEntry.begin() + 4), (Bytes{'L', 'S', 'c', 'l'}));
  EXPECT_EQ(Bytes(scaleEntry.end() - 2, scaleEntry.end()), Zeros(2));

  // ReadInline starts after the tag, which its caller has to consume, so the body is opened from
  // the fourth byte on.
  old.OpenBody(Bytes(scaleEntry.begin() + 4, scaleEntry.end()));
  CLayoutScale readScale;
  ASSERT_TRUE(CLayoutScalePiece::ReadInline(old, readScale));
  // The flags written as 3 are not in the entry and read back as 0, so the expected value is
  // brought to 0 before comparing.
  scale.flags = 0;
  EXPECT_TRUE(readScale.Equals(scale));
  old.OpenBody(Bytes(relationEntry.begin() + 4, relationEntry.end()));
  CLayoutRelation readRelation;
  ASSERT_TRUE(CLayoutRelationPiece::ReadInline(old, readRelation));
  relation.flags = 0;
  EXPECT_TRUE(readRelation.Equals(relation));

  // A cut entry leaves the value as it was.
  old.OpenBody(Bytes(relationEntry.begin() + 4, relationEntry.begin() + 8));
  // Four bytes are left after the tag, too few for a relation. The 9 set beforehand would be lost
  // if the reader stored fields in the caller's value before knowing that the whole entry can be
  // read.
  CLayoutRelation untouched;
  untouched.anchorKind = 9;
  EXPECT_FALSE(CLayoutRelationPiece::ReadInline(old, untouched));
  EXPECT_EQ(untouched.anchorKind, 9);

  // The leader has no piece: tag, u16, u16 0, and the entry's closing 0.
  old.WriteBody().clear();
  old.WriteU32(RecordTag("LLdr"));
  WriteLeaderInline(old, 0xFFFE);
  old.WriteEndOfBlocks();
  EXPECT_EQ(old.WriteBody(), (Bytes{'L', 'L', 'd', 'r', 0xFE, 0xFF, 0, 0, 0, 0}));
  old.OpenBody(Bytes(old.WriteBody().begin() + 4, old.WriteBody().end()));
  // The u16 is widened without sign: 0xFFFE comes back as 65534, not as -2.
  int32_t leader = 0;
  ASSERT_TRUE(ReadLeaderInline(old, leader));
  EXPECT_EQ(leader, 0xFFFE);
}

TEST_F(LayoutPiecesTest, GeometryReadRebuildsExactRightAngles) {
  CLayoutGeometry geometry;
  // 900 tenths of a degree is 0x384, whose low byte 0x84 is the one looked for at offset 6 * 4 =
  // 24 after the links. After reading, sine must be exactly 0x10000, which is 1 in 16.16 fixed
  // point, and cosine exactly 0, with no rounding left over.
  geometry.angle = CRotation(900);
  ByteStream stream(kCurrentFormat);
  Write<CLayoutGeometryPiece>(geometry, stream);
  // The angle word sits after six lengths.
  EXPECT_EQ(stream.records[0].body[kLinks.size() + 24], 0x84);
  CLayoutGeometryPiece* read = ReadBack<CLayoutGeometryPiece>(stream);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetValue().angle.GetAngle(), 900);
  EXPECT_EQ(read->GetValue().angle.GetSine().GetValue(), 0x10000);
  EXPECT_EQ(read->GetValue().angle.GetCosine().GetValue(), 0);
}

TEST_F(LayoutPiecesTest, ColumnsRecordsFromDamagedFiles) {
  // Count 0 is read as the one column a value always holds.
  CLayoutColumnsPiece* none = ReadBody<CLayoutColumnsPiece>({0, 0, 0, 0});
  // The body held a zero count and the closing u16 and no entry, so the one column comes from the
  // defaults.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetValue().GetCount(), 1);
  EXPECT_EQ(none->GetValue().GetEntry(0), (CPairArray::Entry{0, CPairArray::kDefaultGap}));
  // Entries past the body make no piece, however large the count.
  EXPECT_EQ(ReadBody<CLayoutColumnsPiece>({3, 0, 1, 0, 0, 0, 2, 0, 0, 0}), nullptr);
  // A count of 65535 would need 65535 * 8 = 524280 bytes of entries while two bytes are left, so
  // reading must stop at the body's end and not rely on the count.
  EXPECT_EQ(ReadBody<CLayoutColumnsPiece>({0xFF, 0xFF, 0, 0}), nullptr);
}

TEST_F(LayoutPiecesTest, RecordsCutShortMakeNoPiece) {
  // Each record loses its closing zeros and one byte of its last field.
  auto cut = [&](auto* typed, const auto& value, size_t closing) {
    using P = std::remove_pointer_t<decltype(typed)>;
    ByteStream stream(kCurrentFormat);
    Write<P>(value, stream);
    const Bytes& written = stream.records[0].body;
    // A default columns body has 12 bytes and closing 2, so three are cut and nine stay: the
    // count, the width and three of the gap's four bytes.
    Bytes body(written.begin() + static_cast<long>(kLinks.size()), written.end() - static_cast<long>(closing + 1));
    EXPECT_EQ(ReadBody<P>(body), nullptr) << P::kClassId;
  };
  // The last argument is the number of closing zero bytes. It is 2 where the piece alone closes
  // its blocks, and more where nested values close theirs first.
  cut(static_cast<CLayoutGeometryPiece*>(nullptr), CLayoutGeometry(), 2);
  cut(static_cast<CLayoutScalePiece*>(nullptr), CLayoutScale(), 2);
  cut(static_cast<CLayoutMarginsPiece*>(nullptr), CLayoutMargins(), 4);
  cut(static_cast<CLayoutColumnsPiece*>(nullptr), CPairArray(), 2);
  cut(static_cast<CLayoutBorderPiece*>(nullptr), DefaultLayoutBorder(), 4);
  cut(static_cast<CLayoutGutterPiece*>(nullptr), DefaultLayoutGutter(), 4);
  cut(static_cast<CLayoutBackgroundPiece*>(nullptr), CFill(), 4);
  cut(static_cast<CLayoutJoinPiece*>(nullptr), DefaultLayoutJoin(), 4);
  cut(static_cast<CLayoutShadowPiece*>(nullptr), CShadowValue(), 4);
  cut(static_cast<CLayoutNumericsPiece*>(nullptr), CNumericFormat(), 6);
  cut(static_cast<CLayoutRelationPiece*>(nullptr), CLayoutRelation(), 2);
}

// The count drops to 1 when 0 is asked for, and the first column is then a default one. Writing
// past the end grows the array, while reading past it does not.
TEST(PairArrayTest, CountIsNeverZeroAndOnlyAValueBeingBuiltGrows) {
  CPairArray columns;
  columns.SetCount(4);
  columns.SetWidth(1, 7);
  columns.SetCount(0);
  EXPECT_EQ(columns.GetCount(), 1);
  EXPECT_EQ(columns.GetEntry(0), (CPairArray::Entry{0, 0xC3D70}));

  columns.SetCount(2);
  columns.SetWidth(1, 0x10000);
  // Reading past the count answers a new column and changes nothing.
  EXPECT_EQ(columns.GetEntry(5), (CPairArray::Entry{0, 0xC3D70}));
  EXPECT_EQ(columns.GetCount(), 2);
  // An index with bit 15 set addresses the first column.
  columns.SetGap(0x8003, 5);
  // Index 0x8003 was neither taken as 3 nor allowed to grow the array: the gap went to column 0
  // and the count stayed at 2.
  EXPECT_EQ(columns.GetEntry(0).gap, 5);
  EXPECT_EQ(columns.GetCount(), 2);
  // Writing at index 5 raises the count to 5 + 1 = 6. Columns 2 to 4 are filled with defaults, and
  // column 1 keeps the width set before.
  columns.SetWidth(5, 9);
  EXPECT_EQ(columns.GetCount(), 6);
  EXPECT_EQ(columns.GetEntry(1).width, 0x10000);
  for (uint16_t i = 2; i < 5; ++i) EXPECT_EQ(columns.GetEntry(i), (CPairArray::Entry{0, 0xC3D70})) << i;
  EXPECT_EQ(columns.GetEntry(5).width, 9);
}

class LayoutPiecePoolTest : public ::testing::Test {
 protected:
  LayoutPiecePoolTest() {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
    EXPECT_EQ(other.Init(nullptr), FoundryInitStatus::kOk);
  }
  CFoundry foundry;
  CFoundry other;
};

TEST_F(LayoutPiecePoolTest, EqualValuesShareOnePiece) {
  CPiecePool& pool = *foundry.OwnPiecePool();
  CJoinStuff join = DefaultLayoutJoin();
  // The two joins differ only in their widths, which the pool ignores when it looks for an equal
  // piece. Asking for the wider one therefore answers the piece made for the first.
  join.SetWidths(0x10000, 0);
  CJoinStuff wider = DefaultLayoutJoin();
  wider.SetWidths(0x50000, 0x20000);
  CObjRef first = pool.FindOrCreateLayoutJoinPiece(join);
  ASSERT_TRUE(first);
  EXPECT_EQ(pool.FindOrCreateLayoutJoinPiece(wider).Handle(), first.Handle());
  // The value's own equality still tells them apart.
  EXPECT_FALSE(join == wider);
  CJoinStuff otherKind = join;
  otherKind.SetKind(3);
  EXPECT_NE(pool.FindOrCreateLayoutJoinPiece(otherKind).Handle(), first.Handle());

  // Border and gutter values are equal yet kept in lists of their own.
  CObjRef border = pool.FindOrCreateLayoutBorderPiece(DefaultLayoutBorder());
  // The border's default is passed on purpose, so that both lists are asked for the very same
  // value.
  CObjRef gutter = pool.FindOrCreateLayoutGutterPiece(DefaultLayoutBorder());
  EXPECT_NE(border.Handle(), gutter.Handle());
  EXPECT_EQ(pool.ListPieces(CLayoutBorderPiece::kList).size(), 1u);
  EXPECT_EQ(pool.ListPieces(CLayoutGutterPiece::kList).size(), 1u);

  CShadowValue shadow;
  shadow.SetOffsets(1, 2);
  CObjRef shaded = pool.FindOrCreateLayoutShadowPiece(shadow);
  EXPECT_EQ(pool.FindOrCreateLayoutShadowPiece(shadow).Handle(), shaded.Handle());
  // Unlike a join's widths, a shadow's offsets count in the pool's comparison, so another offset
  // makes another piece.
  EXPECT_NE(pool.FindOrCreateLayoutShadowPiece(CShadowValue()).Handle(), shaded.Handle());
}

TEST_F(LayoutPiecePoolTest, PooledColumnsStayAsTheyAreAndMoveBetweenDocuments) {
  CPairArray two;
  two.SetCount(2);
  CObjRef piece = foundry.OwnPiecePool()->FindOrCreateLayoutColumnsPiece(two);
  // The held value is shared by whoever refers to the piece, so a read past its count must answer
  // a default column and leave the count at 2.
  const CPairArray& held = CLayoutColumnsPiece::Of(piece.Handle())->GetValue();
  EXPECT_EQ(held.GetEntry(5), (CPairArray::Entry{0, 0xC3D70}));
  EXPECT_EQ(held.GetCount(), 2);

  CPiecePool& theirs = *other.OwnPiecePool();
  // A pool answers its own piece unchanged. Another document's pool makes an equal piece of its
  // own, and rehoming that one there again answers the same handle.
  EXPECT_EQ(foundry.OwnPiecePool()->RehomeLayoutColumnsPiece(piece).Handle(), piece.Handle());
  CObjRef moved = theirs.RehomeLayoutColumnsPiece(piece);
  ASSERT_TRUE(moved);
  EXPECT_NE(moved.Handle(), piece.Handle());
  EXPECT_TRUE(CLayoutColumnsPiece::Of(moved.Handle())->EqualsValue(two));
  EXPECT_EQ(theirs.RehomeLayoutColumnsPiece(moved).Handle(), moved.Handle());
  // A reference to another class has no piece of this one.
  EXPECT_FALSE(theirs.RehomeLayoutGeometryPiece(piece));
}

}  // namespace
}  // namespace scx
