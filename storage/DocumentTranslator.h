// The base of document readers and writers: the file or stream it works on
// and the operations the document handlers drive, each answering "not
// supported" (1) until a reader or writer gives it a meaning.
#ifndef SCX_STORAGE_DOCUMENTTRANSLATOR_H
#define SCX_STORAGE_DOCUMENTTRANSLATOR_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "core/object/ObjRef.h"
#include "storage/FileStatus.h"

namespace scx {

class CContainerStorage;
class CObjectStream;
class CStorage;
class CStoredDocument;
class CStream;

// What a read is asked and what it leaves.
struct DocumentRead {
  uint32_t flags = 0;
  uint16_t formatSelector = 0;
  // The protection mode the open asked for; the check may change it.
  int16_t modeWord = 0;
  bool rootRead = false;
  CObjRef result;
  intptr_t values[4] = {};
};

class CDocumentTranslator {
 public:
  // An owned file is deleted with the translator.
  CDocumentTranslator(CStream* file, bool ownsFile);
  virtual ~CDocumentTranslator();
  CDocumentTranslator(const CDocumentTranslator&) = delete;
  CDocumentTranslator& operator=(const CDocumentTranslator&) = delete;

  virtual FileStatus Open(const std::string& formatName, uint32_t mode);
  virtual FileStatus BeginWrite();
  virtual FileStatus WriteDocument(uint16_t kind, const CObjRef& document);
  virtual void EndWrite(const CObjRef& document);
  virtual FileStatus Commit(uint16_t kind, FileStatus status, bool haveTarget, CDocumentTranslator* previous,
                            const CObjRef& document);
  virtual void UseStorage(CContainerStorage* storage);
  virtual CStorage* GetRootStorage();
  virtual CContainerStorage* GetContainerStorage();
  virtual FileStatus ReadDocument(DocumentRead& read);
  virtual void AfterReadStarted() {}
  virtual void AfterReadObjects() {}
  virtual void AfterReadDone() {}
  virtual uint16_t Question(intptr_t what);
  virtual uint16_t Question(intptr_t what, intptr_t value);
  virtual void LoadEveryObject() {}
  virtual void Finish() {}
  virtual FileStatus Detach();
  virtual const CObjRef& GetDocument() const;
  virtual void SetDocument(const CObjRef& document);
  virtual bool CanBeReusedAsWriter() const { return false; }
  virtual void FirstReaderHook() {}
  virtual void SecondReaderHook() {}
  virtual void ThirdReaderHook() {}
  virtual bool IsNativeFormat() const { return false; }

  CStream* GetFile() const { return file_; }
  bool OwnsFile() const { return ownsFile_; }
  // Hands the file on (the translator no longer deletes it).
  CStream* ReleaseFile();
  // Takes ownership of the file it already works on; another file is left
  // to its holder.
  void AdoptFile(std::unique_ptr<CStream> file);
  // Documents that read through this translator. Each one left when the
  // translator goes is told to forget it: a damaged file's tree may not
  // reach every document that was read.
  void AddUser(CStoredDocument* user) { users_.insert(user); }
  void RemoveUser(CStoredDocument* user) { users_.erase(user); }

 protected:
  void SetFile(CStream* file, bool owns);
  // Tells every document still listed that this translator goes; a reader
  // that is an object stream does so first in its own destructor.
  void ForgetUsers(CObjectStream* stream);

 private:
  CStream* file_;
  bool ownsFile_;
  std::unordered_set<CStoredDocument*> users_;
};

}  // namespace scx

#endif
