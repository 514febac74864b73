/*
 * Runs one set of expectations against the POSIX file system and the in-memory one, so that both
 * return the same errno values and leave the same contents. Further tests cover what only one of
 * them is asked for: mappings on the real files, and simulated crashes and failing saves in
 * memory. Whole files go in and out through two small helpers, while faults are armed for a scope
 * around the calls that should fail.
 */
#include "platform/FileSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FaultInjection.h"
#include "platform/MemFileSystem.h"

namespace scx::platform {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Returns the first error, or 0. The file is closed on return but never synced, and the crash
// tests below depend on that: what it writes isn't durable yet.
int WriteWhole(FileSystem& fs, const std::string& path, const std::string& text) {
  std::unique_ptr<File> file;
  if (int err = fs.Open(path, kOpenReadWrite | kOpenCreate | kOpenTruncate, &file)) return err;
  return file->WriteAt(0, text.data(), text.size());
}

// Failures come back as marker texts, so a test can compare the result directly, even when it
// expects the file to be missing.
std::string ReadWhole(FileSystem& fs, const std::string& path) {
  std::unique_ptr<File> file;
  if (fs.Open(path, 0, &file)) return "<missing>";
  uint64_t size = 0;
  file->GetSize(&size);
  std::string text(size, '\0');
  size_t got = 0;
  if (file->ReadAt(0, text.data(), text.size(), &got)) return "<read failed>";
  text.resize(got);
  return text;
}

// The same behaviour is asked of the machine's file system and the test one.
class FileSystemTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter picks the file system: true is a fresh directory on disk, false the in-memory
  // one, which is new for each test. mkdtemp writes the final name into its argument, so the
  // pattern has to be a writable array.
  void SetUp() override {
    if (GetParam()) {
      char pattern[] = "/tmp/scx-fs-XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      dir_ = pattern;
      fs_ = &PosixFileSystem();
    } else {
      dir_ = "/mem";
      fs_ = &mem_;
    }
  }
  void TearDown() override {
    // Armed faults outlive a test that leaves them behind, so they are cleared before the next one
    // starts.
    DisarmAllFaults();
    if (GetParam()) {
      // Removing the entries needs write and search permission on the directory, so these are
      // restored first.
      std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
      std::filesystem::remove_all(dir_);
    }
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  MemFileSystem mem_;
  FileSystem* fs_ = nullptr;
  std::string dir_;
};

TEST_P(FileSystemTest, WriteReadAndShortReadAtEnd) {
  ASSERT_EQ(WriteWhole(*fs_, Path("a"), "hello world"), 0);
  std::unique_ptr<File> file;
  ASSERT_EQ(fs_->Open(Path("a"), kOpenReadWrite, &file), 0);
  ASSERT_EQ(file->WriteAt(20, "!", 1), 0);  // past the end: the gap reads as zeros
  uint64_t size = 0;
  ASSERT_EQ(file->GetSize(&size), 0);
  EXPECT_EQ(size, 21u);
  char buffer[32];
  size_t got = 0;
  ASSERT_EQ(file->ReadAt(6, buffer, sizeof buffer, &got), 0);
  // From offset 6 to the end at 21 there are 15 bytes: "world", nine zeros for offsets 11 to 19,
  // and the "!". A read that starts past the end, as below, succeeds with 0 bytes.
  EXPECT_EQ(got, 15u);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(buffer[5], '\0');
  ASSERT_EQ(file->ReadAt(100, buffer, sizeof buffer, &got), 0);
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(file->SetSize(5), 0);
  file.reset();
  EXPECT_EQ(ReadWhole(*fs_, Path("a")), "hello");
}

TEST_P(FileSystemTest, OpenErrors) {
  std::unique_ptr<File> file;
  EXPECT_EQ(fs_->Open(Path("missing"), 0, &file), ENOENT);
  EXPECT_EQ(fs_->Open("", 0, &file), ENOENT);
  FileInfo info;
  EXPECT_EQ(fs_->Stat(Path("missing"), &info), ENOENT);
  EXPECT_EQ(fs_->Remove(Path("missing")), ENOENT);
  EXPECT_EQ(fs_->Rename(Path("missing"), Path("other")), ENOENT);

  ASSERT_EQ(WriteWhole(*fs_, Path("old"), "keep"), 0);
  // With kOpenExclusive an existing file is an error, and its contents must stay as they were.
  EXPECT_EQ(fs_->Open(Path("old"), kOpenReadWrite | kOpenCreate | kOpenExclusive, &file), EEXIST);
  EXPECT_EQ(ReadWhole(*fs_, Path("old")), "keep");
}

TEST_P(FileSystemTest, ReadOnlyFileRefusesWriting) {
  // Root passes the permission checks of the real file system, so EACCES would not come. The
  // in-memory run doesn't depend on the user.
  if (GetParam() && geteuid() == 0) GTEST_SKIP() << "root may write read-only files";
  ASSERT_EQ(WriteWhole(*fs_, Path("ro"), "x"), 0);
  ASSERT_EQ(fs_->SetReadOnly(Path("ro"), true), 0);
  FileInfo info;
  ASSERT_EQ(fs_->Stat(Path("ro"), &info), 0);
  EXPECT_TRUE(info.readOnly);
  std::unique_ptr<File> file;
  EXPECT_EQ(fs_->Open(Path("ro"), kOpenReadWrite, &file), EACCES);
  ASSERT_EQ(fs_->SetReadOnly(Path("ro"), false), 0);
  EXPECT_EQ(fs_->Open(Path("ro"), kOpenReadWrite, &file), 0);
}

TEST_P(FileSystemTest, InjectedFaultsFailReadsAndWrites) {
  ASSERT_EQ(WriteWhole(*fs_, Path("f"), "abc"), 0);
  std::unique_ptr<File> file;
  ASSERT_EQ(fs_->Open(Path("f"), kOpenReadWrite, &file), 0);
  {
    // Only the second write fails: "abc" becomes "Xbc", the four Y bytes are dropped whole, and
    // the third write gives "XbZ".
    ScopedFault fault(Fault::kWrite, 2);
    EXPECT_EQ(file->WriteAt(0, "X", 1), 0);
    EXPECT_EQ(file->WriteAt(1, "YYYY", 4), ENOSPC);
    EXPECT_EQ(file->WriteAt(2, "Z", 1), 0);
  }
  {
    ScopedFault fault(Fault::kRead, 1);
    char c;
    // Starts at a value no one-byte read can return, which shows that a failing read sets the
    // count to 0.
    size_t got = 99;
    EXPECT_EQ(file->ReadAt(0, &c, 1, &got), EIO);
    EXPECT_EQ(got, 0u);
  }
  file.reset();
  EXPECT_EQ(ReadWhole(*fs_, Path("f")), "XbZ");  // the failed write wrote nothing
}

// The calls of a save past its writes, each failed once: each answers its
// error and changes nothing; a failed close has closed the file all the same.
TEST_P(FileSystemTest, InjectedFaultsFailEveryCallOfASave) {
  ASSERT_EQ(WriteWhole(*fs_, Path("f"), "abc"), 0);
  std::unique_ptr<File> file;
  ASSERT_EQ(fs_->Open(Path("f"), kOpenReadWrite, &file), 0);
  {
    ScopedFault fault(Fault::kTruncate, 1);
    EXPECT_EQ(file->SetSize(1), ENOSPC);
  }
  {
    ScopedFault fault(Fault::kSync, 1);
    EXPECT_EQ(file->Sync(), EIO);
  }
  {
    ScopedFault fault(Fault::kClose, 1);
    EXPECT_EQ(file->Close(), EIO);
    // The file already counts as closed, so this call succeeds without reaching the operation that
    // can fail.
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(FaultOperationCount(Fault::kClose), 1u);  // closed once, not twice
  }
  EXPECT_EQ(ReadWhole(*fs_, Path("f")), "abc");
  {
    ScopedFault fault(Fault::kSyncDirectory, 1);
    EXPECT_EQ(fs_->SyncDirectory(dir_), EIO);
  }
  {
    ScopedFault fault(Fault::kRename, 1);
    EXPECT_EQ(fs_->Rename(Path("f"), Path("g")), EIO);
  }
  {
    ScopedFault fault(Fault::kRemove, 1);
    EXPECT_EQ(fs_->Remove(Path("f")), EIO);
  }
  EXPECT_EQ(ReadWhole(*fs_, Path("f")), "abc");
  EXPECT_EQ(ReadWhole(*fs_, Path("g")), "<missing>");
}

TEST_P(FileSystemTest, ReplaceFileReplacesTheTarget) {
  ASSERT_EQ(WriteWhole(*fs_, Path("doc"), "old"), 0);
  ASSERT_EQ(WriteWhole(*fs_, Path("doc.tmp"), "new contents"), 0);
  ASSERT_EQ(ReplaceFile(*fs_, Path("doc.tmp"), Path("doc")), 0);
  EXPECT_EQ(ReadWhole(*fs_, Path("doc")), "new contents");
  FileInfo info;
  EXPECT_EQ(fs_->Stat(Path("doc.tmp"), &info), ENOENT);
  // The temporary file is gone after the first replacement. A missing source must be reported
  // without touching the target.
  EXPECT_EQ(ReplaceFile(*fs_, Path("doc.tmp"), Path("doc")), ENOENT);
  EXPECT_EQ(ReadWhole(*fs_, Path("doc")), "new contents");
}

INSTANTIATE_TEST_SUITE_P(PosixAndMemory, FileSystemTest, ::testing::Values(true, false),
                         [](const auto& instance) { return instance.param ? "Posix" : "Memory"; });

TEST(PosixFileSystemTest, ReadWriteMappingGrowsTheFileAndWritesThrough) {
  char pattern[] = "/tmp/scx-map-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string path = std::string(pattern) + "/m";
  FileSystem& fs = PosixFileSystem();
  ASSERT_EQ(WriteWhole(fs, path, "abc"), 0);
  {
    std::unique_ptr<File> file;
    ASSERT_EQ(fs.Open(path, kOpenReadWrite, &file), 0);
    std::unique_ptr<MappedRegion> region;
    // The file holds 3 bytes, and a writable mapping of 4096 extends it to that size.
    ASSERT_EQ(file->Map(4096, MapAccess::kReadWrite, &region), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(region->Data()), 3), "abc");
    // Offset 4000 lies beyond the original end, so the byte can reach the file only because the
    // mapping made it longer.
    region->Data()[4000] = 'Z';
    EXPECT_EQ(region->Flush(), 0);
    region.reset();
    uint64_t size = 0;
    file->GetSize(&size);
    EXPECT_EQ(size, 4096u);
    char c = 0;
    size_t got = 0;
    ASSERT_EQ(file->ReadAt(4000, &c, 1, &got), 0);
    EXPECT_EQ(c, 'Z');
  }
  {
    std::unique_ptr<File> file;
    ASSERT_EQ(fs.Open(path, 0, &file), 0);
    std::unique_ptr<MappedRegion> region;
    // A file opened without kOpenReadWrite can't be mapped for writing, but a read mapping works.
    // A length of 0 is refused with EINVAL.
    EXPECT_EQ(file->Map(4096, MapAccess::kReadWrite, &region), EACCES);
    ASSERT_EQ(file->Map(4096, MapAccess::kRead, &region), 0);
    EXPECT_EQ(region->Data()[4000], 'Z');
    EXPECT_EQ(file->Map(0, MapAccess::kRead, &region), EINVAL);
  }
  std::filesystem::remove_all(pattern);
}

