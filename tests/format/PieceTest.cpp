// Pieces: their records (none at all in files that keep values inline),
// reading them back, typed equality, the tab-rack piece's rack, and the
// numbering value a numbering piece holds.
#include <gtest/gtest.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/foundry/Foundry.h"
#include "format/Piece.h"
#include "format/TabRack.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Bytes;

// Seven zero bytes, the stored form of a reference to no object. The alignment record expects two
// of them ahead of its value.
const Bytes kNullRef(7, 0);

struct Creator {
  uint16_t classId;
  CPersistentObject* (*create)(CReadContext&);
};
// One row for each piece class whose record is read back here. The tab-rack piece has no row,
// since its test compares live pieces and writes no record.
const Creator kCreators[] = {
    {CAlignmentPiece::kClassId, &CAlignmentPiece::CreateFromStream},
    {CIndentPiece::kClassId, &CIndentPiece::CreateFromStream},
    {CParaBorderPiece::kClassId, &CParaBorderPiece::CreateFromStream},
    {CSpacingPiece::kClassId, &CSpacingPiece::CreateFromStream},
    {CBreaksPiece::kClassId, &CBreaksPiece::CreateFromStream},
    {CNumberingPiece::kClassId, &CNumberingPiece::CreateFromStream},
    {CCharacterBorderPiece::kClassId, &CCharacterBorderPiece::CreateFromStream},
    {CAmikakePiece::kClassId, &CAmikakePiece::CreateFromStream},
};

