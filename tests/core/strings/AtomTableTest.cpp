/*
 * Exercises a table that keeps one counted entry per distinct text and names it by a 32-bit
 * handle, with the bucket in the high half and the slot in the low half. Interning a known text
 * adds a use, and the last release frees the slot and its bytes for the next text of that bucket.
 * Live handles must stay valid while a bucket's pool grows or is compacted, even though the bytes
 * behind them may move. The table is global, so the fixture creates it before each test and frees
 * it afterwards.
 */
#include "core/strings/AtomTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/strings/AtomString.h"
#include "core/strings/DynString.h"
#include "platform/FaultInjection.h"

namespace scx {
namespace {

class AtomTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitAtomTable(), 1); }
  void TearDown() override { FreeAtomTable(); }

  // Distinct texts that all fall into one bucket.
  static std::vector<std::string> TextsInBucket(uint16_t bucket, size_t count, size_t length) {
    std::vector<std::string> texts;
    // Counts upwards and keeps the numbers whose text hashes to the wanted bucket, until enough
    // are found.
    for (uint32_t i = 0; texts.size() < count; ++i) {
      std::string text = std::to_string(i);
      // Pads on the left, so 42 at length 6 becomes "nnnn42". A number already as long as asked is
      // left alone, because the unsigned subtraction would wrap.
      text.insert(0, length > text.size() ? length - text.size() : 0, 'n');
      if (HashAtomText(text.c_str()) == bucket) texts.push_back(text);
    }
    return texts;
  }
};

TEST_F(AtomTableTest, HandlesAreBucketAndSlot) {
  // The empty text owns bucket 0, slot 0, so 0 is a real handle and must not be taken for a
  // failure. 0x00030000 is bucket 3, slot 0, and 0x00150000 is bucket 21, slot 0.
  EXPECT_EQ(InternAtom(""), 0);
  EXPECT_EQ(InternAtom("A"), 0x00030000);
  EXPECT_EQ(InternAtom("ab"), 0x00150000);
  EXPECT_EQ(InternAtom("ab"), 0x00150000);
  EXPECT_EQ(FindAtom("ab"), 0x00150000);
  EXPECT_EQ(FindAtom("zz-absent"), kNoAtom);
  EXPECT_STREQ(GetAtomText(0x00150000), "ab");
  // The length counts the terminator: two letters give 3.
  EXPECT_EQ(GetAtomLength(0x00150000), 3);
  EXPECT_EQ(InternAtom(nullptr), kNoAtom);
  EXPECT_EQ(FindAtom(nullptr), kNoAtom);
}

TEST_F(AtomTableTest, LastReleaseFreesTheSlot) {
  int32_t atom = InternAtom("shared name");
  // Interning twice makes two uses, so the first release keeps the text, the second frees it and a
  // third finds nothing to release.
  ASSERT_EQ(InternAtom("shared name"), atom);
  EXPECT_EQ(ReleaseAtom(atom), 1);
  EXPECT_STREQ(GetAtomText(atom), "shared name");
  EXPECT_EQ(ReleaseAtom(atom), 1);
  EXPECT_STREQ(GetAtomText(atom), "");
  EXPECT_EQ(GetAtomLength(atom), 0);
  EXPECT_EQ(FindAtom("shared name"), kNoAtom);
  EXPECT_EQ(ReleaseAtom(atom), 0);
  EXPECT_EQ(ReleaseAtom(kNoAtom), 0);
  EXPECT_EQ(ReleaseAtom(0x001E0005), 0);  // absent bucket
  EXPECT_STREQ(GetAtomText(0x7FFF0000), "");
}

TEST_F(AtomTableTest, FreedBlockIsReusedInPlaceByAShorterText) {
  // Both texts must share a bucket, since freed space is reused within one. The freed block holds
  // 6 letters and a terminator, enough for 4 and theirs.
  std::string longer = TextsInBucket(7, 1, 6)[0];
  std::string shorter = TextsInBucket(7, 1, 4)[0];
  int32_t first = InternAtom(longer.c_str());
  // Kept for comparing addresses; the text behind it is not read after the release.
  const char* where = GetAtomText(first);
  ASSERT_EQ(ReleaseAtom(first), 1);
  int32_t second = InternAtom(shorter.c_str());
  EXPECT_EQ(GetAtomText(second), where);
  EXPECT_EQ(second, first);  // the freed slot is taken again too
}

