/*
 * Serves reads and writes of a disk file from a memory view while one can be had, and by
 * positioned reads and writes otherwise. Opening starts plain and turns mapped once Remap
 * succeeds; a view that cannot grow or be written sends the file back through DropToPlain. Both
 * states share one cursor and one logical size. A writable view makes the file on disk longer than
 * that size, so CloseHandles or DropToPlain must run to cut the file back.
 */
#include "storage/Win32File.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/Clock.h"
#include "platform/MappedCopy.h"

namespace scx {
namespace {

// Positions and sizes are kept in 32 bits, so 4294967295 is the last usable size. The constant
// itself is 64 bits wide, so adding a growth step to it does not wrap.
constexpr uint64_t kMaxFileSize = std::numeric_limits<uint32_t>::max();

platform::FileSystem& Fs() { return platform::CurrentFileSystem(); }

}  // namespace

CWin32File::CWin32File(std::string name) : CFile(std::move(name)) {}

CWin32File::~CWin32File() {
  // A destructor cannot return a status, so a failed cut or close is lost here; a caller who needs
  // to know calls CloseHandles first.
  if (state_ != State::kClosed) CloseHandles();
}

// Takes an errno value. Each caller passes the default that suits its operation, so an unlisted
// error reads as access denied from an open but as a failed write from a resize.
FileStatus CWin32File::MapError(FileStatus defaultStatus, int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
      return FileStatus::kNotFound;
    case EMFILE:
    case ENFILE:
      return FileStatus::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
      return FileStatus::kAccessDenied;
    case EBADF:
      return FileStatus::kNotOpen;
    case EAGAIN:
      return FileStatus::kLockViolation;
    case EEXIST:
      return FileStatus::kExists;
    default:
      return defaultStatus;
  }
}

FileStatus CWin32File::Create(const std::string& name, uint16_t access, uint16_t share, IfExists ifExists) {
  if (name.empty()) return FileStatus::kEmptyName;
  // Whatever this object had open is closed before the existence check, so it stays closed even
  // when the create is then refused.
  if (state_ != State::kClosed) CloseHandles();
  const bool failIfExists = ifExists == IfExists::kFail;
  if (failIfExists && IsDone(Exists(name))) return FileStatus::kExists;
  // This state tells OpenFile to create and truncate. IsOpen is false during it, and OpenFile does
  // not try to close anything.
  state_ = State::kCreating;
  // The earlier check looks only once; the exclusive flag lets the open itself refuse a file that
  // appears after it.
  exclusive_ = failIfExists;
  FileStatus status = OpenFile(name, access, share);
  exclusive_ = false;
  if (state_ == State::kCreating) state_ = State::kClosed;
  return status;
}

FileStatus CWin32File::OpenFile(const std::string& name, uint16_t access, uint16_t share) {
  if (name.empty()) return FileStatus::kEmptyName;
  const bool creating = state_ == State::kCreating;
  if (!creating && state_ != State::kClosed) CloseHandles();
  writable_ = WantsWrite(access);
  access_ = access;
  share_ = share;
  uint32_t flags = 0;
  if (writable_) flags |= platform::kOpenReadWrite;
  if (creating) flags |= platform::kOpenCreate | platform::kOpenTruncate;
  if (creating && exclusive_) flags |= platform::kOpenExclusive;
  std::unique_ptr<platform::File> file;
  if (int err = Fs().Open(name, flags, &file)) {
    // Left in kCreating, the object would make a later plain OpenFile create and truncate its
    // file.
    if (creating) state_ = State::kClosed;
    return MapError(FileStatus::kAccessDenied, err);
  }
  uint64_t size = 0;
  if (int err = file->GetSize(&size)) {
    if (creating) state_ = State::kClosed;
    return MapError(FileStatus::kAccessDenied, err);
  }
  if (size > kMaxFileSize) {
    if (creating) state_ = State::kClosed;
    return FileStatus::kFailed;
  }
  // Members take over the new file only after all checks pass; on the earlier returns the local
  // pointer drops it.
  file_ = std::move(file);
  size_ = static_cast<uint32_t>(size);
  cursor_ = 0;
  state_ = State::kPlain;
  // A writable file can still have a read-only view: reads use the view, and the first non-empty
  // write drops to plain.
  viewWritable_ = writable_ && !(access & kStreamMapReadOnly);
  // A writable file of 1000 bytes gets a view of 103400. An empty read-only file gives length 0
  // and stays plain; a failed mapping also leaves it plain, and the open still succeeds.
  uint64_t length = size + (viewWritable_ ? kOpenSlack : 0);
  if (length > 0 && Remap(length)) state_ = State::kMapped;
  return FileStatus::kDone;
}

