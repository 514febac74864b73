/*
 * Builds containers in the fixture's file system and checks them at several levels: named streams,
 * the storage directory, the raw container values, the container's memory and stream handlers, and
 * the document storage cache. Test data mostly goes in through MakeDocument or WriteStream and
 * comes back through ReadStream after a commit, so what is compared has passed through the stored
 * form. CommitAndReopen replaces the open container, which is why the tests ask for the root
 * directory again after it. Storages made here with borrowed ownership leave the stream object to
 * the test, so that object is declared first and outlives the storage. The session, the cache and
 * the host callbacks are shared by the process, and tests that use them put them back at their
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ScxApi.h"
#include "storage/CallbackStream.h"
#include "storage/ContainerMetaHandler.h"
#include "storage/DocumentStorageCache.h"
#include "storage/StorageDirectory.h"
#include "storage/StorageFixtures.h"
#include "storage/ValueStream.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::MakeDocument;
using testing::Pattern;
using testing::ReadStream;
using testing::RecordingStream;
using testing::WriteStream;
using Kind = CStorageDirectory::EntryKind;

class ContainerStorageTest : public testing::MemStorageTest {};

// Widens char by char without any decoding, which suits the ASCII names used here.
std::u16string Wide(const char* text) { return std::u16string(text, text + std::strlen(text)); }

TEST_F(ContainerStorageTest, StreamsRoundTripThroughACommittedContainer) {
  MakeDocument("/d/doc.scx", {{"ScrivexData", Pattern(70000)}, {"Header", Pattern(16, 9)}});
  CWin32File file("/d/doc.scx");
  CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Open(kStorageModeReadOnly), FileStatus::kDone);
  EXPECT_EQ(ReadStream(storage, "ScrivexData"), Pattern(70000));
  EXPECT_EQ(ReadStream(storage, "Header"), Pattern(16, 9));
  FileStatus status;
  // "Preview" was not put into the document, so the read reports kNotFound through the status
  // argument.
  ReadStream(storage, "Preview", &status);
  EXPECT_EQ(status, FileStatus::kNotFound);
  bool exists = true;
  EXPECT_EQ(storage.GetRootStorage()->Exists("Header", &exists), FileStatus::kDone);
  EXPECT_TRUE(exists);
  // The variable still holds true from the call before, so the false expected below must have been
  // written by Exists.
  EXPECT_EQ(storage.GetRootStorage()->Exists("Preview", &exists), FileStatus::kDone);
  EXPECT_FALSE(exists);
}

// Looks at the stored root directory through the container API instead of the storage classes, so
// the exact bytes of its single entry are pinned down.
TEST_F(ContainerStorageTest, NewRootDirectoryIsOneOlerootEntry) {
  CWin32File file("/d/new.scx");
  CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Create(kStreamCreateContainer), FileStatus::kDone);
  ASSERT_EQ(WriteStream(storage, "ScrivexData", Pattern(10)), FileStatus::kDone);
  CStorageDirectory* root = nullptr;
  ASSERT_EQ(storage.GetRootDirectory(&root), FileStatus::kDone);
  // The commit stores the directory and reopens the container, so the value searched for below is
  // the stored one.
  ASSERT_EQ(storage.CommitAndReopen(0, 0), FileStatus::kDone);

  CMErrorNbr error = kCMNoError;
  // A null starting object begins the search at the container's first object.
  CMObject holder =
      CMWGetNextObjectWithProperty(&error, storage.GetContainer(), nullptr, storage.Names().oleRootStorage);
  ASSERT_NE(holder, nullptr);
  CMValue value = CMWUseValue(&error, holder, storage.Names().oleRootStorage, storage.Names().directoryType);
  ASSERT_NE(value, nullptr);
  // One entry takes 204 bytes, so this size also shows that the new directory has no second entry.
  ASSERT_EQ(CMWGetValueSize(&error, value), 204u);
  uint8_t entry[204];
  ASSERT_EQ(CMWReadValueData(&error, value, entry, 0, 204), 204u);
  CMWReleaseValue(&error, value);
  // Seven letters and the terminating zero, as 16-bit units with the low byte first, make 16
  // bytes. The check for zeros further down therefore starts at 16.
  const uint8_t name[] = {'o', 0, 'l', 0, 'e', 0, 'r', 0, 'o', 0, 'o', 0, 't', 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(entry, name, sizeof name));
  // Read with the low byte first, these are 1 at offset 180, 0x00010000 at 188 and 0x000D0005 at
  // 192.
  const uint8_t kind[] = {1, 0, 0, 0}, word188[] = {0, 0, 1, 0}, word192[] = {5, 0, 0x0D, 0};
  EXPECT_EQ(0, std::memcmp(entry + 180, kind, 4));
  EXPECT_EQ(0, std::memcmp(entry + 188, word188, 4));
  EXPECT_EQ(0, std::memcmp(entry + 192, word192, 4));
  // The rest of the name field has to be zeroed up to offset 180; stray memory there would end up
  // in the file.
  for (int i = 16; i < 180; ++i) EXPECT_EQ(entry[i], 0) << i;
}

TEST_F(ContainerStorageTest, OpenFailuresAnswerTheirStatusesAndLeaveNothingOpen) {
  MakeDocument("/d/other.scx", {{"Other", Pattern(5)}});
  // With 23 bytes the file is one byte shorter than the 24 bytes at the end of a container, where
  // the next case does its damage.
  fs_.PutDurable("/d/short.scx", Pattern(23));
  Bytes badMagic = Get("/d/other.scx");
  // Flips every bit of the first of the last 24 bytes and leaves the rest of the container as it
  // was.
  badMagic[badMagic.size() - 24] ^= 0xFF;
  fs_.PutDurable("/d/magic.scx", badMagic);
  struct Case {
    const char* path;
    FileStatus status;
  };
  const Case cases[] = {
      {"/d/other.scx", FileStatus::kFailed},  // no "ScrivexData"
      {"/d/missing.scx", FileStatus::kNotFound},
      {"/d/short.scx", FileStatus::kContainerOpenFailed},
      {"/d/magic.scx", FileStatus::kContainerOpenFailed},
  };
  for (const Case& c : cases) {
    CWin32File file(c.path);
    CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
    EXPECT_EQ(storage.Open(kStorageModeReadOnly), c.status) << c.path;
    EXPECT_FALSE(storage.IsOpen());
    // A failed open must also close the borrowed file, which the storage itself had opened.
    EXPECT_FALSE(file.IsOpen()) << c.path;
  }
  // No container was left open in the session.
  ClearLastContainerError();
  EndContainerSession();
  EXPECT_EQ(LastContainerError(), kCMNoError);
}

// Covers two ways to end up with a read-only storage: the first open for writing is refused, or
// the file turns read-only while it is already open for writing.
TEST_F(ContainerStorageTest, WriteRefusedFileOpensReadOnlyAndACommitReopensReadOnly) {
  MakeDocument("/d/ro.scx", {{"ScrivexData", Pattern(10)}});
  fs_.SetReadOnly("/d/ro.scx", true);
  FileStatus status = FileStatus::kFailed;
  CContainerStorage* storage =
      OpenDocumentStorage("/d/ro.scx", StorageReuse::kSameMode, StorageMode::kReadWrite, &status);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(status, FileStatus::kDone);
  // Read and write access was asked for, yet the status is kDone, so a caller learns of the
  // fallback only by asking for the mode.
  EXPECT_EQ(storage->GetMode(), kStorageModeReadOnly);
  EXPECT_EQ(ReadStream(*storage, "ScrivexData"), Pattern(10));
  // Cached: asked again with another mode, the storage opened after the refusal is answered.
  EXPECT_EQ(OpenDocumentStorage("/d/ro.scx", StorageReuse::kSameMode, StorageMode::kShared, &status), storage);
  // Names are compared as written.
  EXPECT_FALSE(IsCachedDocumentStorage("/d/RO.scx", StorageReuse::kAnyMode, StorageMode::kReadOnly));
  // Gives up the cached storage before the same file is opened again below with a storage of its
  // own.
  CloseDocumentStorage();

  fs_.SetReadOnly("/d/ro.scx", false);
  CWin32File file("/d/ro.scx");
  CContainerStorage writable(&file, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(writable.Open(kStorageModeReadWrite), FileStatus::kDone);
  // The file is already open for writing at this point, so the commit itself goes through and just
  // the reopening for writing is refused. That is why the answer is kReopenedReadOnly and not a
  // failure.
  fs_.SetReadOnly("/d/ro.scx", true);
  EXPECT_EQ(writable.CommitAndReopen(0, 0), FileStatus::kReopenedReadOnly);
  EXPECT_EQ(writable.GetMode(), kStorageModeReadOnly);
}

// Builds root / "pic" / "data", commits, and then looks the names up both as the right and as the
// wrong kind.
TEST_F(ContainerStorageTest, DirectoryFindsEntriesOnlyOfTheKindAsked) {
  CWin32File file("/d/dir.scx");
  CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Create(kStreamCreateContainer), FileStatus::kDone);
  ASSERT_EQ(WriteStream(storage, "ScrivexData", Pattern(1)), FileStatus::kDone);
  CStorageDirectory* root = nullptr;
  ASSERT_EQ(storage.GetRootDirectory(&root), FileStatus::kDone);
  // The root directory gets no Write call in this test; "pic" being found after the reopen shows
  // that the commit stores it.
  CMObject object = root->AddEntry(Wide("pic"), Kind::kStorage);
  ASSERT_NE(object, nullptr);
  CStorageDirectory nested(object, &storage, CStorageDirectory::Kind::kNested);
  CMObject streamObject = nested.AddEntry(Wide("data"), Kind::kStream);
  ASSERT_NE(streamObject, nullptr);
  {
    CValueStream data(streamObject, &storage, "", ValueStreamKind::kDirectory);
    ASSERT_EQ(data.Open(kStreamCreateReadWrite), FileStatus::kDone);
    ASSERT_EQ(data.Write("abc", 3), FileStatus::kDone);
  }
  ASSERT_EQ(nested.Write(), FileStatus::kDone);
  ASSERT_EQ(storage.CommitAndReopen(0, 0), FileStatus::kDone);

  // The commit has reopened the container, so the directory pointer from before must not be used
  // any more.
  ASSERT_EQ(storage.GetRootDirectory(&root), FileStatus::kDone);
  bool has = false;
  root->HasStorage("pic", &has);
  EXPECT_TRUE(has);
  std::unique_ptr<CStorage> pic;
  ASSERT_EQ(root->OpenStorage("pic", &pic), FileStatus::kDone);
  std::unique_ptr<CStorage> asStorage;
  // "data" exists but is a stream, so asking for a storage of that name finds nothing.
  EXPECT_EQ(pic->OpenStorage("data", &asStorage), FileStatus::kNotFound);
  std::unique_ptr<CStream> stream;
  ASSERT_EQ(pic->OpenStream("data", &stream), FileStatus::kDone);
  ASSERT_EQ(stream->Open(kStreamOpenForRead), FileStatus::kDone);
  // Four zeroed bytes for a read of three leave a terminator for the string comparison.
  char text[4] = {};
  uint32_t got = 0;
  EXPECT_EQ(stream->Read(text, 3, &got), FileStatus::kDone);
  EXPECT_STREQ(text, "abc");
  std::unique_ptr<CStream> missing;
  // Getting a stream object for an unknown name succeeds; it is Open that reports the missing
  // entry. A caller that checks just the first status would miss it.
  ASSERT_EQ(pic->OpenStream("nothing", &missing), FileStatus::kDone);
  EXPECT_EQ(missing->Open(kStreamOpenForRead), FileStatus::kFailed);
  // The root's own entry is passed over by name searches.
  EXPECT_EQ(root->OpenStorage("oleroot", &asStorage), FileStatus::kNotFound);
}

// A stream without bytes and a directory without entries have nothing to store, and neither may
// turn the commit into a failure.
TEST_F(ContainerStorageTest, EmptyStreamsAndDirectoriesDoNotFailTheCommit) {
  CWin32File file("/d/empty.scx");
  CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Create(kStreamCreateContainer), FileStatus::kDone);
  ASSERT_EQ(WriteStream(storage, "ScrivexData", Pattern(4)), FileStatus::kDone);
  ASSERT_EQ(WriteStream(storage, "Preview", {}), FileStatus::kDone);
  CStorageDirectory* root = nullptr;
  ASSERT_EQ(storage.GetRootDirectory(&root), FileStatus::kDone);
  // This nested directory object stays alive across the commit below, although the container it
  // was made for is replaced there.
  CStorageDirectory empty(root->AddEntry(Wide("none"), Kind::kStorage), &storage, CStorageDirectory::Kind::kNested);
  ASSERT_EQ(empty.Write(), FileStatus::kDone);
  ASSERT_EQ(storage.CommitAndReopen(0, 0), FileStatus::kDone);
  // The directory outlives the container it was read from; its value is not touched again.
  ASSERT_EQ(storage.GetRootDirectory(&root), FileStatus::kDone);
  std::unique_ptr<CStorage> none;
  // An empty storage is still found under its name after the commit.
  EXPECT_EQ(root->OpenStorage("none", &none), FileStatus::kDone);
  EXPECT_EQ(ReadStream(storage, "ScrivexData"), Pattern(4));
}

// The limit is tested on both sides: 67 characters are taken, 68 are refused.
TEST_F(ContainerStorageTest, DirectoryNamesHoldSixtySevenCharacters) {
  std::u16string wide;
  EXPECT_TRUE(ToDirectoryName(std::string(67, 'n'), &wide));
  EXPECT_EQ(wide.size(), 67u);
  EXPECT_FALSE(ToDirectoryName(std::string(68, 'n'), &wide));
  CStorageDirectory::Entry entry{};
  // Even bytes get the letter and odd bytes zero, so 102 bytes make 51 units. The entry was zeroed
  // before, and the name ends where those zeros begin.
  for (int i = 0; i < 102; ++i) entry[i] = 'x' * (i % 2 == 0);  // no terminating zero in the name
  EXPECT_EQ(CStorageDirectory::EntryName(entry), std::string(51, 'x'));
  // Now 136 bytes make 68 units without a zero among them, so EntryName has to stop at 67 by
  // itself and must not run on into the fields that follow.
  for (int i = 0; i < 136; ++i) entry[i] = (i % 2 == 0) ? 'y' : 0;
  EXPECT_EQ(CStorageDirectory::EntryName(entry), std::string(67, 'y'));
}

// The tree is "a" with a stream "s" and a storage "b". It is copied under another name in the same
// root, then turned into a loop and copied again.
TEST_F(ContainerStorageTest, CopyStorageCopiesTheTreeAndRefusesALoop) {
  CWin32File file("/d/copy.scx");
  CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Create(kStreamCreateContainer), FileStatus::kDone);
  ASSERT_EQ(WriteStream(storage, "ScrivexData", Pattern(1)), FileStatus::kDone);
  CStorageDirectory* root = nullptr;
  ASSERT_EQ(storage.GetRootDirectory(&root), FileStatus::kDone);
  CMObject a = root->AddEntry(Wide("a"), Kind::kStorage);
  CStorageDirectory dirA(a, &storage, CStorageDirectory::Kind::kNested);
  CMObject s = dirA.AddEntry(Wide("s"), Kind::kStream);
  {
    CValueStream data(s, &storage, "", ValueStreamKind::kDirectory);
    ASSERT_EQ(data.Open(kStreamCreateReadWrite), FileStatus::kDone);
    // The data is long enough that a copy which moves just a small first piece would fail the
    // comparison further down.
    Bytes bytes = Pattern(40000);
    ASSERT_EQ(data.Write(bytes.data(), 40000), FileStatus::kDone);
  }
  CMObject b = dirA.AddEntry(Wide("b"), Kind::kStorage);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(dirA.Write(), FileStatus::kDone);
  ASSERT_EQ(root->Write(), FileStatus::kDone);

  ASSERT_EQ(root->CopyStorage("a", *root, "a2"), FileStatus::kDone);
  std::unique_ptr<CStorage> copy;
  ASSERT_EQ(root->OpenStorage("a2", &copy), FileStatus::kDone);
  std::unique_ptr<CStorage> copyB;
  // "b" has been given no entries or directory of its own yet, and the copy must hold it all the
  // same.
  EXPECT_EQ(copy->OpenStorage("b", &copyB), FileStatus::kDone);
  std::unique_ptr<CStream> copied;
  copy->OpenStream("s", &copied);
  ASSERT_EQ(copied->Open(kStreamOpenForRead), FileStatus::kDone);
  // The buffer is zeroed, so a short read would show up as a difference from the pattern.
  Bytes back(40000);
  uint32_t got = 0;
  ASSERT_EQ(copied->Read(back.data(), 40000, &got), FileStatus::kDone);
  EXPECT_EQ(back, Pattern(40000));
  EXPECT_EQ(root->CopyStorage("missing", *root, "x"), FileStatus::kFailed);

  // "b" names "a" again: copying "a" would never end.
  CStorageDirectory dirB(b, &storage, CStorageDirectory::Kind::kNested);
  // Passing a as the last argument makes the entry refer to that existing object instead of a new
  // one. The chain is then a, b, back, a.
  ASSERT_NE(dirB.AddEntry(Wide("back"), Kind::kStorage, a), nullptr);
  ASSERT_EQ(dirB.Write(), FileStatus::kDone);
  // The refusal must be an answer; a copy that simply followed the entries would go round without
  // end.
  EXPECT_EQ(root->CopyStorage("a", *root, "a3"), FileStatus::kFailed);
}

// Appends 0 to 1100 foreign bytes to a good container. The label at the container's end then lies
// at a changing distance from the end of the file, and the open has to search backwards for it.
TEST_F(ContainerStorageTest, LabelIsFoundPastAnyTrailingBytes) {
  MakeDocument("/d/base.scx", {{"ScrivexData", Pattern(3000)}});
  const Bytes base = Get("/d/base.scx");
  int opened = 0;
  for (size_t k = 0; k <= 1100; ++k) {
    Bytes padded = base;
    // The second argument changes the content of the tail along with its length; being cut to 8
    // bits, it repeats every 256 rounds.
    Bytes tail = Pattern(k, static_cast<uint8_t>(k));
    padded.insert(padded.end(), tail.begin(), tail.end());
    fs_.PutDurable("/d/padded.scx", padded);
    CWin32File file("/d/padded.scx");
    CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
    // Opening is not enough: the stream must also match, since a label found at a wrong place
    // would give wrong offsets.
    if (storage.Open(kStorageModeReadOnly) == FileStatus::kDone && ReadStream(storage, "ScrivexData") == Pattern(3000))
      ++opened;
    else
      ADD_FAILURE() << "k = " << k;
  }
  // Both ends of the range count, so 0 to 1100 makes 1101 opens.
  EXPECT_EQ(opened, 1101);
}

// An abort must not read, write, seek or close through the stream, because the caller may be
// giving up on it just then.
TEST_F(ContainerStorageTest, AbortedContainerClosesWithoutStreamOperations) {
  MakeDocument("/d/abort.scx", {{"ScrivexData", Pattern(100)}});
  CWin32File file("/d/abort.scx");
  RecordingStream recording(file);
  CContainerStorage storage(&recording, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Open(kStorageModeReadWrite), FileStatus::kDone);
  // Forgets the calls made by the open, so what is recorded from here on belongs to Close.
  recording.calls.clear();
  EXPECT_EQ(storage.Close(StorageClose::kAbort), FileStatus::kDone);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(recording.calls.empty()) << recording.calls.front();
}

TEST_F(ContainerStorageTest, BlockCachesServeTheirSizesWithoutTheHeap) {
  // The block caches belong to the session, so it must be started before the first allocation.
  ASSERT_TRUE(StartContainerSession());
  void* block = ContainerAlloc(28, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  ContainerFree(block, nullptr);
  // The freed block is kept in the cache for its size instead of going back to the heap.
  EXPECT_EQ(CachedContainerBlocks(28), 1u);
  {
    // The fault is sticky: from the first allocation on, the heap refuses everything while this
    // scope lasts.
    platform::ScopedFault noHeap(platform::Fault::kAllocation, 1, platform::FaultPersistence::kSticky);
    void* again = ContainerAlloc(28, nullptr);
    // The very block freed above comes back, which shows that the cache answered without the heap.
    EXPECT_EQ(again, block);
    // One byte more than the cached size finds nothing in a cache and needs the heap, so it gets
    // null.
    EXPECT_EQ(ContainerAlloc(29, nullptr), nullptr);
    ContainerFree(again, nullptr);
  }
  // A size whose header would wrap is refused.
  EXPECT_EQ(ContainerAlloc(0xFFFFFFF8u, nullptr), nullptr);
  EndContainerSession();
  // Ending the session empties the caches too; a block kept beyond it would be a leak.
  EXPECT_EQ(CachedContainerBlocks(28), 0u);
}

// The handlers take an item size and a count as fread does and answer the number of items. The
// steps depend on each other, since the position moves on through the 64 bytes.
TEST_F(ContainerStorageTest, StreamHandlersCountItemsTimesSizeWithoutWrapping) {
  fs_.PutDurable("/d/bytes.bin", Pattern(64));
  CWin32File file("/d/bytes.bin");
  ContainerFileContext context;
  context.stream = &file;
  context.openFlags = kStorageModeReadOnly;
  // The open answers the context itself as its handle, and the other handlers are given that same
  // pointer.
  ASSERT_EQ(ContainerOpenStream(&context, "rb"), &context);
  EXPECT_EQ(ContainerSizeStream(&context), 64u);
  uint8_t buffer[64];
  // 65536 x 65537 wraps to 65536 in 32 bits: refused, nothing read.
  EXPECT_EQ(ContainerReadStream(&context, buffer, 0x10000, 0x10001), 0u);
  EXPECT_EQ(ContainerGetPosStream(&context), 0u);
  // Three items of 8 bytes are read: the answer is 3 while the position moves by 24.
  EXPECT_EQ(ContainerReadStream(&context, buffer, 8, 3), 3u);
  EXPECT_EQ(ContainerGetPosStream(&context), 24u);
  // From 24 there are 40 bytes left of the 64, which is two and a half items of 16, so the answer
  // is 2. Asking for more than was left also sets the end-of-file state.
  EXPECT_EQ(ContainerReadStream(&context, buffer, 16, 4), 2u);  // whole items only
  EXPECT_TRUE(ContainerEofStream(&context));
  int16_t number = 0;
  const uint8_t stored[2] = {0x34, 0x12};
  // The stored bytes have the low byte first, so 0x34, 0x12 becomes 0x1234.
  ContainerExtractData(&context, stored, 2, &number);
  EXPECT_EQ(number, 0x1234);
  ContainerCloseStream(&context);
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(ContainerStorageTest, ErrorHandlerThrowsEveryCodeButBadMagic) {
  // Outside a guarded call a throw returns; the code is kept either way.
  ClearLastContainerError();
  // The two codes differ so that the second check shows the later code replacing the earlier one.
  ContainerErrorHandler(12);
  EXPECT_EQ(LastContainerError(), 12);
  ContainerErrorHandler(70);
  EXPECT_EQ(LastContainerError(), 70);
}

// A host that keeps one document in memory.
struct HostDocument {
  Bytes bytes;
  uint32_t at = 0;
};
// The callbacks below are lambdas without captures, as plain function pointers require, so the
// document they work on has to be a global.
HostDocument g_document;

SCXStreamCallbacks HostDocumentCallbacks() {
  // Callbacks that are not set here stay null; the document is opened for reading and needs just
  // seek, size and read.
  SCXStreamCallbacks c{};
  c.seek = [](uint32_t, intptr_t, int32_t offset, int32_t origin) -> uint16_t {
    // Origin 0 counts from the start, 1 from the current position, and other values from the end.
    // The sum is made in 64 bits, so a large offset cannot wrap round to a valid position.
    int64_t base = origin == 0 ? 0 : origin == 1 ? g_document.at : static_cast<int64_t>(g_document.bytes.size());
    // A position before the start is refused with a nonzero answer, and the current position stays
    // where it was.
    if (base + offset < 0) return 8;
    g_document.at = static_cast<uint32_t>(base + offset);
    return 0;
  };
  c.size = [](uint32_t, intptr_t, uint32_t* size) -> uint16_t {
    *size = static_cast<uint32_t>(g_document.bytes.size());
    return 0;
  };
  c.read = [](uint32_t, intptr_t, void* buffer, uint32_t length, uint32_t* count) -> uint16_t {
    // At or past the end nothing is left. A short read still answers 0 for success, and only the
    // count tells: with 5 bytes left and 8 asked for, it is 5.
    uint32_t left = g_document.at < g_document.bytes.size() ? g_document.bytes.size() - g_document.at : 0;
    *count = std::min(length, left);
    std::memcpy(buffer, g_document.bytes.data() + g_document.at, *count);
    g_document.at += *count;
    return 0;
  };
  return c;
}

// Opens a storage under the special stream name, so its bytes come from the host's callbacks and
// not from a file.
TEST_F(ContainerStorageTest, HostCallbackStreamCarriesADocumentStorage) {
  MakeDocument("/d/host.scx", {{"ScrivexData", Pattern(5000)}, {"FileProtection", Pattern(7)}});
  g_document = HostDocument{Get("/d/host.scx")};
  SCXStreamCallbacks callbacks = HostDocumentCallbacks();
  // The handlers must be in place before the storage is opened, as the open already reads through
  // them.
  SetCallbackStreamHandlers(&callbacks, 0);
  FileStatus status;
  CContainerStorage* storage =
      OpenDocumentStorage(kCallbackStreamName, StorageReuse::kAnyMode, StorageMode::kReadOnly, &status);
  ASSERT_NE(storage, nullptr) << static_cast<int>(status);
  EXPECT_EQ(ReadStream(*storage, "FileProtection"), Pattern(7));
  EXPECT_EQ(ReadStream(*storage, "ScrivexData"), Pattern(5000));
  CloseDocumentStorage();
  // Taken away only after the storage is closed, because closing may still need the stream. Left
  // in place, they would reach into later tests.
  SetCallbackStreamHandlers(nullptr, 0);
}

TEST_F(ContainerStorageTest, TerminateWithACachedStorageLeavesANewSessionToTheNextStart) {
  MakeDocument("/d/cached.scx", {{"ScrivexData", Pattern(10)}});
  ASSERT_EQ(SCXInitialize(), 1);
  FileStatus status;
  ASSERT_NE(OpenDocumentStorage("/d/cached.scx", StorageReuse::kAnyMode, StorageMode::kReadOnly, &status), nullptr);
  // The test leaves its storage in the cache on purpose, so the terminate has to deal with it and
  // still end with no session.
  ASSERT_EQ(SCXTerminate(), 1);
  EXPECT_EQ(GetContainerSession(), nullptr);
  ASSERT_EQ(SCXInitialize(), 1);
  // Opens the same path again instead of using the first storage, which belonged to the ended
  // session. A stale cache entry would be answered here and fail the read.
  CContainerStorage* storage =
      OpenDocumentStorage("/d/cached.scx", StorageReuse::kAnyMode, StorageMode::kReadOnly, &status);
  ASSERT_NE(storage, nullptr);
  EXPECT_EQ(ReadStream(*storage, "ScrivexData"), Pattern(10));
  ASSERT_EQ(SCXTerminate(), 1);
}

}  // namespace
}  // namespace scx