// Writes pieces as records of a stream of one format and reads them back
// into another manager.
class PieceRecords {
 public:
  static constexpr uint32_t kStamp = 0x5F5E1000;
  // The creators are bound before anything is read, because ReadObjectFromRecord is left to build
  // the object for a handle. The stamp is entered in the stream's table up front, as every id
  // given out by Write carries it.
  explicit PieceRecords(uint16_t format) : stream(format) {
    for (const Creator& c : kCreators) BindReadingCreator(c.classId, c.create);
    stream.stamps.FindOrAdd(kStamp);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  // Bindings are made through a free function and so outlast this object. Setting them back to
  // null keeps them from leaking into later tests.
  ~PieceRecords() {
    for (const Creator& c : kCreators) BindReadingCreator(c.classId, nullptr);
  }

  // The piece comes back through the reference parameter so that the caller can keep it and pass
  // its id to ReadBack.
  template <class P>
  uint16_t Write(const typename P::Value& value, CObjRef& piece) {
    piece = P::Create(value);
    // The id is set before writing so that the record is filed under it. Numbers start at 1, since
    // lastId is raised before use.
    piece.Handle()->SetId(CObjectId{kStamp, ++lastId});
    return P::Of(piece.Handle())->Write(stream, WriteForm::kRecord);
  }
  // The handle of the id in the reading manager, its record read.
  template <class P>
  P* ReadBack(const CObjectId& id) {
    // The reference stays in the list, so the handle behind the returned pointer is still held
    // after this call.
    read.emplace_back(readManager.FindOrCreateHandle(id, &readOwner));
    return P::Of(read.back().Handle());
  }

  ByteStream stream;
  testing::RecordingHistory history{false};
  testing::TestOwner readOwner{&history};
  // Separate from whatever holds the written pieces: an id looked up here cannot find the live
  // piece, so its value has to come from the record.
  CObjectManager readManager;
  // Declared after readManager and therefore destroyed before it, so the references go while the
  // manager still exists.
  std::vector<CObjRef> read;
  uint16_t lastId = 0;
};

// Writes one value in format 15 and expects exactly one record that reads back equal. A failed
// ASSERT ends this helper but not the calling test, which goes on to the next kind.
template <class P>
void ExpectRecordRoundTrip(const typename P::Value& value) {
  PieceRecords records(15);
  CObjRef piece;
  ASSERT_EQ(records.Write<P>(value, piece), kStreamOk);
  ASSERT_EQ(records.stream.records.size(), 1u);
  EXPECT_EQ(records.stream.records[0].header.type, P::kClassId);
  P* back = records.template ReadBack<P>(piece.Handle()->Id());
  ASSERT_NE(back, nullptr) << P::kClassId;
  EXPECT_TRUE(back->EqualsValue(value)) << P::kClassId;
  EXPECT_FALSE(records.stream.ReadFailed());
  // Leftover bytes would mean that the writer and the reader disagree on the length, even where
  // the value itself came back equal.
  EXPECT_EQ(records.stream.ReadBody().Remaining(), 0u) << P::kClassId;
}

TEST(PieceTest, AlignmentRecordAndNoneInOlderFiles) {
  CAlignmentOverride value;
  value.SetKind(2);
  {
    PieceRecords records(15);
    CObjRef piece;
    ASSERT_EQ(records.Write<CAlignmentPiece>(value, piece), kStreamOk);
    Bytes expected = kNullRef;
    expected.insert(expected.end(), kNullRef.begin(), kNullRef.end());
    // The value follows the two empty references. The kind set above is its eleventh byte, low
    // byte first: 2, 0.
    expected.insert(expected.end(), {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(records.stream.records.at(0).body, expected);
  }
  PieceRecords old(10);
  CObjRef piece;
  // Format 10 gives the piece neither a record nor bytes in the open body, yet the write still
  // counts as a success.
  EXPECT_EQ(old.Write<CAlignmentPiece>(value, piece), kStreamOk);
  EXPECT_TRUE(old.stream.records.empty());
  EXPECT_TRUE(old.stream.WriteBody().empty());
}

// Each value has one thing set before it is written. With an empty value, a reader that skipped
// the data would pass unnoticed.
TEST(PieceTest, EveryTextKindReadsBackEqual) {
  InitAtomTable();
  CAlignmentOverride alignment;
  alignment.SetLength(0x120000);
  ExpectRecordRoundTrip<CAlignmentPiece>(alignment);
  CIndentOverride indent;
  indent.SetLeft(0x480000);
  ExpectRecordRoundTrip<CIndentPiece>(indent);
  CParaBorderOverride border;
  border.SetValue(4, 7);
  ExpectRecordRoundTrip<CParaBorderPiece>(border);
  CSpacingOverride spacing;
  spacing.items[2].SetAmount(0x60000);
  ExpectRecordRoundTrip<CSpacingPiece>(spacing);
  CBreaksOverride breaks;
  breaks.SetName("Chapter");
  ExpectRecordRoundTrip<CBreaksPiece>(breaks);
  CNumberingOverride numbering;
  numbering.SetSchemeLevel(3);
  ExpectRecordRoundTrip<CNumberingPiece>(numbering);
  CCharacterBorderOverride characterBorder;
  characterBorder.mask.SetBits(1, COverrideMask::kOn);
  ExpectRecordRoundTrip<CCharacterBorderPiece>(characterBorder);
  CAmikakeOverride amikake;
  amikake.mask.SetBits(1, COverrideMask::kOn);
  ExpectRecordRoundTrip<CAmikakePiece>(amikake);
}

TEST(PieceTest, RecordOfAnOlderFileLeavesTheValueEmpty) {
  PieceRecords records(10);
  // The two leading references are written by a stream of the same old format, so they have the
  // form the reader expects there.
  ByteStream links(10);
  links.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  links.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  ByteStream::Record record;
  // The type is given as kTag here, while the format 15 records checked above carry kClassId.
  record.header.type = CAlignmentPiece::kTag;
  record.header.id = CObjectId{PieceRecords::kStamp, 9};
  record.header.storedCount = 1;
  record.body = links.WriteBody();
  // A value no writer of such files stores: never read.
  record.body.insert(record.body.end(), {1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 2, 0});
  records.stream.records.push_back(record);
  CAlignmentPiece* back = records.ReadBack<CAlignmentPiece>(record.header.id);
  ASSERT_NE(back, nullptr);
  // Had the extra bytes been read, the kind would be 2 and this comparison with an empty value
  // would fail.
  EXPECT_TRUE(back->EqualsValue(CAlignmentOverride()));
}

TEST(PieceTest, OfAnswersOnlyItsOwnClass) {
  CObjRef alignment = CAlignmentPiece::Create(CAlignmentOverride());
  EXPECT_NE(CAlignmentPiece::Of(alignment.Handle()), nullptr);
  EXPECT_EQ(CIndentPiece::Of(alignment.Handle()), nullptr);
  EXPECT_EQ(CIndentPiece::Of(nullptr), nullptr);
}

TEST(PieceTest, TabRackPiecesOfTwoDocumentsDiffer) {
  CFoundry foundry, other;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  ASSERT_EQ(other.Init(nullptr), FoundryInitStatus::kOk);
  CTabStop stop;
  stop.position = 0x240000;
  CObjRef here = foundry.NewTabStop();
  CObjRef there = other.NewTabStop();
  CObjRef alsoHere = foundry.NewTabStop();
  // All three racks get the same stop, so a difference between the pieces can come only from the
  // document a rack belongs to.
  for (const CObjRef* rack : {&here, &there, &alsoHere}) CTabRack::Of(rack->Handle())->AddTab(stop);
  CTabRackOverride value, foreign, equal;
  value.SetRef(here.Handle());
  foreign.SetRef(there.Handle());
  equal.SetRef(alsoHere.Handle());

  // Taken after the values have their references, so the one extra count seen below belongs to the
  // piece alone.
  const uint32_t before = here.Handle()->RefCount();
  {
    CObjRef piece = CTabRackPiece::Create(value);
    CTabRackPiece* held = CTabRackPiece::Of(piece.Handle());
    // Two separate racks of one document with the same tabs count as equal; the comparison is not
    // one of handles.
    EXPECT_TRUE(held->EqualsValue(equal));
    EXPECT_FALSE(held->EqualsValue(foreign));
    EXPECT_EQ(here.Handle()->RefCount(), before + 1);
  }
  // The piece gave its hold on the rack back.
  EXPECT_EQ(here.Handle()->RefCount(), before);
}

TEST(NumberingOverrideTest, StoredForm) {
  CNumberingOverride value;
  value.SetLevel(2);
  // Setting one field stores the whole sixteen-byte form. The level 2 stands in the eleventh byte,
  // and GetStoredSize has to agree with the bytes written.
  EXPECT_EQ(testing::Stored(value), (Bytes{1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 2, 0, 1, 0, 0, 0}));
  EXPECT_EQ(value.GetStoredSize(15), 16u);
  EXPECT_TRUE(testing::RoundTrip(value).Equals(value));

  // Nothing set: four bytes, read back with both levels 0.
  CNumberingOverride none;
  EXPECT_EQ(testing::Stored(none), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(none.GetStoredSize(15), 4u);
  CNumberingOverride back = testing::RoundTrip(none);
  EXPECT_EQ(back.level, 0);
  EXPECT_EQ(back.schemeLevel, 0);
}

TEST(NumberingOverrideTest, FlagsApplyMergeAndDrop) {
  CNumberingOverride value;
  value.SetSchemeLevel(4);
  value.SetFlag(CNumberingOverride::kAutomaticLevel, true);
  // A flag switched off is still a set field: it clears the same flag in the numbering it is
  // applied to, which an unset flag would leave alone.
  value.SetFlag(CNumberingOverride::kFirstNumbering, false);
  CNumbering plain;
  plain.flags = CNumbering::kFirstNumbering;
  value.ApplyTo(plain);
  // The override never set a level, so the numbering keeps its own 1.
  EXPECT_EQ(plain.level, 1);
  EXPECT_EQ(plain.schemeLevel, 4);
  EXPECT_EQ(plain.flags, CNumbering::kAutomaticLevel);

  CNumberingOverride target;
  target.SetLevel(3);
  value.MergeInto(target);
  EXPECT_EQ(target.level, 3);
  EXPECT_EQ(target.schemeLevel, 4);
  // The level comes from the target, the scheme level and both flags from the value, which
  // together make up all the fields.
  EXPECT_EQ(target.mask.setHere, CNumberingOverride::kFields);
  EXPECT_EQ(target.mask.values & CNumberingOverride::kOnOffFields, CNumberingOverride::kAutomaticLevel);

  // Equal scheme level and flags inherit from the base; the level differs.
  CNumberingOverride base = target;
  // With 3 in the target against 5 in the base, the level is the one field that survives
  // DropEqual.
  base.level = 5;
  target.DropEqual(base);
  EXPECT_EQ(target.mask.setHere, CNumberingOverride::kLevel);

  CNumbering whole;
  whole.SetFromOverride(value);
  EXPECT_EQ(whole.flags, CNumbering::kAutomaticLevel);
}

}  // namespace
}  // namespace scx
