// The document file in its container: "Header", "ScrivexData", the side
// streams, the open-time protection check and the storage events, written
// and read with the fake document.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "platform/Dcl.h"
#include "storage/CompressedObjectFile.h"
#include "storage/ContainerStorage.h"
#include "storage/ObjectFile.h"
#include "storage/RootStorage.h"
#include "storage/StorageEvents.h"
#include "storage/StorageFixtures.h"
#include "support/DclStreams.h"
#include "support/FakeDocument.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::FakeDocument;
using testing::FakeEmbedded;
using testing::FakeOf;
using testing::FakePart;
using Mode = CObjectFile::ContainerMode;

constexpr char kFile[] = "/docs/a.scx";
constexpr char kOther[] = "/docs/b.scx";
constexpr CObjectId kDocId{0x5F5E1000, 1};

// Unpacks a stream in memory, so it can be compared with the one a plain save writes. A failure is
// recorded without ending the test.
Bytes Exploded(const Bytes& stream) {
  testing::DclStreams io{stream, 0, SIZE_MAX, {}, -1};
  std::vector<uint8_t> work(platform::kExplodeWorkSize);
  EXPECT_EQ(platform::Explode(testing::ReadDclStreams, testing::WriteDclStreams, &io, work), platform::DclResult::kOk);
  return io.out;
}

// A read of a document file; the document goes before the reader that holds
// its objects.
struct Opened {
  FileStatus status = FileStatus::kFailed;
  std::unique_ptr<CObjectFile> reader;
  DocumentRead read;
  // Null when the read failed and left no root object, so callers check the status first.
  FakeDocument* Doc() const { return FakeOf(read.result); }
  ~Opened() {
    std::vector<std::unique_ptr<CDocumentTranslator>> readers;
    // Takes the readers out of the document before its release, so that they are not destroyed
    // along with it while its objects still go away. They are dropped next, and the reader that
    // did the open goes last.
    if (FakeDocument* doc = Doc()) readers = doc->TakeReaders();
    read.result.Release();
    readers.clear();
    reader.reset();
  }
};

// Holds one fake document with a single part of 3000 bytes and offers save, open and stream access
// by path. Tests change the document through Fake() and then save it, so each starts from the same
// content.
class DocumentFileTest : public testing::MemStorageTest {
 protected:
  void SetUp() override {
    InitAtomTable();
    doc = testing::TakeCreation(new FakeDocument);
    doc.Handle()->SetId(kDocId);
    CObjRef data = testing::TakeCreation(new FakePart);
    // The part shares the low half of the document's id and differs in the other number.
    data.Handle()->SetId(CObjectId{kDocId.low, 2});
    dynamic_cast<FakePart*>(data.Handle()->GetObject())->payload = testing::Pattern(3000);
    Fake().parts.push_back(data);
    // This entry stands for users who are not listed by name; the protection tests count on its
    // values.
    Fake().protection.editors["All Others"] = {1, 0};
  }
  void TearDown() override {
    // The same order as in Opened: readers out of the document first, then the document itself.
    for (auto& r : Fake().TakeReaders()) r.reset();
    doc.Release();
  }
  FakeDocument& Fake() { return *FakeOf(doc); }

