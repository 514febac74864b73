/*
 * Checks the bytes in which a version manager stores its history, and what reading such bytes does
 * to a manager. Expected blocks are built by hand with the Put helpers, while Written and ReadInto
 * carry bytes between a manager and an in-memory stream. The fixed clock and the fixed user name
 * make a new document's block predictable to the byte. Several tests patch that block by index, so
 * the layout in NewDocumentRecords and those indexes have to change together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/history/StoredVersion.h"
#include "document/history/VersionEditorEntry.h"
#include "document/history/VersionManager.h"
#include "platform/Clock.h"
#include "storage/FileStatus.h"
#include "support/ByteStream.h"

namespace scx {
namespace {

using testing::ByteStream;

constexpr uint32_t kT = 0x5F5E1000;

class PreferenceSite : public CVersionSite {
 public:
  const char* UserName() override { return "Ann"; }
  const char* UserInitials() override { return "AL"; }
};

void Put(std::vector<uint8_t>& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
}
// Appends the characters without the closing zero; the caller writes the length words in front.
void Put(std::vector<uint8_t>& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }
// Lowest byte first: 0x5F5E1000 becomes 00 10 5E 5F.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The block of a new document at time T by "Ann" ("AL"), without its end word.
std::vector<uint8_t> NewDocumentRecords() {
  std::vector<uint8_t> b;
  // The version counter 2 at byte 0 and the record count 1 at byte 4; tests patch both places.
  Put(b, {0x02, 0, 0, 0, 0x01, 0});
  Put(b, "UVer");
  // The record length 0x39 is 57, counted from byte 12 to the record's last byte, 68. The name's
  // outer length 0x12 is 18: two bytes for the inner length 0x10 and 16 characters.
  Put(b, {0x39, 0, 0x02, 0, 0, 0, 0x12, 0, 0x10, 0});
  Put(b, "Original Version");
  Put(b, {0x05, 0, 0x03, 0});
  Put(b, "Ann");
  PutU32(b, kT);
  PutU32(b, kT);
  // The editor count 0 lands at byte 55 and the initials count 1 at byte 57, where the damage test
  // patches them.
  Put(b, {0, 0, 0, 0, 0, 0, 0x01, 0, 0x04, 0, 0x02, 0});
  Put(b, "AL");
  Put(b, {0, 0, 0, 0});
  return b;
}

std::vector<uint8_t> Written(CVersionManager& manager, uint32_t limit = kNewestVersion) {
  ByteStream stream;
  EXPECT_EQ(manager.WriteHistoryBlock(stream, limit), kStreamOk);
  return stream.WriteBody();
}

bool ReadInto(CVersionManager& manager, const std::vector<uint8_t>& bytes) {
  ByteStream stream;
  stream.OpenBody(bytes);
  return manager.ReadHistoryBlock(stream);
}

// Tests create their managers as locals, so those are gone before the site whose address they were
// given.
class HistoryBlockTest : public ::testing::Test {
 protected:
  PreferenceSite site;
  platform::ScopedClock clock{[] { return int64_t{kT}; }};
};

TEST_F(HistoryBlockTest, NewDocumentWritesItsFirstVersion) {
  CVersionManager manager(&site);
  ASSERT_EQ(manager.CountStoredVersions(), 1u);
  CStoredVersion* first = manager.GetLatestVersion();
  EXPECT_EQ(first->versionNumber, 2u);
  EXPECT_STREQ(first->GetName(), "Original Version");
  EXPECT_EQ(first->creationTime, kT);
  EXPECT_EQ(first->revisionTime, kT);
  std::vector<uint8_t> expected = NewDocumentRecords();
  Put(expected, {0, 0});
  EXPECT_EQ(Written(manager), expected);
}

TEST_F(HistoryBlockTest, ReadsBackEqualAndSkipsWhatItDoesNotKnow) {
  CVersionManager source(&site);
  CStoredVersion* draft = source.NewStoredVersion("Draft");
  auto* editor = new CVersionEditorEntry;
  editor->name.SetText("Bob");
  editor->initials.SetText("BB");
  editor->value = 7;
  // The editor adds a second set of initials behind the author's own, which is why the count read
  // back is 2 and index 1 gives "BB".
  draft->Editors().Append(editor);
  draft->SetAuthor("Cy", "CC");
  draft->revisionCount = 4;
  std::vector<uint8_t> bytes = Written(source);

  CVersionManager copy;
  ASSERT_TRUE(ReadInto(copy, bytes));
  EXPECT_EQ(copy.VersionCounter(), 3u);
  EXPECT_EQ(copy.CountStoredVersions(), 2u);
  CStoredVersion* read = copy.FindVersion(3);
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->GetAuthor(), "Cy");
  EXPECT_EQ(read->CountInitials(), 2u);
  EXPECT_STREQ(read->InitialsAt(1), "BB");
  EXPECT_EQ(read->revisionCount, 4u);
  EXPECT_EQ(Written(copy), bytes);

  // A record of another tag, and blocks after the last record.
  std::vector<uint8_t> extended = NewDocumentRecords();
  // Two records are announced now. The foreign one holds three bytes, and the block after it two;
  // neither comes back when the history is written again.
  extended[4] = 2;
  Put(extended, "Othr");
  Put(extended, {3, 0, 9, 9, 9});
  Put(extended, {2, 0, 0xAA, 0xBB, 0, 0});
  CVersionManager other;
  ASSERT_TRUE(ReadInto(other, extended));
  std::vector<uint8_t> plain = NewDocumentRecords();
  Put(plain, {0, 0});
  EXPECT_EQ(Written(other), plain);
  EXPECT_STREQ(other.GetLatestVersion()->GetAuthor(), "Ann");
  // Read versions keep a use until the reader goes.
  other.ReleaseReadUses();
  EXPECT_EQ(other.CountStoredVersions(), 1u);
}

TEST_F(HistoryBlockTest, VersionLimitWritesTheLimitAndOlderVersions) {
  CVersionManager manager(&site);
  manager.NewStoredVersion("Draft");
  manager.NewStoredVersion("Final");
  // Of versions 2, 3 and 4 the last is left out, and the counter is written as 3 too, not as the
  // manager's own 4.
  std::vector<uint8_t> limited = Written(manager, 3);
  CVersionManager read;
  ASSERT_TRUE(ReadInto(read, limited));
  EXPECT_EQ(read.VersionCounter(), 3u);
  EXPECT_EQ(read.CountStoredVersions(), 2u);
  EXPECT_EQ(read.FindVersion(4), nullptr);
  EXPECT_EQ(limited[0], 3);
}

TEST_F(HistoryBlockTest, CounterBelowANumberReadIsRaised) {
  std::vector<uint8_t> bytes = NewDocumentRecords();
  // The record still holds version 2. Keeping the counter at 1 would hand out number 2 a second
  // time.
  bytes[0] = 1;
  Put(bytes, {0, 0});
  CVersionManager manager(&site);
  ASSERT_TRUE(ReadInto(manager, bytes));
  EXPECT_EQ(manager.VersionCounter(), 2u);
  EXPECT_EQ(manager.NewStoredVersion("Next")->versionNumber, 3u);
}

TEST_F(HistoryBlockTest, DamagedBlocksFailAndKeepTheHistory) {
  std::vector<uint8_t> good = NewDocumentRecords();
  Put(good, {0, 0});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // With 71 bytes in all, the cuts fall in the counter, in the tag, before the name's characters,
  // after the initials and inside the end word.
  for (size_t cut : {size_t{3}, size_t{8}, size_t{20}, good.size() - 6, good.size() - 1}) {
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))});
  }
  // A record length shorter than its fields.
  std::vector<uint8_t> shortLength = good;
  // Claims 32 bytes where the fields take 57.
  shortLength[10] = 0x20;
  cases.push_back({"short length", shortLength});
  // An initials count the record cannot hold.
  std::vector<uint8_t> manyInitials = good;
  // Byte 71 - 14 = 57, the low byte of the initials count.
  manyInitials[good.size() - 14] = 0x40;
  cases.push_back({"initials count", manyInitials});
  // An editor count the record cannot hold.
  std::vector<uint8_t> manyEditors = good;
  manyEditors[good.size() - 16] = 0x05;
  cases.push_back({"editor count", manyEditors});
  // A foreign record longer than the block.
  std::vector<uint8_t> foreign = {2, 0, 0, 0, 1, 0};
  Put(foreign, "Othr");
  Put(foreign, {0xFF, 0x7F, 1, 2});
  cases.push_back({"foreign length", foreign});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVersionManager manager(&site);
    // Gives the manager versions 2 and 3, so a failed read that had replaced or cleared part of
    // the history would show in the counts.
    manager.NewStoredVersion("Kept");
    EXPECT_FALSE(ReadInto(manager, c.bytes));
    EXPECT_EQ(manager.CountStoredVersions(), 2u);
    EXPECT_EQ(manager.VersionCounter(), 3u);
  }
}

TEST_F(HistoryBlockTest, HistoryTooLargeForTheBodyFailsTheWrite) {
  CVersionManager manager(&site);
  // Each record fits a 16-bit length, but the two names together take 80,000 bytes. The stream
  // must stay empty, without a first record left behind.
  std::string longName(40000, 'n');
  manager.NewStoredVersion(longName.c_str());
  manager.NewStoredVersion(longName.c_str());
  ByteStream stream;
  EXPECT_EQ(manager.WriteHistoryBlock(stream), static_cast<uint16_t>(FileStatus::kFailed));
  EXPECT_TRUE(stream.WriteBody().empty());
  // One record past 65,535 bytes cannot carry its length either.
  CVersionManager single(&site);
  std::string longer(65000, 'm');
  std::string author(600, 'a');
  single.NewStoredVersion(longer.c_str())->SetAuthor(author.c_str(), "AA");
  ByteStream second;
  EXPECT_EQ(single.WriteHistoryBlock(second), static_cast<uint16_t>(FileStatus::kFailed));
}

}  // namespace
}  // namespace scx
