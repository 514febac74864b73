/*
 * Makes the stream of a document source on first demand and hands opens and saves to the native
 * handler. Each concrete source decides in MakeStream whether that stream is a disk file or a
 * callback stream.
 */
#include "storage/FileSource.h"

#include "storage/CallbackStream.h"
#include "storage/NativeDocHandler.h"
#include "storage/Win32File.h"

namespace scx {

CFileSource::CFileSource(std::string formatName, uint32_t flags) : formatName_(std::move(formatName)), flags_(flags) {}

CFileSource::~CFileSource() = default;

CStream* CFileSource::GetFile() {
  // The handler's open takes the stream away with ForgetStream, so a later call makes a new one
  // and has to set the backup option again.
  if (!stream_) {
    stream_ = MakeStream();
    if (stream_ && (flags_ & kKeepBackupFlag)) stream_->SetKeepBackup(true);
  }
  return stream_.get();
}

FileStatus CFileSource::OpenDocument(uint32_t document, uint32_t flags, intptr_t v1, intptr_t v2, intptr_t v3,
                                     intptr_t v4) {
  return NativeOpenEntry(*this, document, flags, v1, v2, v3, v4);
}

FileStatus CFileSource::SaveDocument(uint16_t kind, uint32_t flags, uint32_t document, intptr_t value) {
  return NativeSaveEntry(*this, kind, flags, document, value);
}

CNamedFileSource::CNamedFileSource(std::string fileName, std::string formatName, uint32_t flags)
    : CFileSource(std::move(formatName), flags), fileName_(std::move(fileName)) {}

std::unique_ptr<CStream> CNamedFileSource::MakeStream() const { return std::make_unique<CWin32File>(fileName_); }

std::unique_ptr<CStream> CCallbackFileSource::MakeStream() const { return std::make_unique<CCallbackStream>(); }

}  // namespace scx