bool CWin32File::Remap(uint64_t length) {
  // The limit leaves room for one growth step past the largest file, which is why mappedSize_
  // needs 64 bits.
  if (length > kMaxFileSize + kGrowStep) {
    view_.reset();
    mappedSize_ = 0;
    return false;
  }
  auto access = viewWritable_ ? platform::MapAccess::kReadWrite : platform::MapAccess::kRead;
  // A view that grows keeps its pages; the first one is made new.
  int err = view_ ? file_->Remap(static_cast<size_t>(length), access, &view_)
                  : file_->Map(static_cast<size_t>(length), access, &view_);
  if (err != 0) {
    view_.reset();
    mappedSize_ = 0;
    return false;
  }
  mappedSize_ = length;
  return true;
}

// size_ must already hold the wanted size, since the file is cut or extended to it. The state
// changes before that step, so a failure still leaves the object plain with no view.
FileStatus CWin32File::DropToPlain() {
  view_.reset();
  mappedSize_ = 0;
  state_ = State::kPlain;
  if (writable_ && file_->SetSize(size_) != 0) return FileStatus::kWriteFailed;
  return FileStatus::kDone;
}

FileStatus CWin32File::CloseHandles() {
  if (state_ == State::kClosed) return FileStatus::kDone;
  FileStatus status = FileStatus::kDone;
  // Only a writable view asks for slack; a file that dropped to plain has already been cut.
  const bool grown = state_ == State::kMapped && viewWritable_;
  view_.reset();
  mappedSize_ = 0;
  // The mapping grew the file; its slack is cut away.
  if (file_ && grown && file_->SetSize(size_) != 0) status = FileStatus::kWriteFailed;
  // Close runs even after a failed cut, because it stands before the status test; either failure
  // is reported as a failed write.
  if (file_ && file_->Close() != 0 && IsDone(status)) status = FileStatus::kWriteFailed;
  file_.reset();
  state_ = State::kClosed;
  cursor_ = 0;
  return status;
}

FileStatus CWin32File::Seek(int64_t offset, SeekOrigin origin) {
  if (!IsOpen()) return FileStatus::kNotOpen;
  int64_t target = 0;
  if (!SeekTarget(offset, origin, cursor_, size_, &target)) return FileStatus::kSeekOutside;
  // In the plain state the cursor may pass the end without changing the size; only a later write
  // there raises it.
  if (state_ == State::kPlain || static_cast<uint64_t>(target) <= size_) {
    cursor_ = static_cast<uint32_t>(target);
    return FileStatus::kDone;
  }
  // Mapped, past the end: a writable file grows to the target.
  if (!writable_) return FileStatus::kSeekOutside;
  size_ = static_cast<uint32_t>(target);
  cursor_ = size_;
  // With size 1000 and a view of 103400, a seek to 50000 just raises the size, while one to 200000
  // remaps to 1248576. A read-only view cannot grow, so that case goes plain.
  if (size_ > mappedSize_ && !(viewWritable_ && Remap(uint64_t{size_} + kGrowStep))) return DropToPlain();
  return FileStatus::kDone;
}

FileStatus CWin32File::GetPosition(uint32_t* position) {
  *position = 0;
  if (!IsOpen()) return FileStatus::kNotOpen;
  *position = cursor_;
  return FileStatus::kDone;
}

FileStatus CWin32File::GetSize(uint32_t* size) {
  *size = 0;
  if (!IsOpen()) return FileStatus::kNotOpen;
  *size = size_;
  return FileStatus::kDone;
}

