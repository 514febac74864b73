// The piece pool: one piece per value and kind, moving pieces between
// documents, the uses of tab-rack pieces' racks, purging what only a list
// holds, and lists from damaged files.
#include <gtest/gtest.h>

#include <utility>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/Piece.h"
#include "format/PiecePool.h"
#include "format/TabRack.h"

namespace scx {
namespace {

// Lists 0 to 10 hold layout kinds, whose values always get a piece.
struct TestLayoutValue {
  int32_t n = 0;
  bool Equals(const TestLayoutValue& other) const { return n == other.n; }
  // The number is followed by an end word with no extension blocks; Read takes the number and
  // skips any blocks up to that word.
  void Write(CObjectStream& stream) const {
    stream.WriteU32(static_cast<uint32_t>(n));
    stream.WriteEndOfBlocks();
  }
  bool Read(CObjectStream& stream) { return stream.ReadI32(n) && stream.SkipExtensionBlocks(); }
};

// The parameter picks both the class id and the pool list, so list 0 gets id 185 and list 10 gets
// 195. Each list thus has its own class, as the pool tells pieces apart by class.
template <int List>
class TestLayoutPiece final : public TValuePiece<TestLayoutPiece<List>, TestLayoutValue> {
 public:
  static constexpr uint16_t kClassId = static_cast<uint16_t>(185 + List);
  static constexpr uint32_t kTag = RecordTag("LTst");
  static constexpr int kList = List;
  static constexpr bool kSizedRecord = false;
  using TValuePiece<TestLayoutPiece, TestLayoutValue>::TValuePiece;
};

// Counts by following the links from the holder's first element; a holder with nothing in it gives
// 0. The list's handle must exist, since it is used unchecked, and the chain must end in null, so
// a looped list has to be counted with ListPieces.
size_t ListLength(const CPiecePool& pool, int list) {
  auto* holder = dynamic_cast<CRefHolder*>(pool.List(list).Get()->GetObject());
  size_t n = 0;
  for (CLinkedObject* at = holder ? CLinkedObject::Of(holder->Held()) : nullptr; at; at = at->NextLinked()) ++n;
  return n;
}

// Gives the newest element, as the pool links new ones in front. The list must already have its
// holder.
CObjectHandle* First(const CPiecePool& pool, int list) {
  return dynamic_cast<CRefHolder*>(pool.List(list).Get()->GetObject())->Held();
}

// Sets up two separate foundries, so that moving a piece between documents can be tested; pool is
// the one owned by the first. The foundries are members and so outlive the references that a test
// body holds in locals.
class PiecePoolTest : public ::testing::Test {
 protected:
  PiecePoolTest() {
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
    EXPECT_EQ(other.Init(nullptr), FoundryInitStatus::kOk);
    pool = foundry.OwnPiecePool();
  }
  CObjRef Rack(CFoundry& where, int32_t position) {
    CObjRef rack = where.NewTabStop();
    CTabStop stop;
    stop.position = position;
    CTabRack::Of(rack.Handle())->AddTab(stop);
    return rack;
  }
  CTabRackOverride RackValue(const CObjRef& rack) {
    CTabRackOverride value;
    value.SetRef(rack.Handle());
    return value;
  }
  template <int... Layout>
  CObjRef LayoutPiece(int list, int32_t n, std::integer_sequence<int, Layout...>) {
    // The list number is known only at run time but the piece class needs it as a template
    // argument. The fold tries every index and makes a piece only for the one that matches; if
    // none does, the reference stays empty.
    CObjRef made;
    ((list == Layout ? (made = pool->FindOrCreatePiece<TestLayoutPiece<Layout>>(TestLayoutValue{n}), 0) : 0), ...);
    return made;
  }
  // A piece of the list's kind for the value n.
  CObjRef PieceFor(int list, int32_t n) {
    // The sequence has 11 entries to cover lists 0 to 10. The cases below each set something in
    // their value, because a text value that sets nothing gets no piece.
    if (list < CPiecePool::kFirstTextList) return LayoutPiece(list, n, std::make_integer_sequence<int, 11>());
    switch (list) {
      case 11: {
        CAlignmentOverride v;
        v.SetLength(n);
        return pool->FindOrCreatePiece<CAlignmentPiece>(v);
      }
      case 12: {
        CIndentOverride v;
        v.SetLeft(n);
        return pool->FindOrCreatePiece<CIndentPiece>(v);
      }
      case 13: {
        CParaBorderOverride v;
        v.SetValue(0, n);
        return pool->FindOrCreatePiece<CParaBorderPiece>(v);
      }
      case 14: {
        CSpacingOverride v;
        v.items[0].SetAmount(n);
        return pool->FindOrCreatePiece<CSpacingPiece>(v);
      }
      case 15: {
        CBreaksOverride v;
        // Only the lowest bit of n counts here, so 1 and 3 lead to the same piece.
        v.SetFlags(1, (n & 1) != 0);
        return pool->FindOrCreatePiece<CBreaksPiece>(v);
      }
      case 16: {
        CNumberingOverride v;
        // The number is cut to 16 bits, so 0x10000 becomes 0. The level still counts as set, and a
        // piece is made.
        v.SetSchemeLevel(static_cast<uint16_t>(n));
        return pool->FindOrCreatePiece<CNumberingPiece>(v);
      }
      case 17:
        return pool->FindOrCreateTabRackPiece(RackValue(Rack(foundry, n)));
      case 18: {
        CCharacterBorderOverride v;
        // The value ignores n, so repeated calls find the same piece; the default case does the
        // same.
        v.mask.SetBits(1, COverrideMask::kOn);
        return pool->FindOrCreatePiece<CCharacterBorderPiece>(v);
      }
      default: {
        CAmikakeOverride v;
        v.mask.SetBits(1, COverrideMask::kOn);
        return pool->FindOrCreatePiece<CAmikakePiece>(v);
      }
    }
  }

