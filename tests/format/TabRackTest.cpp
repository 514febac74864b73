// Tab racks: stops numbered across chained blocks of fifteen, their record,
// the tab-rack value, and chains from damaged files that loop or name
// another class.
#include <gtest/gtest.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/foundry/Foundry.h"
#include "format/TabRack.h"
#include "format/overrides/TabRackOverride.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Bytes;

CTabStop Stop(int32_t position, uint16_t value = 0) {
  CTabStop stop;
  stop.position = position;
  stop.value = value;
  return stop;
}

// The plain pointer holds no count, so keep the reference alive while using it.
CTabRack* Rack(const CObjRef& ref) { return CTabRack::Of(ref.Handle()); }

class TabRackTest : public ::testing::Test {
 protected:
  TabRackTest() {
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
    EXPECT_EQ(other.Init(nullptr), FoundryInitStatus::kOk);
  }
  // A rack of the foundry with stops at 1 .. n points.
  CObjRef Filled(CFoundry& where, int n) {
    // Despite its name, NewTabStop hands out a whole rack, which CTabRack::Of then reads.
    CObjRef rack = where.NewTabStop();
    // The shift puts whole points above sixteen fraction bits, so stop 3 sits at 0x30000.
    for (int i = 1; i <= n; ++i) Rack(rack)->AddTab(Stop(i << 16));
    return rack;
  }
  CFoundry foundry;
  CFoundry other;
};

TEST_F(TabRackTest, StopsRunAcrossBlocks) {
  CObjRef rack = Filled(foundry, 15);
  CTabRack* first = Rack(rack);
  // Numbers start at 0, so the sixteenth stop is number 15. The first block is full by then, which
  // forces a second one.
  EXPECT_EQ(first->AddTab(Stop(16 << 16)), 15u);
  EXPECT_EQ(first->GetTabCount(), 16u);
  ASSERT_NE(first->NextHandle(), nullptr);
  EXPECT_EQ(first->NextHandle()->Owner(), &foundry);
  CTabStop out;
  ASSERT_TRUE(first->GetTab(15, out));
  EXPECT_EQ(out.position, 16 << 16);
  EXPECT_FALSE(first->GetTab(16, out));
  EXPECT_EQ(first->FindTab(16), nullptr);

  // An equal stop answers its number and adds nothing.
  EXPECT_EQ(first->AddTab(Stop(3 << 16)), 2u);
  EXPECT_EQ(first->GetTabCount(), 16u);

  // Removing stop 3 closes the gap in the first block only.
  ASSERT_TRUE(first->RemoveTab(3));
  EXPECT_EQ(first->BlockCount(), 14);
  EXPECT_EQ(CTabRack::Of(first->NextHandle())->BlockCount(), 1);
  // The first block now covers numbers 0 to 13, so the lone stop of the second block slides from
  // 15 to 14, and 15 is one past the end.
  ASSERT_TRUE(first->GetTab(14, out));
  EXPECT_EQ(out.position, 16 << 16);
  EXPECT_FALSE(first->RemoveTab(15));
  // The gap is filled before the next block.
  EXPECT_EQ(first->AddTab(Stop(40 << 16)), 14u);

  first->RemoveAll();
  EXPECT_EQ(first->GetTabCount(), 0u);
  EXPECT_EQ(first->NextHandle(), nullptr);
}

TEST_F(TabRackTest, EqualityAndCopies) {
  CObjRef a = Filled(foundry, 3);
  CObjRef b = foundry.NewTabStop();
  for (int i : {3, 1, 2}) Rack(b)->AddTab(Stop(i << 16));
  EXPECT_FALSE(Rack(a)->Equals(*Rack(b)));  // other order
  EXPECT_TRUE(Rack(a)->Equals(*Rack(a)));

  CObjRef thirty = Filled(foundry, 30);
  CObjRef copy = Rack(thirty)->CopyToDocument(&other);
  ASSERT_NE(Rack(copy), nullptr);
  EXPECT_EQ(copy.Handle()->Owner(), &other);
  // Thirty stops fill two blocks exactly; a copy must carry both over and not hang an empty third
  // block behind them.
  EXPECT_EQ(Rack(copy)->BlockCount(), 15);
  CTabRack* second = CTabRack::Of(Rack(copy)->NextHandle());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->BlockCount(), 15);
  EXPECT_EQ(second->NextHandle(), nullptr);
  EXPECT_TRUE(Rack(copy)->Equals(*Rack(thirty)));
}

