// The native document handler: opens and saves documents in the engine's own
// format for the file sources. It chooses the object file that reads or
// writes, runs its drivers in order, keeps an unfinished save off the target
// through a temporary file beside it, and answers 13 for any exception
// raised on the way.
#ifndef SCX_STORAGE_NATIVEDOCHANDLER_H
#define SCX_STORAGE_NATIVEDOCHANDLER_H

#include <cstdint>
#include <memory>
#include <string>

#include "storage/FileStatus.h"

namespace scx {

class CFileSource;
class CObjectFile;
class CStream;

// The base of open and save handlers.
class CDocHandler {
 public:
  explicit CDocHandler(uint16_t type) : type_(type) {}
  virtual ~CDocHandler();
  CDocHandler(const CDocHandler&) = delete;
  CDocHandler& operator=(const CDocHandler&) = delete;
  uint16_t GetType() const { return type_; }
  virtual FileStatus Open(CFileSource& source, uint32_t document, uint32_t flags, const intptr_t values[4]) = 0;
  virtual FileStatus Save(CFileSource& source, uint16_t kind, uint32_t flags, uint32_t document, intptr_t value) = 0;

 private:
  uint16_t type_;
};

class CNativeDocHandler final : public CDocHandler {
 public:
  static constexpr uint16_t kType = 102;
  // The previous release's format: written as format 10.
  static constexpr char kOldFormatName[] = "Orvel Scrivex 96";
  // Open flags: bit 0 runs the open; 0x100 keeps the reader attached.
  static constexpr uint32_t kOpenRuns = 0x1;
  static constexpr uint32_t kKeepReader = 0x100;

  CNativeDocHandler() : CDocHandler(kType) {}
  FileStatus Open(CFileSource& source, uint32_t document, uint32_t flags, const intptr_t values[4]) override;
  FileStatus Save(CFileSource& source, uint16_t kind, uint32_t flags, uint32_t document, intptr_t value) override;

  // The reader for any native file; the writer the preferences and the format
  // name ask for.
  static std::unique_ptr<CObjectFile> MakeReader(CStream* file, bool ownsFile, uint32_t flags);
  static std::unique_ptr<CObjectFile> MakeWriter(CStream* file, bool ownsFile, uint32_t flags,
                                                 const std::string& formatName);
};

// The process's handler, made on first use.
CNativeDocHandler* GetNativeDocHandler();
// Start-up forgets a handler (none was made yet); shut-down deletes it.
void ForgetNativeDocHandler();
void DeleteNativeDocHandler();

FileStatus NativeOpenEntry(CFileSource& source, uint32_t document, uint32_t flags, intptr_t v1, intptr_t v2,
                           intptr_t v3, intptr_t v4);
FileStatus NativeSaveEntry(CFileSource& source, uint16_t kind, uint32_t flags, uint32_t document, intptr_t value);

}  // namespace scx

#endif
