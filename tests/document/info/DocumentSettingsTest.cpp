// Document settings and the name list: their bytes, the flags and device
// blocks the reader keeps or skips, and damaged records.
#include "document/info/DocumentSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "document/foundry/NameList.h"
#include "support/ByteStream.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

class DocumentSettingsTest : public ::testing::Test {
 protected:
  // The atom table is up before the first record is made. The records are locals of the test
  // bodies, so they are gone before TearDown frees it.
  void SetUp() override { ASSERT_EQ(InitAtomTable(), 1); }
  void TearDown() override { FreeAtomTable(); }

  template <typename T>
  static Bytes Written(const T& record) {
    ByteStream stream;
    record.Write(stream);
    return stream.WriteBody();
  }
  template <typename T>
  static bool ReadFrom(const Bytes& bytes, T& record) {
    ByteStream stream;
    stream.OpenBody(bytes);
    return record.Read(stream);
  }
  static Bytes NewBytes() {
    // Offset 0 holds the device block's kind (2), offsets 2 to 5 its size, here 0, and offsets 18
    // to 21 the flags, low byte first. The tests below patch these offsets, so a change of layout
    // here must be carried into them.
    Bytes b{0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0F, 0x27, 0x64, 0x00,
            0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x88, 0x01, 0x08, 0x00, 0x01, 0x00};
    // An empty text takes four bytes: its length plus two, then its length. The range text has the
    // same form, with 8 and 6 for the six characters of "1-9999".
    for (int i = 0; i < 4; ++i) b.insert(b.end(), {0x02, 0x00, 0x00, 0x00});
    b.insert(b.end(), {0x08, 0x00, 0x06, 0x00});
    for (char c : std::string("1-9999")) b.push_back(static_cast<uint8_t>(c));
    b.insert(b.end(), {0x00, 0x00, 0x00, 0x00});
    return b;
  }
};

TEST_F(DocumentSettingsTest, NewSettingsInBytes) {
  CDocumentSettings settings;
  EXPECT_STREQ(settings.RangeText().GetText(), "1-9999");
  EXPECT_EQ(Written(settings), NewBytes());
  // Of 0x0B080188 only 0x00080188 is stored: the writer drops the bits of the top byte.
  settings.flags = 0x0B080188;
  Bytes masked = Written(settings);
  EXPECT_EQ(Bytes(masked.begin() + 18, masked.begin() + 22), (Bytes{0x88, 0x01, 0x08, 0x00}));
}

TEST_F(DocumentSettingsTest, ReadBackEqualAlsoWithExtensionBlocks) {
  CDocumentSettings settings;
  const uint8_t device[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(settings.DeviceBlock().Resize(5));
  ASSERT_TRUE(settings.DeviceBlock().Fill(device));
  settings.SetValue(3, 0xFFFF);
  settings.Text(2).SetText("third");
  settings.AddName("Alpha");
  settings.AddName("Beta");
  Bytes bytes = Written(settings);
  Bytes extended = bytes;
  // A block of size 1 holding 0x77 goes in before the zero size that ends the record. The reader
  // passes over it, so writing again gives the bytes without it.
  extended.insert(extended.end() - 2, {0x01, 0x00, 0x77});
  for (const Bytes& b : {bytes, extended}) {
    CDocumentSettings read;
    ASSERT_TRUE(ReadFrom(b, read));
    EXPECT_EQ(read.DeviceBlock().GetSize(), 5u);
    EXPECT_EQ(read.GetValue(3), 0xFFFFu);
    EXPECT_STREQ(read.Text(2).GetText(), "third");
    EXPECT_EQ(read.NameCount(), 2);
    EXPECT_EQ(Written(read), bytes);
  }
  CDocumentSettings copy;
  ASSERT_TRUE(copy.CopyFrom(settings));
  EXPECT_EQ(Written(copy), bytes);
}

TEST_F(DocumentSettingsTest, DeviceBlockOfAnotherKindIsSkipped) {
  Bytes bytes = NewBytes();
  bytes[0] = 3;
  // The size must match the two bytes inserted at offset 6, since the reader steps over a block of
  // another kind by this size.
  bytes[2] = 2;
  bytes.insert(bytes.begin() + 6, {0xAB, 0xCD});
  CDocumentSettings read;
  ASSERT_TRUE(ReadFrom(bytes, read));
  EXPECT_EQ(read.DeviceBlock().GetSize(), 0u);
  EXPECT_EQ(Written(read), NewBytes());
}

TEST_F(DocumentSettingsTest, SizesAndCountsPastTheRecordFail) {
  Bytes block = NewBytes();
  // With the next line this makes the size 0x7F0000FF, far more than the record holds. The copy
  // with kind 3 takes the skipping path with the same size.
  block[2] = 0xFF;
  block[5] = 0x7F;
  Bytes names = NewBytes();
  // The name count becomes 0xFFFF although no name follows.
  names[names.size() - 4] = 0xFF;
  names[names.size() - 3] = 0xFF;
  Bytes skipped = block;
  skipped[0] = 3;
  Bytes cut = NewBytes();
  cut.pop_back();
  for (const Bytes& b : {block, names, skipped, cut}) {
    CDocumentSettings read;
    // The 42 set beforehand shows that a failed read leaves the target as it was, even when only
    // the last byte is missing.
    read.SetValue(0, 42);
    EXPECT_FALSE(ReadFrom(b, read));
    EXPECT_EQ(read.GetValue(0), 42u);
  }
}

TEST_F(DocumentSettingsTest, NameList) {
  CNameList list;
  EXPECT_EQ(Written(list), (Bytes{0, 0, 0, 0}));
  list.AddName("One");
  list.AddName("Two");
  Bytes bytes = Written(list);
  CNameList read;
  ASSERT_TRUE(ReadFrom(bytes, read));
  EXPECT_EQ(read.Count(), 2);
  EXPECT_EQ(read.CountAsRead(), 2);
  EXPECT_STREQ(read.First()->NextNamed()->GetName(), "Two");
  CNameList copy;
  copy.CopyFrom(read);
  EXPECT_EQ(Written(copy), bytes);
  Bytes big = bytes;
  // The count now says 255 where two names are stored. The read fails, and the two names from the
  // earlier read stay.
  big[0] = 0xFF;
  EXPECT_FALSE(ReadFrom(big, read));
  EXPECT_EQ(read.Count(), 2);
}

}  // namespace
}  // namespace scx