  CFoundry foundry;
  CFoundry other;
  CPiecePool* pool = nullptr;
};

TEST_F(PiecePoolTest, OnePiecePerValue) {
  ASSERT_NE(pool, nullptr);
  CAlignmentOverride value;
  value.SetKind(2);
  CObjRef first = pool->FindOrCreatePiece<CAlignmentPiece>(value);
  ASSERT_NE(CAlignmentPiece::Of(first.Handle()), nullptr);
  EXPECT_EQ(first.Handle()->Owner(), &foundry);
  EXPECT_EQ(pool->FindOrCreatePiece<CAlignmentPiece>(value).Handle(), first.Handle());
  EXPECT_EQ(pool->FindEqual<CAlignmentPiece>(value).Handle(), first.Handle());

  // Only the touched word differs: another piece, linked in front.
  CAlignmentOverride untouched = value;
  untouched.mask.touched = 0;
  CObjRef second = pool->FindOrCreatePiece<CAlignmentPiece>(untouched);
  EXPECT_NE(second.Handle(), first.Handle());
  // New pieces go to the front, so the second one is now first.
  EXPECT_EQ(First(*pool, CAlignmentPiece::kList), second.Handle());
  EXPECT_EQ(ListLength(*pool, CAlignmentPiece::kList), 2u);

  // A text value setting nothing gets none; spacing counts its items.
  EXPECT_FALSE(pool->FindOrCreatePiece<CIndentPiece>(CIndentOverride()));
  CSpacingOverride spacing;
  EXPECT_FALSE(pool->FindOrCreatePiece<CSpacingPiece>(spacing));
  // Setting a single item is enough to earn the value a piece.
  spacing.items[3].SetKind(2);
  EXPECT_TRUE(pool->FindOrCreatePiece<CSpacingPiece>(spacing));
  EXPECT_FALSE(pool->FindOrCreateTabRackPiece(CTabRackOverride()));
  // A layout value always does.
  EXPECT_TRUE(pool->FindOrCreatePiece<TestLayoutPiece<4>>(TestLayoutValue{}));
}

// Both documents hold a piece of equal value, so rehoming the foreign one finds the local piece
// and makes no new one. An empty reference and a piece of another class both give an empty result.
TEST_F(PiecePoolTest, RehomeMovesOnlyOtherDocumentsPieces) {
  CIndentOverride value;
  value.SetLeft(0x10000);
  CObjRef mine = pool->FindOrCreatePiece<CIndentPiece>(value);
  CObjRef theirs = other.OwnPiecePool()->FindOrCreatePiece<CIndentPiece>(value);
  ASSERT_TRUE(mine && theirs);
  ASSERT_NE(mine.Handle(), theirs.Handle());
  EXPECT_EQ(pool->RehomePiece<CIndentPiece>(mine).Handle(), mine.Handle());
  EXPECT_EQ(pool->RehomePiece<CIndentPiece>(theirs).Handle(), mine.Handle());
  EXPECT_FALSE(pool->RehomePiece<CIndentPiece>(CObjRef()));
  // A reference to another class is no piece of this kind.
  CAlignmentOverride set;
  set.SetKind(1);
  CObjRef alignment = other.OwnPiecePool()->FindOrCreatePiece<CAlignmentPiece>(set);
  EXPECT_FALSE(pool->RehomePiece<CIndentPiece>(alignment));
}

// Follows two numbers on the piece's rack: its handle count and its stored uses. Each find or
// rehome within the document adds a use, and ReleaseTabRackPiece has to take it back, apart from
// the caller's own reference to the piece.
TEST_F(PiecePoolTest, TabRackPiecesCountTheirRacksUses) {
  CObjRef rack = Rack(foundry, 0x240000);
  CTabRackOverride value = RackValue(rack);
  CObjRef piece = pool->FindOrCreateTabRackPiece(value);
  CTabRackPiece* held = CTabRackPiece::Of(piece.Handle());
  ASSERT_NE(held, nullptr);
  // The piece holds a copy made in the document, although the rack was
  // the document's already.
  CObjectHandle* own = held->GetValue().RackHandle();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, rack.Handle());
  EXPECT_EQ(own->Owner(), &foundry);

