// Structured storages laid over a container: named streams and, for embedded
// objects, nested storages. Operations answer a FileStatus.
#ifndef SCX_STORAGE_STORAGE_H
#define SCX_STORAGE_STORAGE_H

#include <memory>
#include <string>

#include "storage/Stream.h"

namespace scx {

class CStorageDirectory;

class CStorage {
 public:
  CStorage() = default;
  virtual ~CStorage();
  CStorage(const CStorage&) = delete;
  CStorage& operator=(const CStorage&) = delete;

  // A stream object for the name; it is opened by the caller.
  virtual FileStatus OpenStream(const std::string& name, std::unique_ptr<CStream>* stream) = 0;
  virtual FileStatus CreateStorage(const std::string& name, uint32_t mode, uint32_t reserved1,
                                   std::unique_ptr<CStorage>* storage) = 0;
  virtual FileStatus OpenStorage(const std::string& name, std::unique_ptr<CStorage>* storage) = 0;
  virtual FileStatus DestroyElement(const std::string& name) = 0;
  virtual FileStatus SetElementClass(uint32_t value) = 0;
  virtual FileStatus RenameElement(const std::string& oldName, const std::string& newName) = 0;
  virtual FileStatus GetRootDirectory(CStorageDirectory** directory) = 0;
  // Whether a stream of that name opens for reading (a refused open counts as there).
  virtual FileStatus Exists(const std::string& name, bool* exists);
};

// Stream names of a save in progress take the suffix "Tmp".
std::string MakeTempStreamName(const std::string& name);
// Destroys the stream of the name and gives the "Tmp" stream the name. A
// failed rename after the destroy is answered.
FileStatus CommitTempStream(CStorage& storage, const std::string& name);
// The same, only when the "Tmp" stream exists.
FileStatus CommitTempStreamIfAny(CStorage& storage, const std::string& name);
// Destroys the stream of the name, then gives the "Tmp" stream the name when
// it exists; a failed rename is answered.
FileStatus ReplaceWithTempStream(CStorage& storage, const std::string& name);

}  // namespace scx

#endif
