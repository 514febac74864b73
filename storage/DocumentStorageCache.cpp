/*
 * Keeps at most one open container storage, together with the name and mode it was asked for.
 * OpenDocumentStorage answers from it when Matches agrees, and otherwise closes it and opens a new
 * one in its place. The pointer it returns still belongs to the cache and dies at the next request
 * that does not match, unless TakeDocumentStorage moves the storage out first.
 */
#include "storage/DocumentStorageCache.h"

#include <memory>

#include "storage/CallbackStream.h"
#include "storage/ContainerSession.h"
#include "storage/ContainerStorage.h"
#include "storage/Win32File.h"

namespace scx {
namespace {

struct CachedStorage {
  std::unique_ptr<CContainerStorage> storage;
  std::string name;
  StorageMode mode = StorageMode::kReadOnly;
  bool readOnlyAfterRefusal = false;
};

CachedStorage& Cache() {
  // The object is never destroyed, so process exit does not close the cached storage;
  // EndContainerSession does, through ReleaseDocumentStorage.
  static CachedStorage* cache = new CachedStorage;
  return *cache;
}

uint16_t OpenModeFor(StorageMode mode) {
  switch (mode) {
    case StorageMode::kReadOnly:
      return kStorageModeReadOnly;
    case StorageMode::kShared:
      return kStorageModeShared;
    default:
      return kStorageModeReadWrite;
  }
}

// The stored mode is the one asked for, not the one obtained. After a read-write request ends up
// read-only, a kSameMode request for kShared still matches through readOnlyAfterRefusal, and the
// file is not tried again.
bool Matches(const CachedStorage& cache, const std::string& name, StorageReuse reuse, StorageMode mode) {
  return cache.storage && cache.name == name &&
         (reuse == StorageReuse::kAnyMode || cache.readOnlyAfterRefusal || cache.mode == mode);
}

}  // namespace

StorageMode StorageModeFromFlags(bool readOnly, uint32_t flags) {
  if (readOnly) return StorageMode::kReadOnly;
  return (flags & 0x2) ? StorageMode::kShared : StorageMode::kReadWrite;
}

CContainerStorage* OpenDocumentStorage(const std::string& name, StorageReuse reuse, StorageMode mode,
                                       FileStatus* status) {
  *status = FileStatus::kFailed;
  if (!StartContainerSession()) return nullptr;
  CachedStorage& cache = Cache();
  if (Matches(cache, name, reuse, mode)) {
    *status = FileStatus::kDone;
    return cache.storage.get();
  }
  // The old storage goes before the new open, so one file is not held twice under two modes. If
  // the open then fails, the cache stays empty.
  CloseDocumentStorage();
  // A name that begins with 0xFE 0xFE asks for the host's callback stream.
  const bool callback = name.compare(0, 2, kCallbackStreamName) == 0;
  CStream* file = callback ? static_cast<CStream*>(new CCallbackStream) : static_cast<CStream*>(new CWin32File(name));
  auto storage = std::make_unique<CContainerStorage>(file, CContainerStorage::Ownership::kOwned);
  FileStatus result = storage->Open(OpenModeFor(mode));
  bool refused = false;
  if (result == FileStatus::kAccessDenied && mode != StorageMode::kReadOnly) {
    // The refused open has already cleaned up after itself, so the same storage and file object
    // serve for the second try.
    result = storage->Open(kStorageModeReadOnly);
    refused = true;
  }
  *status = result;
  if (!IsDone(result)) return nullptr;
  cache.storage = std::move(storage);
  cache.name = name;
  cache.mode = mode;
  cache.readOnlyAfterRefusal = refused;
  return cache.storage.get();
}

bool IsCachedDocumentStorage(const std::string& name, StorageReuse reuse, StorageMode mode) {
  return Matches(Cache(), name, reuse, mode);
}

std::unique_ptr<CContainerStorage> TakeDocumentStorage() {
  CachedStorage& cache = Cache();
  std::unique_ptr<CContainerStorage> storage = std::move(cache.storage);
  cache.name.clear();
  cache.readOnlyAfterRefusal = false;
  return storage;
}

void CloseDocumentStorage() {
  CachedStorage& cache = Cache();
  // Deleting the storage aborts its container, so anything not committed is lost.
  cache.storage.reset();
  cache.name.clear();
  cache.readOnlyAfterRefusal = false;
}

void ReleaseDocumentStorage() { CloseDocumentStorage(); }

}  // namespace scx