  template <typename File = CCompressedObjectFile>
  FileStatus Save(const std::string& path, CContainerStorage* supplied = nullptr, bool current = true,
                  uint16_t kind = 2) {
    // The template argument chooses packed or plain data, while the container around it is the
    // same.
    File file(new CWin32File(path), true, supplied, 0, Mode::kContainer, current);
    FileStatus status = file.BeginWrite();
    if (IsDone(status)) status = file.WriteDocument(kind, doc);
    // EndWrite and Commit run even after a failure, and Commit gets the failing status. Embedded
    // objects are thus told of the end of a save that went wrong.
    file.EndWrite(doc);
    return file.Commit(kind, status, false, nullptr, doc);
  }
  void Open(Opened& o, const std::string& path, uint32_t flags = 0x100) {
    o.reader =
        std::make_unique<CCompressedObjectFile>(new CWin32File(path), true, nullptr, flags, Mode::kContainer, true);
    o.status = o.reader->OpenForRead(flags);
    // The document is read only after a successful open, so status holds the first failure of the
    // two steps.
    if (IsDone(o.status)) o.status = o.reader->ReadDocument(o.read);
  }
  // The root streams of a saved file.
  Bytes Stream(const std::string& path, const std::string& name, FileStatus* status = nullptr) {
    CWin32File file(path);
    CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
    // When the container does not open, the caller's status is left alone. Callers that look at it
    // therefore start it as kFailed.
    if (!IsDone(storage.Open(kStorageModeReadOnly))) return {};
    Bytes bytes = testing::ReadStream(storage, name, status);
    // Closes without a commit, so looking at a stream cannot change the file.
    storage.Close(StorageClose::kAbort);
    return bytes;
  }
  bool HasStream(const std::string& path, const std::string& name) {
    FileStatus status = FileStatus::kFailed;
    Stream(path, name, &status);
    return IsDone(status);
  }
  // Writes the file again with one stream put in (empty: left out).
  void PutStream(const std::string& path, const std::string& name, const Bytes& bytes) {
    // A stream cannot be swapped in place here, so the known streams are collected and a new
    // container is built from them. A stream missing from the list below would be lost.
    std::vector<std::pair<std::string, Bytes>> streams;
    for (const char* each : {"Header", "ScrivexData", "FileProtection", "Preview"}) {
      FileStatus status = FileStatus::kFailed;
      Bytes old = Stream(path, each, &status);
      if (each == name) old = bytes;
      // The named stream goes in even if the file did not have it before. Empty bytes leave it
      // out, which is how tests make a file without that stream.
      if ((IsDone(status) || each == name) && !old.empty()) streams.emplace_back(each, old);
    }
    fs_.Remove(path);
    testing::MakeDocument(path, streams);
  }
  void ExpectNoTempFiles() {
    // Looks for two name parts, that of the codec's temporary files and that of the save's.
    for (const std::string& path : fs_.Paths()) {
      EXPECT_EQ(path.find("sx7"), std::string::npos) << path;
      EXPECT_EQ(path.find("scxsav"), std::string::npos) << path;
    }
  }

  // Declared before the document on purpose: members are destroyed in reverse order, so the
  // classes and the application outlive it.
  testing::FakeDocumentClasses classes;
  testing::FakeApplication app;
  CObjRef doc;
};