TEST_F(AtomTableTest, FreedSlotsAndBlocksAreTakenLowestFirstWhateverTheOrderOfRelease) {
  // Twenty texts fill slots 0 to 19, two more take the freed slots, and the last has to open slot
  // 20.
  std::vector<std::string> texts = TextsInBucket(11, 23, 6);
  std::vector<int32_t> atoms;
  for (size_t i = 0; i < 20; ++i) atoms.push_back(InternAtom(texts[i].c_str()));
  const char* blockOf4 = GetAtomText(atoms[4]);
  const char* blockOf13 = GetAtomText(atoms[13]);
  // The higher slot is released first, so reuse in order of release would pick 13 and fail the
  // check for 4.
  ReleaseAtom(atoms[13]);
  ReleaseAtom(atoms[4]);
  int32_t first = InternAtom(texts[20].c_str());
  EXPECT_EQ(first, atoms[4]);
  EXPECT_EQ(GetAtomText(first), blockOf4);
  int32_t second = InternAtom(texts[21].c_str());
  EXPECT_EQ(second, atoms[13]);
  EXPECT_EQ(GetAtomText(second), blockOf13);
  EXPECT_EQ(InternAtom(texts[22].c_str()) & 0xFFFF, 20);
  EXPECT_EQ(FindAtom(texts[13].c_str()), kNoAtom);
  // The handle that once named texts[13] now names texts[21]: a handle kept past its last release
  // can silently point to another text.
  EXPECT_EQ(FindAtom(texts[21].c_str()), atoms[13]);
}

TEST_F(AtomTableTest, BytesAfterAZeroByteMakeDifferentAtomsInOneBucket) {
  // The hash stops at the first zero byte, so both arrays hash like "w", while comparison covers
  // all four bytes and keeps them apart.
  const char a[] = {'w', 0, 'x', 0};
  const char b[] = {'w', 0, 'y', 0};
  int32_t atomA = InternAtomWithLength(a, 4);
  int32_t atomB = InternAtomWithLength(b, 4);
  EXPECT_NE(atomA, atomB);
  EXPECT_EQ(atomA >> 16, atomB >> 16);
  EXPECT_EQ(atomA >> 16, HashAtomText("w"));
  EXPECT_EQ(GetAtomLength(atomB), 4);
  EXPECT_EQ(std::memcmp(GetAtomText(atomB), b, 4), 0);
  EXPECT_EQ(InternAtomWithLength(a, 4), atomA);
}

TEST_F(AtomTableTest, CompactionKeepsEveryLiveHandle) {
  // A zero-length entry (bucket 0, beside the empty text) has no block; once
  // released, its descriptor takes a new block at the end of the pool, after
  // the blocks of descriptors behind it.
  int32_t zeroLength = InternAtomWithLength("", 0);
  std::vector<std::string> texts = TextsInBucket(0, 24, 5);
  std::vector<int32_t> atoms;
  for (const std::string& t : texts) atoms.push_back(InternAtom(t.c_str()));
  // Releasing every second atom leaves 12 freed blocks of 6 bytes between live ones; a 9-letter
  // text needs 10 bytes with its terminator.
  for (size_t i = 0; i < atoms.size(); i += 2) ReleaseAtom(atoms[i]);
  ReleaseAtom(zeroLength);
  // Longer than every freed block: after the free descriptors without a
  // block are used up, nothing fits until the bucket is compacted.
  std::vector<std::string> longer = TextsInBucket(0, 30, 9);
  std::vector<int32_t> longerAtoms;
  for (const std::string& t : longer) longerAtoms.push_back(InternAtom(t.c_str()));
  // The odd entries were not released, so their handles must still lead to their texts, and their
  // texts to the same handles, after the pool was compacted.
  for (size_t i = 1; i < atoms.size(); i += 2) {
    EXPECT_STREQ(GetAtomText(atoms[i]), texts[i].c_str());
    EXPECT_EQ(FindAtom(texts[i].c_str()), atoms[i]);
  }
  for (size_t i = 0; i < longer.size(); ++i) EXPECT_STREQ(GetAtomText(longerAtoms[i]), longer[i].c_str());
  EXPECT_STREQ(GetAtomText(0), "");
}

TEST_F(AtomTableTest, FullBucketRefusesInsteadOfWrapping) {
  std::vector<std::string> texts = TextsInBucket(5, 3, 8);
  std::vector<int32_t> atoms;
  for (int i = 0; i < 3; ++i) {
    std::string big(30000, static_cast<char>('a' + i));
    // The prefixes were chosen for bucket 5, so all three large texts compete for the same pool.
    big.replace(0, texts[i].size(), texts[i]);
    big[texts[i].size()] = 0;  // the bucket goes by the bytes before the first zero byte
    atoms.push_back(InternAtomWithLength(big.data(), big.size()));
  }
  EXPECT_NE(atoms[0], kNoAtom);
  EXPECT_NE(atoms[1], kNoAtom);
  EXPECT_EQ(atoms[2], kNoAtom);  // 90,000 bytes of text cannot fit one bucket's pool
  EXPECT_EQ(GetAtomLength(atoms[0]), 30000);
  EXPECT_EQ(GetAtomText(atoms[1])[29999], 'b');
  // Cut down to 16 bits, 70,000 would become 4,464 and look like an acceptable length.
  EXPECT_EQ(InternAtomWithLength(std::string(70000, 'x').data(), 70000), kNoAtom);
  // A refusal must leave the table usable for texts that do fit.
  int32_t fine = InternAtom("still fine");
  EXPECT_EQ(FindAtom("still fine"), fine);
}

