// The document file as a structured storage: a container opened or created
// over a file or stream through the engine's metahandler, the document's
// object in it (the one carrying "ScrivexData") and the root storage over it.
#ifndef SCX_STORAGE_CONTAINERSTORAGE_H
#define SCX_STORAGE_CONTAINERSTORAGE_H

#include <cstdint>
#include <memory>

#include "CMApi.h"
#include "storage/FileStatus.h"

namespace scx {

class CStream;
class CRootStorage;
class CStorageDirectory;
struct ContainerFileContext;

// Container open modes (the stream open flags the container's file gets).
inline constexpr uint16_t kStorageModeReadOnly = 0x8040;
inline constexpr uint16_t kStorageModeShared = 0x8020;
inline constexpr uint16_t kStorageModeReadWrite = 0x802A;
inline constexpr uint16_t kStorageModeRevert = 0x8022;
inline constexpr uint16_t kStorageModeTempCreate = 0x8012;

// The names every open container registers.
struct ContainerNames {
  CMProperty scrivexData = nullptr;
  CMType streamType = nullptr;
  CMProperty oleRootStorage = nullptr;
  CMProperty oleStorage = nullptr;
  CMProperty oleStream = nullptr;
  CMType directoryType = nullptr;
  CMType streamData = nullptr;
};

// How a storage's container is closed: written out, or thrown away unwritten.
enum class StorageClose : uint8_t { kAbort, kCommit };

class CDocumentStorage {
 public:
  CDocumentStorage() = default;
  virtual ~CDocumentStorage();
  CDocumentStorage(const CDocumentStorage&) = delete;
  CDocumentStorage& operator=(const CDocumentStorage&) = delete;

  virtual FileStatus Open(uint16_t mode) = 0;
  virtual FileStatus Create(uint16_t mode) = 0;
  virtual FileStatus Close(StorageClose how) = 0;
  virtual FileStatus CommitAndReopen(uint16_t kind, intptr_t value) = 0;
  virtual FileStatus Revert() = 0;
  virtual FileStatus Reserved() { return FileStatus::kFailed; }
  virtual FileStatus GetRootDirectory(CStorageDirectory** directory) = 0;
};

class CContainerStorage final : public CDocumentStorage {
 public:
  enum class Ownership : uint8_t { kBorrowed, kOwned };
  enum class TempFileFate : uint8_t { kKeep, kDelete };

  // Over a file or stream; an owned one is deleted with the storage.
  CContainerStorage(CStream* file, Ownership ownership);
  // Over a new temporary file of its own (embedded objects).
  explicit CContainerStorage(TempFileFate fate);
  ~CContainerStorage() override;

  FileStatus Open(uint16_t mode) override;
  FileStatus Create(uint16_t mode) override;
  FileStatus Close(StorageClose how) override;
  FileStatus CommitAndReopen(uint16_t kind, intptr_t value) override;
  FileStatus Revert() override;
  FileStatus GetRootDirectory(CStorageDirectory** directory) override;

  bool IsOpen() const { return container_ != nullptr; }
  // Counts the opens and creates: a container value taken under one count
  // is gone once it changed (streams and directories release theirs only
  // while it holds).
  uint32_t GetOpenCount() const { return openCount_; }
  uint16_t GetMode() const { return mode_; }
  CStream* GetFile() const { return file_; }
  CMContainer GetContainer() const { return container_; }
  CMObject GetDocumentObject() const { return document_; }
  CRootStorage* GetRootStorage() const { return root_.get(); }
  const ContainerNames& Names() const { return names_; }
  // A property of the open container by name (null when it cannot be registered).
  CMProperty RegisterProperty(const char* name);

 private:
  FileStatus StartOpen(uint16_t mode);
  void RegisterNames();
  void ReleaseNames();
  // Closes a container the open could not finish, and the file under it.
  void AbandonOpen();

  CStream* file_;
  bool ownsFile_;
  bool madeTempFile_ = false;
  bool deleteTempFile_ = false;
  CMContainer container_ = nullptr;
  CMObject document_ = nullptr;
  std::unique_ptr<CRootStorage> root_;
  ContainerNames names_;
  std::unique_ptr<ContainerFileContext> context_;
  uint16_t mode_ = 0;
  uint32_t openCount_ = 0;
};

// Aborts the container of every storage still open, as the session's end
// would free them under their storages; the storages stay, closed.
void CloseEveryContainerStorage();

}  // namespace scx

#endif
