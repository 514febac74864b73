/*
 * Implements the file interfaces over POSIX calls and chooses the file system the engine gets.
 * Open hands out a file that owns its descriptor; Map and Remap hand out regions that own their
 * mappings and stay usable after the file is closed. Growing a read-write view runs through
 * Reserve, which finds the disk blocks, and then Prefault, which maps the fresh pages.
 * ScopedFileSystem swaps one process-wide pointer, while ReplaceFile works on whichever file
 * system it is passed.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/FaultInjection.h"

namespace scx::platform {
namespace {

class PosixMappedRegion final : public MappedRegion {
 public:
  PosixMappedRegion(uint8_t* data, size_t size) : MappedRegion(data, size) {}
  ~PosixMappedRegion() override { munmap(Data(), Size()); }
  int Flush() override { return msync(Data(), Size(), MS_SYNC) == 0 ? 0 : errno; }
  bool Grow(size_t length) {
    // The kernel may move the view, so pointers taken from Data() before a call that succeeds must
    // be fetched again. Reset records the new range, which the destructor later unmaps.
    void* p = mremap(Data(), Size(), length, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return false;
    Reset(static_cast<uint8_t*>(p), length);
    return true;
  }
};

class PosixFile final : public File {
 public:
  PosixFile(int fd, bool writable) : fd_(fd), writable_(writable) {}
  ~PosixFile() override { Close(); }

  int ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) override {
    *got = 0;
    if (fd_ < 0) return EBADF;
    if (ShouldFail(Fault::kRead)) return EIO;
    auto* out = static_cast<char*>(buffer);
    // One pread may deliver less than asked, so the loop goes on until the buffer is full or a
    // read answers 0. Asking for 50 bytes at offset 80 of a 100-byte file gets 20, then 0: the
    // result is success with *got at 20.
    while (*got < n) {
      ssize_t r = pread(fd_, out + *got, n - *got, static_cast<off_t>(offset + *got));
      if (r < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (r == 0) break;
      *got += static_cast<size_t>(r);
    }
    return 0;
  }

  // Loops because pwrite may take only part of the data. An error after the first round leaves the
  // bytes already written in the file.
  int WriteAt(uint64_t offset, const void* data, size_t n) override {
    if (fd_ < 0) return EBADF;
    if (ShouldFail(Fault::kWrite)) return ENOSPC;
    const auto* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
      ssize_t w = pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += static_cast<size_t>(w);
    }
    return 0;
  }

  int GetSize(uint64_t* size) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return errno;
    *size = static_cast<uint64_t>(st.st_size);
    return 0;
  }

  int SetSize(uint64_t size) override {
    if (fd_ < 0) return EBADF;
    return Truncate(size);
  }

  int Sync() override {
    if (fd_ < 0) return EBADF;
    if (ShouldFail(Fault::kSync)) return EIO;
    return fsync(fd_) == 0 ? 0 : errno;
  }

  int Map(size_t length, MapAccess access, std::unique_ptr<MappedRegion>* region) override {
    uint64_t before = 0;
    if (int err = Reserve(length, access, &before)) return err;
    bool write = access == MapAccess::kReadWrite;
    void* p = mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return errno;
    region->reset(new PosixMappedRegion(static_cast<uint8_t*>(p), length));
    // The size before Reserve grew the file marks where the new part of the view starts.
    Prefault(static_cast<uint8_t*>(p), before, length, access);
    return 0;
  }

  int Remap(size_t length, MapAccess access, std::unique_ptr<MappedRegion>* region) override {
    auto* old = dynamic_cast<PosixMappedRegion*>(region->get());
    // An empty pointer or a region of another class fails the cast. These cases and a shrinking
    // view take the base path, which unmaps first and then maps afresh.
    if (!old || length < old->Size()) return File::Remap(length, access, region);
    uint64_t before = 0;
    if (int err = Reserve(length, access, &before)) {
      // The caller must not keep a view after a failure, so it is dropped here although the
      // mapping itself is still intact.
      region->reset();
      return err;
    }
    if (!old->Grow(length)) {
      region->reset();
      return errno;
    }
    Prefault(old->Data(), before, length, access);
    return 0;
  }

  int Close() override {
    if (fd_ < 0) return 0;
    int result = close(fd_) == 0 ? 0 : errno;
    // Cleared whatever close answered: a second Close, or the destructor after an explicit one,
    // then does nothing instead of closing a descriptor number that may by now belong to another
    // file.
    fd_ = -1;
    if (ShouldFail(Fault::kClose)) return EIO;
    return result;
  }

 private:
  // Blocks are reserved before a read-write view reaches them: a write into
  // a page the disk has no room for would raise SIGBUS.
  int Reserve(size_t length, MapAccess access, uint64_t* before) {
    *before = length;
    if (fd_ < 0) return EBADF;
    if (length == 0) return EINVAL;
    // A read-only view does not grow the file, even when it is longer than the file.
    if (access != MapAccess::kReadWrite) return 0;
    if (!writable_) return EACCES;
    uint64_t size = 0;
    if (int err = GetSize(&size)) return err;
    *before = size;
    if (size >= length) return 0;
    if (ShouldFail(Fault::kWrite)) return ENOSPC;
    // Only the missing tail is reserved: a file of 5000 bytes and a length of 12288 ask for 7288
    // bytes from offset 5000. The call returns its error number and does not set errno.
    int err = posix_fallocate(fd_, static_cast<off_t>(size), static_cast<off_t>(length - size));
    if (err != 0) {
      // A failed reservation may already have lengthened the file, so it is cut back to its old
      // size. If the cut fails too, its error is the one reported.
      if (int cut = Truncate(size)) return cut;
    }
    return err;
  }

  int Truncate(uint64_t size) {
    if (ShouldFail(Fault::kTruncate)) return ENOSPC;
    return ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : errno;
  }

  // The part of a read-write view past `from` is about to be written: its
  // pages are mapped in one call rather than a fault each (a kernel without
  // the call just faults).
  static void Prefault(uint8_t* data, uint64_t from, size_t length, MapAccess access) {
    if (access != MapAccess::kReadWrite || from >= length) return;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // madvise needs a page-aligned start, so the offset is rounded down: 5000 with 4096-byte pages
    // gives 4096. Populating does not change what the shared first page holds.
    size_t start = static_cast<size_t>(from) / page * page;
    madvise(data + start, length - start, MADV_POPULATE_WRITE);
  }

  int fd_;
  bool writable_;
};

class PosixFileSystemImpl final : public FileSystem {
 public:
  int Open(const std::string& path, uint32_t flags, std::unique_ptr<File>* file) override {
    if (path.empty()) return ENOENT;
    if (ShouldFail(Fault::kOpen)) return EACCES;
    int oflags = O_CLOEXEC | ((flags & kOpenReadWrite) ? O_RDWR : O_RDONLY);
    if (flags & kOpenCreate) oflags |= O_CREAT;
    if (flags & kOpenTruncate) oflags |= O_TRUNC;
    // O_EXCL has defined behavior only together with O_CREAT, so kOpenExclusive alone is ignored.
    if ((flags & kOpenCreate) && (flags & kOpenExclusive)) oflags |= O_EXCL;
    int fd;
    // The mode matters only when the call creates the file, and the process umask still takes bits
    // away from it.
    mode_t mode = (flags & kOpenPrivate) ? 0600 : 0666;
    do { fd = open(path.c_str(), oflags, mode); } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    file->reset(new PosixFile(fd, (flags & kOpenReadWrite) != 0));
    return 0;
  }

  int Stat(const std::string& path, FileInfo* info) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno;
    info->size = static_cast<uint64_t>(st.st_size);
    info->modified = static_cast<int64_t>(st.st_mtime);
    // Read-only means that nobody has a write bit: 0444 counts, 0644 does not. It does not tell
    // whether this process may write.
    info->readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    info->directory = S_ISDIR(st.st_mode);
    info->permissions = static_cast<uint32_t>(st.st_mode & 07777);
    return 0;
  }

  int Remove(const std::string& path) override {
    if (ShouldFail(Fault::kRemove)) return EIO;
    return unlink(path.c_str()) == 0 ? 0 : errno;
  }

  int Rename(const std::string& from, const std::string& to) override {
    if (ShouldFail(Fault::kRename)) return EIO;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int SetPermissions(const std::string& path, uint32_t permissions) override {
    return chmod(path.c_str(), static_cast<mode_t>(permissions & 07777)) == 0 ? 0 : errno;
  }

  // Examines only the last component of the path at each step; links among its directories stay as
  // they are. A link whose target is missing resolves to that target's path with success, so a new
  // file can be put there.
  int ResolvePath(const std::string& path, std::string* resolved) override {
    *resolved = path;
    std::string current = path;
    // Follows a chain of links, each relative to the directory of the last.
    for (int depth = 0; depth < 40; ++depth) {
      struct stat st;
      if (lstat(current.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
      if (!S_ISLNK(st.st_mode)) {
        *resolved = current;
        return 0;
      }
      // Some file systems report size 0 for a link, hence the fallback of 256. readlink adds no
      // terminator, so the string is cut to the count it returns.
      std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
      ssize_t n = readlink(current.c_str(), link.data(), link.size());
      if (n < 0) return errno;
      link.resize(static_cast<size_t>(n));
      // A relative target counts from the link's own directory: /a/b pointing to c becomes /a/c.
      // An absolute target replaces the path.
      current = (!link.empty() && link[0] == '/') ? link : DirectoryOf(current) + "/" + link;
      *resolved = current;
    }
    // After 40 links the chain is taken for a loop.
    return ELOOP;
  }

  int SetReadOnly(const std::string& path, bool readOnly) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno;
    mode_t mode = st.st_mode & 07777;
    // Setting takes all three write bits away, but clearing gives back only the owner's: 0664
    // becomes 0444 and then 0644.
    mode = readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    return chmod(path.c_str(), mode) == 0 ? 0 : errno;
  }

  int SyncDirectory(const std::string& directory) override {
    if (ShouldFail(Fault::kSyncDirectory)) return EIO;
    // A directory is flushed through a descriptor of its own, for which read access is enough.
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int result = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return result;
  }
};

// Null means that no file system is installed and the machine's is used.
FileSystem*& Installed() {
  static FileSystem* fs = nullptr;
  return fs;
}

}  // namespace

FileSystem& PosixFileSystem() {
  // Never deleted, so destructors of other statics can still use it.
  static PosixFileSystemImpl* fs = new PosixFileSystemImpl;
  return *fs;
}

FileSystem& CurrentFileSystem() {
  FileSystem* fs = Installed();
  return fs ? *fs : PosixFileSystem();
}

// Saves the earlier pointer, null included, so scopes nest as long as they end in reverse order.
ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(Installed()) { Installed() = &fs; }

ScopedFileSystem::~ScopedFileSystem() { Installed() = previous_; }

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string TempDirectory() {
  const char* value = std::getenv("TMPDIR");
  if (value && *value) return value;
  return P_tmpdir;
}

// Purely textual: "/a/b" gives "/a", "/a" gives "/", "a" gives "." and "a/" gives "a".
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Each step runs only if the one before succeeded. An error up to the rename leaves the target as
// it was; an error from a directory sync comes when the new file already has the name, so failure
// does not prove that the old one is still there.
int ReplaceFile(FileSystem& fs, const std::string& from, const std::string& to) {
  std::unique_ptr<File> file;
  if (int err = fs.Open(from, 0, &file)) return err;
  if (int err = file->Sync()) return err;
  if (int err = file->Close()) return err;
  if (int err = fs.Rename(from, to)) return err;
  std::string directory = DirectoryOf(to);
  if (int err = fs.SyncDirectory(directory)) return err;
  std::string sourceDirectory = DirectoryOf(from);
  // A rename between directories changes both, so the source's directory needs its own flush.
  return sourceDirectory == directory ? 0 : fs.SyncDirectory(sourceDirectory);
}

}  // namespace scx::platform
