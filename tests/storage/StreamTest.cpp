/*
 * Exercises streams of three sorts: value streams inside a container, streams answered by host
 * callbacks, and the helpers that copy a stream or commit a temporary one. The container tests
 * create a container on a file, write through a stream of its root storage, and read the bytes
 * back after a commit and reopen. Where the calls themselves matter, a recording stream is put
 * round the file and its log is compared. The callback handlers and g_host are shared between
 * tests, so a test that depends on the handlers sets them before it opens a stream.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "storage/CallbackStream.h"
#include "storage/Storage.h"
#include "storage/StorageFixtures.h"
#include "storage/ValueStream.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::MakeDocument;
using testing::Pattern;
using testing::ReadStream;
using testing::RecordingStream;

class StreamTest : public testing::MemStorageTest {};

TEST_F(StreamTest, ValueStreamWritesReachTheContainerInPiecesOf64512) {
  CWin32File file("/d/pieces.scx");
  // The recording wraps the file and the storage borrows the recording, so they are declared in
  // this order: each must outlive the one built on it.
  RecordingStream recording(file);
  CContainerStorage storage(&recording, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Create(kStreamCreateContainer), FileStatus::kDone);
  std::unique_ptr<CStream> stream;
  storage.GetRootStorage()->OpenStream("ScrivexData", &stream);
  ASSERT_EQ(stream->Open(kStreamCreateReadWrite), FileStatus::kDone);
  // Creating the container and opening the stream have already made calls; clearing the log leaves
  // only those of the write under test.
  recording.calls.clear();
  Bytes data = Pattern(100000);
  ASSERT_EQ(stream->Write(data.data(), 100000), FileStatus::kDone);
  std::vector<std::string> writes;
  // Keeps only the write calls, as other calls may come between them. 100000 bytes give one full
  // piece of 64512 and a rest of 100000 - 64512 = 35488.
  std::copy_if(recording.calls.begin(), recording.calls.end(), std::back_inserter(writes),
               [](const std::string& call) { return call.rfind("write", 0) == 0; });
  EXPECT_EQ(writes, (std::vector<std::string>{"write 64512", "write 35488"}));
  stream->Close();
  ASSERT_EQ(storage.CommitAndReopen(0, 0), FileStatus::kDone);
  EXPECT_EQ(ReadStream(storage, "ScrivexData"), data);
}

TEST_F(StreamTest, ValueStreamSeeksAndGaps) {
  CWin32File file("/d/gap.scx");
  CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Create(kStreamCreateContainer), FileStatus::kDone);
  std::unique_ptr<CStream> stream;
  storage.GetRootStorage()->OpenStream("ScrivexData", &stream);
  ASSERT_EQ(stream->Open(kStreamCreateReadWrite), FileStatus::kDone);
  ASSERT_EQ(stream->Write("abc", 3), FileStatus::kDone);
  // Past the end by 250: the gap takes three zero pieces.
  ASSERT_EQ(stream->Seek(250, SeekOrigin::kEnd), FileStatus::kDone);
  // The position is 3 + 250 = 253, so this byte makes the size 254.
  ASSERT_EQ(stream->Write("z", 1), FileStatus::kDone);
  uint32_t size = 0;
  stream->GetSize(&size);
  EXPECT_EQ(size, 254u);
  // From 254, going back 1000 would end before the start. The seek is refused, yet the position
  // does not stay at 254: it goes to 0. The 99 set beforehand shows that GetPosition really wrote
  // the answer.
  EXPECT_EQ(stream->Seek(-1000, SeekOrigin::kCurrent), FileStatus::kSeekOutside);
  uint32_t position = 99;
  stream->GetPosition(&position);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(stream->Seek(0, static_cast<SeekOrigin>(3)), FileStatus::kSeekOutside);
  // Cuts off the byte at 253 and the end of the gap, which leaves the three letters and 197 zeros.
  ASSERT_EQ(stream->SetSize(200), FileStatus::kDone);
  stream->GetSize(&size);
  EXPECT_EQ(size, 200u);
  stream->Close();
  // A closed stream stays a valid object that answers kNotOpen.
  EXPECT_EQ(stream->Write("x", 1), FileStatus::kNotOpen);
  EXPECT_EQ(stream->Flush(), FileStatus::kNotOpen);

  ASSERT_EQ(storage.CommitAndReopen(0, 0), FileStatus::kDone);
  Bytes expected = {'a', 'b', 'c'};
  expected.resize(200, 0);
  EXPECT_EQ(ReadStream(storage, "ScrivexData"), expected);

  // Ten past the end of an existing stream, then one byte: ten zeros before it.
  ASSERT_EQ(storage.Close(StorageClose::kAbort), FileStatus::kDone);
  ASSERT_EQ(storage.Create(kStreamCreateContainer), FileStatus::kDone);
  ASSERT_EQ(testing::WriteStream(storage, "S", {7, 7}), FileStatus::kDone);
  storage.GetRootStorage()->OpenStream("S", &stream);
  // Opening for read does not stop the write below from being accepted.
  ASSERT_EQ(stream->Open(kStreamOpenForRead), FileStatus::kDone);
  // The stream holds 2 bytes, so the position becomes 12 and the byte written there makes the size
  // 13.
  ASSERT_EQ(stream->Seek(10, SeekOrigin::kEnd), FileStatus::kDone);
  ASSERT_EQ(stream->Write("\x01", 1), FileStatus::kDone);
  stream->Close();
  EXPECT_EQ(ReadStream(storage, "S"), (Bytes{7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

// What the read callback saw and how it should answer. It is kept in a global because the callback
// is a plain function pointer, so its lambda cannot capture anything.
struct HostLog {
  uint32_t lastStream = 0;
  intptr_t lastValue = 0;
  // Added to the requested length in the count the callback reports: 0 gives an exact answer, 1
  // claims one byte too many.
  uint32_t reportCount = 0;
};
HostLog g_host;

// With no handlers set, opening, seeking and reading succeed and report nothing, while writing and
// resizing fail. The variables start at 7 so that the zeros must come from the calls.
TEST_F(StreamTest, CallbackStreamWithoutHostFunctions) {
  SetCallbackStreamHandlers(nullptr, 0);
  CCallbackStream stream;
  EXPECT_EQ(stream.Open(kStreamOpenForRead), FileStatus::kDone);
  EXPECT_TRUE(stream.IsOpen());
  EXPECT_EQ(stream.Seek(40, SeekOrigin::kStart), FileStatus::kDone);
  uint32_t position = 7, size = 7, got = 7;
  EXPECT_EQ(stream.GetPosition(&position), FileStatus::kDone);
  EXPECT_EQ(stream.GetSize(&size), FileStatus::kDone);
  char buffer[4];
  EXPECT_EQ(stream.Read(buffer, 4, &got), FileStatus::kDone);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(stream.Write("ab", 2), FileStatus::kWriteFailed);
  EXPECT_EQ(stream.SetSize(10), FileStatus::kWriteFailed);
  EXPECT_EQ(stream.GetName(), std::string("\xFE\xFE"));
  EXPECT_EQ(stream.GetKind(), StreamKind::kFile);
  EXPECT_EQ(stream.Close(), FileStatus::kDone);
  EXPECT_FALSE(stream.IsOpen());
}

TEST_F(StreamTest, CallbackStreamPassesItsHandleAndRefusesOverlongReads) {
  // Zeroed first, so read is the only callback the host offers.
  SCXStreamCallbacks callbacks{};
  callbacks.read = [](uint32_t s, intptr_t value, void*, uint32_t length, uint32_t* count) -> uint16_t {
    g_host.lastStream = s;
    g_host.lastValue = value;
    *count = length + g_host.reportCount;
    return 0;
  };
  SetCallbackStreamHandlers(&callbacks, 77);
  CCallbackStream stream;
  ASSERT_EQ(stream.Open(kStreamOpenForRead), FileStatus::kDone);
  char buffer[8];
  uint32_t got = 0;
  g_host.reportCount = 0;
  EXPECT_EQ(stream.Read(buffer, 8, &got), FileStatus::kDone);
  EXPECT_EQ(got, 8u);
  EXPECT_EQ(g_host.lastStream, stream.GetHostHandle());
  // The number handed to the host is a handle-table entry that leads back to this very stream.
  EXPECT_EQ(platform::HandleTable::Instance().Resolve(g_host.lastStream, platform::HandleKind::kHost), &stream);
  EXPECT_EQ(g_host.lastValue, 77);
  g_host.reportCount = 1;
  // The callback reports 9 bytes for a request of 8. The read fails and the count becomes 0, so a
  // caller never gets a count larger than its buffer.
  EXPECT_EQ(stream.Read(buffer, 8, &got), FileStatus::kFailed);
  EXPECT_EQ(got, 0u);
  // Keeps later tests from meeting this callback, and the local struct from being used after the
  // test.
  SetCallbackStreamHandlers(nullptr, 0);
}

// 90000 is exactly three pieces of 30000, so no short read marks the end; the fourth read, which
// returns nothing, does. With kBoth the copy opens and closes both streams itself.
TEST_F(StreamTest, CopyStreamStopsAtTheReadThatReturnsNothing) {
  fs_.PutDurable("/d/src.bin", Pattern(90000));
  CWin32File source("/d/src.bin");
  CWin32File destination("/d/dst.bin");
  RecordingStream recording(source);
  ASSERT_EQ(CopyStream(destination, recording, CopyOpens::kBoth), FileStatus::kDone);
  EXPECT_EQ(recording.calls,
            (std::vector<std::string>{"open", "read 30000", "read 30000", "read 30000", "read 30000", "close"}));
  EXPECT_FALSE(destination.IsOpen());
  EXPECT_EQ(Get("/d/dst.bin"), Pattern(90000));
  CWin32File missing("/d/missing.bin");
  EXPECT_EQ(CopyStream(destination, missing, CopyOpens::kBoth), FileStatus::kFailed);
}

// A storage whose renames fail, to see the commit of a temporary stream answer it.
class RenameRefusingStorage final : public CStorage {
 public:
  FileStatus OpenStream(const std::string&, std::unique_ptr<CStream>* stream) override {
    *stream = std::make_unique<CCallbackStream>();
    return FileStatus::kDone;
  }
  FileStatus CreateStorage(const std::string&, uint32_t, uint32_t, std::unique_ptr<CStorage>*) override {
    return FileStatus::kFailed;
  }
  FileStatus OpenStorage(const std::string&, std::unique_ptr<CStorage>*) override { return FileStatus::kFailed; }
  FileStatus DestroyElement(const std::string&) override {
    // Counted so that the test can tell that an element was destroyed even though the rename
    // fails.
    ++destroyed;
    return FileStatus::kDone;
  }
  FileStatus SetElementClass(uint32_t) override { return FileStatus::kFailed; }
  FileStatus RenameElement(const std::string&, const std::string&) override { return FileStatus::kFailed; }
  FileStatus GetRootDirectory(CStorageDirectory**) override { return FileStatus::kFailed; }
  int destroyed = 0;
};

TEST_F(StreamTest, TempStreamCommitsAnswerAFailedRename) {
  SetCallbackStreamHandlers(nullptr, 0);
  RenameRefusingStorage storage;
  EXPECT_EQ(MakeTempStreamName("ScrivexData"), "ScrivexDataTmp");
  EXPECT_EQ(CommitTempStream(storage, "Preview"), FileStatus::kFailed);
  EXPECT_EQ(ReplaceWithTempStream(storage, "Preview"), FileStatus::kFailed);
  // One for each of the two calls above.
  EXPECT_EQ(storage.destroyed, 2);

  CWin32File file("/d/tmp.scx");
  CContainerStorage real(&file, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(real.Create(kStreamCreateContainer), FileStatus::kDone);
  // The three lengths differ, so the length read back tells which stream's content ended up under
  // a name.
  for (auto [name, n] : {std::pair{"ScrivexData", 3}, {"PreviewTmp", 5}, {"Preview", 2}})
    ASSERT_EQ(testing::WriteStream(real, name, Pattern(n)), FileStatus::kDone);
  // The 5 bytes of PreviewTmp take the place of the 2 in Preview, and the temporary name is gone
  // afterwards.
  EXPECT_EQ(ReplaceWithTempStream(*real.GetRootStorage(), "Preview"), FileStatus::kDone);
  EXPECT_EQ(ReadStream(real, "Preview"), Pattern(5));
  FileStatus status;
  ReadStream(real, "PreviewTmp", &status);
  EXPECT_EQ(status, FileStatus::kNotFound);
  // No temporary stream is left by now: that counts as success and Preview stays as it is.
  EXPECT_EQ(CommitTempStreamIfAny(*real.GetRootStorage(), "Preview"), FileStatus::kDone);
  EXPECT_EQ(ReadStream(real, "Preview"), Pattern(5));
}

}  // namespace
}  // namespace scx