  const uint32_t handleCount = own->RefCount();
  const int32_t uses = own->GetObject()->StoredCount();
  // This is a different rack with equal content, so the existing piece comes back, with one more
  // handle count and one more use.
  CObjRef again = pool->FindOrCreateTabRackPiece(RackValue(Rack(foundry, 0x240000)));
  EXPECT_EQ(again.Handle(), piece.Handle());
  EXPECT_EQ(own->RefCount(), handleCount + 1);
  EXPECT_EQ(own->GetObject()->StoredCount(), uses + 1);

  // Rehoming within the document takes a use as well; into another one
  // gives that document's piece with its own rack.
  EXPECT_EQ(pool->RehomeTabRackPiece(piece, &foundry).Handle(), piece.Handle());
  EXPECT_EQ(own->GetObject()->StoredCount(), uses + 2);
  CObjRef moved = other.OwnPiecePool()->RehomeTabRackPiece(piece, &other);
  CTabRackPiece* there = CTabRackPiece::Of(moved.Handle());
  ASSERT_NE(there, nullptr);
  EXPECT_EQ(there->GetValue().RackHandle()->Owner(), &other);
  EXPECT_EQ(moved.Handle()->Owner(), &other);

  // Held by more than the list and the caller: a use goes back.
  pool->ReleaseTabRackPiece(piece);
  pool->ReleaseTabRackPiece(again);
  EXPECT_EQ(own->GetObject()->StoredCount(), uses);
  EXPECT_EQ(own->RefCount(), handleCount);
  // ReleaseTabRackPiece left this reference alone. Dropping it leaves the piece with two holders,
  // the list and the local variable.
  again.Release();
  // Only the list and the caller: unlinked, so the caller's release ends it.
  EXPECT_EQ(piece.Handle()->RefCount(), 2u);
  pool->ReleaseTabRackPiece(piece);
  EXPECT_EQ(ListLength(*pool, CTabRackPiece::kList), 0u);
  EXPECT_EQ(piece.Handle()->RefCount(), 1u);
}

// The references returned by PieceFor are dropped at once, so only the lists hold the pieces and
// each may be purged.
TEST_F(PiecePoolTest, RotatingPurgeUnlinksOnePieceACall) {
  for (int list = 0; list < CPiecePool::kListCount; ++list) ASSERT_TRUE(PieceFor(list, 0x10000)) << list;
  for (int call = 0; call < CPiecePool::kListCount; ++call) {
    // A step works on the list at the cursor and moves on by one, so call 3 empties list 3 and
    // leaves list 4 for the next call.
    EXPECT_EQ(pool->PurgeCursor(), call);
    EXPECT_EQ(pool->Purge(CPiecePool::PurgeScope::kStep), 0) << call;
    EXPECT_EQ(ListLength(*pool, call), 0u);
    if (call + 1 < CPiecePool::kListCount) {
      EXPECT_EQ(ListLength(*pool, call + 1), 1u);
    }
  }
  // With every list empty the result changes from 0 to 1.
  EXPECT_EQ(pool->Purge(CPiecePool::PurgeScope::kStep), 1);
}

// Pieces 2 and 3 are held by the list alone. The step unlinks one of them, taking the length from
// 3 to 2, and the full purge the other, leaving the piece that kept refers to.
TEST_F(PiecePoolTest, PurgeKeepsPiecesHeldElsewhere) {
  CObjRef kept = PieceFor(12, 1);
  PieceFor(12, 2);
  PieceFor(12, 3);
  EXPECT_EQ(ListLength(*pool, 12), 3u);
  EXPECT_EQ(pool->PurgeList(12, CPiecePool::PurgeScope::kStep), 1);
  EXPECT_EQ(ListLength(*pool, 12), 2u);
  EXPECT_EQ(pool->Purge(CPiecePool::PurgeScope::kAll), 1);
  EXPECT_EQ(ListLength(*pool, 12), 1u);
  EXPECT_EQ(pool->PurgeCursor(), 0);
  // Nothing is left to unlink, so the result is 0.
  EXPECT_EQ(pool->PurgeList(12, CPiecePool::PurgeScope::kAll), 0);

  // Releasing the lists drops the piece whoever holds it.
  pool->ReleaseLists();
  EXPECT_EQ(ListLength(*pool, 12), 0u);
}

TEST_F(PiecePoolTest, FoundryClearEmptiesEveryList) {
  CObjRef kept = PieceFor(3, 1);
  PieceFor(17, 0x10000);
  foundry.Clear(nullptr, CFoundry::Finality::kKeepStructure, CFoundry::Unloading::kNo);
  // After clearing, a list may have no handle at all, and ListLength would use it unchecked, so
  // such lists are passed over.
  for (int list = 0; list < CPiecePool::kListCount; ++list)
    if (pool->List(list).Get()) {
      EXPECT_EQ(ListLength(*pool, list), 0u) << list;
    }
}

// The list becomes a ring: the hold, the alignment piece, newest, oldest, and back to the hold.
// ListPieces and FindEqual must stop after one round and count only the two indent pieces. The
// search for 7 shows that an unsuccessful one ends as well.
TEST_F(PiecePoolTest, DamagedListsAreWalkedOnceAndOnlyForTheirClass) {
  CIndentOverride value;
  value.SetLeft(5);
  CObjRef oldest = PieceFor(12, 5);
  CObjRef newest = PieceFor(12, 6);
  // A foreign piece and an element of no piece class in the indent list.
  CAlignmentOverride alignment;
  alignment.SetLength(5);
  CObjRef foreign = CAlignmentPiece::Create(alignment);
  pool->AddToList(12, foreign);
  pool->AddToList(12, CHold::Create(nullptr));
  // The oldest piece's next comes back to the front.
  CLinkedObject::Of(oldest.Handle())->SetNext(First(*pool, 12));

  EXPECT_EQ(pool->ListPieces(12).size(), 2u);
  EXPECT_EQ(pool->FindEqual<CIndentPiece>(value).Handle(), oldest.Handle());
  CIndentOverride absent;
  absent.SetLeft(7);
  EXPECT_FALSE(pool->FindEqual<CIndentPiece>(absent));
  // Alignment pieces are looked up in their own list, so the one placed in the indent list is not
  // found.
  EXPECT_FALSE(pool->FindEqual<CAlignmentPiece>(alignment));
  // With these references gone the list is their only holder, so the purge may take newest out;
  // oldest is still held here and stays.
  foreign.Release();
  newest.Release();
  EXPECT_EQ(pool->PurgeList(12, CPiecePool::PurgeScope::kAll), 1);
  EXPECT_EQ(pool->ListPieces(12).size(), 1u);

  // Opens the ring again before the foundries are destroyed.
  CLinkedObject::Of(oldest.Handle())->SetNext(nullptr);
}

}  // namespace
}  // namespace scx