FileStatus CWin32File::SetSize(uint32_t size) {
  if (!IsOpen()) return FileStatus::kNotOpen;
  if (!writable_) return FileStatus::kAccessDenied;
  if (state_ == State::kMapped) {
    if (size > mappedSize_ && !Remap(uint64_t{size} + kGrowStep)) {
      size_ = size;
      if (FileStatus status = DropToPlain(); !IsDone(status)) return status;
    } else {
      size_ = size;
    }
  } else {
    // A failed resize returns before size_ and the cursor change.
    if (int err = file_->SetSize(size)) return MapError(FileStatus::kWriteFailed, err);
    size_ = size;
  }
  // The cursor moves to the new end whether the file grew or shrank, so callers must seek before
  // using another position.
  cursor_ = size;
  return FileStatus::kDone;
}

FileStatus CWin32File::Read(void* buffer, uint32_t length, uint32_t* count) {
  *count = 0;
  if (!IsOpen()) return FileStatus::kNotOpen;
  if (state_ == State::kMapped) {
    // Reading past the end is no error, just a short count: size 1000, cursor 900 and length 300
    // give 100 bytes.
    uint32_t n = cursor_ < size_ ? std::min(length, size_ - cursor_) : 0;
    // After a large plain write the view can end before the file does. With a view of 103400, size
    // 200000 and cursor 103000, a read of 1000 takes 400 bytes from the view and 600 from the
    // file.
    uint32_t inView = cursor_ < mappedSize_ ? static_cast<uint32_t>(std::min<uint64_t>(n, mappedSize_ - cursor_)) : 0;
    // A large read is copied by the system from the same pages, without a fault for each.
    if (n >= kPlainWriteSize) inView = 0;
    // Another process may cut the file under the view: that read fails, the process lives.
    if (inView > 0 && !platform::CopyFromMapping(buffer, view_->Data() + cursor_, inView)) return FileStatus::kNotOpen;
    if (n > inView) {
      // Past the view lie bytes a large write put there plainly.
      auto* rest = static_cast<uint8_t*>(buffer) + inView;
      size_t got = 0;
      if (file_->ReadAt(uint64_t{cursor_} + inView, rest, n - inView, &got) != 0) return FileStatus::kNotOpen;
      // The count promises n bytes, so whatever the file did not deliver is zeroed rather than
      // left as the caller's old buffer contents.
      std::fill(rest + got, rest + (n - inView), uint8_t{0});
    }
    cursor_ += n;
    *count = n;
    return FileStatus::kDone;
  }
  size_t got = 0;
  if (file_->ReadAt(cursor_, buffer, length, &got) != 0) return FileStatus::kNotOpen;
  cursor_ += static_cast<uint32_t>(got);
  *count = static_cast<uint32_t>(got);
  return FileStatus::kDone;
}

FileStatus CWin32File::WriteRaw(const void* buffer, uint32_t length) {
  if (!IsOpen()) return FileStatus::kNotOpen;
  if (!writable_) return FileStatus::kWriteFailed;
  // The sum is taken in 64 bits so that a cursor near the limit cannot wrap to a small end and
  // pass the check.
  uint64_t end = uint64_t{cursor_} + length;
  if (end > kMaxFileSize) return FileStatus::kWriteFailed;
  if (length == 0) return FileStatus::kDone;
  // With a view of 103400 and cursor 100000, writing 20000 bytes copies 3400 into the view and
  // writes 16600 at offset 103400. The size becomes 120000 and the view keeps its length.
  if (state_ == State::kMapped && viewWritable_ && end > mappedSize_ && length >= kPlainWriteSize) {
    // A large write past the view goes to the file plainly: growing the view
    // for it would cost a fresh, zeroed page for every page of it first.
    uint32_t inView = cursor_ < mappedSize_ ? static_cast<uint32_t>(mappedSize_ - cursor_) : 0;
    if (inView > 0 && !platform::CopyToMapping(view_->Data() + cursor_, buffer, inView))
      return FileStatus::kWriteFailed;
    if (file_->WriteAt(uint64_t{cursor_} + inView, static_cast<const uint8_t*>(buffer) + inView, length - inView) != 0)
      return FileStatus::kWriteFailed;
    cursor_ = static_cast<uint32_t>(end);
    if (cursor_ > size_) size_ = cursor_;
    return FileStatus::kDone;
  }
  if (state_ == State::kMapped) {
    // A small write past the view remaps with a step to spare, so following small writes need no
    // remap. If that fails, or the view is read-only, control falls through to the plain write
    // below.
    if (!viewWritable_ || (end > mappedSize_ && !Remap(end + kGrowStep))) {
      if (FileStatus status = DropToPlain(); !IsDone(status)) return status;
    } else {
      if (!platform::CopyToMapping(view_->Data() + cursor_, buffer, length)) return FileStatus::kWriteFailed;
      cursor_ = static_cast<uint32_t>(end);
      if (cursor_ > size_) size_ = cursor_;
      return FileStatus::kDone;
    }
  }
  if (file_->WriteAt(cursor_, buffer, length) != 0) return FileStatus::kWriteFailed;
  // Cursor and size move only after the write succeeded, and overwriting inside the file leaves
  // the size alone.
  cursor_ = static_cast<uint32_t>(end);
  if (cursor_ > size_) size_ = cursor_;
  return FileStatus::kDone;
}

