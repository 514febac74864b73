/*
 * Checks the exact bytes CObjectFile writes and what it makes of them when reading. Some tests
 * save a note and compare the header record, index pages and offsets with literal bytes, in the
 * current format and in format 10. The packing tests call PackZeroRuns and UnpackZeroRuns on plain
 * buffers, without a stream. The field tests write a single record through FieldBytesTest::BodyOf,
 * and several then open a second CObjectFile on the same path. Reading goes in a fixed order
 * there: OpenForRead, ReadRecordAt, then the fields in the order they were written.
 */
#include "storage/ObjectFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "storage/ObjectFileTestSupport.h"
#include "storage/Win32File.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::kPath;
using testing::kRootId;
using testing::Note;
using testing::NoteOf;
using testing::ObjectFileTest;
using testing::Reader;
using testing::Slice;
using testing::U32At;

TEST_F(ObjectFileTest, HeaderRecordOfTheCurrentFormat) {
  CObjRef root = MakeNote(kRootId, 7);
  ASSERT_EQ(Save(root, true), FileStatus::kDone);
  Bytes bytes = Contents();
  ASSERT_GE(bytes.size(), 75u);
  // The tag SCX7, followed by zeros up to offset 18.
  Bytes expected = {0x53, 0x43, 0x58, 0x37};
  expected.resize(18, 0);
  // The body size at 26 is 0x2D, or 45, and 30 + 45 gives the record's 75 bytes. From 30 come the
  // words 0x0701, 15, 0x06EE, 0x0701 and 15, then the root id with low half 0x5F5E1000 and high
  // half 1.
  Bytes rest = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x00, 0x00, 0x00, 0x01, 0x07,
                0x0F, 0x00, 0xEE, 0x06, 0x01, 0x07, 0x0F, 0x00, 0x00, 0x10, 0x5E, 0x5F, 0x01, 0x00};
  expected.insert(expected.end(), rest.begin(), rest.end());
  // Stops at 46 because the index position there depends on the size of the note's record.
  EXPECT_EQ(Slice(bytes, 0, 46), expected);
  // The index position names the root page, written last.
  uint32_t rootPage = U32At(bytes, 46);
  // L = 0x17 is 23: two bytes for N and 21 for the name. With L itself the field takes 25 bytes
  // and ends the record at 75.
  Bytes tail = {0x17, 0x00, 0x15, 0x00};
  for (char c : std::string("Scrivex Text File/API")) tail.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(Slice(bytes, 50, 25), tail);
  // Ends the test before the next line would decode a word outside the buffer.
  ASSERT_LT(rootPage, bytes.size());
  EXPECT_EQ(DecodeU16(bytes.data() + rootPage), 0xFFFB);
  root.Release();
}

