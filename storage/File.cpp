/*
 * Turns open flags into platform file calls and carries out the safe save, leaving the disk work
 * to virtuals such as Create, CloseHandles and WriteRaw. In a safe save, SetTempNameMode stores
 * the target, Open creates a temporary file beside it, writes go there, and CommitTemp renames it
 * over the target. The fields name_, flags_ and target_ carry this state between calls, so name_
 * changes as the save proceeds. CopyFileTo makes backups by the same create, fill, close and
 * rename steps.
 */
#include "storage/File.h"

#include <cstdio>

#include "core/runtime/Directories.h"
#include "core/strings/DynString.h"
#include "platform/FileSystem.h"
#include "platform/Heap.h"

namespace scx {
namespace {

constexpr const char kTempSavePrefix[] = "scxsav";
constexpr const char kTempBackupPrefix[] = "scxbak";
constexpr const char kBackupExtension[] = ".bak";
constexpr unsigned kLastTempCounter = 0xFF;
constexpr size_t kCopyBufferSize = 1024;
// The halving in CopyFileTo stops on reaching this size, so 1024, 512, 256 and 128 are tried and
// 64 is not.
constexpr size_t kSmallestCopyBuffer = 64;
// The well-known directory of NewInDirectory.
constexpr uint16_t kDocumentDirectoryKind = 4;

// The path with its file name replaced by prefix + counter (hex) + ".tmp";
// empty when the path would be too long.
std::string TempNameBeside(const std::string& path, const char* prefix, unsigned counter) {
  char fileName[32];
  std::snprintf(fileName, sizeof fileName, "%s%x.tmp", prefix, counter);
  CDynString text(path.c_str());
  if (!ReplaceFileName(text, fileName)) return {};
  return std::string(text.GetText(), text.GetLength());
}

// Creates `file` under the first free temporary name beside `path`.
FileStatus CreateBeside(CFile& file, const std::string& path, const char* prefix, uint16_t access, uint16_t share,
                        std::string* created) {
  for (unsigned counter = 0; counter <= kLastTempCounter; ++counter) {
    std::string candidate = TempNameBeside(path, prefix, counter);
    if (candidate.empty()) return FileStatus::kFailed;
    FileStatus status = file.Create(candidate, access, share, CFile::IfExists::kFail);
    // Only a taken name moves on to the next counter; another error is returned at once, with
    // `created` left unset.
    if (status == FileStatus::kExists) continue;
    if (IsDone(status)) *created = candidate;
    return status;
  }
  return FileStatus::kExists;
}

std::string FileNamePart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& fileName) {
  // Expects a bare file name, since a dot in a directory name could be taken for the extension.
  // The dot stays in the result: "a.b.bak" gives ".bak".
  size_t dot = fileName.find_last_of('.');
  return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

std::string WithExtension(const std::string& path, const char* extension) {
  CDynString text(path.c_str());
  if (!ReplaceExtension(text, extension)) return {};
  return std::string(text.GetText(), text.GetLength());
}

}  // namespace

CFile::CFile(std::string name) : name_(std::move(name)) {}

CFile::~CFile() = default;

void CFile::SetName(const std::string& name) {
  // Close must run under the old name, since delete-on-close removes whatever file name_ holds.
  if (IsOpen()) Close();
  name_ = name;
}

void CFile::SetDeleteOnClose(bool on) { flags_ = on ? (flags_ | kDeleteOnClose) : (flags_ & ~kDeleteOnClose); }

// The target is held as a plain pointer and not owned; it has to outlive this mode, because
// MakeTempName and CommitTemp both use it.
void CFile::SetTempNameMode(CFile* target) {
  target_ = target;
  flags_ = target ? (flags_ | kTempNameMode) : (flags_ & ~kTempNameMode);
}

void CFile::SetKeepBackup(bool keep) { flags_ = keep ? (flags_ | kKeepBackup) : (flags_ & ~kKeepBackup); }

FileStatus CFile::Open(uint16_t flags) {
  // CloseHandles rather than Close, so that reopening a delete-on-close file does not delete it
  // first.
  if (IsOpen()) CloseHandles();
  // Bits outside the masks are dropped: 0x802A (kStreamReopenShared with kStreamMapReadOnly) gives
  // access 0xA and share 0x20.
  const uint16_t access = flags & (kStreamAccessMask | kStreamRandomAccess | kStreamMapReadOnly);
  const uint16_t share = flags & kStreamShareMask;
  if (flags & kStreamTestExists) return Exists(name_);
  if (flags & kStreamCreateTemp) {
    CDynString path;
    if (!MakeTempFileName(path, kTempFileInTempDirectory)) return FileStatus::kCannotCreate;
    name_.assign(path.GetText(), path.GetLength());
    return IsDone(Create(name_, access, share, IfExists::kTruncate)) ? FileStatus::kDone : FileStatus::kCannotCreate;
  }
  // Tested before kStreamCreate, so in this mode an open that gets here creates a new temporary
  // file even without a create flag.
  if (flags_ & kTempNameMode) return MakeTempName(access, share, flags);
  if (flags & kStreamCreate)
    return Create(name_, access, share, (flags & kStreamFailIfExists) ? IfExists::kFail : IfExists::kTruncate);
  return OpenFile(name_, access, share);
}

FileStatus CFile::Close() {
  FileStatus status = CloseHandles();
  if ((flags_ & kDeleteOnClose) && !name_.empty()) DeleteByName(name_);
  return status;
}

FileStatus CFile::DeleteFile() {
  CloseHandles();
  if (name_.empty()) return FileStatus::kFailed;
  return DeleteByName(name_);
}

FileStatus CFile::Write(const void* buffer, uint32_t length) {
  FileStatus status = WriteRaw(buffer, length);
  if (IsDone(status)) flags_ |= kWritten;
  return status;
}

FileStatus CFile::MakeReadOnly() {
  if (!SupportsAttributes()) return FileStatus::kDone;
  FileStatus status = SetReadOnly();
  if (IsDone(status)) flags_ |= kReadOnly;
  return status;
}

FileStatus CFile::MakeWritable() {
  if (!SupportsAttributes()) return FileStatus::kDone;
  FileStatus status = ClearReadOnly();
  if (IsDone(status)) flags_ &= ~kReadOnly;
  return status;
}

std::unique_ptr<CStream> CFile::Duplicate() const { return NewFile(name_); }

std::unique_ptr<CStream> CFile::NewSibling(const std::string& extensionOrName) const {
  std::string path;
  // A leading dot selects the extension: for "/d/a.txt", ".dat" gives "/d/a.dat" while "b.dat"
  // gives "/d/b.dat".
  if (!extensionOrName.empty() && extensionOrName[0] == '.') {
    path = WithExtension(name_, extensionOrName.c_str());
  } else {
    CDynString text(name_.c_str());
    if (ReplaceFileName(text, extensionOrName.c_str())) path.assign(text.GetText(), text.GetLength());
  }
  if (path.empty()) return nullptr;
  return NewFile(path);
}

std::unique_ptr<CStream> CFile::NewInDirectory(const std::string& name) const {
  CDynString path;
  if (!BuildPath(path, kDocumentDirectoryKind, name.c_str())) return nullptr;
  return NewFile(std::string(path.GetText(), path.GetLength()));
}

FileStatus CFile::MakeTempName(uint16_t access, uint16_t share, uint16_t /*flags*/) {
  // Beside the file a link names, so that the rename stays in one directory.
  std::string base = target_ ? target_->GetName() : name_;
  std::string resolved;
  if (platform::CurrentFileSystem().ResolvePath(base, &resolved) == 0) base = resolved;
  std::string created;
  FileStatus status = CreateBeside(*this, base, kTempSavePrefix, access, share, &created);
  if (IsDone(status)) name_ = created;
  return status;
}

FileStatus CFile::CommitTemp(intptr_t /*value*/) {
  // Mode and target are cleared before anything can fail, so a commit runs once: a second call
  // finds no target and returns kDone without touching a file.
  flags_ &= ~kTempNameMode;
  CFile* target = target_;
  target_ = nullptr;
  if (!target) return FileStatus::kDone;
  platform::FileSystem& fs = platform::CurrentFileSystem();
  const std::string targetName = target->GetName();
  // A link keeps pointing at the saved file: the file it names is replaced.
  std::string realTarget;
  if (fs.ResolvePath(targetName, &realTarget) != 0) realTarget = targetName;

  platform::FileInfo info;
  const bool exists = fs.Stat(realTarget, &info) == 0;
  // On POSIX a rename needs write permission on the directory, not on the file, so without this
  // test a read-only target could be replaced.
  if (exists && info.readOnly) return FileStatus::kAccessDenied;
  uint32_t position = 0;
  const bool targetWasOpen = target->IsOpen() && IsDone(target->GetPosition(&position));
  auto reopenTarget = [&] {
    // Its view read-only: a writable one would grow the old file by its slack
    // while open, and leave that tail if the cut at close failed.
    if (targetWasOpen && IsDone(target->Open(kStreamReopenShared | kStreamMapReadOnly))) {
      target->Seek(position, SeekOrigin::kStart);
    }
  };
  if (exists && (KeepsBackup() || target->KeepsBackup())) {
    // Built from targetName, not realTarget, so the backup of a file saved through a link takes
    // the link's name.
    std::string backup = BackupNameFor(targetName);
    // A failed backup keeps the old one and does not stop the save.
    if (!backup.empty()) CopyFileTo(*target, backup);
  }
  // A close can report a late write error, so it is checked before the rename, while the old
  // target is still in place.
  if (FileStatus status = CloseHandles(); !IsDone(status)) return status;
  if (exists) fs.SetPermissions(name_, info.permissions);
  if (targetWasOpen) target->CloseHandles();
  if (platform::ReplaceFile(fs, name_, realTarget) != 0) {
    platform::FileInfo tempInfo;
    if (fs.Stat(name_, &tempInfo) == 0) {
      // Not moved: the target is still the old file.
      reopenTarget();
      return FileStatus::kTempNotPlaced;
    }
    // Moved, and only the directory's flush failed: the new file is whole in
    // the target's place, so the save did happen. A crash before the
    // directory reaches the disk can bring back the old file, never a part.
    name_ = targetName;
    return FileStatus::kDone;
  }
  // The target's own name, not the resolved one: the save's clean-up compares this name with the
  // target's and deletes only a file whose name differs.
  name_ = targetName;
  return FileStatus::kDone;
}

FileStatus CopyFileTo(CFile& file, const std::string& name) {
  size_t size = kCopyBufferSize;
  void* buffer = nullptr;
  while (size > kSmallestCopyBuffer && !(buffer = platform::HeapAllocate(size))) size /= 2;
  if (!buffer) return FileStatus::kAccessDenied;
  struct BufferFree {
    void* block;
    ~BufferFree() { platform::HeapFree(block); }
  } bufferFree{buffer};

  std::unique_ptr<CFile> destination = file.NewFile({});
  std::string temp;
  if (!IsDone(CreateBeside(*destination, name, kTempBackupPrefix, kStreamBackupCopy, 0, &temp)))
    return FileStatus::kAccessDenied;
  auto fail = [&] {
    destination->CloseHandles();
    destination->DeleteByName(temp);
    return FileStatus::kBackupWriteFailed;
  };
  // A second object on the same name, so that reading leaves the position and handles of `file`
  // alone.
  std::unique_ptr<CFile> source = file.NewFile(file.GetName());
  if (!IsDone(source->Open(kStreamCopySource))) return fail();
  for (;;) {
    uint32_t got = 0;
    if (!IsDone(source->Read(buffer, static_cast<uint32_t>(size), &got))) return fail();
    if (got > 0 && !IsDone(destination->WriteRaw(buffer, got))) return fail();
    // A read shorter than the buffer marks the end. With a 1024-byte buffer, 2500 bytes go as
    // 1024, 1024 and 452; exactly 2048 need a third read of 0, which writes nothing.
    if (got < size) break;
  }
  source->CloseHandles();
  if (!IsDone(destination->CloseHandles())) return fail();
  if (platform::ReplaceFile(platform::CurrentFileSystem(), temp, name) != 0) {
    destination->DeleteByName(temp);
    return FileStatus::kBackupWriteFailed;
  }
  return FileStatus::kDone;
}

std::string BackupNameFor(const std::string& target) {
  std::string fileName = FileNamePart(target);
  // The comparison is case-sensitive, so "a.BAK" still gets a backup name. An empty result makes
  // CommitTemp skip the backup.
  if (fileName.empty() || ExtensionOf(fileName) == kBackupExtension) return {};
  CDynString directory;
  GetPreferenceDirectory(directory, kBackupDirectory);
  // For "/d/a.scx" the result is "/d/a.bak" without a preferred directory, and "/b/a.bak" when
  // that directory is "/b".
  if (directory.GetLength() == 0) return WithExtension(target, kBackupExtension);
  std::string backupName = WithExtension(fileName, kBackupExtension);
  if (backupName.empty() || !JoinPath(directory, directory.GetText(), backupName.c_str())) return {};
  return std::string(directory.GetText(), directory.GetLength());
}

}  // namespace scx
