// Nested storages inside a container: a table of 204-byte entries kept in a
// container value, each naming a storage (a further directory) or a stream
// (an "OleStream" value) by a reference to its object.
#ifndef SCX_STORAGE_STORAGEDIRECTORY_H
#define SCX_STORAGE_STORAGEDIRECTORY_H

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CMApi.h"
#include "storage/Storage.h"

namespace scx {

class CContainerStorage;

class CStorageDirectory final : public CStorage {
 public:
  static constexpr uint32_t kEntrySize = 204;
  // 16-bit characters a name holds before its terminating zero.
  static constexpr uint32_t kMaxNameLength = 67;
  static constexpr uint32_t kKindOffset = 180;
  static constexpr uint32_t kReferenceOffset = 184;
  enum class EntryKind : uint32_t { kStorage = 1, kStream = 2 };
  enum class Kind : uint8_t { kNested, kRoot };

  using Entry = std::array<uint8_t, kEntrySize>;

  // Reads the directory value of the object (a missing or unreadable one is
  // an empty directory); a new root directory gets its "oleroot" entry.
  CStorageDirectory(CMObject object, CContainerStorage* storage, Kind kind);
  ~CStorageDirectory() override;

  FileStatus OpenStream(const std::string& name, std::unique_ptr<CStream>* stream) override;
  FileStatus CreateStorage(const std::string&, uint32_t, uint32_t, std::unique_ptr<CStorage>*) override {
    return FileStatus::kFailed;
  }
  FileStatus OpenStorage(const std::string& name, std::unique_ptr<CStorage>* storage) override;
  FileStatus DestroyElement(const std::string&) override { return FileStatus::kFailed; }
  FileStatus SetElementClass(uint32_t) override { return FileStatus::kFailed; }
  FileStatus RenameElement(const std::string&, const std::string&) override { return FileStatus::kFailed; }
  FileStatus GetRootDirectory(CStorageDirectory** directory) override;

  // Copies the storage entry `name` with everything below it into the target
  // under a new name. 1 when it is missing, names a storage it lies in, or a
  // step fails.
  FileStatus CopyStorage(const std::string& name, CStorageDirectory& target, const std::string& newName);
  FileStatus HasStorage(const std::string& name, bool* has);
  // Adds an entry naming the object (a new object of the container when
  // none is given); that object, or null when the entry cannot be made.
  // The directory value takes the change on Write.
  CMObject AddEntry(const std::u16string& name, EntryKind kind, CMObject object = nullptr);
  // Writes the entries back to the directory value; 11 when that fails.
  FileStatus Write();

  size_t EntryCount() const { return entries_.size(); }
  const Entry& EntryAt(size_t i) const { return entries_[i]; }
  // The entry's name as 8-bit text in the system code page.
  static std::string EntryName(const Entry& entry);
  static EntryKind KindOf(const Entry& entry);
  CMObject GetObject() const { return object_; }

 private:
  // The index of the first entry of that name and kind, or -1.
  int Find(const std::u16string& name, EntryKind kind) const;
  CMObject Referenced(const Entry& entry);
  FileStatus CopyInto(const std::u16string& name, CStorageDirectory& target, const std::u16string& newName,
                      std::set<CMObjectID>& path);
  FileStatus CopyStreamEntry(const Entry& entry, CStorageDirectory& target);

  CMObject object_;
  CContainerStorage* storage_;
  Kind kind_;
  CMValue value_ = nullptr;
  uint32_t openCount_;  // the storage's open count the value belongs to
  std::vector<Entry> entries_;
};

// Names reach a directory as 8-bit text and are kept as 16-bit characters;
// false when the name does not fit an entry.
bool ToDirectoryName(const std::string& name, std::u16string* out);

}  // namespace scx

#endif
