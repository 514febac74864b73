/*
 * Checks that named nodes, text lists and source records can be searched, copied, stored and read
 * back. The storage tests write a value to a ByteStream, open the resulting bytes in another
 * stream and read them into a fresh object. Some of them cut or extend the bytes first, to show
 * that a failed read leaves its target unchanged and that a longer record is still read. The
 * fixture sets up the atom table for each test, since names are looked up through it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/strings/AtomTable.h"
#include "core/values/NamedListNode.h"
#include "core/values/NamedTextList.h"
#include "core/values/SourceRecord.h"
#include "support/ByteStream.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

class NamedListsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitAtomTable(), 1); }
  void TearDown() override { FreeAtomTable(); }

  // Gives just the bytes of one value, so that a test can compare, cut or reopen them.
  template <typename Value>
  static Bytes Written(const Value& value) {
    ByteStream stream;
    value.Write(stream);
    return stream.WriteBody();
  }
};

TEST_F(NamedListsTest, FindByNameInternsNothingAndMatchesCase) {
  CNamedListNode author;
  author.InitWithText("Author");
  CNamedListNode lower;
  lower.InitWithText("author");
  // The first argument is the node that will follow and the second the one before, so lower comes
  // after author.
  lower.LinkBetween(nullptr, &author);
  EXPECT_EQ(author.FindByName("author"), &lower);
  EXPECT_EQ(author.FindByName("Author"), &author);
  EXPECT_EQ(lower.FindByName("Author"), nullptr);  // only forward
  EXPECT_EQ(author.FindByName("Never interned"), nullptr);
  // Looking up a name must not add it to the table, or each failed search would make the table
  // grow.
  EXPECT_EQ(FindAtom("Never interned"), kNoAtom);
  // Takes the node out of the chain and clears its name, but the object itself, a local here,
  // remains.
  lower.Destroy();
  EXPECT_EQ(author.GetNext(), nullptr);
  EXPECT_STREQ(lower.GetName(), "");
}

TEST_F(NamedListsTest, NodeSkipsANewerWritersBlocks) {
  CNamedListNode node;
  node.InitWithText("Editor");
  ByteStream stream;
  node.Write(stream);
  EXPECT_EQ(node.StoredSize(stream), stream.WriteBody().size());
  Bytes bytes = stream.WriteBody();
  // Cuts off the two closing bytes, so that a further block can be put in before a new ending. The
  // 0xEE after it belongs to whatever is stored next.
  bytes.resize(bytes.size() - 2);
  bytes.insert(bytes.end(), {2, 0, 7, 7, 0, 0, 0xEE});
  ByteStream reader;
  reader.OpenBody(bytes);
  CNamedListNode read;
  ASSERT_TRUE(read.ReadInit(reader));
  EXPECT_STREQ(read.GetName(), "Editor");
  // Reading 0xEE next proves that ReadInit passed over the unknown block and its ending and took
  // nothing beyond.
  uint8_t next = 0;
  EXPECT_TRUE(reader.ReadU8(next));
  EXPECT_EQ(next, 0xEE);
}

TEST_F(NamedListsTest, NamedTextListSetsGetsAndRoundTrips) {
  CNamedTextList list;
  EXPECT_TRUE(list.SetItem("Client", "Acme"));
  EXPECT_TRUE(list.SetItem("Matter", "42"));
  // Setting a name again replaces its text in place, so three calls leave two items.
  EXPECT_TRUE(list.SetItem("Client", "Orvel"));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_STREQ(list.GetItem("Client"), "Orvel");
  EXPECT_EQ(list.GetItem("Missing"), nullptr);
  EXPECT_TRUE(list.SetItem("Last", "x"));
  EXPECT_STREQ(static_cast<CNamedTextItem*>(list.Last())->GetName(), "Last");

  ByteStream stream;
  stream.OpenBody(Written(list));
  CNamedTextList read;
  ASSERT_TRUE(read.Read(stream));
  EXPECT_EQ(read.Count(), 3);
  EXPECT_STREQ(read.GetItem("Matter"), "42");
  CNamedTextList copy;
  // Present so that the copy is seen to replace the old items, not to add to them.
  copy.SetItem("Stale", "1");
  copy.CopyFrom(read);
  EXPECT_EQ(copy.GetItem("Stale"), nullptr);
  EXPECT_STREQ(copy.GetItem("Client"), "Orvel");

  Bytes cut = Written(list);
  cut.resize(cut.size() / 2);
  ByteStream cutStream;
  cutStream.OpenBody(cut);
  // A read that breaks off halfway must leave the three items from the copy above.
  EXPECT_FALSE(copy.Read(cutStream));
  EXPECT_EQ(copy.Count(), 3);
}

// Kind 0 with an empty name means that there is no object, so reading these bytes back gives a
// null one.
TEST_F(NamedListsTest, RecordWithoutObjectStoresEmptyNameAndKindZero) {
  CSourceRecord record;
  record.SetValue(7);
  Bytes bytes = Written(record);
  // name, first text, second text (empty fields), kind 0, value, end.
  EXPECT_EQ(bytes, (Bytes{2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 7, 0, 0, 0}));
  ByteStream stream;
  stream.OpenBody(bytes);
  CSourceRecord read;
  ASSERT_TRUE(read.Read(stream));
  EXPECT_EQ(read.GetSourceObject(), nullptr);
  EXPECT_EQ(read.GetValue(), 7);
  EXPECT_EQ(read.GetOrigin(), 0);
  EXPECT_STREQ(read.GetSourceName(), "");
}

// Written by hand in the order name, two texts, kind, value, end. The kind is 0 as in the test
// above, but the name is not empty, and that alone makes the read create an object.
TEST_F(NamedListsTest, KindZeroWithANameReadsABaseObject) {
  ByteStream writer;
  writer.WriteString("Mail merge");
  writer.WriteString("first");
  writer.WriteString("second");
  writer.WriteU16(0);
  writer.WriteU16(3);
  writer.WriteU16(0);
  ByteStream stream;
  stream.OpenBody(writer.WriteBody());
  CSourceRecord record;
  ASSERT_TRUE(record.Read(stream));
  ASSERT_NE(record.GetSourceObject(), nullptr);
  EXPECT_EQ(record.GetKind(), 0);
  EXPECT_STREQ(record.GetSourceName(), "Mail merge");
  // The origin is not among the stored fields; the read sets it because a name was found.
  EXPECT_EQ(record.GetOrigin(), CSourceRecord::kNamedOrigin);
  EXPECT_STREQ(record.FirstText().GetText(), "first");
  EXPECT_STREQ(record.SecondText().GetText(), "second");
}

TEST_F(NamedListsTest, TypedObjectsRoundTripAndStoredSizeIsTheBytesWritten) {
  for (uint16_t kind = 1; kind <= CSourceObject::kLastKind; ++kind) {
    std::unique_ptr<CSourceObject> object = CSourceObject::MakeTyped(kind, "Source", nullptr);
    ASSERT_NE(object, nullptr);
    object->SetStoredSetting(0x55);
    // Nothing in the test deletes these items, so the list has to own them once they are appended.
    object->Items().Append(new CSourceItem("Field", "Text value", 4));
    object->Items().Append(new CSourceItem("Other", "", 5));
    ByteStream sizeStream;
    // Measured on the same stream before writing, so the sizes would differ if measuring left
    // bytes behind.
    size_t size = object->StoredSize(sizeStream);
    object->Write(sizeStream);
    EXPECT_EQ(size, sizeStream.WriteBody().size()) << kind;

    CSourceRecord record;
    // Hands the object over; the local pointer is null from here on.
    record.SetSourceObject(std::move(object));
    record.SetValue(9);
    ByteStream stream;
    stream.OpenBody(Written(record));
    CSourceRecord read;
    ASSERT_TRUE(read.Read(stream)) << kind;
    // Bytes left over would mean that the reader and the writer disagree on the layout of this
    // kind.
    EXPECT_TRUE(stream.ReadBody().AtEnd());
    ASSERT_NE(read.GetSourceObject(), nullptr);
    EXPECT_EQ(read.GetKind(), kind);
    EXPECT_EQ(read.GetSourceObject()->GetStoredSetting(), 0x55);
    EXPECT_EQ(read.GetSourceObject()->Items().Count(), 2);
    auto* item = static_cast<CSourceItem*>(read.GetSourceObject()->Items().First());
    EXPECT_STREQ(item->GetName(), "Field");
    EXPECT_STREQ(item->GetText().GetText(), "Text value");
    EXPECT_EQ(item->GetValue(), 4);
    EXPECT_EQ(read.GetSourceObject()->GetExtraText() != nullptr, kind == 5);
    // Writing the result again also catches fields that the checks above don't look at.
    EXPECT_EQ(Written(read), Written(record));
  }
}

// The count is of the further holders: 0 with one record, 1 while the copy exists, and 0 again
// when the inner block destroys it.
TEST_F(NamedListsTest, CopiesShareTheSourceObject) {
  auto first = std::make_unique<CSourceRecord>();
  first->SetSourceObject(CSourceObject::MakeTyped(3, "Shared", nullptr));
  CSourceObject* shared = first->GetSourceObject();
  {
    CSourceRecord copy;
    copy.CopyFrom(*first);
    EXPECT_EQ(copy.GetSourceObject(), shared);
    EXPECT_EQ(shared->GetShareCount(), 1);
  }
  EXPECT_EQ(shared->GetShareCount(), 0);
  EXPECT_STREQ(first->GetSourceName(), "Shared");
  first.reset();  // the last share deletes it; the sanitizer build sees a leak or a double free
}

TEST_F(NamedListsTest, CutRecordsFailAndKeepTheRecord) {
  CSourceRecord record;
  record.SetSourceObject(CSourceObject::MakeTyped(2, "Src", nullptr));
  record.GetSourceObject()->Items().Append(new CSourceItem("Field", "Text", 1));
  record.SetValue(3);
  Bytes bytes = Written(record);
  CSourceRecord target;
  target.SetValue(44);
  // Tries each prefix that lacks more than the two closing bytes; with 40 bytes, cut runs from 0
  // to 37. Adding 2 on the left avoids an unsigned subtraction. The target is the same throughout,
  // so a change left by one failed read would also show in the next.
  for (size_t cut = 0; cut + 2 < bytes.size(); ++cut) {
    ByteStream stream;
    stream.OpenBody(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(target.Read(stream)) << cut;
    EXPECT_EQ(target.GetValue(), 44);
    EXPECT_EQ(target.GetSourceObject(), nullptr);
  }
}

}  // namespace
}  // namespace scx
