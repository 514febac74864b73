// Documents of 10^2, 10^3 and 10^4 divisions: making them, saving them
// through the native handler and opening them again. The cost per division
// should stay flat.
#include <benchmark/benchmark.h>

#include <vector>

#include "api/LayerHooks.h"
#include "core/strings/AtomTable.h"
#include "document/Application.h"
#include "document/Document.h"
#include "platform/MemFileSystem.h"
#include "storage/ContainerSession.h"
#include "storage/FileSource.h"
#include "storage/NativeDocHandler.h"
#include "storage/StoredDocument.h"

namespace scx {
namespace {

constexpr char kPath[] = "/bench/tree.scx";
CObjRef* g_saved = nullptr;

bool Resolve(uint32_t, CObjRef& out) {
  if (!g_saved) return false;
  out.AssignFrom(*g_saved);
  return true;
}

struct Engine {
  Engine() {
    InitAtomTable();
    InstallLayerHooks();
    SetDocumentResolver(Resolve);
  }
  platform::MemFileSystem fs;
  platform::ScopedFileSystem scoped{fs};
  CApplication app;
};

Engine& TheEngine() {
  static Engine* engine = new Engine;
  return *engine;
}

CObjRef MakeDocument(int64_t divisions) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  document->Init();
  for (int64_t i = 1; i < divisions; ++i) document->CreateDivision("Division", "Body");
  return ref;
}

void Save(CObjRef& document) {
  g_saved = &document;
  CNamedFileSource source(kPath, "", 0);
  source.SaveDocument(2, 0, 1, 0);
  g_saved = nullptr;
  EndContainerSession();
}

// Making alone: the document goes outside the timing.
void BM_MakeDocument(benchmark::State& state) {
  TheEngine();
  for (auto _ : state) {
    CObjRef document = MakeDocument(state.range(0));
    state.PauseTiming();
    CDocument::FromRef(document)->ReleaseOwnData();
    document.Release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReleaseDocument(benchmark::State& state) {
  TheEngine();
  for (auto _ : state) {
    state.PauseTiming();
    CObjRef document = MakeDocument(state.range(0));
    state.ResumeTiming();
    CDocument::FromRef(document)->ReleaseOwnData();
    document.Release();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SaveDocument(benchmark::State& state) {
  TheEngine();
  CObjRef document = MakeDocument(state.range(0));
  for (auto _ : state) Save(document);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  CDocument::FromRef(document)->ReleaseOwnData();
}

void BM_OpenDocument(benchmark::State& state) {
  Engine& engine = TheEngine();
  {
    CObjRef document = MakeDocument(state.range(0));
    Save(document);
    CDocument::FromRef(document)->ReleaseOwnData();
  }
  for (auto _ : state) {
    CNamedFileSource source(kPath, "", 0);
    source.OpenDocument(0, CNativeDocHandler::kOpenRuns, 0, 0, 0, 0);
    CObjRef read;
    engine.app.TakeDocumentJustRead(read);
    if (CDocument::FromRef(read)->CountChildren() != state.range(0)) state.SkipWithError("divisions lost");
    read.Release();
    EndContainerSession();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_MakeDocument)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReleaseDocument)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocument)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocument)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scx
