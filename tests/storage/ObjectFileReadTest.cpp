// Reading object streams back: round trips, versions along the record
// chain, header refusals, an old hand-made stream, and damaged streams.
#include <gtest/gtest.h>

#include "storage/ObjectFile.h"
#include "storage/ObjectFileTestSupport.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::kPath;
using testing::kRootId;
using testing::Note;
using testing::NoteOf;
using testing::ObjectFileTest;
using testing::Reader;
using testing::U32At;

// 'a', U+0100, 'b' as an atom pair with its exact 16-bit form, made the way a
// reader makes one.
CAtomString WidePair() {
  // The pair is made by writing one record to this stream and reading it back, since Read is what
  // fills in a CAtomString from stored bytes.
  const char path[] = "/docs/pair.sxo";
  const uint16_t wide[] = {'a', 0x100, 'b', 0};
  int32_t first = InternAtom("a");
  // The length is in bytes and takes in the closing 0: four units of two bytes make 8.
  int32_t second = InternAtomWithLength(wide, sizeof wide);
  {
    // The inner block ends the writer's life before the same path is opened for reading. Nothing
    // here calls FlushWrites, so keep the block when changing this.
    CObjectFile file(new CWin32File(path), true, true);
    file.BeginWrite();
    CRecordHeader header;
    header.type = 300;
    file.BeginRecordAt(header, 0);
    file.WriteAtomStringPair(first, second);
    file.EndRecord(false);
  }
  // These two references belong to this function. The pair below gets its atoms from the stream,
  // so letting go here does not empty it.
  ReleaseAtom(first);
  ReleaseAtom(second);
  CAtomString pair;
  CObjectFile file(new CWin32File(path), true, true);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
  // in a function that returns a pair.
  EXPECT_EQ(file.OpenForRead(0), FileStatus::kDone);
  EXPECT_EQ(file.ReadRecordAt(0), FileStatus::kDone);
  EXPECT_TRUE(pair.Read(file));
  // Without this check a lost 16-bit form would go unseen: ExpectSameNote would later compare
  // kNoAtom with kNoAtom and pass.
  EXPECT_NE(pair.GetWideAtom(), kNoAtom);
  return pair;
}

// Three notes in a chain; the middle one's text has characters of 128 or
// more, the last carries an exact 16-bit name and a field larger than a
// record body.
struct ThreeNotes {
  explicit ThreeNotes(ObjectFileTest& test) {
    a = test.MakeNote(kRootId, 1);
    // The second note shares the root's low half and differs in the high half, while the third has
    // another low half, so the chain of next ids has both a near id and a far one.
    b = test.MakeNote(CObjectId{kRootId.low, 2}, 2);
    c = test.MakeNote(CObjectId{0x12345678, 9}, 3);
    NoteOf(a)->next.AssignFrom(b);
    NoteOf(b)->next.AssignFrom(c);
    NoteOf(a)->text.AssignText("plain text");
    // In code page 1252, 0xE9 keeps its value in 16 bits but 0x80 becomes 0x20AC, so the text
    // meets both kinds of conversion.
    NoteOf(b)->text.AssignText("caf\xE9 \x80");
    NoteOf(b)->name.SetText("second note");
    NoteOf(c)->name.Assign(WidePair());
    NoteOf(b)->chars.Add('x');
    NoteOf(b)->chars.Add(0xE9);
    NoteOf(c)->large.resize(100000);
    // Taken as a byte, i * 7 runs through all 256 values before it repeats (36 gives 252, 37 gives
    // 3). Bytes lost or moved by fewer than 256 places therefore show up in the comparison.
    for (size_t i = 0; i < NoteOf(c)->large.size(); ++i) NoteOf(c)->large[i] = static_cast<uint8_t>(i * 7);
  }
  ~ThreeNotes() {
    // Released from the end of the chain backwards, so b's note still refers to c, and a's to b,
    // when these members let go.
    c.Release();
    b.Release();
    a.Release();
  }
  CObjRef a, b, c;
};

