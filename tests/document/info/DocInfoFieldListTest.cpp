// The document-information field list ('VDIn'): its bytes, the item mask
// and its map of item numbers, adding, finding and removing fields.
#include "document/info/DocInfoFieldList.h"

#include <gtest/gtest.h>

#include <string>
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

constexpr uint32_t S = 0x5F5E1000;

class DocInfoFieldListTest : public ::testing::Test {
 protected:
  // The stamp S has to be known to the stream, because the ids given in Written use it. The
  // reading creator makes the list's class readable by its class id.
  DocInfoFieldListTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindReadingCreator(CDocInfoFieldList::kClassId, &CDocInfoFieldList::Read);
    stream.stamps.FindOrAdd(S);
  }
  // The object read goes before its creator is unbound, and unbinding keeps the registration from
  // reaching other tests.
  ~DocInfoFieldListTest() override {
    read = CObjRef();
    BindReadingCreator(CDocInfoFieldList::kClassId, nullptr);
  }

  static CDocInfoFieldList* List(const CObjRef& ref) {
    return static_cast<CDocInfoFieldList*>(ref.Handle()->GetObject());
  }
  // Gives the object the id under which ReadBack asks for it, then returns the body of the record
  // just added.
  Bytes Written(const CObjRef& ref) {
    ref.Handle()->SetId(CObjectId{S, 1});
    EXPECT_EQ(List(ref)->Write(stream, WriteForm::kRecord), kStreamOk);
    return stream.records.back().body;
  }
  // Reads a body as if it were the last record written: the header is copied from there and only
  // the body is replaced. Written therefore has to run first.
  CDocInfoFieldList* ReadBack(const Bytes& body) {
    // A manager of its own each time, so that the record is read again.
    read = CObjRef();
    // Replacing the manager destroys the old one, so the reference to its object had to be dropped
    // before.
    readManager = std::make_unique<CObjectManager>();
    in = std::make_unique<ByteStream>();
    in->stamps.FindOrAdd(S);
    in->records.push_back(stream.records.back());
    in->records.back().body = body;
    readOwner.manager = readManager.get();
    readOwner.stream = in.get();
    in->SetStreamOwner(&readOwner);
    // The owner, the stream and this reader have to be in place before the handle is asked for its
    // object.
    in->reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    read = CObjRef(readManager->FindOrCreateHandle(CObjectId{S, 1}, &readOwner));
    // Gives null if the object is missing or of another class, which the callers check.
    return dynamic_cast<CDocInfoFieldList*>(read.Handle()->GetObject());
  }

  ByteStream stream;
  testing::RecordingHistory history{false};
  testing::TestOwner readOwner{&history};
  std::unique_ptr<ByteStream> in;
  std::unique_ptr<CObjectManager> readManager;
  CObjRef read;
};