// The new text was never synced by the helper, so ReplaceFile itself has to make both the data and
// the rename durable. After the crash the target holds the new text and the temporary name is
// gone.
TEST(MemFileSystemTest, ReplacedFileSurvivesACrashWhole) {
  MemFileSystem fs;
  fs.PutDurable("/d/doc", ToBytes("old"));
  ASSERT_EQ(WriteWhole(fs, "/d/doc.tmp", "new"), 0);
  ASSERT_EQ(ReplaceFile(fs, "/d/doc.tmp", "/d/doc"), 0);
  fs.SimulateCrash();
  EXPECT_EQ(fs.Contents("/d/doc"), ToBytes("new"));
  EXPECT_FALSE(fs.Contents("/d/doc.tmp").has_value());
}

TEST(MemFileSystemTest, RenameWithoutFlushingLosesTheDataInACrash) {
  // What ReplaceFile guards against: a rename made durable before the data.
  MemFileSystem fs;
  fs.PutDurable("/d/doc", ToBytes("old"));
  ASSERT_EQ(WriteWhole(fs, "/d/doc.tmp", "new"), 0);
  ASSERT_EQ(fs.Rename("/d/doc.tmp", "/d/doc"), 0);
  ASSERT_EQ(fs.SyncDirectory("/d"), 0);
  fs.SimulateCrash();
  // The synced directory kept the new name, but the data behind it was never flushed: the file is
  // empty, neither old nor new.
  EXPECT_EQ(fs.Contents("/d/doc"), Bytes{});
}

