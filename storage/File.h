// A named disk file on the stream, and the safe save: a file in
// temporary-name mode is written under a new name beside its target and, once
// whole, takes the target's place (CommitTemp).
#ifndef SCX_STORAGE_FILE_H
#define SCX_STORAGE_FILE_H

#include <cstdint>
#include <memory>
#include <string>

#include "storage/Stream.h"

namespace scx {

// Local time of a file's last write.
struct FileWriteTime {
  int month = 0;  // 0-11
  int year = 0;   // years since 1900
  int hour = 0;
  int minute = 0;
  int second = 0;
  int day = 0;
  int weekday = 0;
};

class CFile : public CStream {
 public:
  enum Flag : uint16_t {
    kWritten = 0x1,
    kTempNameMode = 0x2,
    kReadOnly = 0x4,
    kKeepBackup = 0x8,
    kDeleteOnClose = 0x10,
  };

  explicit CFile(std::string name = {});
  ~CFile() override;

  FileStatus Open(uint16_t flags) override;
  FileStatus Close() override;
  // Closes the file, then deletes it by name; 1 without a name.
  FileStatus DeleteFile() override;
  FileStatus Write(const void* buffer, uint32_t length) override;
  FileStatus MakeReadOnly() override;
  FileStatus MakeWritable() override;
  StreamKind GetKind() const override { return StreamKind::kFile; }
  std::unique_ptr<CStream> Duplicate() const override;
  std::unique_ptr<CStream> NewSibling(const std::string& extensionOrName) const override;
  std::unique_ptr<CStream> NewInDirectory(const std::string& name) const override;
  const std::string& GetName() const override { return name_; }
  void SetTempNameMode(CFile* target) override;
  void SetKeepBackup(bool keep) override;
  bool KeepsBackup() const override { return (flags_ & kKeepBackup) != 0; }
  FileStatus Commit(intptr_t value) override { return CommitTemp(value); }
  std::string GetDisplayName() const override { return name_; }
  std::string GetDefaultName() const override { return name_; }

  // What a create does when the file already exists.
  enum class IfExists : uint8_t { kTruncate, kFail };

  // The file operations a platform implements.
  virtual FileStatus Create(const std::string& name, uint16_t access, uint16_t share, IfExists ifExists) = 0;
  virtual FileStatus CloseHandles() = 0;
  // 0 when a file of that name exists, else 2.
  virtual FileStatus Exists(const std::string& name) = 0;
  virtual FileStatus OpenFile(const std::string& name, uint16_t access, uint16_t share) = 0;
  virtual FileStatus DeleteByName(const std::string& name) = 0;
  virtual FileStatus WriteRaw(const void* buffer, uint32_t length) = 0;
  virtual FileStatus Move(const std::string& oldName, const std::string& newName) = 0;
  virtual FileStatus ClearReadOnly() = 0;
  virtual FileStatus SetReadOnly() = 0;
  virtual bool SupportsAttributes() const { return true; }
  virtual FileStatus GetLastWriteTime(FileWriteTime* time) = 0;
  virtual bool IsOnRemovableDrive() const { return false; }
  // A new closed file object of this platform for another name.
  virtual std::unique_ptr<CFile> NewFile(const std::string& name) const = 0;

  // Setting a new name closes the file first.
  void SetName(const std::string& name);
  uint16_t GetFlags() const { return flags_; }
  void SetDeleteOnClose(bool on);
  CFile* GetTempTarget() const { return target_; }

  // Creates the temporary file of a safe save beside the target:
  // "scxsav0.tmp", then "scxsav1.tmp" ... "scxsavff.tmp"; 12 when all exist.
  FileStatus MakeTempName(uint16_t access, uint16_t share, uint16_t flags);
  // Puts this temporary file in its target's place: the backup (when kept) is
  // a copy made first, then this file is closed and replaces the target in one
  // rename. 16 when it could not take the target's name; the target is then
  // untouched and this file is left for the caller to delete.
  FileStatus CommitTemp(intptr_t value);

 private:
  std::string name_;
  uint16_t flags_ = 0;
  CFile* target_ = nullptr;
};

// Copies a file's contents into a file of that name, through a temporary name
// beside it, so an existing file of that name is replaced whole or kept.
// 5 when the copy cannot start, 9 when writing it failed.
FileStatus CopyFileTo(CFile& file, const std::string& name);

// The backup name of a target: its file name with ".bak", in the preferred
// backup directory when one is set, else beside it. Empty when the target is
// itself a backup (a ".bak" file).
std::string BackupNameFor(const std::string& target);

}  // namespace scx

#endif
