// The container library through its exported interface, as a client uses it:
// the bytes of written files, round trips, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "CMApi.h"
#include "public_container/ContainerTest.h"
#include "support/ContainerFiles.h"
#include "support/HostHandlers.h"

namespace {

using host::Bytes;
using host::ContainerFileTest;
using host::Describe;
using host::NewValueWith;
using host::ReadAll;

// Reads the closed file from its end: the last 24 bytes are the label, the label gives the TOC's
// offset and size, and the TOC's own values must agree with both. The data and global names in
// front of the TOC are checked last.
TEST_F(ContainerFileTest, NewContainerEndsInLabelAfterPaddedToc) {
  host::Attachment a{Path("new.cnt")};
  CMContainer c = Create(a);
  ASSERT_NE(c, nullptr);
  CMObject o = CMNewObject(c);
  // Client objects are numbered from 65536, and names registered later take their IDs from the
  // same sequence. Many tests here look objects up by such fixed numbers, so the order of creation
  // calls matters.
  EXPECT_EQ(CMGetObjectID(o), 65536u);
  // Three bytes fit inside a TOC entry, while the twenty bytes of the next value have to go into
  // the file's data area. The test needs one value of each kind.
  NewValueWith(c, o, "Short", "Bytes", "abc");
  NewValueWith(c, o, "Long", "Bytes", "twenty bytes of data");
  CMErrorNbr error = 0;
  CMWCloseContainer(&error, c);
  EXPECT_EQ(error, kCMNoError);

  Bytes file = host::ReadFile(a.path);
  ASSERT_GE(file.size(), 24u);
  const uint8_t* l = &file[file.size() - 24];
  EXPECT_EQ(0, std::memcmp(l, host::kMagic, 8));
  host::Label label = host::LabelOf(file);
  EXPECT_EQ(label.flags & 0x0101, 0x0101);
  EXPECT_EQ(label.blockSizeKB, 1);
  EXPECT_EQ(label.major, 2);
  EXPECT_EQ(label.minor, 0);
  EXPECT_EQ(label.tocOffset % 4, 0u);
  EXPECT_EQ(label.tocSize % 4, 0u);
  // No gap is allowed between the TOC and the label, so offset, size and the 24 label bytes add up
  // to the file size.
  EXPECT_EQ(label.tocOffset + label.tocSize + 24, file.size());

  host::Toc toc = host::ParseToc(file);
  ASSERT_FALSE(toc.codes.empty());
  EXPECT_EQ(toc.codes.front(), 1);
  // The TOC ends on a multiple of 4 with an end-of-block code and 0xFF filler.
  size_t last = toc.raw.size();
  while (last > 0 && toc.raw[last - 1] == 0xFF) --last;
  // The end-of-block code is expected only if filler was trimmed off. Entries that happen to end
  // on a multiple of 4 need neither.
  if (last != toc.raw.size()) { EXPECT_EQ(toc.raw[last - 1], 24); }

  // The 3-byte value lies in the TOC as a 3-byte immediate, code 12.
  auto it = std::find(toc.raw.begin(), toc.raw.end(), 12);
  // The search runs over raw bytes, not parsed entries, so it relies on no earlier byte of the TOC
  // being 12. A different sample can shift offsets and sizes and so move the match.
  ASSERT_NE(it, toc.raw.end());
  EXPECT_EQ(std::string(it + 1, it + 4), "abc");

  // The TOC and container values point at the TOC and the whole file.
  bool sawToc = false, sawContainer = false;
  for (const host::TocValue& v : toc.values) {
    // Object 1 holds the values that describe the file itself; those of client objects are
    // skipped.
    if (v.object != 1) continue;
    if (v.property == 4) {
      sawToc = true;
      EXPECT_EQ(v.segments, (std::vector<host::Segment>{{false, label.tocOffset, label.tocSize}}));
    }
    if (v.property == 5) {
      sawContainer = true;
      // The segment starts at 0 and includes the TOC and the label, so its length is known only
      // once the whole layout is settled.
      EXPECT_EQ(v.segments, (std::vector<host::Segment>{{false, 0, static_cast<uint32_t>(file.size())}}));
    }
    // Three names were registered after the object: the next ID is 65540.
    if (v.property == 2) { EXPECT_EQ(v.segments[0], (host::Segment{true, 65540, 4})); }
  }
  EXPECT_TRUE(sawToc);
  EXPECT_TRUE(sawContainer);
  // Global names of client types and properties follow the data, zero-terminated and in
  // name order; 0xFF fills up to the TOC's multiple of 4.
  std::string all(file.begin(), file.end());
  // The explicit length 6 keeps the terminating zero in the search string, so a longer name
  // starting with the same letters would not match.
  size_t bytes = all.find(std::string("Bytes\0", 6));
  size_t shortName = all.find(std::string("Short\0", 6));
  ASSERT_NE(bytes, std::string::npos);
  ASSERT_NE(shortName, std::string::npos);
  EXPECT_LT(bytes, shortName);
  // "Short" sorts after "Bytes" and "Long", so the data ends behind its five letters and zero.
  size_t dataEnd = shortName + 6;
  // Without a remainder the filler loop below would run zero times and prove nothing.
  ASSERT_NE(dataEnd % 4, 0u) << "the sample should need filler";
  // Rounds up to a multiple of 4. The 20 value bytes and names of 6, 5 and 6 bytes end at 37, so
  // the TOC starts at 40 after three filler bytes.
  EXPECT_EQ(label.tocOffset, (dataEnd + 3) / 4 * 4);
  for (size_t i = dataEnd; i < label.tocOffset; ++i) EXPECT_EQ(file[i], 0xFF);
}

// Pins the format byte for byte, so a change in entry order, choice of codes or padding shows up
// even if the library could still read its own output.
TEST_F(ContainerFileTest, SmallContainerHasExactlyTheseBytes) {
  host::Attachment a{Path("golden.cnt")};
  CMContainer c = Create(a);
  CMObject o = CMNewObject(c);
  // The property is registered before the type, which gives them 65537 and 65538. Swapping the two
  // calls would change the expected bytes.
  CMProperty p = CMRegisterProperty(c, "Pr");
  CMType t = CMRegisterType(c, "T");
  CMWriteValueData(CMNewValue(o, p, t), const_cast<char*>("abc"), 0, 3);
  CMErrorNbr error = 0;
  CMWCloseContainer(&error, c);
  ASSERT_EQ(error, kCMNoError);

  // clang-format off
  const Bytes expected = {
      // The names "Pr" and "T" (objects 65537, 65538), then filler to 8.
      'P', 'r', 0, 'T', 0, 0xFF, 0xFF, 0xFF,
      // TOC at 8. Object 1: seed 65539, generation 1.
      0x01, 1, 0, 0, 0, 2, 0, 0, 0, 19, 0, 0, 0,
      0x04, 1, 0, 0, 0,
      0x0D, 0x03, 0x00, 0x01, 0x00,
      // Min seed 65536.
      0x02, 3, 0, 0, 0, 19, 0, 0, 0,
      0x0D, 0x00, 0x00, 0x01, 0x00,
      // The TOC itself: offset 8, size 152.
      0x02, 4, 0, 0, 0, 19, 0, 0, 0,
      0x05, 8, 0, 0, 0, 152, 0, 0, 0,
      // The whole container: 0 to 184.
      0x02, 5, 0, 0, 0, 19, 0, 0, 0,
      0x05, 0, 0, 0, 0, 184, 0, 0, 0,
      // No deleted bytes.
      0x02, 6, 0, 0, 0, 19, 0, 0, 0,
      0x0D, 0, 0, 0, 0,
      // Object 65536, property 65537, type 65538: "abc" immediate.
      0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00,
      0x0C, 'a', 'b', 'c', 0,
      // Property 65537's name under 24, type 21: 3 bytes at 0.
      0x01, 0x01, 0x00, 0x01, 0x00, 24, 0, 0, 0, 21, 0, 0, 0,
      0x05, 0, 0, 0, 0, 3, 0, 0, 0,
      // Type 65538's name under 23: 2 bytes at 3.
      0x01, 0x02, 0x00, 0x01, 0x00, 23, 0, 0, 0, 21, 0, 0, 0,
      0x05, 3, 0, 0, 0, 2, 0, 0, 0,
      // 149 bytes of entries end at 152 with an end of block.
      0x18, 0xFF, 0xFF,
      // Label.
      0xA4, 0x43, 0x4D, 0xA5, 0x48, 0x64, 0x72, 0xD7, 0x01, 0x01, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00,
      8, 0, 0, 0, 152, 0, 0, 0,
  };
  // clang-format on
  ASSERT_EQ(expected.size(), 184u);
  // The parts add up to 184: 8 bytes of names and filler, 152 of TOC and 24 of label.
  EXPECT_EQ(host::ReadFile(a.path), expected);
}

// Each value takes 18 bytes of TOC, 13 for the object entry and 5 for the immediate, so 200 of
// them need about 3600 bytes and spread over several 1024-byte blocks.
TEST_F(ContainerFileTest, TocBlocksEndWithCodeAndFillerWhenAnEntryDoesNotFit) {
  host::Attachment a{Path("blocks.cnt")};
  CMContainer c = Create(a);
  CMProperty p = CMRegisterProperty(c, "P");
  CMType t = CMRegisterType(c, "T");
  for (int i = 0; i < 200; ++i) {
    CMValue v = CMNewValue(CMNewObject(c), p, t);
    CMWriteValueData(v, const_cast<char*>("xy"), 0, 2);
  }
  CMCloseContainer(c);
  host::Toc toc = host::ParseToc(host::ReadFile(a.path));
  // More than 2048 bytes means at least two blocks that are followed by another, so the loop below
  // has something to check.
  ASSERT_GT(toc.raw.size(), 2048u);
  // Every block but the last is cut where the next entry would not fit.
  for (size_t block = 0; block + 1024 < toc.raw.size(); block += 1024) {
    // Starts at the block's last byte and walks back over the filler to the end-of-block code.
    size_t i = block + 1023;
    while (toc.raw[i] == 0xFF) --i;
    EXPECT_EQ(toc.raw[i], 24) << "block at " << block;
    // An object entry is 13 bytes long. With the end code at position 1012 it would have ended at
    // 1025 and did not fit; at 1011 it would have ended at exactly 1024, and the block was closed
    // too early.
    EXPECT_GT(i - block + 13, 1024u) << "an entry would have fitted";
  }
  // Code 11 is the 2-byte immediate, so every "xy" must appear once, with none lost or doubled at
  // a block boundary.
  EXPECT_EQ(std::count(toc.codes.begin(), toc.codes.end(), 11), 200);
}

// Follows one reference from the key handed to the client, through the list stored in the file, to
// the object found after reopening.
TEST_F(ContainerFileTest, ReferenceKeyIsTheObjectIdInFileOrder) {
  host::Attachment a{Path("refs.cnt")};
  CMContainer c = Create(a);
  CMObject holder = CMNewObject(c);
  // Objects are created until the ID reaches 70000, or 0x00011170, whose bytes differ enough to
  // show a wrong byte order.
  CMObject target = nullptr;
  while (!target || CMGetObjectID(target) < 70000) target = CMNewObject(c);
  // Holds only while IDs are given out without gaps and nothing else is registered during the
  // loop.
  ASSERT_EQ(CMGetObjectID(target), 70000u);
  NewValueWith(c, target, "Data", "Bytes", "target");  // an object without values is not stored
  CMValue v = NewValueWith(c, holder, "Links", "Refs", "");
  CMReference key = {};
  CMErrorNbr error = 0;
  // The call fills the caller's array and returns that same array, so the comparison is between
  // pointers, not contents.
  ASSERT_EQ(CMWNewReference(&error, v, target, key), key);
  EXPECT_EQ(error, kCMNoError);
  EXPECT_EQ(Bytes(key, key + 4), (Bytes{0x70, 0x11, 0x01, 0x00}));
  // Creating the reference does not put the key into the value's data; the client writes it there
  // itself and reads it back from there after reopening.
  CMWriteValueData(v, key, 0, 4);
  CMCloseContainer(c);

  host::Toc toc = host::ParseToc(host::ReadFile(a.path));
  Bytes file = host::ReadFile(a.path);
  bool found = false;
  for (const host::TocValue& tv : toc.values) {
    // A nonzero references field is the ID of another object, whose value holds this value's
    // reference list.
    if (tv.object != 65536 || tv.references == 0) continue;
    for (const host::TocValue& list : toc.values) {
      if (list.object != tv.references) continue;
      ASSERT_EQ(list.property, 31u);
      ASSERT_EQ(list.type, 32u);
      ASSERT_EQ(list.segments.size(), 1u);
      const host::Segment& s = list.segments[0];
      // One reference takes eight bytes, a four-byte key and a four-byte object ID. Here both
      // halves are the same because the key is the ID.
      ASSERT_EQ(s.length, 8u);
      EXPECT_EQ(Bytes(file.begin() + s.offset, file.begin() + s.offset + 8),
                (Bytes{0x70, 0x11, 0x01, 0x00, 0x70, 0x11, 0x01, 0x00}));
      found = true;
    }
  }
  // The checks above sit inside nested conditions; without this flag the test would pass if no
  // list had been stored at all.
  EXPECT_TRUE(found);

  CMContainer r = Open(a);
  ASSERT_NE(r, nullptr);
  CMValue back = CMUseValue(CMGetObject(r, 65536), CMRegisterProperty(r, "Links"), CMRegisterType(r, "Refs"));
  ASSERT_NE(back, nullptr);
  CMReference stored = {};
  ASSERT_EQ(CMReadValueData(back, stored, 0, 4), 4u);
  // The key is resolved through the value that holds it, using the bytes read from the file and
  // not the array from before the close.
  EXPECT_EQ(CMGetObjectID(CMGetReferencedObject(back, stored)), 70000u);
  EXPECT_EQ(CMCountReferences(back), 1u);
  CMCloseContainer(r);
}

// Builds one container with as many kinds of value as possible, compares its description before
// closing and after reopening, then compares the stored entries before and after an update in
// place.
TEST_F(ContainerFileTest, ReopenedContainerHoldsWhatWasWritten) {
  host::Attachment a{Path("round.cnt")};
  CMContainer c = Create(a);
  CMObject first = CMNewObject(c);
  CMObject second = CMNewObject(c);
  CMObject third = CMNewObject(c);
  NewValueWith(c, first, "Title", "Text", "A title");
  NewValueWith(c, first, "Title", "Other", "xy");
  CMValue body = NewValueWith(c, second, "Body", "Text", std::string(3000, 'b'));
  CMInsertValueData(body, const_cast<char*>("INSERTED"), 1000, 8);  // three file segments
  // The insertion left segments of 1000, 8 and 2000 bytes. Cutting bytes 10 to 19 out of the first
  // splits it into 10 and 980, which makes four in all.
  CMDeleteValueData(body, 10, 10);
  // The value is written and then emptied, because a value that never got data is reported at
  // close, as EmptyValueIsReportedWhenWritten shows.
  CMValue empty = NewValueWith(c, second, "Flag", "Bytes", "z");
  CMDeleteValueData(empty, 0, 1);  // an empty immediate
  CMValue later = NewValueWith(c, third, "Later", "Text", "gen 7");
  CMSetValueGeneration(later, 7);
  CMValue links = NewValueWith(c, third, "Links", "Refs", "");
  // The library fills in k1, while k2 is a key chosen by the client; both kinds have to survive
  // the round trip.
  CMReference k1 = {}, k2 = {'k', 'e', 'y', '2'};
  CMNewReference(links, first, k1);
  CMSetReference(links, second, k2);
  CMWriteValueData(links, k1, 0, 4);
  CMWriteValueData(links, k2, 4, 4);
  CMType base = CMRegisterType(c, "Base");
  EXPECT_EQ(CMAddBaseType(CMRegisterType(c, "Text"), base), 1u);
  // Taken while the container is still open, since its handles are not usable after the close.
  std::string before = Describe(c);
  CMErrorNbr error = 0;
  CMWCloseContainer(&error, c);
  ASSERT_EQ(error, kCMNoError);
  host::Toc written = host::ParseToc(host::ReadFile(a.path));

  CMContainer r = Open(a, &error);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(Describe(r), before);
  CMCloseContainer(r);

  // Rewriting the TOC in place keeps every client value's entries as they were.
  r = Open(a, &error, 4);
  ASSERT_NE(r, nullptr) << error;
  CMCloseContainer(r);
  host::Toc rewritten = host::ParseToc(host::ReadFile(a.path));
  // Drops object 1, whose values describe the TOC, the file and the ID seed and not the client's
  // data.
  auto clientValues = [](const host::Toc& t) {
    std::vector<host::TocValue> out;
    for (const host::TocValue& v : t.values)
      if (v.object != 1) out.push_back(v);
    return out;
  };
  EXPECT_EQ(clientValues(rewritten), clientValues(written));
  for (const host::TocValue& v : written.values) {
    // Object 65537 also holds the emptied flag, so the segment count picks out the body, which
    // must still have its four pieces.
    if (v.object == 65537 && v.segments.size() > 1) { EXPECT_EQ(v.segments.size(), 4u); }
  }
}

// Each value is edited so that it ends in a different storage form. The bytes are checked through
// the library first, then the segments in the file.
TEST_F(ContainerFileTest, ValueBytesFollowEditsAcrossImmediateAndFileData) {
  host::Attachment a{Path("edits.cnt")};
  CMContainer c = Create(a);
  CMObject o = CMNewObject(c);
  CMValue grow = NewValueWith(c, o, "Grow", "T", "abc");
  // The value grows from 3 to 5 bytes, one more than an immediate can hold, so it has to move into
  // file data.
  CMWriteValueData(grow, const_cast<char*>("de"), 3, 2);
  CMValue shift = NewValueWith(c, o, "Shift", "T", "AD");
  // Two bytes inserted between "A" and "D" give exactly 4, the largest size that stays immediate.
  CMInsertValueData(shift, const_cast<char*>("BC"), 1, 2);
  CMValue cut = NewValueWith(c, o, "Cut", "T", "0123456789abcdefghijKLMNOPQRST");
  // Removes bytes 10 to 19 from the middle of 30, which leaves two separate runs of 10 without
  // moving any data.
  CMDeleteValueData(cut, 10, 10);
  CMValue over = NewValueWith(c, o, "Over", "T", "0123456789");
  // Starts at 8 in a 10-byte value: two bytes are overwritten and the third extends it to 11.
  CMWriteValueData(over, const_cast<char*>("XYZ"), 8, 3);
  // Cleared so that the check two lines further on sees reports from the read alone.
  host::state.reports.clear();
  char byte;
  // Offset 5 is the end of the value. Reading there gives 0 bytes and counts as an ordinary end,
  // not an error.
  EXPECT_EQ(CMReadValueData(grow, &byte, 5, 1), 0u);
  EXPECT_TRUE(host::state.reports.empty());
  CMCloseContainer(c);

  CMContainer r = Open(a);
  CMObject back = CMGetObject(r, 65536);
  auto data = [&](const char* property) {
    return ReadAll(CMUseValue(back, CMRegisterProperty(r, property), CMRegisterType(r, "T")));
  };
  EXPECT_EQ(data("Grow"), "abcde");
  EXPECT_EQ(data("Shift"), "ABCD");
  EXPECT_EQ(data("Cut"), "0123456789KLMNOPQRST");
  EXPECT_EQ(data("Over"), "01234567XYZ");
  CMCloseContainer(r);

  host::Toc toc = host::ParseToc(host::ReadFile(a.path));
  // The map sorts by property ID, and the properties were registered in the order Grow, Shift,
  // Cut, Over, so the shapes come out in that order.
  std::map<uint32_t, std::vector<host::Segment>> byProperty;
  for (const host::TocValue& v : toc.values)
    if (v.object == 65536) byProperty[v.property] = v.segments;
  std::vector<std::vector<host::Segment>> shapes;
  for (auto& [property, segments] : byProperty) shapes.push_back(segments);
  ASSERT_EQ(shapes.size(), 4u);
  // Grow: 5 bytes of file data; Shift: a 4-byte immediate; Cut: two 10-byte segments.
  EXPECT_FALSE(shapes[0][0].immediate);
  EXPECT_EQ(shapes[0][0].length, 5u);
  // An immediate keeps its bytes in the segment's 32-bit field, lowest byte first: "ABCD" is
  // 0x44434241.
  EXPECT_EQ(shapes[1], (std::vector<host::Segment>{{true, 'A' | 'B' << 8 | 'C' << 16 | uint32_t('D') << 24, 4}}));
  ASSERT_EQ(shapes[2].size(), 2u);
  EXPECT_EQ(shapes[2][0].length, 10u);
  EXPECT_EQ(shapes[2][1].length, 10u);
}

// Starts from one sound file and changes one thing per case, so that the reported code can be
// traced to that change.
TEST_F(ContainerFileTest, LabelIsFoundAndCheckedBeforeTheToc) {
  host::Attachment good{Path("good.cnt")};
  CMContainer c = Create(good);
  NewValueWith(c, CMNewObject(c), "P", "T", "payload");
  CMCloseContainer(c);
  const Bytes file = host::ReadFile(good.path);

  struct Case {
    const char* name;
    Bytes bytes;
    CMErrorNbr reported;  // 0: opens
  };
  Bytes appended = file;
  // The label is no longer the last 24 bytes of the file, yet the container must still open.
  appended.insert(appended.end(), 100, 0x5A);
  Bytes badMagic = file;
  // Flipping every bit changes the byte whatever it was before.
  badMagic[file.size() - 24] ^= 0xFF;
  Bytes alternate = file;
  std::copy(host::kMagicAlternate, host::kMagicAlternate + 8, alternate.end() - 24);
  // Label fields are addressed from the end of the file. The major version is at byte 12 of 24 and
  // the minor at byte 14, hence 12 and 10 bytes before the end.
  auto withVersion = [&](uint16_t major, uint16_t minor) {
    Bytes b = file;
    host::Put16(b, b.size() - 12, major);
    host::Put16(b, b.size() - 10, minor);
    return b;
  };
  Bytes zeroBlock = file;
  // The block size is at byte 10 of the label. Zero is refused for version 2 but has no effect in
  // a version 1 label, which the next case checks.
  host::Put16(zeroBlock, zeroBlock.size() - 14, 0);
  Bytes version1ZeroBlock = withVersion(1, 0);
  host::Put16(version1ZeroBlock, version1ZeroBlock.size() - 14, 0);
  Bytes tocPastEnd = file;
  // Replaces the TOC size with the size of the whole file. As the TOC starts after some data, its
  // end then lies past the file's.
  host::Put32(tocPastEnd, tocPastEnd.size() - 4, static_cast<uint32_t>(file.size()));
  host::TocBuilder shortTocValue;
  host::TocObjectEntries(shortTocValue);
  Bytes tocSizeDiffers = host::MakeContainerFile({}, shortTocValue, -4);

  // clang-format off
  const Case cases[] = {
      {"as written", file, 0},
      {"100 bytes appended", appended, 0},
      {"second magic form", alternate, 0},
      {"version 2.1", withVersion(2, 1), 0},
      {"version 1.x ignores the block size", version1ZeroBlock, 0},
      {"shorter than a label", Bytes(file.begin(), file.begin() + 23), 12},
      {"bad magic", badMagic, 12},
      {"version 2.2", withVersion(2, 2), 13},
      {"version 3.0", withVersion(3, 0), 13},
      {"block size 0", zeroBlock, 13},
      {"TOC reaches past the file", tocPastEnd, 14},
      {"TOC value shorter than the label says", tocSizeDiffers, 65},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Without this, reports[0] could still be the report of an earlier case.
    host::state.reports.clear();
    host::Attachment a{Path("case.cnt")};
    host::WriteFile(a.path, k.bytes);
    CMErrorNbr error = 0;
    CMContainer r = Open(a, &error);
    if (k.reported == 0) {
      ASSERT_NE(r, nullptr) << "reported " << (Codes().empty() ? 0 : Codes()[0]);
      EXPECT_EQ(error, kCMNoError);
      CMObject o = CMGetObject(r, 65536);
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(ReadAll(CMUseValue(o, CMRegisterProperty(r, "P"), CMRegisterType(r, "T"))), "payload");
      CMCloseContainer(r);
    } else {
      EXPECT_EQ(r, nullptr);
      ASSERT_FALSE(host::state.reports.empty());
      // Only the first report is compared, as it names the cause; later ones are ignored.
      EXPECT_EQ(host::state.reports[0].code, k.reported);
      // Bad labels are left to the library; the rest reach the guarded call.
      EXPECT_EQ(error, k.reported == 12 ? kCMNoError : k.reported);
      if (k.reported == 13) { EXPECT_EQ(host::state.reports[0].inserts[0], host::kTypeName); }
    }
    // Holds for refused files as well: an open that fails has to close the stream it opened.
    EXPECT_EQ(host::state.openStreams, 0);
  }
}

TEST_F(ContainerFileTest, OpeningWithTheWritingBitKeepsTheFile) {
  host::Attachment a{Path("kept.cnt")};
  CMContainer c = Create(a);
  NewValueWith(c, CMNewObject(c), "P", "T", "payload");
  CMCloseContainer(c);
  const Bytes file = host::ReadFile(a.path);
  // Bit 2 would have the stream opened "wb+", emptying the file: it opens for reading.
  CMErrorNbr error = 0;
  CMContainer r = Open(a, &error, 2);
  ASSERT_NE(r, nullptr) << error;
  CMContainerModeFlags mode = 0;
  CMGetContainerInfo(r, nullptr, nullptr, nullptr, nullptr, &mode);
  // The reported mode is that of plain reading, so the writing bit was dropped and not merely
  // ignored when the stream was opened.
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(ReadAll(CMUseValue(CMGetObject(r, 65536), CMRegisterProperty(r, "P"), CMRegisterType(r, "T"))), "payload");
  CMCloseContainer(r);
  EXPECT_EQ(host::ReadFile(a.path), file);
}

// A TOC builder case: what the entries after the TOC object are, and what the
// open reports.
struct DamagedToc {
  const char* name;
  // Appends entries behind those of the TOC object. The lambdas in the table capture nothing,
  // which is what lets them convert to a plain function pointer.
  void (*entries)(host::TocBuilder&);
  CMErrorNbr reported;
  // The next ID to give out, which must lie above every object ID in use; cases that define 70000
  // pass 70001. Some cases keep the default although their objects reach it, and rely on their own
  // code being reported before 54.
  uint32_t seed = 65536;
};

// clang-format off
const DamagedToc kDamagedTocs[] = {
    {"plain", [](host::TocBuilder&) {}, 0},
    {"property defined after its use",
     [](host::TocBuilder& t) {
       // Code 1 starts a value and takes object, property and type. Here 70000 is used as a
       // property before any entry has defined it.
       t.Entry(1, {65536, 70000, 19});
       // Code 12 is a 3-byte immediate; 0x00636261 holds "abc" with the first letter in the lowest
       // byte.
       t.Entry(12, {0x00636261});
       t.Entry(1, {70000, 24, 21});
       // Offset 0 and length 3 select the "ab" and its zero that the test places in the data area,
       // which makes a valid name.
       t.Entry(5, {0, 3});
     },
     0,
     70001},
    // Defined by values of their own but not by a name: deleting those
    // values would leave the IDs undefined in the next file written.
    {"property without a name",
     [](host::TocBuilder& t) {
       t.Entry(1, {65536, 70000, 19});
       t.Entry(12, {0x00636261});
       // Object 70000 exists but has a value under property 2 where its name, under 24, would be
       // needed.
       t.Entry(1, {70000, 2, 19});
       t.Entry(12, {0x00636261});
     },
     21,
     70001},
    {"type without a name",
     [](host::TocBuilder& t) {
       // The same fault as in the case above, with 70000 in the type position of the entry.
       t.Entry(1, {65536, 2, 70000});
       t.Entry(12, {0x00636261});
       t.Entry(1, {70000, 2, 19});
       t.Entry(12, {0x00636261});
     },
     21,
     70001},
    // The next TOC would name these too, without them.
    {"references object only under the dynamic property",
     [](host::TocBuilder& t) {
       t.Entry(1, {65536, 2, 19});
       // Code 15 comes between a value's entry and its data and gives the ID of the object that
       // holds its reference list.
       t.Entry(15, {70000});
       t.Entry(12, {0x00636261});
       // The list is under property 25; a well-formed one has property 31 and type 32, as
       // ReferenceKeyIsTheObjectIdInFileOrder checks.
       t.Entry(1, {70000, 25, 32});
       t.Entry(9, {});
     },
     21,
     70001},
    {"references object below the client IDs",
     [](host::TocBuilder& t) {
       // The list is well formed and only its ID is wrong, 100 being below the first client ID of
       // 65536.
       t.Entry(1, {100, 31, 32});
       t.Entry(9, {});
       t.Entry(1, {65536, 2, 19});
       t.Entry(15, {100});
       t.Entry(12, {0x00636261});
     },
     21,
     65537},
    {"references object of two values",
     [](host::TocBuilder& t) {
       t.Entry(1, {65536, 2, 19});
       t.Entry(15, {70000});
       t.Entry(12, {0x00636261});
       t.Entry(1, {65537, 2, 19});
       // A second value names the same list object. A list belongs to a single value, so the file
       // is refused although the list itself is defined further down.
       t.Entry(15, {70000});
       t.Entry(12, {0x00636261});
       t.Entry(1, {70000, 31, 32});
       t.Entry(9, {});
     },
     21,
     70001},
    {"code 0", [](host::TocBuilder& t) { t.bytes.push_back(0); }, 124},
    {"code 30", [](host::TocBuilder& t) { t.bytes.push_back(30); }, 124},
    {"reserved code", [](host::TocBuilder& t) { t.Entry(16, {0}); }, 127},
    {"long segment", [](host::TocBuilder& t) { t.Entry(7, {0, 0, 0}); }, 128},
    {"entry past its block",
     [](host::TocBuilder& t) {
       while (t.bytes.size() < 1020) t.bytes.push_back(0xFF);
       t.bytes.push_back(1);  // an object entry needs 12 more bytes, 3 remain
       // These three bytes fill the block to 1024, so the entry after them starts cleanly in the
       // next block and the cut-off entry is the only fault.
       t.bytes.insert(t.bytes.end(), {0, 0, 0});
       t.Entry(4, {1});
     },
     125},
    {"segment past the end",
     [](host::TocBuilder& t) {
       t.Entry(1, {65536, 2, 19});
       // The file is far shorter than 100000 bytes, so the segment runs past its end.
       t.Entry(5, {0, 100000});
     },
     20},
    {"property never defined",
     [](host::TocBuilder& t) {
       t.Entry(1, {65536, 70000, 19});
       t.Entry(12, {0x00636261});
     },
     21},
    {"references object never defined",
     [](host::TocBuilder& t) {
       t.Entry(1, {65536, 2, 19});
       t.Entry(15, {80000});
       t.Entry(12, {0x00636261});
     },
     21},
    {"type used as a property",
     [](host::TocBuilder& t) {
       // 19 is used as a type throughout the table; here it is also in the property position.
       t.Entry(1, {65536, 19, 19});
       t.Entry(12, {0x00636261});
     },
     16},
    {"name without its zero",
     [](host::TocBuilder& t) {
       t.Entry(1, {70000, 24, 21});
       // Length 2 covers "ab" but not the zero behind it. The accepted case above uses the same
       // bytes with length 3.
       t.Entry(5, {0, 2});
     },
     32},
    {"object ID 0",
     [](host::TocBuilder& t) {
       t.Entry(1, {0, 2, 19});
       t.Entry(9, {});
     },
     107},
    {"seed below an object",
     [](host::TocBuilder& t) {
       // The ID is above the default seed of 65536, so new objects could in time be given an ID
       // that is already in use.
       t.Entry(1, {70000, 2, 19});
       t.Entry(12, {0x00636261});
     },
     54},
    {"seed at a standard object", [](host::TocBuilder&) {}, 54, 20},
};
// clang-format on

TEST_F(ContainerFileTest, DamagedTocIsRefusedWithItsCode) {
  for (const DamagedToc& k : kDamagedTocs) {
    SCOPED_TRACE(k.name);
    host::TocBuilder toc;
    host::TocObjectEntries(toc, k.seed);
    k.entries(toc);
    host::Attachment a{Path("damaged.cnt")};
    // The three data bytes serve as the name that several cases point to at offset 0.
    host::WriteFile(a.path, host::MakeContainerFile(Bytes{'a', 'b', 0}, toc));
    host::state.reports.clear();
    CMErrorNbr error = 0;
    CMContainer r = Open(a, &error);
    if (k.reported == 0) {
      EXPECT_NE(r, nullptr) << "reported " << error;
      if (r) CMCloseContainer(r);
    } else {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(error, k.reported);
    }
    EXPECT_EQ(host::state.openStreams, 0);
  }
}

TEST_F(ContainerFileTest, FirstTocEntryMustBeAnObjectEntry) {
  host::TocBuilder toc;
  // Code 2 gives just a property and a type and takes its object from the entry before. As the
  // first entry it has no object to go with.
  toc.Entry(2, {2, 19});
  toc.Entry(13, {65536});
  host::Attachment a{Path("first.cnt")};
  host::WriteFile(a.path, host::MakeContainerFile({}, toc));
  CMErrorNbr error = 0;
  EXPECT_EQ(Open(a, &error), nullptr);
  EXPECT_EQ(error, 126);
}

TEST_F(ContainerFileTest, EmptyValueIsReportedWhenWritten) {
  // Lets a report return to the library, so that the plain close, which has no error argument,
  // carries on and finishes the file.
  host::state.throwToGuardedCall = false;
  host::Attachment a{Path("empty.cnt")};
  CMContainer c = Create(a);
  NewValueWith(c, CMNewObject(c), "P", "T", "");
  CMCloseContainer(c);
  // Compares the whole list, so one empty value must give exactly one report.
  EXPECT_EQ(Codes(), std::vector<CMErrorNbr>{43});
  CMContainer r = Open(a);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(CMGetValueSize(CMUseValue(CMGetObject(r, 65536), CMRegisterProperty(r, "P"), CMRegisterType(r, "T"))), 0u);
  CMCloseContainer(r);
}

// Enough properties on one object that their entries are found through an
// index; removing entries from the middle must not disturb order or lookups.
TEST_F(ContainerFileTest, ManyPropertiesOfOneObjectKeepTheirOrderThroughRemovals) {
  host::Attachment a{Path("many.cnt")};
  CMContainer c = Create(a);
  CMObject o = CMNewObject(c);
  std::vector<std::string> expected;
  std::vector<CMValue> values;
  for (int i = 0; i < 40; ++i) {
    std::string name = "P" + std::to_string(i);
    values.push_back(NewValueWith(c, o, name.c_str(), "T", "v" + std::to_string(i)));
    expected.push_back(name);
  }
  auto drop = [&](const std::string& name) { std::erase(expected, name); };
  // Takes entries from the middle and also the last and first of the 40, where an index is easiest
  // to get wrong.
  for (int i : {5, 20, 39, 0}) {
    CMDeleteValue(values[i]);
    drop("P" + std::to_string(i));
  }
  // Moving a value to another property removes it from its old place and adds it at the end, just
  // as a new one would be.
  CMMoveValue(values[10], o, CMRegisterProperty(c, "Moved"));
  drop("P10");
  expected.push_back("Moved");
  NewValueWith(c, o, "P5", "T", "again");  // a removed property comes back at the end
  expected.push_back("P5");

  auto check = [&](CMContainer k, CMObject object) {
    std::vector<std::string> order;
    // Each call takes the property found before as its position, with null to begin, so this also
    // tests finding the next entry from any place in the list.
    for (CMProperty p = CMGetNextObjectProperty(object, nullptr); p; p = CMGetNextObjectProperty(object, p))
      order.push_back(CMGetGlobalName(p));
    EXPECT_EQ(order, expected);
    CMType type = CMRegisterType(k, "T");
    for (int i = 0; i < 40; ++i) {
      std::string name = "P" + std::to_string(i);
      // P5 is missing from this list because it was added again and now holds "again".
      bool gone = name == "P20" || name == "P39" || name == "P0" || name == "P10";
      CMValue v = CMUseValue(object, CMRegisterProperty(k, name.c_str()), type);
      EXPECT_EQ(v == nullptr, gone) << name;
      if (v) { EXPECT_EQ(ReadAll(v), name == "P5" ? "again" : "v" + std::to_string(i)); }
    }
    EXPECT_EQ(ReadAll(CMUseValue(object, CMRegisterProperty(k, "Moved"), type)), "v10");
  };
  check(c, o);
  std::string before = Describe(c);
  // The object handle ends with the container, but the ID is stored in the file and finds the same
  // object after reopening.
  CMObjectID id = CMGetObjectID(o);
  CMErrorNbr error = 0;
  CMWCloseContainer(&error, c);
  ASSERT_EQ(error, kCMNoError);

  CMContainer r = Open(a, &error);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(Describe(r), before);
  check(r, CMGetObject(r, id));
  CMCloseContainer(r);
}

TEST_F(ContainerFileTest, PropertyOrTypeInUseIsNotDeleted) {
  host::Attachment a{Path("inuse.cnt")};
  CMContainer c = Create(a);
  CMObject o = CMNewObject(c);
  CMProperty p = CMRegisterProperty(c, "P");
  CMType t = CMRegisterType(c, "T");
  CMWriteValueData(CMNewValue(o, p, t), const_cast<char*>("data"), 0, 4);
  // A type no value uses, as the counterpart: it can be deleted, so the refusals come from the use
  // and not from the kind of object.
  CMObject unused = CMRegisterType(c, "Unused");
  // The TOC names both by ID: without them the file would not open again.
  CMErrorNbr error = 0;
  for (CMObject inUse : {p, t}) {
    CMWDeleteObject(&error, inUse);
    EXPECT_EQ(error, 129);
  }
  CMWDeleteObject(&error, unused);
  // error still held 129 from the loop, so this also shows that a call that succeeds resets it.
  EXPECT_EQ(error, kCMNoError);
  CMCloseContainer(c);
  CMContainer r = Open(a, &error);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(ReadAll(CMUseValue(CMGetObject(r, 65536), CMRegisterProperty(r, "P"), CMRegisterType(r, "T"))), "data");
  CMCloseContainer(r);
}

TEST_F(ContainerFileTest, GlobalNameOfATypeIsNotDeletedWithItsProperty) {
  host::Attachment a{Path("name.cnt")};
  CMContainer c = Create(a);
  CMObject o = CMNewObject(c);
  CMProperty p = CMRegisterProperty(c, "P");
  CMType t = CMRegisterType(c, "T");
  CMWriteValueData(CMNewValue(o, p, t), const_cast<char*>("data"), 0, 4);
  // The type has no values from the client, so its first property is the one that holds its global
  // name.
  CMProperty nameProperty = CMGetNextObjectProperty(t, nullptr);
  ASSERT_NE(nameProperty, nullptr);
  host::state.reports.clear();
  CMDeleteObjectProperty(t, nameProperty);
  EXPECT_EQ(Codes(), std::vector<CMErrorNbr>{68});
  // The refusal must leave the name usable in the open container too, not just in the file written
  // later.
  EXPECT_STREQ(CMGetGlobalName(t), "T");
  CMCloseContainer(c);
  CMErrorNbr error = 0;
  CMContainer r = Open(a, &error);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(ReadAll(CMUseValue(CMGetObject(r, 65536), CMRegisterProperty(r, "P"), CMRegisterType(r, "T"))), "data");
  CMCloseContainer(r);
}

// Keeping one object changes what the close writes: objects neither kept nor reached from a kept
// one are left out.
TEST_F(ContainerFileTest, KeptObjectsAndWhatTheyReachSurviveClosing) {
  host::Attachment a{Path("keep.cnt")};
  CMContainer c = Create(a);
  CMObject kept = CMNewObject(c);
  CMObject reached = CMNewObject(c);
  CMObject dropped = CMNewObject(c);
  CMValue v = NewValueWith(c, kept, "Links", "Refs", "");
  CMReference key = {};
  CMNewReference(v, reached, key);
  CMWriteValueData(v, key, 0, 4);
  NewValueWith(c, reached, "Data", "Bytes", "reached");
  NewValueWith(c, dropped, "Data", "Bytes", "dropped");
  // With 65536 kept, 65537 stays because 65536 refers to it, and 65538 goes although it has a
  // value of its own.
  CMKeepObject(kept);
  CMCloseContainer(c);

  CMContainer r = Open(a);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(CMGetObject(r, CMObjectID(65536)), nullptr);
  EXPECT_NE(CMGetObject(r, CMObjectID(65537)), nullptr);
  EXPECT_EQ(CMGetObject(r, CMObjectID(65538)), nullptr);
  CMCloseContainer(r);
}

}  // namespace

