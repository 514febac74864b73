/*
 * Drives one container over one file: opens or creates it, finds or makes the document's object,
 * puts a root storage on that, and later commits or aborts. StartOpen lists the storage and makes
 * the context the metahandler works with; when a step after it fails, AbandonOpen undoes both.
 * Close drops the root storage and the names before the container they belong to. CommitAndReopen
 * and Revert are a Close followed by an Open, so a root storage obtained earlier does not survive
 * them.
 */
#include "storage/ContainerStorage.h"

#include <algorithm>
#include <vector>

#include "core/runtime/Directories.h"
#include "core/strings/DynString.h"
#include "storage/ContainerMetaHandler.h"
#include "storage/ContainerSession.h"
#include "storage/RootStorage.h"
#include "storage/StorageDirectory.h"
#include "storage/Win32File.h"

namespace scx {
namespace {

constexpr uint16_t kUseReading = 1;
constexpr uint16_t kUseWriting = 2;
constexpr CMGeneration kFirstGeneration = 1;

// Every storage whose container is open, so that the session's end can
// close them before the library frees their containers.
std::vector<CContainerStorage*>& OpenStorages() {
  // The list owns nothing, so a storage must leave it before it is deleted; Close and AbandonOpen
  // see to that.
  static std::vector<CContainerStorage*> open;
  return open;
}

void Forget(CContainerStorage* storage) {
  std::vector<CContainerStorage*>& open = OpenStorages();
  open.erase(std::remove(open.begin(), open.end(), storage), open.end());
}

// The low three bits choose the use: 0x8040 gives 0 and 0x802A gives 2, and both answer
// kUseReading, while 1 would answer kUseWriting.
uint16_t UseFlagsForOpen(uint16_t mode) {
  uint16_t access = mode & 7;
  return access != 0 && access != 2 ? kUseWriting : kUseReading;
}

}  // namespace

CDocumentStorage::~CDocumentStorage() = default;

void CloseEveryContainerStorage() {
  // A close takes the storage off the list.
  while (!OpenStorages().empty()) {
    CContainerStorage* storage = OpenStorages().back();
    storage->Close(StorageClose::kAbort);
    // Close returns early with kNotOpen when the container is already null and leaves the list
    // alone; without this removal such an entry would keep the loop running.
    Forget(storage);
  }
}

CContainerStorage::CContainerStorage(CStream* file, Ownership ownership)
    : file_(file), ownsFile_(ownership == Ownership::kOwned) {}

CContainerStorage::CContainerStorage(TempFileFate fate) : file_(nullptr), ownsFile_(true) {
  CDynString name;
  MakeTempFileName(name, kTempFileInTempDirectory);
  file_ = new CWin32File(std::string(name.GetText(), name.GetLength()));
  madeTempFile_ = true;
  deleteTempFile_ = fate == TempFileFate::kDelete;
}

// An abort leaves the file open, so it is closed here, and before DeleteFile removes a temporary
// one. A borrowed file is closed too, but its object is not deleted.
CContainerStorage::~CContainerStorage() {
  if (container_) Close(StorageClose::kAbort);
  if (file_ && file_->IsOpen()) file_->Close();
  if (madeTempFile_ && deleteTempFile_ && file_) file_->DeleteFile();
  if (ownsFile_) delete file_;
}

void CContainerStorage::RegisterNames() {
  CMErrorNbr error = kCMNoError;
  names_.scrivexData = CMWRegisterProperty(&error, container_, "ScrivexData");
  names_.streamType = CMWRegisterType(&error, container_, "SCXStreamType");
  names_.oleRootStorage = CMWRegisterProperty(&error, container_, "OleRootStorage");
  names_.oleStorage = CMWRegisterProperty(&error, container_, "OleStorage");
  names_.oleStream = CMWRegisterProperty(&error, container_, "OleStream");
  names_.directoryType = CMWRegisterType(&error, container_, "Ole2DirectoryStruct");
  names_.streamData = CMWRegisterType(&error, container_, "StreamData");
}

void CContainerStorage::ReleaseNames() { names_ = ContainerNames{}; }

CMProperty CContainerStorage::RegisterProperty(const char* name) {
  if (!container_) return nullptr;
  CMErrorNbr error = kCMNoError;
  return CMWRegisterProperty(&error, container_, name);
}

void CContainerStorage::AbandonOpen() {
  CMErrorNbr error = kCMNoError;
  if (container_) {
    context_->aborted = 1;
    CMWAbortContainer(&error, container_);
  }
  container_ = nullptr;
  document_ = nullptr;
  ReleaseNames();
  context_.reset();
  Forget(this);
  if (file_->IsOpen()) file_->Close();
}

// Refuses when a container is already open or there is no file. Past those checks the count rises
// even if the open fails later, so values taken under an earlier count are stale either way.
FileStatus CContainerStorage::StartOpen(uint16_t mode) {
  if (!StartContainerSession()) return FileStatus::kFailed;
  if (container_ || !file_) return FileStatus::kFailed;
  ++openCount_;
  OpenStorages().push_back(this);
  context_ = std::make_unique<ContainerFileContext>();
  context_->stream = file_;
  context_->openFlags = mode;
  return FileStatus::kDone;
}

FileStatus CContainerStorage::Open(uint16_t mode) {
  if (FileStatus status = StartOpen(mode); !IsDone(status)) return status;
  CMErrorNbr error = kCMNoError;
  container_ =
      CMWOpenContainer(&error, GetContainerSession(), context_.get(), kContainerMetaHandlerName, UseFlagsForOpen(mode));
  if (!container_) {
    // Read before AbandonOpen destroys the context. A status the handlers recorded is passed on
    // because callers act on it: OpenDocumentStorage retries read-only on kAccessDenied.
    FileStatus recorded = context_->lastStatus;
    AbandonOpen();
    return IsDone(recorded) ? FileStatus::kContainerOpenFailed : recorded;
  }
  RegisterNames();
  document_ =
      names_.scrivexData ? CMWGetNextObjectWithProperty(&error, container_, nullptr, names_.scrivexData) : nullptr;
  if (!document_) {
    AbandonOpen();
    return FileStatus::kFailed;
  }
  root_ = std::make_unique<CRootStorage>(document_, this);
  mode_ = mode;
  return FileStatus::kDone;
}

FileStatus CContainerStorage::Create(uint16_t mode) {
  if (FileStatus status = StartOpen(mode); !IsDone(status)) return status;
  CMErrorNbr error = kCMNoError;
  container_ = CMWOpenNewContainer(&error, GetContainerSession(), context_.get(), kContainerMetaHandlerName,
                                   kUseWriting, kFirstGeneration, 0);
  if (!container_ || error != kCMNoError) {
    // The file's own refusal (12: every temporary name taken) says more than "cannot create".
    FileStatus recorded = context_->lastStatus;
    AbandonOpen();
    return IsDone(recorded) ? FileStatus::kCannotCreate : recorded;
  }
  // The document's object is the container's first.
  document_ = CMWNewObject(&error, container_);
  RegisterNames();
  if (!document_ || !names_.scrivexData) {
    AbandonOpen();
    return FileStatus::kCannotCreate;
  }
  root_ = std::make_unique<CRootStorage>(document_, this);
  mode_ = mode;
  return FileStatus::kDone;
}

FileStatus CContainerStorage::Close(StorageClose how) {
  const bool commit = how == StorageClose::kCommit;
  if (!container_) return FileStatus::kNotOpen;
  root_.reset();
  ReleaseNames();
  CMErrorNbr error = kCMNoError;
  if (commit) {
    CMWCloseContainer(&error, container_);
  } else {
    context_->aborted = 1;
    CMWAbortContainer(&error, container_);
  }
  container_ = nullptr;
  document_ = nullptr;
  Forget(this);
  // Copied after the close, which may set it, and before the context that holds it goes.
  FileStatus closed = context_->closeStatus;
  context_.reset();
  // A failed close may leave the stream open. An aborted container keeps its
  // hands off the file: it is closed by the next open or with the storage.
  if (commit && file_->IsOpen()) {
    FileStatus status = file_->Close();
    // The first failure wins: a bad answer from the close handler is not replaced by this result.
    if (IsDone(closed)) closed = status;
  }
  if (error != kCMNoError) return FileStatus::kFailed;
  // A committed file whose close failed may not hold what was written (its
  // mapping's slack not cut away): it must not take the target's place.
  return commit ? closed : FileStatus::kDone;
}

// The directory is written while the container is still open to take it, and the file's own commit
// waits until Close is done with the file. A failed directory write leaves the container open; a
// failed close or file commit leaves the storage closed. Kind 0 skips the file's commit and only
// closes and reopens.
FileStatus CContainerStorage::CommitAndReopen(uint16_t kind, intptr_t value) {
  if (!container_) return FileStatus::kNotOpen;
  if (CStorageDirectory* directory = root_->MadeRootDirectory()) {
    if (FileStatus status = directory->Write(); !IsDone(status)) return status;
  }
  if (FileStatus status = Close(StorageClose::kCommit); !IsDone(status)) return status;
  if (kind != 0) {
    // A failed commit leaves the temporary file to the save driver, which deletes it.
    if (FileStatus status = file_->Commit(value); !IsDone(status)) return status;
  }
  // A failed Open leaves no container behind, so the same storage can try again read-only. If that
  // fails too, the storage stays closed.
  if (IsDone(Open(kStorageModeReadWrite))) return FileStatus::kDone;
  FileStatus status = Open(kStorageModeReadOnly);
  return IsDone(status) ? FileStatus::kReopenedReadOnly : status;
}

FileStatus CContainerStorage::Revert() {
  if (!container_) return FileStatus::kNotOpen;
  Close(StorageClose::kAbort);
  return Open(kStorageModeRevert);
}

FileStatus CContainerStorage::GetRootDirectory(CStorageDirectory** directory) {
  *directory = nullptr;
  if (!container_) {
    // A temporary storage gets its container here, at a request that finds none open; a storage
    // over a given file must be opened or created first.
    if (!madeTempFile_) return FileStatus::kFailed;
    if (FileStatus status = Create(kStorageModeTempCreate); !IsDone(status)) return status;
  }
  return root_->GetRootDirectory(directory);
}

}  // namespace scx
