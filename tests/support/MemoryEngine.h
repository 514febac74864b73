// The engine as a host starts it, over an in-memory file system: atoms, layer
// hooks and the application. Made once for the process and never torn down,
// since benchmarks and fuzz targets run many rounds in one process. A save
// names its document to the native handler as reference 1. Header only: its
// users link the engine itself.
#ifndef SCX_TESTS_SUPPORT_MEMORYENGINE_H
#define SCX_TESTS_SUPPORT_MEMORYENGINE_H

#include <cstdint>

#include "api/LayerHooks.h"
#include "core/object/ObjRef.h"
#include "core/strings/AtomTable.h"
#include "document/app/Application.h"
#include "platform/MemFileSystem.h"
#include "storage/FileSource.h"
#include "storage/FileStatus.h"
#include "storage/StoredDocument.h"

namespace scx::testing {

class MemoryEngine {
 public:
  static constexpr uint32_t kSavedRef = 1;

  static MemoryEngine& Get() {
    static MemoryEngine* engine = new MemoryEngine;
    return *engine;
  }
  MemoryEngine(const MemoryEngine&) = delete;
  MemoryEngine& operator=(const MemoryEngine&) = delete;

  // Saves the document to the path through the native handler, in the
  // format the name asks for (empty: the current one).
  FileStatus Save(CObjRef& document, const char* path, const char* formatName = "") {
    saving_ = &document;
    CNamedFileSource target(path, formatName, 0);
    const FileStatus status = target.SaveDocument(2, 0, kSavedRef, 0);
    saving_ = nullptr;
    return status;
  }

  // Opens the path with the native handler's open flags; on success `read`
  // holds the document just read.
  FileStatus Open(const char* path, uint32_t flags, CObjRef& read) {
    CNamedFileSource source(path, "", 0);
    // Each open asks for its protection mode anew (a check leaves it at -1).
    app.SetProtectionSettings(ProtectionSettings{});
    const FileStatus status = source.OpenDocument(0, flags, 0, 0, 0, 0);
    if (IsDone(status)) app.TakeDocumentJustRead(read);
    return status;
  }

  platform::MemFileSystem fs;
  CApplication app;

 private:
  MemoryEngine() {
    InitAtomTable();
    InstallLayerHooks();
    SetDocumentResolver(Resolve);
  }

  static bool Resolve(uint32_t reference, CObjRef& out) {
    if (reference != kSavedRef || !saving_) return false;
    out.AssignFrom(*saving_);
    return true;
  }

  // The document a save names.
  static inline CObjRef* saving_ = nullptr;
  platform::ScopedFileSystem scoped_{fs};
};

}  // namespace scx::testing

#endif  // SCX_TESTS_SUPPORT_MEMORYENGINE_H