namespace {

// Fixture for containers opened with mode 4, which changes the existing file and does not write a
// new one. The tests start from the file WriteThree leaves at "inplace.cnt" or from one they build
// entry by entry.
class UpdateInPlaceTest : public ContainerFileTest {
 protected:
  // Objects 65538 to 65540 with 600-byte values; returns the file's bytes.
  Bytes WriteThree() {
    host::Attachment a{Path("inplace.cnt")};
    CMContainer c = Create(a);
    // The two names are registered first and take 65536 and 65537, which puts the three objects at
    // 65538 to 65540.
    CMRegisterProperty(c, "P");
    CMRegisterType(c, "T");
    for (char ch : {'a', 'b', 'c'}) NewValueWith(c, CMNewObject(c), "P", "T", std::string(600, ch));
    CMCloseContainer(c);
    return host::ReadFile(a.path);
  }
  // Property and type are looked up again by name on each call, since handles belong to one open
  // container.
  CMValue ValueOf(CMContainer c, CMObjectID id) {
    return CMUseValue(CMGetObject(c, id), CMRegisterProperty(c, "P"), CMRegisterType(c, "T"));
  }
};

// Without the container value the close could not finish its label, and the
// file, updated in place, would be lost; reading it stays possible.
TEST_F(UpdateInPlaceTest, ContainerWithoutItsContainerValueIsNotUpdatedInPlace) {
  host::TocBuilder toc;
  host::TocObjectEntries(toc);
  host::Attachment a{Path("nocontainervalue.cnt")};
  const Bytes original = host::MakeContainerFile(Bytes{'a', 'b', 0}, toc);
  host::WriteFile(a.path, original);
  CMErrorNbr error = 0;
  // The refusal has to come at opening, before anything is written, as the unchanged bytes below
  // confirm.
  EXPECT_EQ(Open(a, &error, 4), nullptr);
  EXPECT_EQ(error, 95);
  EXPECT_EQ(host::ReadFile(a.path), original);
  CMContainer r = Open(a, &error);
  ASSERT_NE(r, nullptr) << error;
  CMCloseContainer(r);
}

TEST_F(UpdateInPlaceTest, FreedSpaceIsReusedAfterTheNextWrite) {
  const Bytes original = WriteThree();
  host::Attachment a{Path("inplace.cnt")};
  CMErrorNbr error = 0;
  CMContainer c = Open(a, &error, 4);
  ASSERT_NE(c, nullptr) << error;
  CMContainerModeFlags mode = 0;
  CMGetContainerInfo(c, nullptr, nullptr, nullptr, nullptr, &mode);
  // Mode 4 is reported back as 28, which is 16 + 8 + 4: the requested bit together with two more.
  EXPECT_EQ(mode, 28);
  CMDeleteValue(ValueOf(c, 65539));
  CMCloseContainer(c);
  const Bytes afterDelete = host::ReadFile(a.path);

  // The 600 freed bytes take the next value of that size: the file grows by
  // no more than the new TOC and label, which never go over the old ones.
  c = Open(a, &error, 4);
  ASSERT_NE(c, nullptr) << error;
  NewValueWith(c, CMNewObject(c), "P", "T", std::string(600, 'd'));
  CMCloseContainer(c);
  const Bytes afterReuse = host::ReadFile(a.path);
  const host::Label reused = host::LabelOf(afterReuse);
  EXPECT_LE(afterReuse.size(), afterDelete.size() + reused.tocSize + 24 + 16);
  // If the new value had been appended and not put into the freed range, the file would have grown
  // by at least 600 bytes.
  EXPECT_LT(afterReuse.size(), afterDelete.size() + 600);

  CMContainer r = Open(a);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(ReadAll(ValueOf(r, 65538)), std::string(600, 'a'));
  EXPECT_EQ(CMGetObject(r, 65539), nullptr);
  EXPECT_EQ(ReadAll(ValueOf(r, 65540)), std::string(600, 'c'));
  // The new object's ID is not assumed. IDs rise as objects are created, so the highest one found
  // belongs to it.
  CMObjectID added = 0;
  for (CMObject o = CMGetNextObject(r, nullptr); o; o = CMGetNextObject(r, o))
    added = std::max(added, CMGetObjectID(o));
  EXPECT_EQ(ReadAll(ValueOf(r, added)), std::string(600, 'd'));
  CMCloseContainer(r);
}

TEST_F(UpdateInPlaceTest, AbortLeavesTheFileAsItWas) {
  const Bytes original = WriteThree();
  host::Attachment a{Path("inplace.cnt")};
  CMContainer c = Open(a, nullptr, 4);
  ASSERT_NE(c, nullptr);
  CMDeleteValue(ValueOf(c, 65538));
  NewValueWith(c, CMNewObject(c), "P", "T", std::string(2000, 'x'));
  // The write stays within the existing value, so it goes straight over old bytes in the file, and
  // aborting does not bring them back.
  CMWriteValueData(ValueOf(c, 65540), const_cast<char*>("changed"), 0, 7);
  CMAbortContainer(c);
  Bytes after = host::ReadFile(a.path);
  // The 2000 new bytes cannot fit into the 600 freed ones and went behind the old end; aborting
  // has to cut them off again.
  EXPECT_EQ(after.size(), original.size());
  // Only the overwrite in place reached old bytes; the TOC and label are whole.
  host::Label label = host::LabelOf(original);
  EXPECT_TRUE(std::equal(after.begin() + label.tocOffset, after.end(), original.begin() + label.tocOffset));
  CMContainer r = Open(a);
  ASSERT_NE(r, nullptr);
  // The deleted value is back because the old TOC still lists it. Object 65540 is not compared, as
  // its first seven bytes were overwritten.
  EXPECT_EQ(ReadAll(ValueOf(r, 65538)), std::string(600, 'a'));
  EXPECT_EQ(ReadAll(ValueOf(r, 65539)), std::string(600, 'b'));
  CMCloseContainer(r);
}

TEST_F(UpdateInPlaceTest, FreeListOverlappingDataIsRefused) {
  // A free range over the bytes of a value would let new data overwrite it.
  host::TocBuilder toc;
  // The seed is 65537 because the TOC built here defines object 65536.
  host::TocObjectEntries(toc, 65537);
  toc.Entry(2, {5, 19});  // the container value, which updating in place needs
  toc.Entry(5, {0, 0});
  // Property 7 of object 1 is the free list. Its range covers bytes 0 to 11 and the value below
  // covers 4 to 11, so all of the value would count as free.
  toc.Entry(2, {7, 19});
  toc.Entry(5, {0, 12});
  toc.Entry(1, {65536, 2, 19});
  toc.Entry(5, {4, 8});
  host::Attachment a{Path("overlap.cnt")};
  host::WriteFile(a.path, host::MakeContainerFile(Bytes(16, 'v'), toc, 0));
  CMErrorNbr error = 0;
  CMContainer reading = Open(a, &error);  // reading never writes there
  ASSERT_NE(reading, nullptr) << error;
  CMCloseContainer(reading);
  // The same file that opened for reading is refused here, because an update could place new data
  // in the free range.
  EXPECT_EQ(Open(a, &error, 4), nullptr);
  EXPECT_EQ(error, 57);
}

// Older writers typed the TOC value 4; such a file reads as the one typed 19.
TEST_F(UpdateInPlaceTest, TocValueOfTheOlderTypeOpensAlike) {
  std::string seen[2];
  for (uint32_t tocType : {19u, 4u}) {
    host::TocBuilder toc;
    host::TocObjectEntries(toc, 65537, tocType);
    toc.Entry(1, {65536, 2, 19});
    toc.Entry(5, {0, 5});
    host::Attachment a{Path("oldtype.cnt")};
    host::WriteFile(a.path, host::MakeContainerFile(Bytes{'h', 'e', 'l', 'l', 'o'}, toc));
    CMErrorNbr error = 0;
    CMContainer r = Open(a, &error);
    ASSERT_NE(r, nullptr) << "TOC value type " << tocType << " refused with " << error;
    // Index 0 takes the file typed 19 and index 1 the file typed 4.
    seen[tocType == 4] = Describe(r);
    CMCloseContainer(r);
  }
  EXPECT_EQ(seen[1], seen[0]);
  // Two descriptions that both lacked the data would be equal as well, so the content is checked
  // once by itself.
  EXPECT_NE(seen[0].find("data hello"), std::string::npos) << seen[0];
}

// An empty segment far past the end was let through, and a close in place
// then wrote a file the library refused.
TEST_F(UpdateInPlaceTest, SegmentPastTheEndIsRefusedEvenWhenEmpty) {
  const std::string fixture = std::string(SCX_TEST_DATA_DIR) + "/container-zero-length-segment-past-end.cnt";
  const Bytes bytes = host::ReadFile(fixture);
  // Fails early if the fixture was replaced or altered, before its refusal is taken to mean
  // anything.
  ASSERT_EQ(bytes.size(), 864u);
  host::Attachment a{Path("pastend.cnt")};
  host::WriteFile(a.path, bytes);
  // Both reading and updating in place have to refuse the file, with the same code.
  for (CMContainerUseMode mode : {CMContainerUseMode(0), CMContainerUseMode(4)}) {
    CMErrorNbr error = 0;
    EXPECT_EQ(Open(a, &error, mode), nullptr);
    EXPECT_EQ(error, 20) << "mode " << mode;
  }
  EXPECT_EQ(host::ReadFile(a.path), bytes);
}

TEST_F(UpdateInPlaceTest, UnchangedCyclesLeaveTheFileAsItWas) {
  for (bool withoutTruncate : {true, false}) {
    // Runs once with a stream that cannot be shortened and once with one that can, as the close
    // ends the file differently in the two.
    host::state.withoutTruncate = withoutTruncate;
    const Bytes original = WriteThree();
    host::Attachment a{Path("inplace.cnt")};
    // Ten rounds make even a small growth per open and close add up, and the comparison is with
    // the file before the first.
    for (int cycle = 0; cycle < 10; ++cycle) {
      CMErrorNbr error = 0;
      CMContainer c = Open(a, &error, 4);
      ASSERT_NE(c, nullptr) << error;
      CMWCloseContainer(&error, c);
      EXPECT_EQ(error, kCMNoError);
    }
    EXPECT_EQ(host::ReadFile(a.path), original) << (withoutTruncate ? "without" : "with") << " TruncateStream";
  }
}

// Freed bytes at the data's end take the TOC even when the stream cannot be
// cut; what is left of them before the label is free space.
TEST_F(UpdateInPlaceTest, TocGoesAtTheDataEndOfAStreamThatCannotBeCut) {
  host::state.withoutTruncate = true;
  const Bytes original = WriteThree();
  host::Attachment a{Path("inplace.cnt")};
  CMErrorNbr error = 0;
  CMContainer c = Open(a, &error, 4);
  ASSERT_NE(c, nullptr) << error;
  CMObject scratch = CMNewObject(c);
  // The value goes behind the old label, because the old TOC and label must stay whole until new
  // ones are written. The file is now 400 bytes longer than the original.
  NewValueWith(c, scratch, "P", "T", std::string(400, 's'));
  CMDeleteObject(scratch);
  // Changes one byte without altering the value's length or place, so the freed 400 bytes remain
  // the only change to the layout.
  CMWriteValueData(ValueOf(c, 65540), const_cast<char*>("C"), 0, 1);
  CMWCloseContainer(&error, c);
  EXPECT_EQ(error, kCMNoError);

  const Bytes file = host::ReadFile(a.path);
  const host::Label label = host::LabelOf(file);
  const uint32_t dataEnd = static_cast<uint32_t>(original.size());
  EXPECT_EQ(label.tocOffset, dataEnd) << "the TOC starts where the freed value began";
  // The stream cannot be cut back, so the label has to follow all 400 freed bytes to be the last
  // thing in the file.
  EXPECT_EQ(file.size(), original.size() + 400 + 24) << "the label follows the old bytes";
  // The free list ends with the 400 bytes' rest, between the TOC and the label.
  host::Toc toc = host::ParseToc(file);
  std::vector<host::Segment> free;
  for (const host::TocValue& v : toc.values)
    if (v.object == 1 && v.property == 7) free = v.segments;
  ASSERT_FALSE(free.empty());
  // Together with the next check this leaves no byte between TOC and label unaccounted for: the
  // free range starts where one ends and stops where the other begins.
  EXPECT_EQ(free.back().offset, label.tocOffset + label.tocSize);
  EXPECT_EQ(free.back().offset + free.back().length, file.size() - 24);

  CMContainer r = Open(a, &error);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(ReadAll(ValueOf(r, 65540)), "C" + std::string(599, 'c'));
  CMCloseContainer(r);
}

}  // namespace