TEST(MemFileSystemTest, FailedSaveKeepsTheOldFile) {
  MemFileSystem fs;
  // Makes the in-memory file system the current one for this scope, so the save below reaches it
  // through CurrentFileSystem.
  ScopedFileSystem installed(fs);
  FileSystem& current = CurrentFileSystem();
  fs.PutDurable("/d/doc", ToBytes("old document"));
  // A save: write the temporary file, replace the target only when it is whole.
  auto save = [&]() {
    std::unique_ptr<File> file;
    if (int err = current.Open("/d/doc.tmp", kOpenReadWrite | kOpenCreate | kOpenTruncate, &file)) return err;
    for (int i = 0; i < 4; ++i)
      if (int err = file->WriteAt(i * 4, "part", 4)) return err;
    // The file is closed before it is put in place of the target. An earlier error returns before
    // this point, leaving the target alone.
    file.reset();
    return ReplaceFile(current, "/d/doc.tmp", "/d/doc");
  };
  // A save makes four writes, so each is failed in turn. A partial temporary file left by one
  // round is truncated when the next one opens it.
  for (uint64_t n = 1; n <= 4; ++n) {
    ScopedFault fault(Fault::kWrite, n);
    EXPECT_EQ(save(), ENOSPC) << "write " << n;
    EXPECT_EQ(fs.Contents("/d/doc"), ToBytes("old document"));
  }
  EXPECT_EQ(save(), 0);
  EXPECT_EQ(fs.Contents("/d/doc"), ToBytes("partpartpartpart"));
}

// A file directly under the root keeps "/" as its directory, and a bare name gives ".", which can
// still be opened as a directory.
TEST(FileSystemPathTest, DirectoryOf) {
  EXPECT_EQ(DirectoryOf("/a/b/c.doc"), "/a/b");
  EXPECT_EQ(DirectoryOf("/c.doc"), "/");
  EXPECT_EQ(DirectoryOf("c.doc"), ".");
}

}  // namespace
}  // namespace scx::platform