TEST_F(ObjectFileTest, IndexPositionStaysUnsetUntilTheIndexIsWritten) {
  // The root's record fails (a body past the limit, unannounced): the save
  // stops before the index and the header record keeps -1.
  CObjRef root = MakeNote(kRootId, 7);
  NoteOf(root)->rawBody.assign(CObjectFile::kBodyLimit + 1, 1);
  EXPECT_EQ(Save(root, true), FileStatus::kFailed);
  Bytes bytes = Contents();
  // Just the header record is there: the failed record has left no bytes behind.
  ASSERT_EQ(bytes.size(), 75u);
  EXPECT_EQ(Slice(bytes, 46, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  root.Release();
}

TEST_F(ObjectFileTest, HeaderRecordAndIndexPagesOfFormat10) {
  CObjRef root = MakeNote(kRootId, 7);
  ASSERT_EQ(Save(root, false), FileStatus::kDone);
  Bytes bytes = Contents();
  ASSERT_GE(bytes.size(), 71u + 26 + 3576);
  // The body is four bytes shorter than the 45 of the current format, because it has no index
  // position. The name therefore starts at 46, and the record ends at 30 + 41 = 71.
  EXPECT_EQ(U32At(bytes, 26), 41u);
  EXPECT_EQ(Slice(bytes, 30, 16),
            (Bytes{0x00, 0x07, 0x0A, 0x00, 0xEE, 0x06, 0x00, 0x07, 0x0A, 0x00, 0x00, 0x10, 0x5E, 0x5F, 0x01, 0x00}));
  EXPECT_EQ(Slice(bytes, 46, 4), (Bytes{0x17, 0x00, 0x15, 0x00}));
  // The root page comes first, with a 26-byte header and 3,576 body bytes.
  EXPECT_EQ(Slice(bytes, 71, 4), (Bytes{'O', 'N', 'd', 'x'}));
  // In the 26-byte header the body size is the last field, at offset 22.
  EXPECT_EQ(U32At(bytes, 71 + 22), 3576u);
  EXPECT_EQ(DecodeU16(bytes.data() + 71 + 26), 1u);
  // The note's record follows, with the tag and the old header.
  EXPECT_EQ(Slice(bytes, 71 + 26 + 3576, 4), (Bytes{'N', 'o', 't', 'e'}));
  root.Release();
}

TEST_F(ObjectFileTest, EmptyIndexRootPage) {
  CObjectFile file(new CWin32File(kPath), true, true);
  ASSERT_EQ(file.BeginWrite(), FileStatus::kDone);
  // An empty root reference still gives a complete stream: the header record and a root page
  // without entries.
  ASSERT_EQ(file.WriteDocument(1, CObjRef()), FileStatus::kDone);
  Bytes bytes = Contents();
  ASSERT_EQ(bytes.size(), 75u + 14);
  EXPECT_EQ(U32At(bytes, 46), 75u);
  // The body is packed into its last byte: 0x03 stands for four zeros, which are the entry count
  // and the stamp count, a word each.
  EXPECT_EQ(Slice(bytes, 75, 14), (Bytes{0xFB, 0xFF, 0x95, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x03}));
}

TEST(ObjectFilePackingTest, ZeroRunsPackAsTheFormatSays) {
  struct Case {
    Bytes body;
    Bytes packed;  // empty: stays unpacked
  };
  Bytes hundredZeros(100, 0);
  Bytes literals;
  for (int i = 1; i <= 70; ++i) literals.push_back(static_cast<uint8_t>(i));
  // The top two bits of a control byte choose its form. 0x3F and 0x23 are 64 and 36 zeros. 0x50 is
  // three zeros and one literal, 0x88 one zero and nine literals, 0xC1 two literals. Packing has
  // to save space: {1, 2, 3} would need a control byte and grow to four, and 70 literals would
  // need two control bytes.
  const Case cases[] = {
      {hundredZeros, {0x3F, 0x23}},
      {{'A', 0, 0, 0, 'B'}, {0xC0, 'A', 0x50, 'B'}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7}, {0x09, 0xC1, 7, 7}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0}, {0x88, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x01}},
      {{1, 2, 3}, {}},
      {literals, {}},
  };
  for (const Case& c : cases) {
    Bytes out;
    bool packed = CObjectFile::PackZeroRuns(c.body, out);
    EXPECT_EQ(packed, !c.packed.empty());
    if (!packed) continue;
    EXPECT_EQ(out, c.packed);
    Bytes back;
    ASSERT_TRUE(CObjectFile::UnpackZeroRuns(out, back));
    EXPECT_EQ(back, c.body);
  }
}

// Bodies of short runs of zeros and literals, as records mostly are, come
// back byte for byte, also into a buffer that held a longer body before.
TEST(ObjectFilePackingTest, MixedShortRunsComeBackWhole) {
  // A fixed seed gives the same bodies on each run, so a failing round can be repeated.
  std::mt19937 random(2026);
  Bytes back(4096, 0xFF);
  for (int round = 0; round < 500; ++round) {
    Bytes body;
    const size_t size = 1 + random() % 300;
    while (body.size() < size) {
      // Runs of 0 to 11 zeros alternate with 0 to 11 literals. The literals are 1 to 255, so they
      // never lengthen a run of zeros.
      body.insert(body.end(), random() % 12, 0);
      for (size_t n = random() % 12; n > 0; --n) body.push_back(static_cast<uint8_t>(1 + random() % 255));
    }
    Bytes packed;
    // A body that packing would not shorten is left as it is, and there is nothing to unpack.
    if (!CObjectFile::PackZeroRuns(body, packed)) continue;
    ASSERT_TRUE(CObjectFile::UnpackZeroRuns(packed, back)) << round;
    ASSERT_EQ(back, body) << round;
  }
}

