// The disk file over the platform's file system. Reads and writes go through
// a mapping of the whole file where the file system offers one (the mapped
// state), else through plain reads and writes at the cursor (the plain state).
#ifndef SCX_STORAGE_WIN32FILE_H
#define SCX_STORAGE_WIN32FILE_H

#include <cstdint>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "storage/File.h"

namespace scx {

class CWin32File : public CFile {
 public:
  enum class State : uint8_t { kMapped = 0, kPlain = 1, kClosed = 2, kCreating = 4 };

  // Slack a read-write mapping gets at open, and the step it grows by.
  static constexpr uint32_t kOpenSlack = 102400;
  static constexpr uint32_t kGrowStep = 1048576;
  // Reads this long, and writes this long that pass the view's end, go to
  // the file plainly; the view keeps the many small reads and writes.
  static constexpr uint32_t kPlainWriteSize = 16384;

  explicit CWin32File(std::string name = {});
  ~CWin32File() override;

  // The file status for a platform error; the default for errors without a code of their own.
  static FileStatus MapError(FileStatus defaultStatus, int error);

  bool IsOpen() const override { return state_ != State::kClosed && state_ != State::kCreating; }
  FileStatus Seek(int64_t offset, SeekOrigin origin) override;
  FileStatus GetPosition(uint32_t* position) override;
  FileStatus GetSize(uint32_t* size) override;
  FileStatus SetSize(uint32_t size) override;
  FileStatus Read(void* buffer, uint32_t length, uint32_t* count) override;
  FileStatus Flush() override;
  FileStatus SetAttributes(uint32_t flags) override;
  bool IsOrdinaryFile() const override;
  bool TestAttributes() const override;

  FileStatus Create(const std::string& name, uint16_t access, uint16_t share, IfExists ifExists) override;
  FileStatus CloseHandles() override;
  FileStatus Exists(const std::string& name) override;
  FileStatus OpenFile(const std::string& name, uint16_t access, uint16_t share) override;
  FileStatus DeleteByName(const std::string& name) override;
  FileStatus WriteRaw(const void* buffer, uint32_t length) override;
  FileStatus Move(const std::string& oldName, const std::string& newName) override;
  FileStatus ClearReadOnly() override;
  FileStatus SetReadOnly() override;
  FileStatus GetLastWriteTime(FileWriteTime* time) override;
  std::unique_ptr<CFile> NewFile(const std::string& name) const override;

  State GetState() const { return state_; }

 private:
  // Replaces the view by one of the length; false (the old view gone) when that fails.
  bool Remap(uint64_t length);
  // Leaves the mapped state for good: the file is cut to its size and read
  // and written plainly from then on.
  FileStatus DropToPlain();

  std::unique_ptr<platform::File> file_;
  std::unique_ptr<platform::MappedRegion> view_;
  State state_ = State::kClosed;
  uint32_t cursor_ = 0;
  uint32_t size_ = 0;
  uint64_t mappedSize_ = 0;
  uint16_t access_ = 0;
  uint16_t share_ = 0;  // kept for callers; POSIX does not enforce sharing
  bool writable_ = false;
  bool viewWritable_ = false;
  bool exclusive_ = false;  // the create must not meet an existing file
};

}  // namespace scx

#endif