namespace {

// A flush writes a full TOC and label but leaves the container open. Later values and the final
// TOC and label go behind them.
TEST_F(ContainerFileTest, FlushedContainerGoesOnAfterItsLabel) {
  host::Attachment a{Path("flush.cnt")};
  CMContainer c = Create(a);
  CMObject o = CMNewObject(c);
  NewValueWith(c, o, "Before", "T", "written before the flush");
  CMErrorNbr error = 0;
  CMWFlushContainer(&error, c);
  EXPECT_EQ(error, kCMNoError);
  // Read while the container is still open, so the flush itself must have brought the bytes to the
  // file.
  const Bytes flushed = host::ReadFile(a.path);
  EXPECT_EQ(0, std::memcmp(&flushed[flushed.size() - 24], host::kMagic, 8));
  NewValueWith(c, o, "After", "T", "written after the flush");
  CMCloseContainer(c);

  const Bytes file = host::ReadFile(a.path);
  ASSERT_GT(file.size(), flushed.size());
  // Nothing written after the flush may touch the flushed bytes, which form a complete container
  // by themselves.
  EXPECT_TRUE(std::equal(flushed.begin(), flushed.end(), file.begin())) << "the flushed file is kept whole";
  CMContainer r = Open(a);
  ASSERT_NE(r, nullptr);
  CMObject back = CMGetObject(r, 65536);
  CMType t = CMRegisterType(r, "T");
  EXPECT_EQ(ReadAll(CMUseValue(back, CMRegisterProperty(r, "Before"), t)), "written before the flush");
  EXPECT_EQ(ReadAll(CMUseValue(back, CMRegisterProperty(r, "After"), t)), "written after the flush");
  CMCloseContainer(r);
}

}  // namespace