TEST(ObjectFilePackingTest, DamagedPackedBodiesFail) {
  Bytes out;
  // A control byte promising more literals than remain.
  EXPECT_FALSE(CObjectFile::UnpackZeroRuns(Bytes{0xC3, 1, 2}, out));
  // 0x47 means one zero and then eight literals, and none of them follows.
  EXPECT_FALSE(CObjectFile::UnpackZeroRuns(Bytes{0x47}, out));
  // Unpacking past the body limit: 1,021 runs of 64 zeros make 65,344 bytes.
  Bytes big(1021, 0x3F);
  EXPECT_FALSE(CObjectFile::UnpackZeroRuns(big, out));
  // One run fewer gives 1,020 * 64 = 65,280 bytes, exactly the limit, which is still accepted.
  big.resize(1020);
  ASSERT_TRUE(CObjectFile::UnpackZeroRuns(big, out));
  EXPECT_EQ(out.size(), 65280u);
}

// Writes one record of fields and answers its stored body.
class FieldBytesTest : public ObjectFileTest {
 protected:
  // Runs the given function between the start and the end of a single record, then cuts the body
  // out of the stored stream. The stream stays at kPath, so a test can read the same record back
  // afterwards.
  template <typename Fields>
  Bytes BodyOf(Fields&& fields) {
    CObjectFile file(new CWin32File(kPath), true, true);
    EXPECT_EQ(file.BeginWrite(), FileStatus::kDone);
    CRecordHeader header;
    header.type = 300;
    // The 0 announces no size in advance; the body's size is known at EndRecord.
    EXPECT_EQ(file.BeginRecordAt(header, 0), FileStatus::kDone);
    fields(file);
    EXPECT_EQ(file.EndRecord(false), 0);
    // Written bytes have to be flushed before Contents is asked for them, as the file is still
    // open here.
    EXPECT_EQ(file.FlushWrites(), FileStatus::kDone);
    Bytes bytes = Contents();
    // The first record of a stream has the 30-byte header.
    return bytes.size() >= 30 ? Slice(bytes, 30, bytes.size() - 30) : Bytes{};
  }
};

TEST_F(FieldBytesTest, TextAtomAndIdEncodings) {
  // 'a', U+0100, 'b' as an atom pair with its exact 16-bit form.
  const uint16_t wide[] = {'a', 0x100, 'b', 0};
  int32_t first = InternAtom("a?b");
  int32_t second = InternAtomWithLength(wide, sizeof wide);
  // The field comes from the 16-bit form, so no '?' is stored. After 'a' a zero byte switches to
  // 16-bit units, 0x0100 follows as 00 01, a zero unit switches back, and 'b' is one byte again.
  // That makes 7 bytes, so L = 9, while N counts 3 characters.
  EXPECT_EQ(BodyOf([&](CObjectFile& f) { f.WriteAtomStringPair(first, second); }),
            (Bytes{0x09, 0x00, 0x03, 0x00, 0x61, 0x00, 0x00, 0x01, 0x00, 0x00, 0x62}));
  // The euro sign of 1252 in the mixed form.
  EXPECT_EQ(BodyOf([](CObjectFile& f) { f.WriteString("\x80"); }), (Bytes{0x05, 0x00, 0x01, 0x00, 0x00, 0xAC, 0x20}));
  EXPECT_EQ(BodyOf([](CObjectFile& f) { f.WriteString("abc"); }), (Bytes{0x05, 0x00, 0x03, 0x00, 'a', 'b', 'c'}));
  // No atom is stored like an empty string: L covers N alone, and N is 0.
  EXPECT_EQ(BodyOf([](CObjectFile& f) { f.WriteAtomString(kNoAtom); }), (Bytes{0x02, 0x00, 0x00, 0x00}));
  // An id with the same low half as its base takes one byte here. With another low half, 0xFF
  // comes first and the full six bytes follow.
  EXPECT_EQ(BodyOf([](CObjectFile& f) {
              f.WriteRelativeObjectId(CObjectId{5, 3}, CObjectId{5, 2});
              f.WriteRelativeObjectId(CObjectId{6, 3}, CObjectId{5, 2});
            }),
            (Bytes{0x00, 0xFF, 6, 0, 0, 0, 3, 0}));
  ReleaseAtom(first);
  ReleaseAtom(second);
}

