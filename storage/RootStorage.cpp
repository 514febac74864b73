/*
 * Presents values of the document object as named streams: a stream name is registered as a
 * property, and the value of the stream type under it is the stream's data. Nested storages go
 * through a separate directory object, which is found or made on the first request and then kept
 * for the life of this storage.
 */
#include "storage/RootStorage.h"

#include "storage/ContainerStorage.h"
#include "storage/StorageDirectory.h"
#include "storage/ValueStream.h"

namespace scx {

CRootStorage::CRootStorage(CMObject document, CContainerStorage* storage) : document_(document), storage_(storage) {}

CRootStorage::~CRootStorage() = default;

// Answers kDone whether or not the value exists; a missing one shows only when the caller opens
// the stream.
FileStatus CRootStorage::OpenStream(const std::string& name, std::unique_ptr<CStream>* stream) {
  *stream = std::make_unique<CValueStream>(document_, storage_, name, ValueStreamKind::kRootStorage);
  return FileStatus::kDone;
}

FileStatus CRootStorage::DestroyElement(const std::string& name) {
  CMProperty property = storage_->RegisterProperty(name.c_str());
  if (!property) return FileStatus::kFailed;
  CMErrorNbr error = kCMNoError;
  CMValue value = CMWUseValue(&error, document_, property, storage_->Names().streamType);
  if (!value) return FileStatus::kNotFound;
  CMWDeleteValue(&error, value);
  return error == kCMNoError ? FileStatus::kDone : FileStatus::kFailed;
}

FileStatus CRootStorage::RenameElement(const std::string& oldName, const std::string& newName) {
  CMProperty from = storage_->RegisterProperty(oldName.c_str());
  CMProperty to = storage_->RegisterProperty(newName.c_str());
  if (!from || !to) return FileStatus::kFailed;
  CMErrorNbr error = kCMNoError;
  CMValue value = CMWUseValue(&error, document_, from, storage_->Names().streamType);
  if (!value) return FileStatus::kNotFound;
  CMWMoveValue(&error, value, document_, to);
  // The status is taken before the release, which writes to the same error variable.
  FileStatus status = error == kCMNoError ? FileStatus::kDone : FileStatus::kFailed;
  CMWReleaseValue(&error, value);
  return status;
}

// The caller borrows the pointer and must not delete it. After a failure nothing is kept, so a
// later call tries again.
FileStatus CRootStorage::GetRootDirectory(CStorageDirectory** directory) {
  if (!directory_) {
    CMErrorNbr error = kCMNoError;
    CMContainer container = storage_->GetContainer();
    // An object that already carries the root directory property is reused; a second one would
    // leave the stored directory behind.
    CMObject object = CMWGetNextObjectWithProperty(&error, container, nullptr, storage_->Names().oleRootStorage);
    if (!object) object = CMWNewObject(&error, container);
    if (!object) {
      *directory = nullptr;
      return FileStatus::kFailed;
    }
    directory_ = std::make_unique<CStorageDirectory>(object, storage_, CStorageDirectory::Kind::kRoot);
  }
  *directory = directory_.get();
  return FileStatus::kDone;
}

}  // namespace scx
