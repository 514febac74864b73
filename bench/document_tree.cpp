// Documents of 10^2, 10^3 and 10^4 divisions: making them, saving them
// through the native handler and opening them again. The cost per division
// should stay flat.
//
// A small tree fits the core's caches and a large one does not, so the
// *Spread benchmarks hold the number of divisions at 10^4 and split them
// into documents of 10^2, 10^3 or 10^4 divisions each: what the size of one
// tree costs shows there apart from what the amount of memory costs.
//
// Handles and persistent objects come from the engine's small-object pool,
// whose slabs go back whole: a tree made after a large one was released
// lies in fresh memory in the order it is made. Other blocks still come from
// the C library heap, which keeps freed small blocks unmerged and hands them
// out again last freed first; GLIBC_TUNABLES=glibc.malloc.mxfast=0 shows the
// cost apart from that.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/divisions/Document.h"
#include "storage/ContainerSession.h"
#include "storage/NativeDocHandler.h"
#include "support/MemoryEngine.h"

namespace scx {
namespace {

constexpr char kPath[] = "/bench/tree.scx";
constexpr int64_t kSpreadTotal = 10000;
using Engine = testing::MemoryEngine;

Engine& TheEngine() { return Engine::Get(); }

CObjRef MakeDocument(int64_t divisions) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  document->Init();
  for (int64_t i = 1; i < divisions; ++i) document->CreateDivision("Division", "Body");
  return ref;
}

std::string SpreadPath(int64_t i) { return "/bench/tree-" + std::to_string(i) + ".scx"; }

void Save(CObjRef& document, const std::string& path = kPath) {
  TheEngine().Save(document, path.c_str());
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

// False, with the benchmark failed, when the document or any of its
// divisions did not come back; the caller leaves its loop then.
bool Open(Engine& engine, const std::string& path, benchmark::State& state, CObjRef& read) {
  engine.Open(path.c_str(), CNativeDocHandler::kOpenRuns, read);
  const int64_t divisions = read.IsEmpty() ? -1 : CDocument::FromRef(read)->CountChildren();
  if (divisions == state.range(0)) return true;
  const std::string error =
      "divisions lost: read " + std::to_string(divisions) + " of " + std::to_string(state.range(0));
  state.SkipWithError(error.c_str());
  return false;
}

void BM_OpenDocument(benchmark::State& state) {
  Engine& engine = TheEngine();
  {
    CObjRef document = MakeDocument(state.range(0));
    Save(document);
    CDocument::FromRef(document)->ReleaseOwnData();
  }
  for (auto _ : state) {
    CObjRef read;
    if (!Open(engine, kPath, state, read)) break;
    // Releasing is timed on its own.
    state.PauseTiming();
    read.Release();
    state.ResumeTiming();
    EndContainerSession();
  }
  EndContainerSession();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ReleaseAll(std::vector<CObjRef>& documents) {
  for (CObjRef& document : documents) {
    CDocument::FromRef(document)->ReleaseOwnData();
    document.Release();
  }
  documents.clear();
}

// The documents of one round stay until it ends, so that a round of many
// small trees holds as much memory as one large tree.
void BM_MakeDocumentSpread(benchmark::State& state) {
  TheEngine();
  const int64_t documents = kSpreadTotal / state.range(0);
  std::vector<CObjRef> made;
  for (auto _ : state) {
    for (int64_t i = 0; i < documents; ++i) made.push_back(MakeDocument(state.range(0)));
    state.PauseTiming();
    ReleaseAll(made);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSpreadTotal);
}

void BM_ReleaseDocumentSpread(benchmark::State& state) {
  TheEngine();
  const int64_t documents = kSpreadTotal / state.range(0);
  std::vector<CObjRef> made;
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t i = 0; i < documents; ++i) made.push_back(MakeDocument(state.range(0)));
    state.ResumeTiming();
    ReleaseAll(made);
  }
  state.SetItemsProcessed(state.iterations() * kSpreadTotal);
}

void BM_SaveDocumentSpread(benchmark::State& state) {
  TheEngine();
  const int64_t documents = kSpreadTotal / state.range(0);
  std::vector<CObjRef> made;
  for (int64_t i = 0; i < documents; ++i) made.push_back(MakeDocument(state.range(0)));
  for (auto _ : state) {
    for (CObjRef& document : made) Save(document);
  }
  state.SetItemsProcessed(state.iterations() * kSpreadTotal);
  ReleaseAll(made);
}

void BM_OpenDocumentSpread(benchmark::State& state) {
  Engine& engine = TheEngine();
  const int64_t documents = kSpreadTotal / state.range(0);
  {
    CObjRef document = MakeDocument(state.range(0));
    for (int64_t i = 0; i < documents; ++i) Save(document, SpreadPath(i));
    CDocument::FromRef(document)->ReleaseOwnData();
  }
  std::vector<CObjRef> read;
  for (auto _ : state) {
    bool opened = true;
    for (int64_t i = 0; i < documents && opened; ++i) {
      read.emplace_back();
      opened = Open(engine, SpreadPath(i), state, read.back());
      EndContainerSession();
    }
    if (!opened) break;
    state.PauseTiming();
    for (CObjRef& document : read) document.Release();
    read.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSpreadTotal);
}

// On a loaded machine the fastest of several repetitions
// (--benchmark_repetitions) is the steadier figure.
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
}

BENCHMARK(BM_MakeDocument)->Apply(Sizes);
BENCHMARK(BM_ReleaseDocument)->Apply(Sizes);
BENCHMARK(BM_SaveDocument)->Apply(Sizes);
BENCHMARK(BM_OpenDocument)->Apply(Sizes);
BENCHMARK(BM_MakeDocumentSpread)->Apply(Sizes);
BENCHMARK(BM_ReleaseDocumentSpread)->Apply(Sizes);
BENCHMARK(BM_SaveDocumentSpread)->Apply(Sizes);
BENCHMARK(BM_OpenDocumentSpread)->Apply(Sizes);

}  // namespace
}  // namespace scx
