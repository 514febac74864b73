/*
 * Saves container documents over existing files and checks that the target, its backup and the
 * temporary files end up as they should. Save is the driver the tests share: it writes a temporary
 * file beside the target and commits it over the target, and HoldsDocument reads the result back.
 * The fixture tests and the two matrix tests run on a file system in memory, where the matrices
 * repeat the save with a fault or a power cut at each successive operation until the save runs
 * past it. The last fixture works on the machine's own file system. Fault settings are global, so
 * they must be read before they are disarmed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/runtime/Directories.h"
#include "core/strings/DynString.h"
#include "storage/StorageFixtures.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::Pattern;
using testing::ReadStream;
using testing::WriteStream;
using Streams = std::vector<std::pair<std::string, Bytes>>;

enum class Backup : uint8_t { kNone, kKeep };

// What the save driver does: a new file under a temporary name beside the
// target takes the streams, then commits over the target. A failure deletes
// the temporary file, unless it already has the target's name.
FileStatus Save(const std::string& target, Backup backup, const Streams& streams) {
  // Names the target and is never opened here. It is declared before temp, which keeps a pointer
  // to it, and so outlives it; storage borrows temp and goes first of the three.
  CWin32File old(target);
  old.SetKeepBackup(backup == Backup::kKeep);
  CWin32File temp;
  temp.SetTempNameMode(&old);
  temp.SetKeepBackup(old.KeepsBackup());
  CContainerStorage storage(&temp, CContainerStorage::Ownership::kBorrowed);
  FileStatus status = storage.Create(kStreamCreateContainer);
  // The first stream that fails ends the loop, and its status skips the commit and leads to the
  // cleanup below.
  for (size_t i = 0; i < streams.size() && IsDone(status); ++i)
    status = WriteStream(storage, streams[i].first, streams[i].second);
  if (IsDone(status)) status = storage.CommitAndReopen(1, 0);
  // The new file is in place by then, so a reopen that yields read-only access still counts as a
  // finished save.
  if (status == FileStatus::kReopenedReadOnly) status = FileStatus::kDone;
  if (!IsDone(status)) {
    // The storage is closed before the file under it is deleted.
    if (storage.IsOpen()) storage.Close(StorageClose::kAbort);
    if (!temp.GetName().empty() && temp.GetName() != target) temp.DeleteFile();
  }
  return status;
}

// Whether the file holds a document with exactly these streams.
bool HoldsDocument(const std::string& path, const Streams& streams) {
  // A fault still armed would strike this check's own reads. Callers must therefore take hit and
  // operation counts before they call this.
  platform::DisarmAllFaults();
  CWin32File file(path);
  CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
  if (!IsDone(storage.Open(kStorageModeReadOnly))) return false;
  for (const auto& [name, bytes] : streams) {
    FileStatus status;
    // A stream that can't be opened reads as empty bytes, which differ from each pattern used
    // here, so a missing stream fails the comparison.
    if (ReadStream(storage, name, &status) != bytes) return false;
  }
  return true;
}

// Both documents have a ScrivexData stream, with different sizes and seeds, so the stream's name
// alone can't pass one for the other.
const Streams kOld = {{"ScrivexData", Pattern(5000, 3)}};
const Streams kNew = {
    {"Header", Pattern(16, 5)}, {"ScrivexData", Pattern(1 << 20, 11)}, {"FileProtection", Pattern(9)}};

class SafeSaveTest : public testing::MemStorageTest {
 protected:
  // Probes each name a save could have used, scxsav0.tmp to scxsavff.tmp and the same range for
  // scxbak, and returns those that exist.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> found;
    for (int n = 0; n <= 0xFF; ++n)
      for (const char* prefix : {"scxsav", "scxbak"}) {
        char name[40];
        std::snprintf(name, sizeof name, "/d/%s%x.tmp", prefix, n);
        if (Has(name)) found.push_back(name);
      }
    return found;
  }
  Bytes MakeOld(const std::string& path) {
    testing::MakeDocument(path, kOld);
    fs_.SyncDirectory("/d");
    return Get(path);
  }
};

TEST_F(SafeSaveTest, SaveReplacesTheTargetAndLeavesNoTemporaryFile) {
  MakeOld("/d/report.scx");
  ASSERT_EQ(Save("/d/report.scx", Backup::kNone, kNew), FileStatus::kDone);
  EXPECT_TRUE(HoldsDocument("/d/report.scx", kNew));
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_FALSE(Has("/d/report.bak"));
  // A save to a new name has nothing to replace.
  ASSERT_EQ(Save("/d/fresh.scx", Backup::kKeep, kNew), FileStatus::kDone);
  EXPECT_TRUE(HoldsDocument("/d/fresh.scx", kNew));
  EXPECT_FALSE(Has("/d/fresh.bak"));
}

TEST_F(SafeSaveTest, TemporaryNamesCountUpInHexAndAllTakenAnswers12) {
  // The name with 0 is taken, so the first save has to move on to 1. That name is free again
  // afterwards, because the commit renamed the file to the target.
  MakeOld("/d/report.scx");
  fs_.PutDurable("/d/scxsav0.tmp", {1, 2, 3});
  ASSERT_EQ(Save("/d/report.scx", Backup::kNone, kNew), FileStatus::kDone);
  EXPECT_EQ(Get("/d/scxsav0.tmp"), (Bytes{1, 2, 3}));
  EXPECT_FALSE(Has("/d/scxsav1.tmp"));
  // With 0 still there from above, this takes all 256 names, 0 to ff, and the next save finds none
  // free.
  for (int n = 1; n <= 0xFF; ++n) {
    char name[40];
    std::snprintf(name, sizeof name, "/d/scxsav%x.tmp", n);
    fs_.PutDurable(name, {});
  }
  ASSERT_TRUE(Has("/d/scxsavff.tmp"));
  const Bytes before = Get("/d/report.scx");
  EXPECT_EQ(Save("/d/report.scx", Backup::kNone, kOld), FileStatus::kExists);
  EXPECT_EQ(Get("/d/report.scx"), before);
}

TEST_F(SafeSaveTest, SavingTwiceWithBackupsKeepsOneBackupOfTheFileBeforeTheSecondSave) {
  MakeOld("/d/report.scx");
  ASSERT_EQ(Save("/d/report.scx", Backup::kKeep, kNew), FileStatus::kDone);
  const Bytes afterFirst = Get("/d/report.scx");
  ASSERT_EQ(Save("/d/report.scx", Backup::kKeep, kOld), FileStatus::kDone);
  // The second save replaced the first one's backup, so the original document is gone and the
  // result of the first save is kept.
  EXPECT_EQ(Get("/d/report.bak"), afterFirst);
  EXPECT_TRUE(HoldsDocument("/d/report.scx", kOld));
  EXPECT_TRUE(TempFiles().empty());
  // A backup file saved over gets no backup of its own.
  MakeOld("/d/x.bak");
  const Bytes bak = Get("/d/x.bak");
  // The backup name swaps the extension for .bak, as report.scx gives report.bak; for this target
  // that would be the target itself.
  ASSERT_EQ(Save("/d/x.bak", Backup::kKeep, kNew), FileStatus::kDone);
  EXPECT_TRUE(HoldsDocument("/d/x.bak", kNew));
  EXPECT_TRUE(TempFiles().empty());
}

// Stands in for the preferences: property 56 yields a directory, any other property an empty text.
void BackupDirectoryPreference(CDynString& out, uint16_t, uint16_t property) {
  out.AssignText(property == 56 ? "/backups" : "");
}

TEST_F(SafeSaveTest, BackupGoesToThePreferredBackupDirectory) {
  MakeOld("/d/report.scx");
  const Bytes old = Get("/d/report.scx");
  SetStringPropertyReader(&BackupDirectoryPreference);
  FileStatus status = Save("/d/report.scx", Backup::kKeep, kNew);
  // Reset ahead of the assertions, since a failed ASSERT leaves the test at once and the reader
  // would stay set for later tests.
  SetStringPropertyReader(nullptr);
  ASSERT_EQ(status, FileStatus::kDone);
  EXPECT_EQ(Get("/backups/report.bak"), old);
  EXPECT_FALSE(Has("/d/report.bak"));
}

TEST_F(SafeSaveTest, ReadOnlyTargetIsRefusedBeforeAnyRename) {
  const Bytes old = MakeOld("/d/report.scx");
  fs_.SetReadOnly("/d/report.scx", true);
  platform::ArmFault(platform::Fault::kRename, 1000000);  // only counts
  // Both faults stay armed to the end of the test; the fixture's destructor disarms them.
  platform::ArmFault(platform::Fault::kRemove, 1000000);
  EXPECT_EQ(Save("/d/report.scx", Backup::kKeep, kNew), FileStatus::kAccessDenied);
  EXPECT_EQ(platform::FaultOperationCount(platform::Fault::kRename), 0u);
  EXPECT_EQ(platform::FaultOperationCount(platform::Fault::kRemove), 1u);  // the temporary file's removal
  // Compared as bytes, which also shows that the refused save didn't rewrite the file with equal
  // content.
  EXPECT_EQ(Get("/d/report.scx"), old);
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_FALSE(Has("/d/report.bak"));
}

// Commits the temporary file directly, without a container, while the target is open at position
// 100. The first rename fails, and the caller's open file must come back usable at the same
// position.
TEST_F(SafeSaveTest, FailedCommitReopensAnOpenTargetAtItsPosition) {
  MakeOld("/d/report.scx");
  CWin32File old("/d/report.scx");
  ASSERT_EQ(old.Open(kStreamOpenForRead), FileStatus::kDone);
  ASSERT_EQ(old.Seek(100, SeekOrigin::kStart), FileStatus::kDone);
  CWin32File temp;
  temp.SetTempNameMode(&old);
  ASSERT_EQ(temp.Open(kStreamCreateReadWrite), FileStatus::kDone);
  ASSERT_EQ(temp.Write("new", 3), FileStatus::kDone);
  platform::ScopedFault rename(platform::Fault::kRename, 1);
  EXPECT_EQ(temp.Commit(0), FileStatus::kTempNotPlaced);
  ASSERT_TRUE(old.IsOpen());
  uint32_t position = 0;
  old.GetPosition(&position);
  EXPECT_EQ(position, 100u);
  // A failed commit leaves the temporary file where it is; deleting it is up to the caller, as
  // Save does.
  EXPECT_EQ(Get(temp.GetName()), (Bytes{'n', 'e', 'w'}));
}

// A temporary file's commit syncs the file, renames it, then syncs the
// directory: a failed directory flush comes after the rename, so the save
// answers done with the new file in place and no temporary file left.
TEST_F(SafeSaveTest, AFailedDirectoryFlushAfterTheRenameCountsAsSaved) {
  MakeOld("/d/report.scx");
  CWin32File old("/d/report.scx");
  CWin32File temp;
  temp.SetTempNameMode(&old);
  ASSERT_EQ(temp.Open(kStreamCreateReadWrite), FileStatus::kDone);
  ASSERT_EQ(temp.Write("new", 3), FileStatus::kDone);
  // Taken before the commit, after which GetName answers the target's name.
  const std::string tempName = temp.GetName();
  platform::ScopedFault directoryFlush(platform::Fault::kSyncDirectory, 1);
  EXPECT_EQ(temp.Commit(0), FileStatus::kDone);
  // Shows that the fault really struck; without a hit the other checks would pass for an ordinary
  // save.
  EXPECT_GT(platform::FaultHitCount(platform::Fault::kSyncDirectory), 0u);
  EXPECT_EQ(Get("/d/report.scx"), (Bytes{'n', 'e', 'w'}));
  EXPECT_FALSE(Has(tempName));
  EXPECT_EQ(temp.GetName(), "/d/report.scx");
}

// The old target and an older backup, both on disk for good.
void MakeDurableFiles(platform::MemFileSystem& fs) {
  testing::MakeDocument("/d/report.scx", kOld);
  testing::MakeDocument("/d/report.bak", {{"ScrivexData", Pattern(10, 1)}});
  for (const char* path : {"/d/report.scx", "/d/report.bak"}) fs.PutDurable(path, *fs.Contents(path));
}

// Every failure point of a save, with and without a backup: the save answers
// non-zero and the target is its old self, or (a failure past the rename, or
// one in the backup copy, which does not stop the save) the new file whole;
// no temporary file is left.
TEST(SafeSaveMatrix, EveryFaultLeavesTheTargetWholeAndNoTemporaryFile) {
  int cases = 0, held = 0;
  for (platform::Fault fault :
       {platform::Fault::kOpen, platform::Fault::kWrite, platform::Fault::kSync, platform::Fault::kTruncate,
        platform::Fault::kRename, platform::Fault::kRemove, platform::Fault::kClose, platform::Fault::kSyncDirectory}) {
    for (Backup backup : {Backup::kNone, Backup::kKeep}) {
      // Fails the n-th operation of this kind, from 1 upwards, each time on a fresh file system.
      // If a save does three renames, n = 4 hits nothing and ends the loop without counting as a
      // case.
      for (uint64_t n = 1;; ++n) {
        platform::MemFileSystem fs;
        platform::ScopedFileSystem scoped(fs);
        MakeDurableFiles(fs);
        const Bytes oldTarget = *fs.Contents("/d/report.scx");
        const Bytes oldBackup = *fs.Contents("/d/report.bak");
        platform::ArmFault(fault, n);
        FileStatus status = Save("/d/report.scx", backup, kNew);
        // Read before the faults are disarmed and before HoldsDocument, which disarms them too.
        const bool hit = platform::FaultHitCount(fault) > 0;
        platform::DisarmAllFaults();
        // Ended ahead of the break as well, while this round's file system is still installed.
        EndContainerSession();
        if (!hit) break;
        ++cases;
        bool ok = true;
        const bool targetOld = fs.Contents("/d/report.scx") == oldTarget;
        const bool targetNew = HoldsDocument("/d/report.scx", kNew);
        // Success demands the new document. After a failure either document will do, but a missing
        // or partly written target matches neither.
        ok &= IsDone(status) ? targetNew : (targetOld || targetNew);
        const auto backupBytes = fs.Contents("/d/report.bak");
        // With backups on, the backup may also be the old target, byte for byte; a missing backup
        // fails in both modes.
        ok &= backupBytes == oldBackup || (backup == Backup::kKeep && backupBytes == oldTarget);
        int temps = 0;
        for (int i = 0; i <= 0xFF; ++i) {
          for (const char* prefix : {"scxsav", "scxbak"}) {
            char name[40];
            std::snprintf(name, sizeof name, "/d/%s%x.tmp", prefix, i);
            if (fs.Contents(name)) ++temps;
          }
        }
        ok &= temps == 0;
        EndContainerSession();
        if (ok) {
          ++held;
        } else {
          ADD_FAILURE() << "fault " << static_cast<int>(fault) << " at " << n << " backup " << static_cast<int>(backup)
                        << " status " << static_cast<int>(status);
        }
      }
    }
  }
  std::printf("save faults: %d of %d held\n", held, cases);
  EXPECT_EQ(held, cases);
  // Guards against an empty run: if no fault ever struck, held and cases would both be 0 and the
  // check above would pass.
  EXPECT_GT(cases, 20);
}

// A power cut after each changing operation of a save: afterwards the target
// is the old file byte for byte or the new one whole, and so is the backup.
TEST(SafeSaveMatrix, ACrashAtAnyPointLeavesOldOrNewWhole) {
  int cases = 0, held = 0;
  for (Backup backup : {Backup::kNone, Backup::kKeep}) {
    for (uint64_t n = 1;; ++n) {
      platform::MemFileSystem fs;
      platform::ScopedFileSystem scoped(fs);
      MakeDurableFiles(fs);
      const Bytes oldTarget = *fs.Contents("/d/report.scx");
      const Bytes oldBackup = *fs.Contents("/d/report.bak");
      fs.SetCrashPoint(n);
      // The status is ignored, since only what the disk holds after the cut matters.
      Save("/d/report.scx", backup, kNew);
      // No more than n changes means the cut came after the last one. For a save of 12 changes, n
      // = 11 still goes on and n = 12 is the last round, which counts as a case too.
      const bool completed = fs.ChangeCount() <= n;
      fs.SimulateCrash();
      EndContainerSession();
      ++cases;
      const bool targetOk = fs.Contents("/d/report.scx") == oldTarget || HoldsDocument("/d/report.scx", kNew);
      const auto backupBytes = fs.Contents("/d/report.bak");
      const bool backupOk = backupBytes == oldBackup || (backup == Backup::kKeep && backupBytes == oldTarget);
      // HoldsDocument may have opened a container again, so the session is ended once more before
      // fs goes away.
      EndContainerSession();
      if (targetOk && backupOk) {
        ++held;
      } else {
        ADD_FAILURE() << "crash after " << n << " backup " << static_cast<int>(backup) << " target " << targetOk
                      << " backup " << backupOk;
      }
      if (completed) {
        // The whole save ran before the cut: it must have survived it.
        EXPECT_TRUE(HoldsDocument("/d/report.scx", kNew));
        EndContainerSession();
        break;
      }
    }
  }
  std::printf("save crashes: %d of %d held\n", held, cases);
  EXPECT_EQ(held, cases);
}

// On the machine's file system: what a save keeps of the target's file.
class PosixSaveTest : public ::testing::Test {
 protected:
  PosixSaveTest() {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("scx_save_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  ~PosixSaveTest() override {
    EndContainerSession();
    // Removing entries needs write and search permission on the directory itself.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(PosixSaveTest, NewFileKeepsPermissionsAndALinkKeepsPointingAtIt) {
  std::string real = Path("real.scx");
  testing::MakeDocument(real, kOld);
  namespace fs = std::filesystem;
  // Mode 0640. A file created afresh under the common umask 022 would get 0644, so the check below
  // can tell kept permissions from default ones.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_directories(Path("links"));
  std::string link = Path("links/link.scx");
  // A relative link is resolved from its own directory, links, so this leads to real.scx one level
  // up.
  fs::create_symlink("../real.scx", link);
  ASSERT_EQ(Save(link, Backup::kNone, kNew), FileStatus::kDone);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(HoldsDocument(real, kNew));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Searches both directories, the link's and the real file's, as the temporary file could have
  // been made in either.
  for (const auto& entry : fs::recursive_directory_iterator(dir_))
    EXPECT_EQ(entry.path().string().find("scxsav"), std::string::npos) << entry.path();
}

TEST_F(PosixSaveTest, ReadOnlyTargetAnswersAccessDeniedAndStaysAsItWas) {
  std::string path = Path("ro.scx");
  testing::MakeDocument(path, kOld);
  std::ifstream in(path, std::ios::binary);
  Bytes before((std::istreambuf_iterator<char>(in)), {});
  // POSIX lets a rename replace a read-only file if the directory is writable, so the refusal has
  // to come from the file's own permissions.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  EXPECT_EQ(Save(path, Backup::kKeep, kNew), FileStatus::kAccessDenied);
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(again)), {}), before);
  EXPECT_FALSE(std::filesystem::exists(Path("ro.bak")));
}

}  // namespace
}  // namespace scx