TEST_F(DocInfoFieldListTest, RecordInBytesAndReadBack) {
  CObjRef ref = CDocInfoFieldList::Create();
  Bytes empty = Written(ref);
  // The mask 0x7FFFFFFF with its lowest byte first, a field count of 0 and the end word: 4 + 2 + 2
  // = 8 bytes.
  EXPECT_EQ(empty, (Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(stream.records.back().header.bodyLength, 8u);

  ASSERT_NE(List(ref)->AddField("Client", "ACME", 1), nullptr);
  Bytes body = Written(ref);
  // The count is now 1. A text has two lengths: 8 covers the inner length word and the six
  // characters, and 6 the characters alone.
  Bytes expected{0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x08, 0x00, 0x06, 0x00};
  for (char c : std::string("Client")) expected.push_back(static_cast<uint8_t>(c));
  for (uint8_t b : {0x00, 0x00, 0x06, 0x00, 0x04, 0x00}) expected.push_back(b);
  for (char c : std::string("ACME")) expected.push_back(static_cast<uint8_t>(c));
  // The kind, 1, follows the value directly.
  for (uint8_t b : {0x01, 0x00, 0x00, 0x00, 0x00, 0x00}) expected.push_back(b);
  EXPECT_EQ(body, expected);

  // Extension blocks after the fields are read past.
  Bytes extended = body;
  // Inserted before the closing end word: a block length of 2 and two bytes of content.
  extended.insert(extended.end() - 2, {0x02, 0x00, 0xEE, 0xEE});
  for (const Bytes& b : {body, extended}) {
    CDocInfoFieldList* back = ReadBack(b);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->ReadOk());
    ASSERT_EQ(back->Count(), 1);
    EXPECT_STREQ(back->FieldAt(0)->GetName(), "Client");
    EXPECT_STREQ(back->FieldAt(0)->GetValue(), "ACME");
    EXPECT_EQ(back->FieldAt(0)->GetKind(), 1);
    EXPECT_EQ(back->GetMask(), 0x7FFFFFFFu);
  }
}

TEST_F(DocInfoFieldListTest, DamagedRecordsReadNoFields) {
  CObjRef ref = CDocInfoFieldList::Create();
  List(ref)->AddField("Client", "ACME", 7);
  Bytes body = Written(ref);
  Bytes big = body;
  // Bytes 4 and 5 hold the field count, which now claims 65,535 fields in a record that has one.
  big[4] = 0xFF;
  big[5] = 0xFF;
  for (const Bytes& b : {Bytes(body.begin(), body.end() - 3), big, Bytes{0x01}}) {
    CDocInfoFieldList* back = ReadBack(b);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->ReadOk());
    EXPECT_EQ(back->Count(), 0);
    // A failed read falls back to the mask of a new list and keeps no partly read values.
    EXPECT_EQ(back->GetMask(), CDocInfoFieldList::kNewMask);
  }
}

TEST_F(DocInfoFieldListTest, ItemNumbersMapToMaskBits) {
  struct Case {
    uint16_t item;
    int bit;
  };
  // The mapping follows no single offset: 6 goes to bit 5 but 7 to bit 7, and 26 and 27 turn back
  // to bits 14 and 15. Items 13 and 14 have no bit, nor have 0 and 30 outside the range.
  for (const Case& c : {Case{1, 0}, Case{6, 5}, Case{7, 7}, Case{8, 9}, Case{12, 13}, Case{13, -1}, Case{14, -1},
                        Case{15, 16}, Case{16, 17}, Case{17, 19}, Case{23, 25}, Case{24, 27}, Case{25, 28},
                        Case{26, 14}, Case{27, 15}, Case{28, 29}, Case{29, 30}, Case{0, -1}, Case{30, -1}}) {
    EXPECT_EQ(DocInfoItemBit(MapDocInfoItem(c.item)), c.bit) << c.item;
  }
  CObjRef ref = CDocInfoFieldList::Create();
  CDocInfoFieldList& list = *List(ref);
  // Item 29 is bit 30, so clearing it turns 0x7FFFFFFF into 0x3FFFFFFF.
  EXPECT_EQ(list.GetItem(MapDocInfoItem(29)), 1);
  list.SetItem(MapDocInfoItem(29), false);
  EXPECT_EQ(list.GetMask(), 0x3FFFFFFFu);
  // An item without a bit reads 0 and sets nothing.
  EXPECT_EQ(list.GetItem(MapDocInfoItem(13)), 0);
  list.SetItem(MapDocInfoItem(13), true);
  list.SetItem(0, true);
  EXPECT_EQ(list.GetMask(), 0x3FFFFFFFu);
}

TEST_F(DocInfoFieldListTest, AddFindRemove) {
  CObjRef ref = CDocInfoFieldList::Create();
  CDocInfoFieldList& list = *List(ref);
  list.AddField("Client", "ACME", 0);
  list.AddField("Project", "Apollo", 1);
  EXPECT_STREQ(list.FindByName("Project")->GetValue(), "Apollo");
  EXPECT_EQ(list.FindByName("Nothing Like It"), nullptr);
  EXPECT_EQ(list.RemoveField("Missing"), 0);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.RemoveField("Client"), 1);
  EXPECT_EQ(list.Count(), 1);
  // The remaining field moves up to index 0.
  EXPECT_STREQ(list.FieldAt(0)->GetName(), "Project");
  // The copy carries the fields along, not just the mask.
  CObjRef copy = list.Copy(nullptr);
  EXPECT_STREQ(List(copy)->FindByName("Project")->GetValue(), "Apollo");
}

}  // namespace
}  // namespace scx
