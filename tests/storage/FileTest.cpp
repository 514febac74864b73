/*
 * Runs CWin32File and CTempFile against two backings: real files in a scratch directory, which get
 * mapped, and an in-memory file system, where the same calls work plainly. The parameterised
 * fixture picks the backing from a bool and makes it the current file system for one test; its
 * path, put and get helpers follow the same choice, so one test body states what must hold on
 * both. The tests outside the fixture cover what depends on mapping, and the table from errno
 * values to statuses. Written files are compared only after Close, by reading them around the
 * class under test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FaultInjection.h"
#include "platform/MemFileSystem.h"
#include "storage/TempFile.h"
#include "storage/Win32File.h"

namespace scx {
namespace {

using Bytes = std::vector<uint8_t>;
using State = CWin32File::State;

constexpr uint16_t kReadWrite = kStreamEngine | 0x0002;
constexpr uint16_t kCreateNew = kStreamCreate | kStreamFailIfExists | 0x0002;

// Bytes step by 7 and wrap at 256: with seed 1, index 36 gives 253 and index 37 gives 4. As 7 is
// odd, 256 neighbouring bytes all differ, so data shifted by a few bytes shows up. A shorter
// pattern is a prefix of a longer one with the same seed.
Bytes Pattern(size_t n, uint8_t seed = 1) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// A scratch directory on the machine's file system, where files map.
class DiskDir {
 public:
  DiskDir() {
    // The process id keeps test programs running side by side apart, and the counter keeps
    // successive directories of one process apart.
    path_ = std::filesystem::temp_directory_path() /
            ("scx_storage_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  ~DiskDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  static void Put(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces become the end-of-stream iterator. A file that cannot be opened yields an
    // empty vector, the same as an empty file.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// Each behaviour holds on the disk (mapped) and in the test file system (plain).
class FileOnBothSystems : public ::testing::TestWithParam<bool> {
 protected:
  bool OnDisk() const { return GetParam(); }
  std::string Path(const std::string& name) { return OnDisk() ? dir_.File(name) : "/mem/" + name; }
  void Put(const std::string& path, const Bytes& b) {
    if (OnDisk()) {
      DiskDir::Put(path, b);
    } else {
      mem_.PutDurable(path, b);
    }
  }
  // A missing file reads as empty on both systems, so this cannot tell absence from emptiness;
  // tests of existence use Stat or Open.
  Bytes Get(const std::string& path) { return OnDisk() ? DiskDir::Get(path) : mem_.Contents(path).value_or(Bytes{}); }

  DiskDir dir_;
  platform::MemFileSystem mem_;
  // Must stay the last member: its initialiser refers to mem_, and reverse destruction ends it
  // before mem_ and the directory go.
  platform::ScopedFileSystem scoped_{OnDisk() ? platform::PosixFileSystem() : mem_};
};

TEST_P(FileOnBothSystems, WritesReadsAndSeeksRoundTrip) {
  std::string path = Path("a.bin");
  CWin32File file(path);
  ASSERT_EQ(file.Open(kStreamEngine | kStreamCreate | 0x0002), FileStatus::kDone);
  EXPECT_EQ(file.GetState(), OnDisk() ? State::kMapped : State::kPlain);
  // Past the slack of the first mapping, so the view grows at least once.
  Bytes data = Pattern(300000);
  ASSERT_EQ(file.Write(data.data(), static_cast<uint32_t>(data.size())), FileStatus::kDone);
  // A small write past the view, into bytes the large one wrote plainly, then one within it.
  ASSERT_EQ(file.Seek(200000, SeekOrigin::kStart), FileStatus::kDone);
  ASSERT_EQ(file.Write("HELLO", 5), FileStatus::kDone);
  ASSERT_EQ(file.Seek(10, SeekOrigin::kStart), FileStatus::kDone);
  ASSERT_EQ(file.Write("hi", 2), FileStatus::kDone);
  // The two small writes are repeated in the expected bytes, so the later comparisons cover
  // overwriting as well as growth.
  std::copy_n("HELLO", 5, data.begin() + 200000);
  std::copy_n("hi", 2, data.begin() + 10);
  ASSERT_EQ(file.Seek(-10, SeekOrigin::kEnd), FileStatus::kDone);
  uint32_t position = 0;
  file.GetPosition(&position);
  EXPECT_EQ(position, data.size() - 10);
  uint8_t tail[20];
  uint32_t got = 0;
  // The cursor is at 299990 of 300000, so a request for 20 bytes gets 10. A short read at the end
  // is still kDone; only the count tells.
  ASSERT_EQ(file.Read(tail, sizeof tail, &got), FileStatus::kDone);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(Bytes(tail, tail + 10), Bytes(data.end() - 10, data.end()));
  EXPECT_TRUE(file.GetFlags() & CFile::kWritten);
  ASSERT_EQ(file.Close(), FileStatus::kDone);
  // Equality includes the length, so slack left over from a grown mapping would fail here. The
  // file must be closed first.
  EXPECT_EQ(Get(path), data);

  // The same object is opened again after Close. The read without a seek shows that the cursor
  // starts at zero, and the write after it that this mode refuses changes.
  ASSERT_EQ(file.Open(kStreamOpenForRead), FileStatus::kDone);
  Bytes back(data.size());
  ASSERT_EQ(file.Read(back.data(), static_cast<uint32_t>(back.size()), &got), FileStatus::kDone);
  EXPECT_EQ(back, data);
  EXPECT_EQ(file.Write("x", 1), FileStatus::kWriteFailed);
}

TEST_P(FileOnBothSystems, WritingPastTheEndGrowsTheFileByExactlyThat) {
  std::string path = Path("grow.bin");
  Put(path, Pattern(1000));
  CWin32File file(path);
  ASSERT_EQ(file.Open(kReadWrite), FileStatus::kDone);
  ASSERT_EQ(file.Seek(0, SeekOrigin::kEnd), FileStatus::kDone);
  ASSERT_EQ(file.Write("0123456789", 10), FileStatus::kDone);
  ASSERT_EQ(file.Close(), FileStatus::kDone);
  // The result must be 1010 bytes: the old 1000 untouched, then the ten digits, with no padding
  // from the mapping.
  Bytes expected = Pattern(1000);
  for (char c : std::string("0123456789")) expected.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(Get(path), expected);
}

TEST_P(FileOnBothSystems, CreateWithFailIfExistsLeavesTheFileUnchanged) {
  std::string path = Path("keep.bin");
  Put(path, Pattern(64));
  CWin32File file(path);
  EXPECT_EQ(file.Open(kCreateNew), FileStatus::kExists);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(Get(path), Pattern(64));
}

TEST_P(FileOnBothSystems, AnswersTheStatusesOfBadRequests) {
  CWin32File unnamed;
  EXPECT_EQ(unnamed.Open(kStreamOpenForRead), FileStatus::kEmptyName);
  EXPECT_EQ(unnamed.Open(kStreamEngine | kStreamCreate | 0x2), FileStatus::kEmptyName);

  CWin32File missing(Path("missing.bin"));
  EXPECT_EQ(missing.Open(kStreamOpenForRead), FileStatus::kNotFound);
  EXPECT_EQ(missing.Open(kStreamTestExists), FileStatus::kNotFound);

  uint8_t byte = 0;
  uint32_t n = 0;
  // Never opened, so each call must answer kNotOpen, although the path names no file either.
  CWin32File closed(Path("closed.bin"));
  EXPECT_EQ(closed.Read(&byte, 1, &n), FileStatus::kNotOpen);
  EXPECT_EQ(closed.Write(&byte, 1), FileStatus::kNotOpen);
  EXPECT_EQ(closed.Seek(0, SeekOrigin::kStart), FileStatus::kNotOpen);
  EXPECT_EQ(closed.GetSize(&n), FileStatus::kNotOpen);
  EXPECT_EQ(closed.Flush(), FileStatus::kNotOpen);

  std::string path = Path("seek.bin");
  Put(path, Pattern(10));
  CWin32File file(path);
  ASSERT_EQ(file.Open(kStreamOpenForRead), FileStatus::kDone);
  // No Close stands between these three opens; testing for existence and opening again must both
  // work on an object already in use.
  EXPECT_EQ(file.Open(kStreamTestExists), FileStatus::kDone);
  ASSERT_EQ(file.Open(kStreamOpenForRead), FileStatus::kDone);
  ASSERT_EQ(file.Seek(4, SeekOrigin::kStart), FileStatus::kDone);
  // From 4, a step of -5 would land at -1. The refused seek must leave the cursor at 4.
  EXPECT_EQ(file.Seek(-5, SeekOrigin::kCurrent), FileStatus::kSeekOutside);
  uint32_t position = 0;
  file.GetPosition(&position);
  EXPECT_EQ(position, 4u);
}

TEST_P(FileOnBothSystems, TempFileIsDeletedWithItsObject) {
  std::string name;
  {
    // The inner block ends the object's life, so the second Stat sees what its destructor did. The
    // name is copied out beforehand.
    CTempFile temp;
    ASSERT_EQ(temp.Open(kStreamEngine | kStreamCreateTemp | 0x2), FileStatus::kDone);
    name = temp.GetName();
    EXPECT_NE(name.find("sx7"), std::string::npos);
    ASSERT_EQ(temp.Write("abc", 3), FileStatus::kDone);
    platform::FileInfo info;
    // Stat answers 0 or the errno value itself, which is why ENOENT is compared directly below.
    EXPECT_EQ(platform::CurrentFileSystem().Stat(name, &info), 0);
  }
  platform::FileInfo info;
  EXPECT_EQ(platform::CurrentFileSystem().Stat(name, &info), ENOENT);
}

TEST_P(FileOnBothSystems, FailedWritesAnswerWriteFailed) {
  std::string path = Path("full.bin");
  CWin32File file(path);
  ASSERT_EQ(file.Open(kStreamEngine | kStreamCreate | 0x2), FileStatus::kDone);
  // The disk needs more than the open slack to force growth, while a plain write meets the fault
  // at once and 100 bytes are enough. The fault is armed after Open, so creating the file is not
  // hit.
  Bytes data = Pattern(OnDisk() ? 2 * CWin32File::kOpenSlack : 100);
  // On disk the mapping takes the bytes until it must grow; the growth then fails.
  platform::ScopedFault fault(platform::Fault::kWrite, 1, platform::FaultPersistence::kSticky);
  EXPECT_EQ(file.Write(data.data(), static_cast<uint32_t>(data.size())), FileStatus::kWriteFailed);
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, FileOnBothSystems, ::testing::Bool(),
                         [](const auto& instance) { return instance.param ? "Disk" : "Memory"; });

TEST(MappedFile, EmptyReadOnlyFileIsReadPlainly) {
  DiskDir dir;
  std::string path = dir.File("empty.bin");
  DiskDir::Put(path, {});
  CWin32File file(path);
  ASSERT_EQ(file.Open(kStreamOpenForRead), FileStatus::kDone);
  EXPECT_EQ(file.GetState(), State::kPlain);
  uint8_t byte;
  // Starts at 1 so that the read has to store the zero itself. A mapping of length zero is not
  // possible under POSIX, hence the plain state.
  uint32_t got = 1;
  EXPECT_EQ(file.Read(&byte, 1, &got), FileStatus::kDone);
  EXPECT_EQ(got, 0u);
}

TEST(MappedFile, SeekPastAReadOnlyMappedEndFailsAndKeepsTheCursor) {
  DiskDir dir;
  std::string path = dir.File("ro.bin");
  DiskDir::Put(path, Pattern(100));
  CWin32File file(path);
  ASSERT_EQ(file.Open(kStreamOpenForRead), FileStatus::kDone);
  ASSERT_EQ(file.GetState(), State::kMapped);
  ASSERT_EQ(file.Seek(30, SeekOrigin::kStart), FileStatus::kDone);
  // The end itself, 100, is a valid position, as the last seek shows; 101 is not, whether counted
  // from the start or as one past the end.
  EXPECT_EQ(file.Seek(101, SeekOrigin::kStart), FileStatus::kSeekOutside);
  EXPECT_EQ(file.Seek(1, SeekOrigin::kEnd), FileStatus::kSeekOutside);
  uint32_t position = 0;
  file.GetPosition(&position);
  EXPECT_EQ(position, 30u);
  EXPECT_EQ(file.Seek(100, SeekOrigin::kStart), FileStatus::kDone);
}

TEST(MappedFile, FileCutUnderTheViewFailsTheReadInsteadOfTheProcess) {
  DiskDir dir;
  std::string path = dir.File("cut.bin");
  DiskDir::Put(path, Pattern(64 * 1024));
  CWin32File file(path);
  ASSERT_EQ(file.Open(kStreamOpenForRead), FileStatus::kDone);
  ASSERT_EQ(file.GetState(), State::kMapped);
  // Another process cuts the file.
  std::filesystem::resize_file(path, 0);
  // Position 32768 lies within the 65536 bytes seen at opening, so the seek still succeeds.
  // Touching a mapped page beyond the file's new end raises SIGBUS, which has to come back as a
  // status with a zero count.
  ASSERT_EQ(file.Seek(32 * 1024, SeekOrigin::kStart), FileStatus::kDone);
  uint8_t buffer[16];
  uint32_t got = 0;
  EXPECT_EQ(file.Read(buffer, sizeof buffer, &got), FileStatus::kNotOpen);
  EXPECT_EQ(got, 0u);
}

TEST(MappedFile, MapErrorTable) {
  struct Case {
    int error;
    FileStatus status;
  };
  const Case cases[] = {
      {ENOENT, FileStatus::kNotFound},         {ENOTDIR, FileStatus::kNotFound},
      {ENODEV, FileStatus::kNotFound},         {EMFILE, FileStatus::kTooManyOpenFiles},
      {ENFILE, FileStatus::kTooManyOpenFiles}, {EACCES, FileStatus::kAccessDenied},
      {EPERM, FileStatus::kAccessDenied},      {EROFS, FileStatus::kAccessDenied},
      {EBADF, FileStatus::kNotOpen},           {EAGAIN, FileStatus::kLockViolation},
      {EEXIST, FileStatus::kExists},           {ENOSPC, FileStatus::kWriteFailed},
      {EIO, FileStatus::kWriteFailed},
  };
  // The errno value streamed after the check names the failing row, since all rows share this
  // line.
  for (const Case& c : cases) EXPECT_EQ(CWin32File::MapError(FileStatus::kWriteFailed, c.error), c.status) << c.error;
}

}  // namespace
}  // namespace scx
