/*
 * Builds the existence test and the temporary-stream commits from the virtual operations of a
 * storage, so they work on any storage that can open, destroy and rename.
 */
#include "storage/Storage.h"

namespace scx {

CStorage::~CStorage() = default;

FileStatus CStorage::Exists(const std::string& name, bool* exists) {
  *exists = false;
  std::unique_ptr<CStream> stream;
  if (FileStatus status = OpenStream(name, &stream); !IsDone(status)) return status;
  FileStatus status = stream->Open(kStreamOpenForRead);
  // The stream is closed even after a failed open; the status to judge was saved before.
  stream->Close();
  if (status == FileStatus::kDone || status == FileStatus::kAccessDenied) {
    *exists = true;
    return FileStatus::kDone;
  }
  return status == FileStatus::kNotFound ? FileStatus::kDone : status;
}

std::string MakeTempStreamName(const std::string& name) { return name + "Tmp"; }

FileStatus CommitTempStream(CStorage& storage, const std::string& name) {
  // The result is ignored because on a first save there is no old stream to destroy.
  storage.DestroyElement(name);
  return storage.RenameElement(MakeTempStreamName(name), name);
}

FileStatus CommitTempStreamIfAny(CStorage& storage, const std::string& name) {
  bool exists = false;
  if (FileStatus status = storage.Exists(MakeTempStreamName(name), &exists); !IsDone(status)) return status;
  return exists ? CommitTempStream(storage, name) : FileStatus::kDone;
}

FileStatus ReplaceWithTempStream(CStorage& storage, const std::string& name) {
  // Destroying comes before the test, so without a "Tmp" stream the name ends up gone, whereas
  // CommitTempStreamIfAny would keep the old stream.
  storage.DestroyElement(name);
  bool exists = false;
  if (FileStatus status = storage.Exists(MakeTempStreamName(name), &exists); !IsDone(status)) return status;
  return exists ? storage.RenameElement(MakeTempStreamName(name), name) : FileStatus::kDone;
}

}  // namespace scx