TEST_F(TabRackTest, ApiKindMappings) {
  struct Case {
    uint16_t (*to)(uint8_t);
    uint8_t (*from)(uint16_t);
    std::vector<uint16_t> toApi;    // for kinds 0 to 5
    std::vector<uint8_t> fromApi;   // for values 0 to 5
  };
  // The mappings do not all invert each other: tab kind 0 goes to API value 0, which comes back as
  // kind 1. Inputs past the known range fall back to a default, such as 5 to 0 one way and to 1
  // the other.
  const Case cases[] = {
      {TabKindToApi, TabKindFromApi, {0, 0, 1, 2, 3, 0}, {1, 2, 3, 4, 1, 1}},
      {TabSecondKindToApi, TabSecondKindFromApi, {0, 1, 2, 3, 0, 0}, {0, 1, 2, 3, 0, 0}},
      {TabThirdKindToApi, TabThirdKindFromApi, {0, 0, 1, 2, 0, 0}, {1, 2, 3, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    for (uint8_t k = 0; k <= 5; ++k) {
      // The cast makes a failure print a number, as a uint8_t would be streamed as a character.
      EXPECT_EQ(c.to(k), c.toApi[k]) << int(k);
      EXPECT_EQ(c.from(k), c.fromApi[k]) << int(k);
    }
  }
}

TEST_F(TabRackTest, ValueComparesRacksAndDropsEqualOnes) {
  CObjRef a = Filled(foundry, 2);
  CObjRef b = Filled(foundry, 2);
  CTabRackOverride first, second;
  first.SetRef(a.Handle());
  second.SetRef(b.Handle());
  // The two racks are separate objects with the same stops, so equality goes by content; the next
  // check shows that the masks count as well.
  EXPECT_TRUE(first.Equals(second));
  second.mask.touched = 0;
  EXPECT_FALSE(first.Equals(second));

  // A base setting an equal rack, or this value holding none: inherited.
  CTabRackOverride value;
  value.SetRef(b.Handle());
  value.DropEqual(first);
  EXPECT_EQ(value.mask.setHere, 0);
  EXPECT_TRUE(value.mask.touched & CTabRackOverride::kRack);
  CTabRackOverride none;
  none.DropEqual(first);
  EXPECT_EQ(none.mask.touched, CTabRackOverride::kRack);
  // A base that sets no rack at all is not looked into.
  CTabRackOverride nullBase;
  nullBase.mask.SetBits(CTabRackOverride::kRack, COverrideMask::kOn);
  CTabRackOverride holding;
  holding.SetRef(a.Handle());
  holding.DropEqual(nullBase);
  EXPECT_TRUE(holding.mask.setHere & CTabRackOverride::kRack);

  CTabRackOverride target;
  first.MergeInto(target);
  // Merging shares the source's rack and copies nothing, unlike the rehoming below, which copies
  // even though the rack already belongs to that foundry.
  EXPECT_EQ(target.RackHandle(), a.Handle());
  CObjRef out;
  target.GetValue(out);
  EXPECT_EQ(out.Handle(), a.Handle());

  // Rehoming always makes a copy in the owner.
  target.RehomeTabRack(&foundry);
  EXPECT_NE(target.RackHandle(), a.Handle());
  EXPECT_EQ(target.RackHandle()->Owner(), &foundry);
  EXPECT_TRUE(target.Rack()->Equals(*Rack(a)));
}

TEST_F(TabRackTest, LoopingChainAndForeignNextEndEveryWalk) {
  CObjRef rack = Filled(foundry, 16);
  CTabRack* first = Rack(rack);
  CTabRack* second = CTabRack::Of(first->NextHandle());
  second->SetNext(rack.Handle());  // as a damaged file may name it
  // Each walk has to stop on coming back to a block it has seen. Walking on would find stop 16 as
  // number 0 of the first block again, and stop 20 as number 4.
  EXPECT_EQ(first->GetTabCount(), 16u);
  CTabStop out;
  EXPECT_FALSE(first->GetTab(16, out));
  EXPECT_FALSE(first->RemoveTab(20));
  // The second block holds one stop and has room, so the new one becomes number 16 without another
  // block, and the copy below counts 17.
  EXPECT_EQ(first->AddTab(Stop(99 << 16)), 16u);
  EXPECT_TRUE(first->Equals(*first));
  CObjRef copy = first->CopyToDocument(&foundry);
  EXPECT_EQ(Rack(copy)->GetTabCount(), 17u);
  first->RemoveAll();  // ends the loop

  // A next block of another class reads as none.
  CObjRef holder;
  holder.AttachPointer((new CRefHolder)->Handle());
  CObjRef lone = Filled(foundry, 15);
  Rack(lone)->SetNext(holder.Handle());
  EXPECT_EQ(Rack(lone)->GetTabCount(), 15u);
  // Adding to the full block replaces the foreign next object with a real block, so the new stop
  // follows on as number 15.
  EXPECT_EQ(Rack(lone)->AddTab(Stop(77 << 16)), 15u);
  EXPECT_NE(CTabRack::Of(Rack(lone)->NextHandle()), nullptr);

  CTabRackOverride value;
  value.SetRef(holder.Handle());
  EXPECT_EQ(value.Rack(), nullptr);
  CTabRackOverride base;
  base.SetRef(lone.Handle());
  value.DropEqual(base);  // no rack here: inherited, nothing read
  EXPECT_EQ(value.mask.setHere, 0);
}

class TabRackRecordTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kStamp = 0x5F5E1000;
  TabRackRecordTest() {
    InitAtomTable();
    // The creator is bound for the class as a whole and not for one stream, so the destructor
    // unbinds it again to leave nothing for later tests.
    BindReadingCreator(CTabRack::kClassId, &CTabRack::CreateFromStream);
    // The ids used below carry this stamp, so the stream has to know it before a record is
    // written.
    stream.stamps.FindOrAdd(kStamp);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  ~TabRackRecordTest() override { BindReadingCreator(CTabRack::kClassId, nullptr); }

  ByteStream stream{15};
  testing::RecordingHistory history{false};
  testing::TestOwner readOwner{&history};
  CObjectManager readManager;
  // Declared last and so destroyed first: the references go before the manager, the owner and the
  // stream behind them.
  std::vector<CObjRef> read;
};

TEST_F(TabRackRecordTest, RecordOfOneStopAndAnOverlongCount) {
  CObjRef rack = CTabRack::Create(nullptr);
  CTabStop stop = Stop(0x240000);
  stop.thirdKind = 1;
  Rack(rack)->AddTab(stop);
  rack.Handle()->SetId(CObjectId{kStamp, 1});
  ASSERT_EQ(Rack(rack)->Write(stream, WriteForm::kRecord), kStreamOk);
  Bytes body = stream.records.back().body;
  Bytes expected(7, 0);
  // After seven leading bytes come the count 1, one stop of 11 bytes that starts with its position
  // 0x240000, low byte first, and a 2-byte end mark.
  expected.insert(expected.end(), {1, 0, 0, 0, 0x24, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(body, expected);

  // Twenty stored stops: fifteen kept, the rest read past to the end mark.
  Bytes twenty(7, 0);
  twenty.insert(twenty.end(), {20, 0});
  for (int i = 0; i < 20; ++i) twenty.insert(twenty.end(), {0, 0, static_cast<uint8_t>(i), 0, 1, 0, 1, 0, 0, 0, 0});
  twenty.insert(twenty.end(), {0, 0});
  stream.records.back().body = twenty;
  read.emplace_back(readManager.FindOrCreateHandle(rack.Handle()->Id(), &readOwner));
  CTabRack* back = CTabRack::Of(read.back().Handle());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetTabCount(), 15u);
  EXPECT_FALSE(stream.ReadFailed());
  // Nothing left over means that the five surplus stops, 5 * 11 = 55 bytes, were consumed too.
  // Stopping after the fifteenth would leave the end mark misplaced.
  EXPECT_EQ(stream.ReadBody().Remaining(), 0u);
}

TEST_F(TabRackRecordTest, ValueStoredForm) {
  CTabRackOverride value;
  EXPECT_EQ(testing::Stored(value), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(value.GetStoredSize(), 4u);
  CObjRef rack = CTabRack::Create(nullptr);
  rack.Handle()->SetId(CObjectId{kStamp, 2});
  value.SetRef(rack.Handle());
  Bytes body = testing::Stored(value);
  // Guards the slice below, which looks at the first ten bytes and leaves the rack reference after
  // them unchecked.
  ASSERT_GT(body.size(), 12u);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 10), (Bytes{1, 0, 1, 0, 1, 0, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace scx