TEST_F(FieldBytesTest, TextFieldsReadBack) {
  const uint16_t wide[] = {'a', 0x100, 'b', 0};
  int32_t first = InternAtom("a?b");
  int32_t second = InternAtomWithLength(wide, sizeof wide);
  BodyOf([&](CObjectFile& f) {
    f.WriteAtomStringPair(first, second);
    f.WriteString("\x80 and plain");
    f.WriteAtomString(kNoAtom);
    f.WriteString("");
  });
  CObjectFile file(new CWin32File(kPath), true, true);
  ASSERT_EQ(file.OpenForRead(0), FileStatus::kDone);
  ASSERT_EQ(file.ReadRecordAt(0), FileStatus::kDone);
  int32_t a = kNoAtom;
  int32_t b = kNoAtom;
  ASSERT_TRUE(file.ReadAtomStringPair(a, b));
  EXPECT_NE(a, kNoAtom);
  // Interning gives equal text the same atom, so the 16-bit form can be compared by number.
  EXPECT_EQ(b, second);
  char text[32];
  ASSERT_TRUE(file.ReadStringLimited(text, sizeof text));
  EXPECT_STREQ(text, "\x80 and plain");
  int32_t none = 0;
  ASSERT_TRUE(file.ReadAtomString(none));
  EXPECT_EQ(none, kNoAtom);
  std::unique_ptr<char[]> empty;
  ASSERT_TRUE(file.ReadStringAlloc(empty));
  // An empty string is answered with a null pointer and not with an empty array, though the read
  // itself succeeds.
  EXPECT_EQ(empty, nullptr);
  // BodyOf wrote no closing 0, and the end of the body serves in its place.
  EXPECT_TRUE(file.SkipExtensionBlocks());
  // Reading handed out references of its own, so four atoms are released: two read and two
  // interned above.
  ReleaseAtom(a);
  ReleaseAtom(b);
  ReleaseAtom(first);
  ReleaseAtom(second);
}

TEST_F(FieldBytesTest, TextStopsAtItsCharacterCountAndAtTheRoom) {
  // N = 3 over 6 stored bytes; the room of 3 keeps 2 bytes and the zero.
  const Bytes field = {0x08, 0x00, 0x03, 0x00, 'a', 'b', 'c', 'd', 'e', 'f'};
  BodyOf([&](CObjectFile& f) {
    f.WriteBytes(field.data(), field.size());
    f.WriteBytes(field.data(), field.size());
  });
  CObjectFile file(new CWin32File(kPath), true, true);
  ASSERT_EQ(file.OpenForRead(0), FileStatus::kDone);
  ASSERT_EQ(file.ReadRecordAt(0), FileStatus::kDone);
  char text[8];
  ASSERT_TRUE(file.ReadStringLimited(text, sizeof text));
  EXPECT_STREQ(text, "abc");
  char small[3];
  ASSERT_TRUE(file.ReadStringLimited(small, sizeof small));
  EXPECT_STREQ(small, "ab");
  // Both reads stepped over the whole field by L, 2 + 8 bytes each, though they kept fewer
  // characters than were stored.
  EXPECT_EQ(file.ReadBody().Remaining(), 0u);
}

