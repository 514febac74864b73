// The root storage of a document file: the document object's values as named
// streams, and the storage directory of embedded objects' storages.
#ifndef SCX_STORAGE_ROOTSTORAGE_H
#define SCX_STORAGE_ROOTSTORAGE_H

#include <memory>
#include <string>

#include "CMApi.h"
#include "storage/Storage.h"

namespace scx {

class CContainerStorage;

class CRootStorage final : public CStorage {
 public:
  CRootStorage(CMObject document, CContainerStorage* storage);
  ~CRootStorage() override;

  FileStatus OpenStream(const std::string& name, std::unique_ptr<CStream>* stream) override;
  FileStatus CreateStorage(const std::string&, uint32_t, uint32_t, std::unique_ptr<CStorage>*) override {
    return FileStatus::kFailed;
  }
  FileStatus OpenStorage(const std::string&, std::unique_ptr<CStorage>*) override { return FileStatus::kFailed; }
  FileStatus DestroyElement(const std::string& name) override;
  FileStatus SetElementClass(uint32_t) override { return FileStatus::kFailed; }
  FileStatus RenameElement(const std::string& oldName, const std::string& newName) override;
  FileStatus GetRootDirectory(CStorageDirectory** directory) override;

  // The root directory, when one was made.
  CStorageDirectory* MadeRootDirectory() const { return directory_.get(); }

 private:
  CMObject document_;
  CContainerStorage* storage_;
  std::unique_ptr<CStorageDirectory> directory_;
};

}  // namespace scx

#endif
