// Opens a document file from arbitrary container bytes through the native
// handler, loads every object and saves the document to a new file; each
// input is opened twice, with the reader kept attached and with the reader
// let go at once as a host's open does. Nothing may crash, leak or be left
// behind.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "platform/MemFileSystem.h"
#include "storage/ContainerSession.h"
#include "storage/FileSource.h"
#include "storage/NativeDocHandler.h"
#include "support/FakeDocument.h"

namespace {

using scx::testing::FakeDocument;

scx::CObjRef* g_read = nullptr;

bool Resolve(uint32_t reference, scx::CObjRef& out) {
  if (reference != 1 || !g_read) return false;
  out.AssignFrom(*g_read);
  return true;
}

// Holds the document just read, as the application does: an open that lets
// the reader go leaves nothing else holding it.
class HoldingApplication : public scx::testing::FakeApplication {
 public:
  void SetLastReadDocument(const scx::CObjRef& document) override {
    FakeApplication::SetLastReadDocument(document);
    held.AssignFrom(document);
  }
  scx::CObjRef held;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static scx::platform::MemFileSystem* fs = new scx::platform::MemFileSystem;
  static scx::platform::ScopedFileSystem* scoped = new scx::platform::ScopedFileSystem(*fs);
  static bool ready = [] {
    scx::InitAtomTable();
    scx::SetDocumentResolver(Resolve);
    return true;
  }();
  (void)scoped;
  (void)ready;
  scx::testing::FakeDocumentClasses classes;
  HoldingApplication app;
  fs->PutDurable("/fuzz/doc.scx", std::vector<uint8_t>(data, data + size));
  // With the reader kept, then without: the open loads and finishes.
  using Handler = scx::CNativeDocHandler;
  for (const uint32_t flags : {Handler::kOpenRuns | Handler::kKeepReader, Handler::kOpenRuns}) {
    scx::CNamedFileSource source("/fuzz/doc.scx", "", 0);
    if (scx::IsDone(source.OpenDocument(0, flags, 0, 0, 0, 0)) && app.lastRead) {
      scx::CObjRef read;
      read.Assign(app.lastRead);
      app.lastRead = nullptr;
      app.held.Release();
      FakeDocument* fake = scx::testing::FakeOf(read);
      if (fake) {
        if (scx::CDocumentTranslator* reader = fake->GetSideStreamReader()) reader->LoadEveryObject();
        g_read = &read;
        scx::CNamedFileSource target("/fuzz/saved.scx", "", 0);
        target.SaveDocument(2, 0, 1, 0);
        g_read = nullptr;
        // The document goes with the readers that hold its objects.
        auto readers = fake->TakeReaders();
        auto manager = std::move(fake->manager);
        auto earlier = std::move(fake->earlierManagers);
        readers.clear();
        manager.reset();
        earlier.clear();
        read.Clear();
      }
    }
    scx::EndContainerSession();
  }
  for (const std::string& path : fs->Paths()) {
    if (path.find("scxsav") != std::string::npos || path.find("sx7") != std::string::npos) std::abort();
  }
  fs->Remove("/fuzz/doc.scx");
  fs->Remove("/fuzz/saved.scx");
  return 0;
}