TEST_F(FieldBytesTest, TextInItsOwnFramingReadsInPieces) {
  const uint16_t wide[] = {'a', 0x100, 'b'};
  CCodePage* unicode = GetCodePageObject(1200, 0);
  ASSERT_NE(unicode, nullptr);
  Bytes body = BodyOf([&](CObjectFile& f) {
    // Code page 1200 is little-endian UTF-16. The size is that of the mixed form, 7 bytes, and not
    // the 6 bytes passed in.
    EXPECT_EQ(f.TextFieldSize(reinterpret_cast<const char*>(wide), sizeof wide, unicode), 7u);
    f.WriteText(reinterpret_cast<const char*>(wide), sizeof wide, unicode);
    f.WriteText("plain", 5, nullptr);
  });
  // There is no L or N in this framing, so the reader has to know each text's stored size from
  // elsewhere.
  EXPECT_EQ(body, (Bytes{0x61, 0x00, 0x00, 0x01, 0x00, 0x00, 0x62, 'p', 'l', 'a', 'i', 'n'}));
  CObjectFile file(new CWin32File(kPath), true, true);
  ASSERT_EQ(file.OpenForRead(0), FileStatus::kDone);
  ASSERT_EQ(file.ReadRecordAt(0), FileStatus::kDone);
  // The mixed text in two pieces: the mode goes from one to the next.
  bool wideMode = false;
  uint16_t out16[8] = {};
  char out8[8] = {};
  size_t bytes8 = 0, chars16 = 0;
  bool lost = false;
  // The 4 stored bytes are 'a', the switch and 0x0100. The piece ends among 16-bit units, so
  // wideMode comes back true and must be passed on. U+0100 has no 8-bit form here, which sets
  // lost.
  ASSERT_TRUE(file.ReadText(out8, &bytes8, out16, &chars16, 4, &lost, nullptr, wideMode));
  EXPECT_TRUE(wideMode);
  ASSERT_EQ(chars16, 2u);
  EXPECT_EQ(out16[1], 0x100);
  EXPECT_TRUE(lost);
  // The 3 remaining bytes are the zero unit that switches back and 'b'. Started with wideMode
  // false, the same bytes would be taken differently.
  ASSERT_TRUE(file.ReadText(out8, &bytes8, out16, &chars16, 3, &lost, nullptr, wideMode));
  EXPECT_FALSE(wideMode);
  ASSERT_EQ(chars16, 1u);
  EXPECT_EQ(out16[0], 'b');
  EXPECT_EQ(std::string(out8, bytes8), "b");
  // Plain text is answered in place.
  const char* text = file.ReadTextToWorkBuffer(5, &bytes8, &lost, nullptr, wideMode);
  ASSERT_NE(text, nullptr);
  // The length comes from bytes8, since text lying in the body has no closing zero of its own.
  EXPECT_EQ(std::string(text, bytes8), "plain");
  // The body is used up, so asking for one more byte gives null.
  EXPECT_EQ(file.ReadTextToWorkBuffer(1, &bytes8, &lost, nullptr, wideMode), nullptr);
}

TEST_F(FieldBytesTest, ShortStringFieldsMakeTheRecordUnreadable) {
  // L = 1; L - 2 past the body.
  for (const Bytes& body : {Bytes{0x01, 0x00, 0x01, 0x00, 'x'}, Bytes{0x09, 0x00, 0x02, 0x00, 'x', 'y'}}) {
    BodyOf([&](CObjectFile& f) { f.WriteBytes(body.data(), body.size()); });
    CObjectFile file(new CWin32File(kPath), true, true);
    ASSERT_EQ(file.OpenForRead(0), FileStatus::kDone);
    ASSERT_EQ(file.ReadRecordAt(0), FileStatus::kDone);
    int32_t atom = 0;
    EXPECT_FALSE(file.ReadAtomString(atom));
    // A failed read still sets the atom, so the caller has nothing to release.
    EXPECT_EQ(atom, kNoAtom);
    // The failure is also kept on the file, so a caller can read several fields and ask once at
    // the end.
    EXPECT_TRUE(file.ReadFailed());
  }
}

