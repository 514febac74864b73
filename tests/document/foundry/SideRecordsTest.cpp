// Dirt bags and DDE links: their records, the bag's read position, the
// link's texts and state, unique names, and the key-to-value list.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/foundry/DdeLink.h"
#include "document/foundry/DirtBag.h"
#include "document/foundry/RefMapNode.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

// The stamp of every id these tests write. It is registered with the writing stream and with each
// reading stream.
constexpr uint32_t S = 0x5F5E1000;

class SideRecordsTest : public ::testing::Test {
 protected:
  SideRecordsTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindReadingCreator(CDirtBag::kClassId, &CDirtBag::Read);
    BindReadingCreator(CDdeLink::kClassId, &CDdeLink::Read);
    stream.stamps.FindOrAdd(S);
  }
  // The object read last is let go while its class still has a reading creator. The two bindings
  // live outside the fixture, so they are cleared here rather than left to later tests.
  ~SideRecordsTest() override {
    read = CObjRef();
    BindReadingCreator(CDirtBag::kClassId, nullptr);
    BindReadingCreator(CDdeLink::kClassId, nullptr);
  }
  template <typename T>
  static T* Of(const CObjRef& ref) {
    return static_cast<T*>(ref.Handle()->GetObject());
  }
  // Sets the object's id before writing, so the record is stored under stamp S and the given
  // number. The result is a copy of the body that a test can damage freely.
  Bytes Written(const CObjRef& ref, uint32_t sequence) {
    ref.Handle()->SetId(CObjectId{S, static_cast<uint16_t>(sequence)});
    EXPECT_EQ(ref.Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    return stream.records.back().body;
  }
  // Reads a body into a fresh manager and stream, so the object must come from the bytes and not
  // from memory. It reuses the header of the last record written, so Written has to run first. The
  // pointer is good only until the next call, which drops the reference behind it.
  template <typename T>
  T* ReadBack(const Bytes& body) {
    // The old object has to go before the manager and stream it was read with are replaced.
    read = CObjRef();
    readManager = std::make_unique<CObjectManager>();
    in = std::make_unique<ByteStream>();
    in->stamps.FindOrAdd(S);
    in->records.push_back(stream.records.back());
    in->records.back().body = body;
    readOwner.manager = readManager.get();
    readOwner.stream = in.get();
    in->SetStreamOwner(&readOwner);
    // Must be in place before the object is asked for below, since this callback is what turns the
    // record into an object.
    in->reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    read = CObjRef(readManager->FindOrCreateHandle(in->records.back().header.id, &readOwner));
    return dynamic_cast<T*>(read.Handle()->GetObject());
  }

  ByteStream stream;
  std::unique_ptr<ByteStream> in;
  testing::RecordingHistory history{false};
  testing::TestOwner readOwner{&history};
  std::unique_ptr<CObjectManager> readManager;
  // Declared after the manager, owner and stream, so it is destroyed before them.
  CObjRef read;
};

TEST_F(SideRecordsTest, DirtBagStoresItsBytes) {
  CObjRef bag = CDirtBag::Create();
  Bytes empty = Written(bag, 1);
  ASSERT_GE(empty.size(), 6u);
  EXPECT_EQ(Bytes(empty.end() - 6, empty.end()), (Bytes{0, 0, 0, 0, 0, 0}));

  const uint8_t data[] = {9, 8, 7, 6, 5};
  ASSERT_TRUE(Of<CDirtBag>(bag)->Append(data, 5));
  Bytes body = Written(bag, 1);
  EXPECT_EQ(body.size(), empty.size() + 5);
  Bytes extended = body;
  // Three extra bytes go in just before the last two. Both forms must read back as the same five
  // data bytes, so the reader has to step over the addition.
  extended.insert(extended.end() - 2, {0x01, 0x00, 0x55});
  for (const Bytes& b : {body, extended}) {
    CDirtBag* back = ReadBack<CDirtBag>(b);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->ReadOk());
    ASSERT_EQ(back->GetSize(), 5u);
    EXPECT_EQ(Bytes(back->GetData(), back->GetData() + 5), Bytes(data, data + 5));
    EXPECT_EQ(back->GetReadPosition(), 0u);
  }
  // A count past the record is a failed read, with no bytes kept.
  Bytes big = body;
  // Everything before the count is as long as in the empty bag, whose last six bytes begin with
  // it. That gives the count's offset in the filled body too.
  size_t countAt = empty.size() - 6;
  big[countAt + 3] = 0x7F;
  CDirtBag* damaged = ReadBack<CDirtBag>(big);
  // A failed read still yields an object; the failure shows in ReadOk, not as a null pointer.
  ASSERT_NE(damaged, nullptr);
  EXPECT_FALSE(damaged->ReadOk());
  EXPECT_EQ(damaged->GetSize(), 0u);
}

