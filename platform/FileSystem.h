// Files as the engine sees them, over POSIX or over a test's in-memory file
// system. Every function answers 0 or an errno value (ENOENT, EACCES, EEXIST,
// EMFILE, ENOSPC, EIO ...), which the file layer maps onto its own codes.
// Every call passes the fault-injection seam: an armed read fault answers
// EIO; a write or truncate fault ENOSPC, changing nothing; a sync, directory
// sync, rename or remove fault EIO, changing nothing; a close fault EIO after
// the file is closed.
#ifndef SCX_PLATFORM_FILESYSTEM_H
#define SCX_PLATFORM_FILESYSTEM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace scx::platform {

// Open flags; without kOpenReadWrite a file is opened for reading only.
enum OpenFlag : uint32_t {
  kOpenReadWrite = 0x1,
  kOpenCreate = 0x2,     // create the file when it does not exist
  kOpenTruncate = 0x4,   // cut an existing file to 0 bytes
  kOpenExclusive = 0x8,  // with kOpenCreate: EEXIST when the file exists
  kOpenPrivate = 0x10,   // with kOpenCreate: only the owner may read or write a new file
};

enum class MapAccess : uint8_t { kRead, kReadWrite };

// A view of a file's first bytes. Unmapped when destroyed.
class MappedRegion {
 public:
  virtual ~MappedRegion() = default;
  uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  // Writes changed pages back to the file.
  virtual int Flush() = 0;

 protected:
  MappedRegion(uint8_t* data, size_t size) : data_(data), size_(size) {}
  void Reset(uint8_t* data, size_t size) {
    data_ = data;
    size_ = size;
  }

 private:
  uint8_t* data_;
  size_t size_;
};

// An open file. Closed when destroyed (Close reports the error, if any).
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at the offset; *got is short at the end of the file.
  virtual int ReadAt(uint64_t offset, void* buffer, size_t n, size_t* got) = 0;
  // Writes all n bytes at the offset, growing the file as needed.
  virtual int WriteAt(uint64_t offset, const void* data, size_t n) = 0;
  virtual int GetSize(uint64_t* size) = 0;
  // Cuts or grows (with zero bytes) the file to the size.
  virtual int SetSize(uint64_t size) = 0;
  // Makes the written data durable.
  virtual int Sync() = 0;
  // Maps the file's first `length` bytes; a read-write mapping longer than
  // the file grows the file to that length first. ENOTSUP where mapping is
  // not offered: callers then read and write plainly.
  virtual int Map(size_t length, MapAccess access, std::unique_ptr<MappedRegion>* region) = 0;
  // Makes a view of this file `length` bytes long, keeping what is mapped of
  // it already (its pages need no new faults). On failure the old view is gone.
  virtual int Remap(size_t length, MapAccess access, std::unique_ptr<MappedRegion>* region) {
    region->reset();
    return Map(length, access, region);
  }
  virtual int Close() = 0;
};

struct FileInfo {
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1 January 1970
  bool readOnly = false;
  bool directory = false;
  uint32_t permissions = 0644;  // the POSIX permission bits
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int Open(const std::string& path, uint32_t flags, std::unique_ptr<File>* file) = 0;
  // ENOENT when nothing of that name exists.
  virtual int Stat(const std::string& path, FileInfo* info) = 0;
  virtual int Remove(const std::string& path) = 0;
  // Renames, replacing an existing target in one step.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int SetReadOnly(const std::string& path, bool readOnly) = 0;
  // Makes creations, renames and removals in the directory durable.
  virtual int SyncDirectory(const std::string& directory) = 0;
  virtual int SetPermissions(const std::string& /*path*/, uint32_t /*permissions*/) { return 0; }
  // The path with its symbolic links followed, so that replacing the result
  // keeps the links; a missing file resolves to the path itself.
  virtual int ResolvePath(const std::string& path, std::string* resolved) {
    *resolved = path;
    return 0;
  }
};

// The file system of the machine.
FileSystem& PosixFileSystem();
// The file system the engine uses: the machine's unless a test installed another.
FileSystem& CurrentFileSystem();

// Installs a file system for the life of the scope.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fs);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// The process's current directory; empty when it cannot be read.
std::string CurrentDirectory();
// The directory for temporary files: TMPDIR when set, else the system's.
std::string TempDirectory();

// The directory part of a path ("." when it has none).
std::string DirectoryOf(const std::string& path);

// Puts the finished file `from` in the place of `to` durably: its data is
// flushed before the rename, and the directory after it, so that at every
// moment either the old or the new file is whole under the target's name.
int ReplaceFile(FileSystem& fs, const std::string& from, const std::string& to);

}  // namespace scx::platform

#endif