TEST_F(FieldBytesTest, ExtensionBlocksEndAtTheirZeroOrAtTheBodysEnd) {
  struct Case {
    Bytes body;
    bool readable;
  };
  // A block is a word with its size and then that many bytes. In the first case the word 2 covers
  // 1 and 2, the word 0 ends the list and 9 is left for the next field. In the last one even the
  // size word is cut in half.
  const Case cases[] = {
      {{2, 0, 1, 2, 0, 0, 9}, true},  // a block, the end; a field may follow
      {{2, 0, 1, 2}, true},           // the body ends without the closing 0
      {{}, true},
      {{5, 0, 1, 2}, false},  // a block past the body
      {{2, 0, 1}, false},
      {{2}, false},
  };
  for (const Case& c : cases) {
    BodyOf([&](CObjectFile& f) { f.WriteBytes(c.body.data(), c.body.size()); });
    CObjectFile file(new CWin32File(kPath), true, true);
    ASSERT_EQ(file.OpenForRead(0), FileStatus::kDone);
    ASSERT_EQ(file.ReadRecordAt(0), FileStatus::kDone);
    EXPECT_EQ(file.SkipExtensionBlocks(), c.readable) << c.body.size();
  }
}

TEST_F(FieldBytesTest, BodiesPassingTheLimitFail) {
  CObjectFile file(new CWin32File(kPath), true, true);
  ASSERT_EQ(file.BeginWrite(), FileStatus::kDone);
  CRecordHeader header;
  header.type = 300;
  // Unannounced: fails and writes nothing.
  ASSERT_EQ(file.BeginRecordAt(header, 0), FileStatus::kDone);
  Bytes big(CObjectFile::kBodyLimit + 1, 1);
  file.WriteBytes(big.data(), big.size());
  // EndRecord answers 1 for the failure. The same file then takes the next record, so a failed
  // record does not spoil the ones after it.
  EXPECT_EQ(file.EndRecord(true), 1);
  // Announced but written short of its size.
  ASSERT_EQ(file.BeginRecordAt(header, static_cast<uint32_t>(big.size() + 10)), FileStatus::kDone);
  // The announced size is ten bytes more than is written. A current-format record this large is
  // refused and not padded.
  file.WriteBytesDirect(big.data(), big.size());
  EXPECT_EQ(file.EndRecord(true), 1);
  // Announced and written whole.
  ASSERT_EQ(file.BeginRecordAt(header, static_cast<uint32_t>(big.size())), FileStatus::kDone);
  file.WriteBytesDirect(big.data(), big.size());
  EXPECT_EQ(file.EndRecord(true), 0);
}

TEST_F(ObjectFileTest, OldBodiesShorterThanAnnouncedArePadded) {
  // The last argument is false, which gives the old format with its 26-byte record header.
  CObjectFile file(new CWin32File(kPath), true, false);
  ASSERT_EQ(file.BeginWrite(), FileStatus::kDone);
  CRecordHeader header;
  header.type = RecordTag("Pad ");
  ASSERT_EQ(file.BeginRecordInPlace(header, 100, 10), FileStatus::kDone);
  // Two of the ten announced bytes are written; EndRecord has to supply the other eight as zeros.
  file.WriteU16(0xABCD);
  ASSERT_EQ(file.EndRecord(true), 0);
  ASSERT_EQ(file.FlushWrites(), FileStatus::kDone);
  Bytes bytes = Contents();
  ASSERT_EQ(bytes.size(), 100u + 26 + 10);
  // The record starts at 100 and its size field at 100 + 22. It keeps the announced 10 and not the
  // 2 bytes written, so the body at 126 must really have that length.
  EXPECT_EQ(U32At(bytes, 122), 10u);
  EXPECT_EQ(Slice(bytes, 126, 10), (Bytes{0xCD, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace scx