TEST_F(SideRecordsTest, DirtBagReadPositionStopsAtTheEnd) {
  CObjRef ref = CDirtBag::Create();
  CDirtBag& bag = *Of<CDirtBag>(ref);
  const char text[] = "abcdef";
  bag.Append(text, 6);
  bag.Advance(2);
  EXPECT_EQ(*bag.GetReadPointer(), 'c');
  // From position 2, plain 32-bit addition would wrap round to 1. The position has to stop at the
  // size, 6, instead.
  bag.Advance(0xFFFFFFFF);
  EXPECT_EQ(bag.GetReadPosition(), 6u);
  bag.Rewind();
  EXPECT_EQ(bag.GetReadPosition(), 0u);
  bag.SetName("Keep");
  CObjRef copy = bag.Copy();
  EXPECT_EQ(Of<CDirtBag>(copy)->GetSize(), 6u);
  EXPECT_EQ(Of<CDirtBag>(copy)->GetName(), "Keep");
  bag.Clear();
  EXPECT_EQ(bag.GetSize(), 0u);
}

TEST_F(SideRecordsTest, DdeLinkRecordAndTexts) {
  CObjRef ref = CDdeLink::Create();
  CDdeLink& link = *Of<CDdeLink>(ref);
  link.SetFirstText("first");
  link.SetSecondText("second");
  link.SetThirdText("third");
  link.SetFourthText("fourth");
  link.SetFlag2(true);
  link.SetState(5);
  // Setting a text to what it already is keeps the state at 5; a real change, as in the next
  // setter call, puts it back to 0.
  link.SetSecondText("second");
  EXPECT_EQ(link.GetState(), 5u);
  link.SetThirdText("other");
  EXPECT_EQ(link.GetState(), 0u);
  Bytes body = Written(ref, 3);
  CDdeLink* back = ReadBack<CDdeLink>(body);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->ReadOk());
  EXPECT_STREQ(back->GetText(0), "first");
  EXPECT_STREQ(back->GetText(1), "second");
  EXPECT_STREQ(back->GetText(2), "other");
  EXPECT_STREQ(back->GetText(3), "fourth");
  EXPECT_EQ(back->GetFlags(), CDdeLink::kFlag2);
  // Cuts the body after one byte, in the middle and one byte short, so even a single missing byte
  // at the end has to fail the read.
  for (size_t cut : {size_t{1}, body.size() / 2, body.size() - 1}) {
    CDdeLink* damaged = ReadBack<CDdeLink>(Bytes(body.begin(), body.begin() + static_cast<long>(cut)));
    ASSERT_NE(damaged, nullptr);
    EXPECT_FALSE(damaged->ReadOk()) << cut;
  }
}

TEST_F(SideRecordsTest, LinkNamingItselfAsTargetFailsTheRead) {
  CObjRef ref = CDdeLink::Create();
  CDdeLink& link = *Of<CDdeLink>(ref);
  ref.Handle()->SetId(CObjectId{S, 4});
  link.SetTarget(ref.Handle());
  Bytes body = Written(ref, 4);
  // The saved body still names the link as its own target; only the object in memory is put back.
  link.SetTarget(nullptr);
  CDdeLink* back = ReadBack<CDdeLink>(body);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->ReadOk());
  EXPECT_EQ(back->GetTarget(), nullptr);
}

TEST_F(SideRecordsTest, UniqueNames) {
  struct Case {
    const char* name;
    std::set<std::string> taken;
    std::vector<std::string> tries;
  };
  // A number at the end of the name is where the tries begin: "Link12" is tried as it stands, then
  // 13. Without a number they begin at 1, so "Link" itself is not tried. A number of 0 stands for
  // the bare name, so "Link0" tries "Link" and then "Link1". A number too large for 32 bits is
  // held at 4294967295.
  for (const Case& c : {Case{"Link12", {"Link12"}, {"Link12", "Link13"}}, Case{"Link", {}, {"Link1"}},
                        Case{"Link0", {"Link"}, {"Link", "Link1"}}, Case{"123", {"123"}, {"123", "124"}},
                        Case{"L99999999999", {}, {"L4294967295"}}}) {
    std::vector<std::string> tries;
    std::string made = CDdeLink::MakeUniqueName(c.name, [&](const char* text) {
      tries.push_back(text);
      return c.taken.count(text) == 0;
    });
    EXPECT_EQ(tries, c.tries) << c.name;
    EXPECT_EQ(made, tries.back());
  }
}

TEST(RefMapNodeTest, FindsTheFirstValueOfAKey) {
  int a = 0, b = 0;
  // The keys are just two distinct addresses to compare. They point at ints, so the search must
  // not look through them.
  auto* keyA = reinterpret_cast<const CObjectHandle*>(&a);
  auto* keyB = reinterpret_cast<const CObjectHandle*>(&b);
  CRefMapNode first(keyA, 7);
  CRefMapNode second(keyB, 8);
  CRefMapNode third(keyB, 9);
  first.SetNext(&second);
  second.SetNext(&third);
  // Two nodes have keyB, with 8 and 9; the earlier one wins. A key that is not in the list gives
  // 0.
  EXPECT_EQ(CRefMapNode::FindValue(&first, keyB), 8u);
  EXPECT_EQ(CRefMapNode::FindValue(&first, nullptr), 0u);
  // Unlinks the stack nodes, so that no destructor finds a neighbour through its next pointer.
  first.SetNext(nullptr);
  second.SetNext(nullptr);
}

}  // namespace
}  // namespace scx
