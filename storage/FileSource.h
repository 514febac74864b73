// Where a document comes from or goes: the file commands make a file source,
// which makes its stream on demand and calls the native document handler.
#ifndef SCX_STORAGE_FILESOURCE_H
#define SCX_STORAGE_FILESOURCE_H

#include <cstdint>
#include <memory>
#include <string>

#include "storage/Stream.h"

namespace scx {

enum class FileSourceKind : uint16_t { kNamed = 1, kCallback = 5 };

class CFileSource {
 public:
  // Flags word bit: the file keeps a backup when a save replaces it.
  static constexpr uint32_t kKeepBackupFlag = 0x10;

  CFileSource(std::string formatName, uint32_t flags);
  virtual ~CFileSource();
  CFileSource(const CFileSource&) = delete;
  CFileSource& operator=(const CFileSource&) = delete;

  // Hands the document (a 32-bit reference, 0 for none) with the caller's
  // open flags and values to the native handler.
  virtual FileStatus OpenDocument(uint32_t document, uint32_t flags, intptr_t v1, intptr_t v2, intptr_t v3,
                                  intptr_t v4);
  virtual FileSourceKind GetKind() const = 0;
  virtual std::unique_ptr<CStream> MakeStream() const = 0;
  virtual CStream* GetStream() const { return stream_.get(); }
  // The last step of a successful save.
  virtual FileStatus FinishSave() { return FileStatus::kDone; }
  virtual FileStatus Reserved() { return FileStatus::kDone; }

  FileStatus SaveDocument(uint16_t kind, uint32_t flags, uint32_t document, intptr_t value);
  // The stream, made on first use.
  CStream* GetFile();
  // The format name; empty when none was given.
  const std::string& GetFormatName() const { return formatName_; }
  uint32_t GetFlags() const { return flags_; }
  // The native handler gives an unowned stream back after a failed open.
  void SetStream(std::unique_ptr<CStream> stream) { stream_ = std::move(stream); }
  std::unique_ptr<CStream> ForgetStream() { return std::move(stream_); }

 private:
  std::unique_ptr<CStream> stream_;
  std::string formatName_;
  uint32_t flags_;
};

class CNamedFileSource final : public CFileSource {
 public:
  CNamedFileSource(std::string fileName, std::string formatName, uint32_t flags);
  FileSourceKind GetKind() const override { return FileSourceKind::kNamed; }
  std::unique_ptr<CStream> MakeStream() const override;
  const std::string& GetFileName() const { return fileName_; }

 private:
  std::string fileName_;
};

class CCallbackFileSource final : public CFileSource {
 public:
  CCallbackFileSource(std::string formatName, uint32_t flags) : CFileSource(std::move(formatName), flags) {}
  FileSourceKind GetKind() const override { return FileSourceKind::kCallback; }
  std::unique_ptr<CStream> MakeStream() const override;
};

}  // namespace scx

#endif
