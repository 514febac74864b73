/*
 * Holds the file a reader or writer works on, with a flag for whether to delete it, and the set of
 * documents that read through the translator. The virtual operations get neutral defaults here:
 * opening, reading and writing fail, while Commit and Detach answer done, so a subclass with
 * nothing to do there need not override them.
 */
#include "storage/DocumentTranslator.h"

#include <utility>

#include "storage/StoredDocument.h"
#include "storage/Stream.h"

namespace scx {

CDocumentTranslator::CDocumentTranslator(CStream* file, bool ownsFile) : file_(file), ownsFile_(ownsFile) {}

CDocumentTranslator::~CDocumentTranslator() {
  ForgetUsers(nullptr);
  if (ownsFile_) delete file_;
}

void CDocumentTranslator::ForgetUsers(CObjectStream* stream) {
  // The set is emptied before the loop, so a document that calls RemoveUser from ForgetReader
  // cannot disturb the iteration. A second call finds no users, which lets a derived destructor
  // call this before the base one does.
  for (CStoredDocument* user : std::exchange(users_, {})) user->ForgetReader(this, stream);
}

void CDocumentTranslator::SetFile(CStream* file, bool owns) {
  // Passing the file already held changes only the ownership flag and must not delete it.
  if (ownsFile_ && file_ != file) delete file_;
  file_ = file;
  ownsFile_ = owns;
}

CStream* CDocumentTranslator::ReleaseFile() {
  CStream* file = file_;
  file_ = nullptr;
  ownsFile_ = false;
  return file;
}

void CDocumentTranslator::AdoptFile(std::unique_ptr<CStream> file) {
  if (!file || file.get() != file_) return;
  ownsFile_ = true;
  // Without this the parameter would delete the file on return, though the translator now owns it.
  file.release();
}

FileStatus CDocumentTranslator::Open(const std::string&, uint32_t) { return FileStatus::kFailed; }
FileStatus CDocumentTranslator::BeginWrite() { return FileStatus::kFailed; }
FileStatus CDocumentTranslator::WriteDocument(uint16_t, const CObjRef&) { return FileStatus::kFailed; }
void CDocumentTranslator::EndWrite(const CObjRef&) {}
FileStatus CDocumentTranslator::Commit(uint16_t, FileStatus, bool, CDocumentTranslator*, const CObjRef&) {
  return FileStatus::kDone;
}
void CDocumentTranslator::UseStorage(CContainerStorage*) {}
CStorage* CDocumentTranslator::GetRootStorage() { return nullptr; }
CContainerStorage* CDocumentTranslator::GetContainerStorage() { return nullptr; }
FileStatus CDocumentTranslator::ReadDocument(DocumentRead&) { return FileStatus::kFailed; }
uint16_t CDocumentTranslator::Question(intptr_t) { return 1; }
uint16_t CDocumentTranslator::Question(intptr_t, intptr_t) { return 1; }
FileStatus CDocumentTranslator::Detach() { return FileStatus::kDone; }

const CObjRef& CDocumentTranslator::GetDocument() const {
  static const CObjRef none;
  return none;
}

void CDocumentTranslator::SetDocument(const CObjRef&) {}

}  // namespace scx