// Saves the same document packed and plain, compares the raw streams, and then reads both files
// back through the same reader class.
TEST_F(DocumentFileTest, HeaderTellsThePackingOfTheDataStream) {
  Fake().description = "a note";
  ASSERT_EQ(Save(kFile), FileStatus::kDone);
  ASSERT_EQ(Save<CObjectFile>(kOther), FileStatus::kDone);
  const Bytes compressed = Stream(kFile, "ScrivexData");
  const Bytes plain = Stream(kOther, "ScrivexData");
  // Both headers have 16 bytes and share the first seven. The next three are 0x0D, 0xFB, 0x00 for
  // packed data and zeros for plain data.
  EXPECT_EQ(Stream(kFile, "Header"),
            (Bytes{0x53, 0x63, 0x72, 0x69, 0x76, 0x65, 0x78, 0x0D, 0xFB, 0x00, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Stream(kOther, "Header"), (Bytes{0x53, 0x63, 0x72, 0x69, 0x76, 0x65, 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_GE(compressed.size(), 2u);
  EXPECT_EQ(compressed[0], 0x00);
  EXPECT_EQ(compressed[1], 0x05);
  EXPECT_EQ(Exploded(compressed), plain);
  ExpectNoTempFiles();

  // The document object is the container's first; it carries the streams.
  {
    CWin32File file(kFile);
    CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
    ASSERT_EQ(storage.Open(kStorageModeReadOnly), FileStatus::kDone);
    EXPECT_EQ(CMGetObjectID(storage.GetDocumentObject()), 65536u);
    EXPECT_NE(storage.Names().streamType, nullptr);
    storage.Close(StorageClose::kAbort);
  }
  EXPECT_TRUE(HasStream(kFile, "FileProtection"));
  // No earlier file supplied a "Preview" to carry over, so the new file has none, whereas
  // "FileProtection" is written in any case.
  EXPECT_FALSE(HasStream(kFile, "Preview"));

  for (const char* path : {kFile, kOther}) {
    Opened o;
    Open(o, path);
    ASSERT_EQ(o.status, FileStatus::kDone) << path;
    ASSERT_NE(o.Doc(), nullptr);
    EXPECT_EQ(o.Doc()->description, "a note");
    EXPECT_EQ(o.Doc()->editorFetched, 1);
    // The mask leaves either the flag itself or 0, so the flag must be set for the packed file and
    // clear for the plain one.
    EXPECT_EQ(o.reader->ModeFlagsWord() & CObjectFile::kWasCompressed,
              path == kFile ? uint32_t{CObjectFile::kWasCompressed} : 0u);
    EXPECT_TRUE(app.lastRead == o.read.result.Handle());
    // Has the remaining objects read now, before the part is looked at.
    o.reader->LoadEveryObject();
    auto* part = dynamic_cast<FakePart*>(o.Doc()->parts[0].Handle()->GetObject());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->payload, testing::Pattern(3000));
  }
  ExpectNoTempFiles();
}

TEST_F(DocumentFileTest, OnlyTheTenHeaderBytesOfAPackedStreamMeanPacked) {
  ASSERT_EQ(Save<CObjectFile>(kFile), FileStatus::kDone);
  // Kept to start each case from the same file, since PutStream rebuilds the container.
  const Bytes good = fs_.Contents(kFile).value();
  struct Case {
    Bytes header;
    FileStatus expected;
  };
  // A plain stream exploded fails with 23; read plainly it opens.
  const Case cases[] = {
      {Bytes{0x53, 0x63, 0x72, 0x69, 0x76, 0x65, 0x78, 0x0D, 0xFB, 0x00}, FileStatus::kCompressionFailed},
      {Bytes{0x53, 0x63, 0x72, 0x69, 0x76, 0x65, 0x78, 0x0D, 0xFB, 0x00, 0xAA, 0xBB}, FileStatus::kCompressionFailed},
      {Bytes{0x53, 0x63, 0x72, 0x69, 0x76, 0x65, 0x78, 0x0D, 0xFB}, FileStatus::kDone},
      {Bytes{0x53, 0x63, 0x72, 0x69, 0x76, 0x65, 0x78, 0x0D, 0xFB, 0x01}, FileStatus::kDone},
      {Bytes{0x53, 0x63, 0x72, 0x69, 0x76, 0x65, 0x78, 0x0D, 0xFB, 0x00, 0, 0, 0, 0, 0, 0},
       FileStatus::kCompressionFailed},
      {Bytes{}, FileStatus::kDone},
  };
  // Nine matching bytes are too few and a different tenth byte does not count, while anything
  // after the tenth is ignored. The empty header makes PutStream leave the stream out, so a file
  // without "Header" is read as plain.
  for (const Case& c : cases) {
    fs_.PutDurable(kFile, good);
    PutStream(kFile, "Header", c.header);
    Opened o;
    Open(o, kFile);
    EXPECT_EQ(o.status, c.expected) << c.header.size();
  }
  ExpectNoTempFiles();
}

TEST_F(DocumentFileTest, EmptyOrCutPackedDataFailsWith23) {
  ASSERT_EQ(Save(kFile), FileStatus::kDone);
  const Bytes good = fs_.Contents(kFile).value();
  const Bytes data = Stream(kFile, "ScrivexData");
  // (An empty stream is kept as none, and a file without one is no document.)
  for (size_t keep : {size_t{1}, size_t{2}, data.size() / 2, data.size() - 1}) {
    fs_.PutDurable(kFile, good);
    PutStream(kFile, "ScrivexData", Bytes(data.begin(), data.begin() + static_cast<ptrdiff_t>(keep)));
    Opened o;
    Open(o, kFile);
    EXPECT_EQ(o.status, FileStatus::kCompressionFailed) << keep;
  }
  ExpectNoTempFiles();
}

// The stream is one protection byte, then the description and the word "Text" twice over, first in
// 8-bit and then in 16-bit characters. Each of the four strings has a 16-bit count of bytes before
// it.
TEST_F(DocumentFileTest, FileProtectionHoldsTheByteAndBothForms) {
  Fake().description = "abc";
  ASSERT_EQ(Save(kFile), FileStatus::kDone);
  // For "abc" the narrow count is 3 and the wide one 6, because counts are in bytes; likewise
  // "Text" has 4 and 8.
  Bytes expected = {0x00, 0x03, 0x00, 'a', 'b', 'c',  0x04, 0x00, 'T', 'e', 'x', 't', 0x06, 0x00, 'a',
                    0,    'b',  0,    'c', 0,   0x08, 0x00, 'T',  0,   'e', 0,   'x', 0,    't',  0};
  EXPECT_EQ(Stream(kFile, "FileProtection"), expected);

  // Protected: no description, no "Preview".
  Fake().protection.control.protection = 0x103;
  ASSERT_EQ(Save(kFile), FileStatus::kDone);
  expected = {0x03, 0x00, 0x00, 0x04, 0x00, 'T', 'e', 'x', 't', 0x00, 0x00, 0x08, 0x00, 'T', 0, 'e', 0, 'x', 0, 't', 0};
  EXPECT_EQ(Stream(kFile, "FileProtection"), expected);
}

TEST_F(DocumentFileTest, LongDescriptionsAreCutToWhatTheirCountsSay) {
  // The lengths lie at the wide form's limit, between the two limits, and beyond both.
  for (size_t length : {size_t{32767}, size_t{40000}, size_t{70000}}) {
    Fake().description.assign(length, 'x');
    ASSERT_EQ(Save(kFile), FileStatus::kDone);
    const Bytes bytes = Stream(kFile, "FileProtection");
    ByteReader r{std::span<const uint8_t>(bytes)};
    uint8_t protection = 0;
    uint16_t narrow = 0, kind = 0, wide = 0, wideKind = 0;
    ASSERT_TRUE(r.ReadU8(protection) && r.ReadU16(narrow));
    // A 16-bit count reaches 65535, so 70000 characters are cut to that while 40000 are kept
    // whole.
    EXPECT_EQ(narrow, std::min<size_t>(length, 0xFFFF));
    ASSERT_TRUE(r.Skip(narrow) && r.ReadU16(kind) && r.Skip(kind) && r.ReadU16(wide));
    // The wide form is cut at 32767 characters, or 65534 bytes, since one more would need 65536
    // and wrap the count to 0. Thus 40000 characters are whole in the narrow form but cut in the
    // wide one.
    EXPECT_EQ(wide, 2 * std::min<size_t>(length, 32767));
    ASSERT_TRUE(r.Skip(wide) && r.ReadU16(wideKind) && r.Skip(wideKind));
    EXPECT_EQ(wideKind, 8);
    // Nothing may follow the last string. If only the counts were cut and not the text, the skips
    // above would land in the middle of the description.
    EXPECT_EQ(r.Remaining(), 0u) << length;
  }
}

TEST_F(DocumentFileTest, PreviewIsCarriedOverFromTheFileReadUnlessProtectedOrTurnedOff) {
  ASSERT_EQ(Save(kFile), FileStatus::kDone);
  const Bytes preview = testing::Pattern(50000, 9);
  PutStream(kFile, "Preview", preview);

  Opened o;
  Open(o, kFile);
  ASSERT_EQ(o.status, FileStatus::kDone);
  FakeDocument* read = o.Doc();
  // The document takes over the reader, because a later save fetches "Preview" from the file it
  // was read from. From here o.reader is null, and the Opened destructor gets the reader back
  // through TakeReaders.
  read->SetSideStreamReader(std::move(o.reader));
  EXPECT_TRUE(HasPreviewStream(*read));

  // Saves the document that was read, not the fixture's own, as the latter has no file to take a
  // preview from.
  auto saveRead = [&](const char* path) {
    CCompressedObjectFile file(new CWin32File(path), true, nullptr, 0, Mode::kContainer, true);
    FileStatus status = file.BeginWrite();
    if (IsDone(status)) status = file.WriteDocument(2, o.read.result);
    return file.Commit(2, status, false, nullptr, o.read.result);
  };
  ASSERT_EQ(saveRead(kOther), FileStatus::kDone);
  EXPECT_EQ(Stream(kOther, "Preview"), preview);

  // The flag turns off the preview alone; "FileProtection" is still written.
  read->flags |= CStoredDocument::kNoPreviewFlag;
  ASSERT_EQ(saveRead("/docs/c.scx"), FileStatus::kDone);
  EXPECT_FALSE(HasStream("/docs/c.scx", "Preview"));
  EXPECT_TRUE(HasStream("/docs/c.scx", "FileProtection"));

  // The flag is cleared again, so in the last save the protection is the one thing that can keep
  // the preview out.
  read->flags &= ~CStoredDocument::kNoPreviewFlag;
  read->protection.control.protection = 1;
  ASSERT_EQ(saveRead("/docs/d.scx"), FileStatus::kDone);
  EXPECT_FALSE(HasStream("/docs/d.scx", "Preview"));
}

// Rewrites the header record's words of a plain file's object stream.
void PatchHeaderWords(DocumentFileTest* t, Bytes& data, std::initializer_list<std::pair<int, uint16_t>> words) {
  (void)t;
  for (auto [index, value] : words) {
    // Word number i lies at byte 30 + 2 * i with its low byte first. Word 4 set to 16, for
    // example, puts 0x10 at byte 38 and 0 at byte 39.
    data[30 + 2 * index] = static_cast<uint8_t>(value);
    data[31 + 2 * index] = static_cast<uint8_t>(value >> 8);
  }
}

TEST_F(DocumentFileTest, HeaderRecordRefusesWhatNeedsANewerReader) {
  // Saved plain, because the patch works on fixed byte offsets that a packed stream does not have.
  ASSERT_EQ(Save<CObjectFile>(kFile), FileStatus::kDone);
  const Bytes good = fs_.Contents(kFile).value();
  const Bytes data = Stream(kFile, "ScrivexData");
  struct Case {
    std::vector<std::pair<int, uint16_t>> words;
    FileStatus expected;
  };
  // The two cases with word 2 at 184 and 185 differ by one and mark the boundary: 184 is refused,
  // 185 is read. The case without words shows that rebuilding the file does not itself cause a
  // refusal.
  const Case cases[] = {
      {{{4, 16}}, FileStatus::kNewerReader},
      {{{3, 0x0702}}, FileStatus::kNewerReader},
      {{{0, 0x0701}, {1, 11}, {2, 184}}, FileStatus::kNewerReader},
      {{{0, 0x0701}, {1, 11}, {2, 185}}, FileStatus::kDone},
      {{}, FileStatus::kDone},
  };
  for (const Case& c : cases) {
    Bytes patched = data;
    for (auto [index, value] : c.words) PatchHeaderWords(this, patched, {{index, value}});
    fs_.PutDurable(kFile, good);
    PutStream(kFile, "ScrivexData", patched);
    // The count of living documents is taken before the open; an unchanged count after a refusal
    // shows that no document was left behind.
    int before = FakeDocument::live;
    Opened o;
    Open(o, kFile);
    EXPECT_EQ(o.status, c.expected);
    if (c.expected == FileStatus::kNewerReader) { EXPECT_EQ(FakeDocument::live, before); }
  }

  // Not a document of this format; no root document.
  Bytes notOurs = data;
  // Damages the very first byte of the object stream, which must answer kNotOpen rather than ask
  // for a newer reader.
  notOurs[0] ^= 0xFF;
  fs_.PutDurable(kFile, good);
  PutStream(kFile, "ScrivexData", notOurs);
  {
    Opened o;
    Open(o, kFile);
    EXPECT_EQ(o.status, FileStatus::kNotOpen);
  }
  fs_.PutDurable(kFile, good);
  // Without a creator for its class the root document cannot be made. This comes last, as nothing
  // later in the test binds the class again.
  BindReadingCreator(FakeDocument::kClassId, nullptr);
  {
    Opened o;
    Open(o, kFile);
    EXPECT_EQ(o.status, FileStatus::kNotOpen);
  }
}

TEST_F(DocumentFileTest, ProtectionCheckAnswersBeforeAnyObjectIsRead) {
  // One document serves all the cases: a protection text, an author, and two editor entries
  // counting the fixture's "All Others".
  Fake().protection.control.protectionText = "secret";
  // The case with the user "anne" must match this author, so letter case and the part after the
  // backslash do not count.
  Fake().protection.author = "ANNE\\office";
  Fake().protection.editors["bob"] = {3, 0};
  ASSERT_EQ(Save(kFile), FileStatus::kDone);
  struct Case {
    int16_t mode;
    std::string text;
    std::string user;
    uint16_t requirement2;
    FileStatus expected;
    int16_t result;
  };
  // Modes 0, 1 and 2 go by the user and mode 3 by the text, while mode 5 is refused with a result
  // of its own. The last two cases add a requirement that "bob" with 3 meets and "All Others" with
  // 1 does not.
  const Case cases[] = {
      {3, "wrong", "", 0, FileStatus::kDataRefused, 2},
      {3, "secret", "", 0, FileStatus::kDone, 3},
      {0, "", "", 0, FileStatus::kDone, 3},
      {5, "", "", 0, FileStatus::kDataRefused, 4},
      {1, "", "bob", 0, FileStatus::kDone, 3},
      {1, "", "carl", 0, FileStatus::kDataRefused, 0},
      {2, "", "anne", 0, FileStatus::kDone, 3},
      {2, "", "bob", 0, FileStatus::kDataRefused, 1},
      // Allowed, but the editor of everyone else may not edit the whole document.
      {0, "", "", 1, FileStatus::kDataRefused, 6},
      {1, "", "bob", 1, FileStatus::kDone, 3},
  };
  for (const Case& c : cases) {
    // The open writes its result into the settings, so they are reset for each case.
    app.settings = {};
    app.settings.mode = c.mode;
    app.settings.text1 = c.text;
    app.settings.requirement2 = c.requirement2;
    app.userNames.clear();
    // Without a user the map stays empty, which differs from having a user with an empty name.
    if (!c.user.empty()) app.userNames[0] = c.user;
    int before = FakeDocument::live;
    Opened o;
    Open(o, kFile);
    EXPECT_EQ(o.status, c.expected) << c.mode << " " << c.user;
    EXPECT_EQ(app.settings.result, c.result) << c.mode << " " << c.user;
    // The text is cleared whether the open was allowed or refused, so it does not linger in the
    // settings.
    EXPECT_TRUE(app.settings.text1.empty());
    // A refused open must not have left a document alive; the check works on the stored protection
    // data alone.
    if (!IsDone(c.expected)) { EXPECT_EQ(FakeDocument::live, before); }
  }
  app.settings = {};
  app.settings.mode = 1;
  app.userNames[0] = "carl";
  Opened o;
  Open(o, kFile);
  // After a refusal the settings also carry the author as stored and the user who was turned away.
  EXPECT_EQ(app.settings.text2, "ANNE\\office");
  EXPECT_EQ(app.settings.text3, "carl");
}

TEST_F(DocumentFileTest, ARootMarkedOpenProtectedNeedsAMode) {
  // Here the settings keep their defaults, with which other documents in these tests open; the
  // flag alone brings the refusal.
  Fake().flags = CStoredDocument::kOpenProtectedFlag;
  ASSERT_EQ(Save(kFile), FileStatus::kDone);
  Opened o;
  Open(o, kFile);
  EXPECT_EQ(o.status, FileStatus::kDataRefused);
}

// Two writers, one packed and one plain, save into the same open storage. The second has to
// replace the streams of the first instead of adding to them.
TEST_F(DocumentFileTest, ASuppliedStorageSavedTwiceKeepsOneOfEachStream) {
  ASSERT_EQ(Save(kFile), FileStatus::kDone);
  PutStream(kFile, "Preview", testing::Pattern(100));
  Opened o;
  Open(o, kFile);
  ASSERT_EQ(o.status, FileStatus::kDone);
  // Gives the document its source for "Preview", so that both saves have one to carry over.
  o.Doc()->SetSideStreamReader(std::move(o.reader));

  CWin32File file(kOther);
  CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Create(kStreamCreateContainer), FileStatus::kDone);
  for (bool compressed : {true, false}) {
    std::unique_ptr<CObjectFile> writer =
        compressed ? std::make_unique<CCompressedObjectFile>(&file, false, &storage, 0, Mode::kContainer, true)
                   : std::make_unique<CObjectFile>(&file, false, &storage, 0, Mode::kContainer, true);
    ASSERT_EQ(writer->BeginWrite(), FileStatus::kDone);
    ASSERT_EQ(writer->WriteDocument(2, o.read.result), FileStatus::kDone);
    ASSERT_EQ(writer->Commit(2, FileStatus::kDone, false, nullptr, o.read.result), FileStatus::kDone);
  }
  // The storage was supplied by the test, so the test closes and commits it once both writers are
  // done.
  ASSERT_EQ(storage.Close(StorageClose::kCommit), FileStatus::kDone);
  EXPECT_EQ(Stream(kOther, "Preview"), testing::Pattern(100));
  EXPECT_TRUE(HasStream(kOther, "FileProtection"));
  // These are the names that replacement streams bear until they take the place of the old ones;
  // one left over would mean an unfinished exchange.
  for (const char* name : {"PreviewTmp", "FileProtectionTmp", "HeaderTmp", "ScrivexDataTmp"}) {
    EXPECT_FALSE(HasStream(kOther, name)) << name;
  }
  // Byte 7 is 0x0D for packed data and 0x00 for plain, so this shows that the header of the
  // second, plain save is the one kept.
  EXPECT_EQ(Stream(kOther, "Header")[7], 0x00);
}

TEST_F(DocumentFileTest, AReaderSavingAgainReplacesEveryStreamWithItsNewOne) {
  Fake().description = "first";
  ASSERT_EQ(Save(kFile), FileStatus::kDone);
  // A plain object file cannot read a packed stream.
  {
    CObjectFile plain(new CWin32File(kFile), true, nullptr, 0, Mode::kContainer, true);
    EXPECT_EQ(plain.OpenForRead(0), FileStatus::kCompressionFailed);
  }
  CWin32File target(kOther);
  CContainerStorage storage(&target, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Create(kStreamCreateContainer), FileStatus::kDone);
  // The old streams are filled with 0x55, so any that survives the save is easy to tell from a new
  // one.
  ASSERT_EQ(testing::WriteStream(storage, "Header", Bytes(16, 0x55)), FileStatus::kDone);
  ASSERT_EQ(testing::WriteStream(storage, "ScrivexData", Bytes(10, 0x55)), FileStatus::kDone);
  // The document to be saved has no preview, so this old one must disappear rather than stay
  // beside the new data.
  ASSERT_EQ(testing::WriteStream(storage, "Preview", Bytes(10, 0x55)), FileStatus::kDone);

  // The reader is no longer fresh: it writes beside the streams it replaces.
  auto reader =
      std::make_unique<CCompressedObjectFile>(new CWin32File(kFile), true, nullptr, 0, Mode::kContainer, true);
  DocumentRead read;
  ASSERT_EQ(reader->OpenForRead(0), FileStatus::kDone);
  ASSERT_EQ(reader->ReadDocument(read), FileStatus::kDone);
  // Having read a document is what makes the reader no longer fresh.
  EXPECT_FALSE(reader->IsFresh());
  FakeOf(read.result)->description = "second";
  // Sends the writing to the other container; the document still came from the first file.
  reader->UseStorage(&storage);
  ASSERT_EQ(reader->BeginWrite(), FileStatus::kDone);
  ASSERT_EQ(reader->WriteDocument(2, read.result), FileStatus::kDone);
  ASSERT_EQ(reader->Commit(2, FileStatus::kDone, false, nullptr, read.result), FileStatus::kDone);
  // The document goes before the reader that holds its objects, as in Opened.
  read.result.Release();
  reader.reset();
  ASSERT_EQ(storage.Close(StorageClose::kCommit), FileStatus::kDone);

  for (const char* name : {"PreviewTmp", "FileProtectionTmp", "HeaderTmp", "ScrivexDataTmp", "Preview"}) {
    EXPECT_FALSE(HasStream(kOther, name)) << name;
  }
  // Equal headers show that the 0x55 bytes are gone and that the data is marked as packed again.
  EXPECT_EQ(Stream(kOther, "Header"), Stream(kFile, "Header"));
  ExpectNoTempFiles();
  Opened o;
  Open(o, kOther);
  ASSERT_EQ(o.status, FileStatus::kDone);
  EXPECT_EQ(o.Doc()->description, "second");
}

TEST_F(DocumentFileTest, EmbeddedObjectsHearEachEventOnceAndCanFailTheSave) {
  FakeEmbedded object;
  Fake().embedded.push_back(&object);
  // More than one version must not make the embedded object hear an event more than once per save.
  Fake().versions = 2;
  ASSERT_EQ(Save(kFile, nullptr, true, 1), FileStatus::kDone);
  EXPECT_EQ(object.beforeSave, 1);
  EXPECT_EQ(object.endWrite, 1);
  EXPECT_EQ(object.commit, 1);
  EXPECT_EQ(object.lastCommit, FileStatus::kDone);
  // The object has already been told during the save, so sending the event again leaves its count
  // at 1.
  SendSaveTimeEvent(Fake());
  EXPECT_EQ(object.beforeSave, 1);

  // The next save tells it again; a refusal fails the save with its status.
  object.beforeSaveStatus = FileStatus::kAccessDenied;
  EXPECT_EQ(Save(kFile, nullptr, true, 2), FileStatus::kAccessDenied);
  EXPECT_EQ(object.beforeSave, 2);
  // The commit event comes even for the failed save and carries its status, so an embedded object
  // can drop what it had prepared.
  EXPECT_EQ(object.commit, 2);
  EXPECT_EQ(object.lastCommit, FileStatus::kAccessDenied);
}

}  // namespace
}  // namespace scx