// Compares field by field so that a failure names the field. The ASSERT on null leaves this helper
// alone; the calling test goes on.
void ExpectSameNote(Note* read, Note* written) {
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->value, written->value);
  EXPECT_STREQ(read->text.GetText(), written->text.GetText());
  EXPECT_STREQ(read->name.GetText(), written->name.GetText());
  EXPECT_EQ(read->name.GetWideAtom(), written->name.GetWideAtom());
  EXPECT_EQ(read->chars.GetCount(), written->chars.GetCount());
  EXPECT_EQ(read->large, written->large);
  EXPECT_EQ(read->StoredCount(), written->StoredCount());
  EXPECT_EQ(read->next.IsEmpty(), written->next.IsEmpty());
  // Compares ids through the handles and does not ask for the next object, because the round trip
  // test checks afterwards that the next note is still unloaded.
  if (!written->next.IsEmpty()) { EXPECT_EQ(read->next.Handle()->Id(), written->next.Handle()->Id()); }
}

// The parameter goes to Save: true writes kCurrentFormat, false writes CObjectFile::kOldFormat.
class RoundTripTest : public ObjectFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RoundTripTest, NotesReadBackEqualAndLoadOnFirstUse) {
  ThreeNotes notes(*this);
  ASSERT_EQ(Save(notes.a, GetParam()), FileStatus::kDone);
  Reader reader;
  ASSERT_EQ(reader.Open(), FileStatus::kDone);
  EXPECT_EQ(reader.file.FormatVersion(), GetParam() ? kCurrentFormat : CObjectFile::kOldFormat);
  Note* a = NoteOf(reader.root);
  ExpectSameNote(a, NoteOf(notes.a));
  // The next note is pending until it is asked for.
  CObjectHandle* b = a->next.Handle();
  ASSERT_NE(b, nullptr);
  // Has to stand before the next line, where NoteOf(a->next) asks for the object and so brings it
  // in.
  EXPECT_EQ(b->Current(), nullptr);
  ExpectSameNote(NoteOf(a->next), NoteOf(notes.b));
  ExpectSameNote(NoteOf(NoteOf(a->next)->next), NoteOf(notes.c));
  // The three ids fit in the root page, and the lookups for the second and third notes must find
  // it already read and not count it again.
  EXPECT_EQ(reader.file.ReadIndex().PagesRead(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest, ::testing::Values(true, false));

// A history whose entries carry version numbers 1, 2 and 3.
class VersionedHistory : public testing::RecordingHistory {
 public:
  // Entries are numbered from 1 and the base starts with one, so two more make three. Entry
  // numbers and version numbers are equal here.
  VersionedHistory() : RecordingHistory(false) {
    Entry(1)->versionNumber = 1;
    AddEntry()->versionNumber = 2;
    AddEntry()->versionNumber = 3;
  }
  // Ties a version number to an entry of this history, so that versions read from a stream can
  // join entries here and not those of the history they were written under. A number outside 1 to
  // 3 gives null.
  CHistoryEntry* FindVersionEntry(uint32_t versionNumber) override {
    for (uint32_t n = 1; n <= 3; ++n) {
      if (Entry(n)->versionNumber == versionNumber) return Entry(n);
    }
    return nullptr;
  }
  void SuspendStamping() override { ++suspensions; }
  void ResumeStamping() override { --suspensions; }
  // Depth of suspension. Back at 0 after a load, it shows that each suspension was followed by its
  // resumption.
  int suspensions = 0;
};

// Writes the note's three versions in one save, oldest first.
class ThreeVersions : public Note {
 public:
  // Stores one object three times under the same id, moving it to the next entry each time, so the
  // stream gets a chain of records with the values 10, 20 and 30. A nonzero status ends the loop
  // and goes to the caller. The object is left in the third entry.
  uint16_t Write(CObjectStream& stream, WriteForm) override {
    for (uint32_t n = 1; n <= 3; ++n) {
      LeaveEntry();
      JoinEntry(history->Entry(n), CHistoryEntry::List::kSaved);
      value = n * 10;
      if (uint16_t status = WriteRecord(static_cast<CObjectFile&>(stream))) return status;
    }
    return 0;
  }
  // Borrowed, and used by Write without a check, so the test has to set it before saving.
  VersionedHistory* history = nullptr;
};

TEST_F(ObjectFileTest, ThreeVersionsReadBackNewestByTheIndexOlderAlongTheChain) {
  VersionedHistory written;
  CObjRef root = testing::TakeCreation(new ThreeVersions);
  root.Handle()->SetId(kRootId);
  static_cast<ThreeVersions*>(root.Handle()->GetObject())->history = &written;
  ASSERT_EQ(Save(root, true), FileStatus::kDone);
  // Write left the object in the third entry of the writing history. It leaves that entry before
  // its last reference is dropped.
  static_cast<Note*>(root.Handle()->GetObject())->LeaveEntry();
  root.Release();

  VersionedHistory history;
  Reader reader;
  // The owner brings a second history to the reading side. It is set on the file before the record
  // is loaded, since the versions look for their entries through it.
  testing::TestOwner owner(&history);
  owner.manager = &reader.manager;
  owner.stream = &reader.file;
  reader.file.SetStreamOwner(&owner);
  ASSERT_EQ(reader.file.OpenForRead(0), FileStatus::kDone);
  ASSERT_EQ(reader.file.LoadObjectIndex(), FileStatus::kDone);
  CObjectHandle* handle = reader.file.CreateObjectFromRecord(kRootId);
  CObjRef held;
  // A reference is held from here on, so the handle stays while its versions are loaded and
  // walked.
  held.Assign(handle);
  handle->LoadWith(reader.file);
  EXPECT_EQ(testing::VersionCount(handle), 3);
  std::vector<uint32_t> values, versions;
  // Goes from the newest version to older ones, the reverse of the order in which Write stored
  // them: 30, 20, 10.
  for (CPersistentObject* v = handle->GetNewestVersion(); v; v = v->OlderVersion()) {
    values.push_back(static_cast<Note*>(v)->value);
    versions.push_back(static_cast<Note*>(v)->readVersion);
    EXPECT_EQ(v->Entry()->versionNumber, static_cast<Note*>(v)->readVersion);
  }
  EXPECT_EQ(values, (std::vector<uint32_t>{30, 20, 10}));
  EXPECT_EQ(versions, (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_EQ(history.suspensions, 0);
  EXPECT_EQ(history.CurrentEntry(), history.Entry(3));
  // Dropping a handle with older versions needs a tombstone; the manager
  // deletes them all instead.
  held.Clear();
  reader.manager.DeleteAllHandles();
}

TEST_F(ObjectFileTest, IdWrittenTwiceLeavesOneEntryAtTheSecondRecord) {
  CObjRef root = MakeNote(kRootId, 5);
  // The note writes its record twice in one save, which puts the same id at two positions.
  NoteOf(root)->timesWritten = 2;
  ASSERT_EQ(Save(root, true), FileStatus::kDone);
  Reader reader;
  ASSERT_EQ(reader.Open(), FileStatus::kDone);
  const CObjectIndex::Page* page = reader.file.ReadIndex().Root();
  ASSERT_EQ(page->entries.size(), 1u);
  // The index has the later record's position; the earlier record can be reached only through that
  // record's nextPosition.
  uint32_t second = page->entries[0].position;
  ASSERT_EQ(reader.file.ReadRecordAt(second), FileStatus::kDone);
  uint32_t first = reader.file.CurrentRecord().nextPosition;
  // The header record takes 30 bytes of header and 45 of body, so the first note record starts at
  // 75.
  EXPECT_EQ(first, 75u);
  EXPECT_LT(first, second);
  ASSERT_EQ(reader.file.ReadRecordAt(first), FileStatus::kDone);
  // The first record written has nothing older to point to and ends the chain.
  EXPECT_EQ(reader.file.CurrentRecord().nextPosition, CObjectFile::kNoPosition);
  root.Release();
}

// The header record's words at 30: writer, format, revision, lowest reader
// version, lowest reader format.
TEST_F(ObjectFileTest, HeaderRecordRefusesStreamsForNewerReaders) {
  CObjRef root = MakeNote(kRootId, 5);
  ASSERT_EQ(Save(root, true), FileStatus::kDone);
  root.Release();
  const Bytes good = Contents();
  struct Case {
    size_t at;
    Bytes patch;
    FileStatus expected;
  };
  // The words are little-endian. {16, 0} at 38 asks for reader format 16 where 15 was written, and
  // {0x02, 0x07} at 36 asks for version 0x0702 where 0x0701 was written. The patches at 32 set
  // format 11 with revisions 184 and 185, the last one refused and the first one taken. The patch
  // at 0 spoils the tag.
  const Case cases[] = {
      {38, {16, 0}, FileStatus::kNewerReader},         {36, {0x02, 0x07}, FileStatus::kNewerReader},
      {32, {11, 0, 184, 0}, FileStatus::kNewerReader}, {32, {11, 0, 185, 0}, FileStatus::kDone},
      {0, {'S', 'C', 'X', '8'}, FileStatus::kNotOpen},
  };
  for (const Case& c : cases) {
    // Each case patches a fresh copy, so one damage never hides another.
    Bytes bytes = good;
    std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<ptrdiff_t>(c.at));
    fs.PutDurable(kPath, bytes);
    Reader reader;
    EXPECT_EQ(reader.Open(), c.expected) << c.at;
    // A refusal must also leave the root empty, not just return its status.
    EXPECT_EQ(reader.root.IsEmpty(), c.expected != FileStatus::kDone);
  }
}

// An old record: 30-byte header in format 5.
Bytes OldRecord(uint32_t tag, CObjectId id, const Bytes& body) {
  // The fields add up to 4 + 4 + 2 + 4 + 4 + 4 + 4 + 4 = 30 bytes; the last is the body's size
  // without this header.
  Bytes out;
  PutU32(out, tag);
  PutU32(out, id.low);
  PutU16(out, id.high);
  PutU32(out, 0);
  PutU32(out, 1);
  PutU32(out, 0xFFFFFFFF);
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST_F(ObjectFileTest, HandMadeFormat5StreamReads) {
  Bytes header;
  // The same five words as in later formats: writer 0x0500, format 5, revision 100, lowest reader
  // version 0x0500 and lowest reader format 5.
  for (uint16_t w : {0x0500, 5, 100, 0x0500, 5}) PutU16(header, w);
  PutU32(header, kRootId.low);
  PutU16(header, kRootId.high);
  // A string field starts with L, which counts the two bytes of N and the text: 2 + 4 = 6. The
  // root id comes right before it, with no index position between them.
  PutU16(header, 6);
  PutU16(header, 4);
  for (char ch : std::string("Test")) header.push_back(static_cast<uint8_t>(ch));
  Bytes stream = OldRecord(RecordTag("SCX7"), CObjectId{}, header);
  Bytes note;
  PutU32(note, 77);
  // L = 7 covers N and the five characters of "hello".
  for (uint16_t w : {7, 5}) PutU16(note, w);
  for (char ch : std::string("hello")) note.push_back(static_cast<uint8_t>(ch));
  for (uint16_t w : {2, 0, 0, 0}) PutU16(note, w);  // no name, an empty list and its end
  PutU32(note, 0);
  PutU16(note, 0xFFFF);  // no next note
  PutU16(note, 0);
  // Taken while the stream holds just its header record: 30 + 24 bytes, so the note's record
  // starts at 54. Once the note is appended, size() no longer gives this position.
  uint32_t notePosition = static_cast<uint32_t>(stream.size());
  Bytes noteRecord = OldRecord(Note::kTag, kRootId, note);
  Bytes page;
  PutU16(page, 1);
  PutU32(page, 0xFFFFFFFF);
  PutU32(page, kRootId.low);
  PutU16(page, kRootId.high);
  uint32_t pagePosition = notePosition + static_cast<uint32_t>(noteRecord.size());
  PutU32(page, notePosition);
  PutU32(page, 0xFFFFFFFF);
  // Old pages have a body of fixed size, so a page with one entry is filled up with zeros.
  page.resize(CObjectIndex::kOldPageBodySize, 0);
  stream.insert(stream.end(), noteRecord.begin(), noteRecord.end());
  Bytes pageRecord = OldRecord(CObjectFile::kOldIndexTag, CObjectId{}, page);
  stream.insert(stream.end(), pageRecord.begin(), pageRecord.end());
  (void)pagePosition;
  fs.PutDurable(kPath, stream);

  Reader reader;
  ASSERT_EQ(reader.Open(), FileStatus::kDone);
  Note* read = NoteOf(reader.root);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->value, 77u);
  EXPECT_STREQ(read->text.GetText(), "hello");
  EXPECT_TRUE(read->next.IsEmpty());
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

// A compact record with a count of one and a four-byte length.
Bytes CompactRecord(uint16_t type, CObjectId id, uint8_t k, const Bytes& body, bool packed,
                    uint32_t next = CObjectFile::kNoPosition) {
  Bytes out;
  PutU16(out, type);
  // 0x40 announces a next position after the count, 0x80 a packed body. The packed argument sets
  // the flag and nothing more; the caller has to pass bytes that are already packed.
  uint8_t flags = 0x04 | 0x30;
  if (next != CObjectFile::kNoPosition) flags |= 0x40;
  if (packed) flags |= 0x80;
  PutU8(out, flags);
  PutU8(out, k);
  // With k = 0 the low half of the id is written out. Another k leaves it out, and the reader has
  // to get it from elsewhere.
  if (k == 0) PutU32(out, id.low);
  PutU16(out, id.high);
  PutU8(out, 1);
  if (next != CObjectFile::kNoPosition) PutU32(out, next);
  PutU32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A root page over the entries, with children when given, and one stamp.
Bytes RootPage(const std::vector<std::pair<CObjectId, uint32_t>>& entries, const std::vector<uint32_t>& children,
               uint16_t count) {
  // The count is given apart from the entries so that a test can store one that does not fit them.
  // After it come the ids, their positions, the children, and the stamps with their own count.
  Bytes body;
  PutU16(body, count);
  for (const auto& [id, position] : entries) {
    PutU8(body, 255);
    PutU32(body, id.low);
    PutU16(body, id.high);
  }
  if (!entries.empty()) body.erase(body.begin() + 2);  // the first id is written in full
  for (const auto& entry : entries) PutU32(body, entry.second);
  for (uint32_t child : children) PutU32(body, child);
  PutU16(body, 1);
  PutU32(body, kRootId.low);
  return CompactRecord(children.empty() ? CObjectIndex::kRootLeafType : CObjectIndex::kRootInnerType, CObjectId{}, 0,
                       body, false);
}

// A note's body: number, empty text, no name, an empty list, no large
// bytes, no next note, the end.
Bytes NoteBody(uint32_t value) {
  Bytes body;
  PutU32(body, value);
  // An empty string is L = 2 and N = 0, since L counts N itself. The first four words are two such
  // strings, the last two the empty list.
  for (uint16_t w : {2, 0, 2, 0, 0, 0}) PutU16(body, w);
  PutU32(body, 0);
  for (uint8_t b : {0, 0, 0, 0, 0, 0, 0}) PutU8(body, b);
  PutU16(body, 0);
  return body;
}

class DamagedStreamTest : public ObjectFileTest {
 public:
  void SetUp() override {
    // The base has to be set up first, because MakeNote, Save and Contents belong to it.
    ObjectFileTest::SetUp();
    CObjRef root = MakeNote(kRootId, 1);
    CObjRef other = MakeNote(CObjectId{kRootId.low, 2}, 2);
    NoteOf(root)->next.AssignFrom(other);
    ASSERT_EQ(Save(root, true), FileStatus::kDone);
    // The written notes are let go here, so that the tests can count on Note::live showing just
    // what a reader made.
    other.Release();
    root.Release();
    good = Contents();
    Reader reader;
    ASSERT_EQ(reader.Open(), FileStatus::kDone);
    otherRecord = reader.file.ReadIndex().Find(CObjectId{kRootId.low, 2});
    // A fatal failure in SetUp makes gtest skip the test body, so no case runs with an unusable
    // position.
    ASSERT_NE(otherRecord, CObjectFile::kNoPosition);
  }
  uint32_t End(const Bytes& bytes) const { return static_cast<uint32_t>(bytes.size()); }
  // The stream with the records appended and its header naming the page.
  void Install(Bytes bytes, const Bytes& page) {
    // Taken before the insertion, when the end of the stream is still the place where the page
    // will start.
    uint32_t at = End(bytes);
    bytes.insert(bytes.end(), page.begin(), page.end());
    // The index position follows the 30-byte header, five words and the 6-byte root id: 30 + 10 +
    // 6 = 46.
    EncodeU32(bytes.data() + 46, at);
    fs.PutDurable(kPath, bytes);
  }
  Bytes good;
  uint32_t otherRecord = 0;
};

TEST_F(DamagedStreamTest, EachDamageHasItsStatusAndMakesNoWrongObject) {
  struct Case {
    const char* name;
    FileStatus expected;
    bool loads;
  };
  // Row i belongs to case i of the switch below, so the two must be changed together. The rows
  // with a bad next record do load: the newest record is whole, and the fault lies in the way to
  // an older one.
  const Case cases[] = {
      {"string field of L = 1", FileStatus::kNotOpen, false},
      {"compact id k = 2 with one stamp", FileStatus::kNotOpen, false},
      {"next record at itself", FileStatus::kDone, true},
      {"next record after itself", FileStatus::kDone, true},
      {"page of 256 entries", FileStatus::kNotOpen, false},
      {"child at its parent's position", FileStatus::kNotOpen, false},
      {"packed body past 65,280", FileStatus::kNotOpen, false},
      {"index entry at another id's record", FileStatus::kNotOpen, false},
      {"index position at an object record", FileStatus::kNotOpen, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Bytes bytes = good;
    // The position that a record appended to the copy will get; it must be read before the
    // insertion.
    uint32_t record = End(bytes);
    Bytes page;
    auto leafTo = [&](uint32_t position) { return RootPage({{kRootId, position}}, {}, 1); };
    switch (i) {
      case 0: {
        Bytes body;
        PutU32(body, 5);
        // L = 1 is too small to cover even the two bytes of N. The value 5 before it is readable,
        // yet the whole note is refused.
        for (uint8_t b : {1, 0, 1, 0, 0x78}) PutU8(body, b);
        Bytes r = CompactRecord(Note::kClassId, kRootId, 0, body, false);
        bytes.insert(bytes.end(), r.begin(), r.end());
        page = leafTo(record);
        break;
      }
      case 1: {
        // RootPage writes one stamp, so k = 2 has none to name, and the record itself lacks the
        // low half of its id.
        Bytes r = CompactRecord(Note::kClassId, kRootId, 2, NoteBody(5), false);
        bytes.insert(bytes.end(), r.begin(), r.end());
        page = leafTo(record);
        break;
      }
      case 2:
      case 3: {
        // A next position has to lie before the record it stands in. The first case repeats the
        // record's own start; the second points 40 bytes on, still inside its 19 + 29 bytes.
        Bytes r = CompactRecord(Note::kClassId, kRootId, 0, NoteBody(5), false, i == 2 ? record : record + 40);
        bytes.insert(bytes.end(), r.begin(), r.end());
        page = leafTo(record);
        break;
      }
      case 4:
        // The page holds one entry but claims 256.
        page = RootPage({{kRootId, 75}}, {}, 256);
        break;
      // The root id sorts before this entry's id, so the search goes to the first child, which is
      // this page again. It must end with a refusal and not go round forever.
      case 5:
        // The page's own position is where its only child would be.
        page = RootPage({{CObjectId{0xFFFFFFFF, 1}, 75}}, {End(bytes), CObjectFile::kNoPosition}, 1);
        break;
      case 6: {
        // Each 0x3F unpacks to 64 zeros, so 1,021 of them give 65,344 bytes, one run more than
        // fits.
        Bytes r = CompactRecord(Note::kClassId, kRootId, 0, Bytes(1021, 0x3F), true);
        bytes.insert(bytes.end(), r.begin(), r.end());
        page = leafTo(record);
        break;
      }
      case 7:
        // The record is sound but carries the second note's id, so the reader has to compare the
        // id found with the id asked for.
        page = leafTo(otherRecord);
        break;
      case 8:
        // No page: the header names the second note's record.
        break;
    }
    if (page.empty()) {
      // Nothing is appended in this case, so the header is patched directly and Install is not
      // used.
      EncodeU32(bytes.data() + 46, otherRecord);
      fs.PutDurable(kPath, bytes);
    } else {
      Install(bytes, page);
    }
    {
      Reader reader;
      EXPECT_EQ(reader.Open(), cases[i].expected) << cases[i].name;
      EXPECT_EQ(reader.root.IsEmpty(), !cases[i].loads) << cases[i].name;
      if (cases[i].loads) {
        EXPECT_EQ(NoteOf(reader.root)->value, 5u) << cases[i].name;
      } else {
        // Checked while the reader still lives: a refused note must not linger in its manager.
        EXPECT_EQ(Note::live, 0) << cases[i].name;
      }
    }
    // The reader is gone by now, and the notes it did load must have gone with it.
    EXPECT_EQ(Note::live, 0) << cases[i].name;
  }
}

}  // namespace
}  // namespace scx