FileStatus CWin32File::Flush() {
  if (!IsOpen()) return FileStatus::kNotOpen;
  // Plain writes and the view's pages are in the system already, where every
  // reader sees them; making them durable is the commit's fsync, so a flush
  // waits for no write-back of its own.
  return FileStatus::kDone;
}

FileStatus CWin32File::Exists(const std::string& name) {
  platform::FileInfo info;
  int err = Fs().Stat(name, &info);
  // Any other stat error, such as a denied directory, counts as existing, so Move and a create
  // that must not replace refuse instead of going ahead.
  return err == ENOENT || err == ENOTDIR ? FileStatus::kNotFound : FileStatus::kDone;
}

FileStatus CWin32File::DeleteByName(const std::string& name) {
  if (name.empty()) return FileStatus::kEmptyName;
  if (int err = Fs().Remove(name)) return MapError(FileStatus::kAccessDenied, err);
  return FileStatus::kDone;
}

FileStatus CWin32File::Move(const std::string& oldName, const std::string& newName) {
  if (oldName.empty() || newName.empty()) return FileStatus::kEmptyName;
  // A move never replaces a file; replacing is the commit's ReplaceFile.
  if (IsDone(Exists(newName))) return FileStatus::kExists;
  if (int err = Fs().Rename(oldName, newName)) return MapError(FileStatus::kAccessDenied, err);
  return FileStatus::kDone;
}

FileStatus CWin32File::SetAttributes(uint32_t flags) {
  // Bit 2 overrides bit 1: flags 1 sets read-only, while 3 and 0 both clear it. The change goes by
  // name, so the file need not be open.
  const bool readOnly = (flags & 1) && !(flags & 2);
  if (int err = Fs().SetReadOnly(GetName(), readOnly)) return MapError(FileStatus::kFailed, err);
  return FileStatus::kDone;
}

FileStatus CWin32File::ClearReadOnly() { return SetAttributes(3); }

FileStatus CWin32File::SetReadOnly() { return SetAttributes(1); }

bool CWin32File::IsOrdinaryFile() const {
  platform::FileInfo info;
  if (Fs().Stat(GetName(), &info) != 0) return false;
  // A read-only file fails here but passes TestAttributes, which rejects only directories and
  // names that cannot be examined.
  return !info.readOnly && !info.directory;
}

bool CWin32File::TestAttributes() const {
  platform::FileInfo info;
  return Fs().Stat(GetName(), &info) == 0 && !info.directory;
}

FileStatus CWin32File::GetLastWriteTime(FileWriteTime* time) {
  *time = FileWriteTime{};
  platform::FileInfo info;
  if (int err = Fs().Stat(GetName(), &info)) return MapError(FileStatus::kFailed, err);
  platform::LocalTimeFields fields;
  // The output was cleared at the start, so a failed lookup or conversion leaves empty fields
  // rather than an old time.
  if (!platform::ToLocalTime(info.modified, &fields)) return FileStatus::kFailed;
  *time =
      FileWriteTime{fields.month, fields.year, fields.hour, fields.minute, fields.second, fields.day, fields.dayOfWeek};
  return FileStatus::kDone;
}

// The new object only carries the name; it starts closed and touches nothing on disk.
std::unique_ptr<CFile> CWin32File::NewFile(const std::string& name) const { return std::make_unique<CWin32File>(name); }

}  // namespace scx
