/*
 * Builds object indexes of a chosen size inside an object file, reads them back and checks page
 * shapes, positions and key order. WriteIndex does the writing: it leaves the file at kPath in the
 * test's memory file system and keeps shape and rootPosition for the assertions. The tests that
 * read an index back call it first, then open a second CObjectFile on the same path, load the
 * index and look the ids up. The last two tests write no file and use a CObjectIndex directly.
 */
#include "storage/ObjectIndex.h"

#include <gtest/gtest.h>

#include <vector>

#include "storage/ObjectFile.h"
#include "storage/ObjectFileTestSupport.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::kPath;
using testing::ObjectFileTest;

// Shared by the ids WriteIndex inserts, so they differ in the high part alone and arrive in
// ascending order under either key order.
constexpr uint32_t kLow = 0x5F5E1000;

// An index of n ids (one low part, highs 1 to n) written after a header
// record, each naming a record position of its own.
class ObjectIndexTest : public ObjectFileTest {
 public:
  // A failed ASSERT in here returns from this method alone; the calling test runs on.
  void WriteIndex(uint32_t n, bool current) {
    CObjectFile file(new CWin32File(kPath), true, current);
    ASSERT_EQ(file.BeginWrite(), FileStatus::kDone);
    // The root's position is known only once the pages are written, so the first header names
    // none; the current format writes it again below.
    ASSERT_EQ(file.WriteHeaderRecord(CObjectFile::kNoPosition), FileStatus::kDone);
    CObjectIndex& index = file.WriteIndex();
    ASSERT_EQ(index.EnsureRoot(), FileStatus::kDone);
    for (uint32_t i = 1; i <= n; ++i) {
      FileStatus status = FileStatus::kDone;
      index.Insert(CObjectId{kLow, static_cast<uint16_t>(i)}, 10 + i, 0, status);
      ASSERT_EQ(status, FileStatus::kDone);
    }
    ShapeOf(*index.Root(), shape);
    ASSERT_EQ(index.Write(), FileStatus::kDone);
    if (current) {
      rootPosition = index.RootPosition();
      ASSERT_EQ(file.WriteHeaderRecord(rootPosition), FileStatus::kDone);
      // The root is written after its children, so each child lies at a lower position.
      for (const CObjectIndex::Page* child : index.Root()->children) EXPECT_LT(child->position, rootPosition);
    }
    ASSERT_EQ(file.FlushWrites(), FileStatus::kDone);
  }
  // Entry counts of the root, then of its children.
  static void ShapeOf(const CObjectIndex::Page& root, std::vector<size_t>& out) {
    out.push_back(root.entries.size());
    for (const CObjectIndex::Page* child : root.children) out.push_back(child->entries.size());
  }

  std::vector<size_t> shape;
  uint32_t rootPosition = CObjectFile::kNoPosition;
};

// The left child holds highs 1 to 127, 128 moves up into the root, and 129 to 256 are the 128
// entries on the right.
TEST_F(ObjectIndexTest, FullRootSplitsInto127And128) {
  WriteIndex(256, true);
  EXPECT_EQ(shape, (std::vector<size_t>{1, 127, 128}));
  CObjectFile file(new CWin32File(kPath), true, true);
  ASSERT_EQ(file.OpenForRead(0), FileStatus::kDone);
  ASSERT_EQ(file.LoadObjectIndex(), FileStatus::kDone);
  const CObjectIndex::Page* root = file.ReadIndex().Root();
  ASSERT_EQ(root->entries.size(), 1u);
  EXPECT_EQ(root->entries[0].id.high, 128);
  ASSERT_EQ(file.ReadRecordAt(rootPosition), FileStatus::kDone);
  EXPECT_EQ(file.CurrentRecord().type, CObjectIndex::kRootInnerType);
  // Every id is found, each page read once.
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 1; i <= 256; ++i) {
      EXPECT_EQ(file.ReadIndex().Find(CObjectId{kLow, static_cast<uint16_t>(i)}), 10 + i);
    }
  }
  // The root and its two children: the second pass reads no page again.
  EXPECT_EQ(file.ReadIndex().PagesRead(), 3u);
  EXPECT_EQ(file.ReadIndex().Find(CObjectId{kLow, 300}), CObjectFile::kNoPosition);
  EXPECT_EQ(file.ReadIndex().Find(CObjectId{kLow + 1, 1}), CObjectFile::kNoPosition);
}

// Left alone, the right child would reach 383 - 128 = 255 entries. Sharing evens out the 127 + 255
// = 382 entries to 191 on each side, with no third child.
TEST_F(ObjectIndexTest, FullChildHandsEntriesToItsSibling) {
  WriteIndex(383, true);
  EXPECT_EQ(shape, (std::vector<size_t>{1, 191, 191}));
}

TEST_F(ObjectIndexTest, Format10PagesAreWrittenInPlaceAndReadBack) {
  WriteIndex(1000, false);
  Bytes bytes = Contents();
  // The root stays the first page, after the 71-byte header record.
  ASSERT_GT(bytes.size(), 71u + 26);
  EXPECT_EQ(testing::Slice(bytes, 71, 4), (Bytes{'O', 'N', 'd', 'x'}));
  // What follows the header record is a whole number of pages, each 26 bytes plus the fixed body
  // size.
  EXPECT_EQ((bytes.size() - 71) % (26 + CObjectIndex::kOldPageBodySize), 0u);
  CObjectFile file(new CWin32File(kPath), true, true);
  ASSERT_EQ(file.OpenForRead(0), FileStatus::kDone);
  ASSERT_EQ(file.LoadObjectIndex(), FileStatus::kDone);
  for (uint32_t i = 1; i <= 1000; ++i) {
    ASSERT_EQ(file.ReadIndex().Find(CObjectId{kLow, static_cast<uint16_t>(i)}), 10 + i) << i;
  }
  EXPECT_EQ(file.ReadIndex().PagesRead(), (bytes.size() - 71) / (26 + CObjectIndex::kOldPageBodySize));
}

// The current format compares the low part first, so 1 < 2 puts a ahead. The old one compares the
// high part first, so b with 1 comes before a with 2.
TEST_F(ObjectIndexTest, KeyOrderFollowsTheFormat) {
  const CObjectId a{1, 2};
  const CObjectId b{2, 1};
  CObjectFile file(new CWin32File(kPath), true, true);
  CObjectIndex current(file, kCurrentFormat);
  CObjectIndex old(file, CObjectFile::kOldFormat);
  EXPECT_TRUE(current.Less(a, b));
  EXPECT_FALSE(current.Less(b, a));
  EXPECT_TRUE(old.Less(b, a));
  EXPECT_FALSE(old.Less(a, b));
}

TEST_F(ObjectIndexTest, InsertingAnIdAgainAnswersTheEarlierEntry) {
  CObjectFile file(new CWin32File(kPath), true, true);
  CObjectIndex index(file, kCurrentFormat);
  FileStatus status = FileStatus::kDone;
  CObjectIndex::Replaced first = index.Insert(CObjectId{kLow, 1}, 100, 4, status);
  EXPECT_EQ(first.position, CObjectFile::kNoPosition);
  EXPECT_EQ(first.version, 0u);
  CObjectIndex::Replaced second = index.Insert(CObjectId{kLow, 1}, 200, 5, status);
  EXPECT_EQ(second.position, 100u);
  EXPECT_EQ(second.version, 4u);
  // The second insert overwrote the entry's position and added no duplicate.
  ASSERT_EQ(index.Root()->entries.size(), 1u);
  EXPECT_EQ(index.Root()->entries[0].position, 200u);
}

}  // namespace
}  // namespace scx