TEST_F(AtomTableTest, InterningTextFromTheBucketsOwnPoolSurvivesItsGrowth) {
  std::vector<std::string> texts = TextsInBucket(9, 3, 9);  // 30 bytes of the first 32-byte pool
  std::vector<int32_t> atoms;
  for (const std::string& t : texts) atoms.push_back(InternAtom(t.c_str()));
  // The same bytes without the terminator are another atom of that bucket.
  int32_t unterminated = InternAtomWithLength(GetAtomText(atoms[0]), texts[0].size());
  // The source pointer lay inside the pool that had to grow: 30 of its 32 bytes were in use and 9
  // more were needed, so the text had to be preserved across the move.
  ASSERT_NE(unterminated, kNoAtom);
  EXPECT_EQ(std::string(GetAtomText(unterminated), GetAtomLength(unterminated)), texts[0]);

  CAtomString last;
  // SetAtom takes a use of its own, so after the release that follows, this object holds the last
  // one.
  last.SetAtom(atoms[2]);
  ReleaseAtom(atoms[2]);
  last.SetAtom(last.GetAtom());  // its own, last use
  EXPECT_STREQ(last.GetText(), texts[2].c_str());
  // The text passed in belongs to the entry being replaced; dropping the old use before taking the
  // new one would free the bytes while they are still needed.
  last.SetText(last.GetText());
  EXPECT_STREQ(last.GetText(), texts[2].c_str());
}

TEST_F(AtomTableTest, ExhaustedMemoryGivesNone) {
  // Sticky keeps further allocations failing as well, so a second attempt inside the call cannot
  // rescue it.
  platform::ScopedFault fault(platform::Fault::kAllocation, 1, platform::FaultPersistence::kSticky);
  EXPECT_EQ(InternAtom("needs a new bucket"), kNoAtom);
}

TEST_F(AtomTableTest, UseCountStopsAtItsTopInsteadOfWrapping) {
  int32_t atom = InternAtom("popular");
  for (int i = 0; i < 70000; ++i) AddRefAtom(atom);
  // There were 1 + 70,000 uses and there are as many releases, so an exact count would reach zero.
  // A count that has hit its top no longer leads to freeing, and the text stays.
  for (int i = 0; i < 70001; ++i) ReleaseAtom(atom);
  EXPECT_STREQ(GetAtomText(atom), "popular");
}

TEST_F(AtomTableTest, CopiesOfTheText) {
  int32_t atom = InternAtom("abcdef");
  char buffer[16];
  ASSERT_TRUE(CopyAtomText(atom, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "abcdef");
  // Four bytes hold three letters and the terminator.
  ASSERT_TRUE(CopyAtomText(atom, buffer, 4));
  EXPECT_STREQ(buffer, "abc");
  std::strcpy(buffer, "untouched");
  // The none handle leaves the buffer alone, whereas a released atom, tried below, empties it;
  // both answer false.
  EXPECT_FALSE(CopyAtomText(kNoAtom, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "untouched");
  ReleaseAtom(atom);
  EXPECT_FALSE(CopyAtomText(atom, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");

  CDynString s("<");
  EXPECT_TRUE(GetAtomTextInto(InternAtom("name"), s));
  // A failed append must add nothing, or the final text would differ from the three pieces.
  EXPECT_FALSE(GetAtomTextInto(kNoAtom, s));
  s.AppendAtom(InternAtom(">"));
  EXPECT_STREQ(s.GetText(), "<name>");
}

TEST_F(AtomTableTest, AtomStringPairsCountTheirUses) {
  CAtomString a;
  a.SetText("style");
  CAtomString b;
  // Assign and the copy constructor each add a use, so the text outlives the release of a and b.
  b.Assign(a);
  CAtomString c(a);
  a.Release();
  b.Release();
  EXPECT_STREQ(c.GetText(), "style");
  // Assigning an object to itself while it holds the last use must not free the text in between.
  c.Assign(c);
  EXPECT_STREQ(c.GetText(), "style");
  c.Release();
  EXPECT_EQ(FindAtom("style"), kNoAtom);

  CAtomString none;
  // An empty text becomes no atom here, whereas SetText turns it into the valid handle 0.
  none.SetTextOrNone("");
  EXPECT_EQ(none.GetAtom(), kNoAtom);
  none.SetText("");
  EXPECT_EQ(none.GetAtom(), 0);
  none.SetText(nullptr);
  EXPECT_EQ(none.GetAtom(), kNoAtom);

  CAtomString source;
  source.SetText("copied");
  CAtomString target;
  source.CopyTo(target);
  source.Release();
  EXPECT_STREQ(target.GetText(), "copied");
}

}  // namespace
}  // namespace scx
