// Classifying a face: a cache hit, a hit in a full cache on its oldest name,
// the classification service answering from its database and from the
// installed font, and a cache miss that the database answers (the cache
// walked in full first).
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <vector>

#include "format/fonts/FontClassification.h"

namespace scx {
namespace {

// A service of the benchmark's own; the cache's is dropped first, as this
// one takes the process's place in the registry.
void AskService(benchmark::State& state, const char* name) {
  ResetFontClassification();
  CPanoseMapper* mapper = nullptr;
  if (CPanoseMapper::Create(&mapper, nullptr, nullptr, nullptr) != 0) return state.SkipWithError("no service");
  uint8_t out[10];
  for (auto _ : state) benchmark::DoNotOptimize(CPanoseMapper::GetPanose(mapper, CPanoseMapper::kMode, name, out));
  delete mapper;
}

void BM_PanoseCacheHit(benchmark::State& state) {
  ResetFontClassification();
  CPanose out{};
  GetPanoseForFace("Times New Roman", out);
  for (auto _ : state) {
    GetPanoseForFace("Times New Roman", out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_PanoseCacheHit);

// Names asked in turn from a full cache: each is the oldest when asked.
void BM_PanoseCacheHitOldestOfAFullCache(benchmark::State& state) {
  ResetFontClassification();
  std::vector<std::string> names;
  CPanose out{};
  for (int i = 0; i < CPanoseCache::kCapacity; ++i) {
    names.push_back("Face " + std::to_string(i));
    GetPanoseForFace(names.back().c_str(), out);
  }
  size_t next = 0;
  for (auto _ : state) {
    GetPanoseForFace(names[next].c_str(), out);
    next = (next + 1) % names.size();
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_PanoseCacheHitOldestOfAFullCache);

void BM_PanoseServiceDatabaseHit(benchmark::State& state) { AskService(state, "Times New Roman"); }
BENCHMARK(BM_PanoseServiceDatabaseHit);

void BM_PanoseServiceInstalledFont(benchmark::State& state) { AskService(state, "DejaVu Sans"); }
BENCHMARK(BM_PanoseServiceInstalledFont);

// Twice as many spellings of one database face as the cache holds, asked in
// turn: each ask misses and the database answers.
void BM_PanoseCacheMissDatabaseHit(benchmark::State& state) {
  ResetFontClassification();
  std::vector<std::string> names;
  const std::string base = "timesnewroman";
  for (unsigned mask = 0; names.size() < 2u * CPanoseCache::kCapacity; ++mask) {
    std::string name = base;
    for (size_t i = 0; i < name.size(); ++i) {
      if (mask >> i & 1) name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    names.push_back(name);
  }
  CPanose out{};
  size_t next = 0;
  for (auto _ : state) {
    GetPanoseForFace(names[next].c_str(), out);
    next = (next + 1) % names.size();
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_PanoseCacheMissDatabaseHit);

}  // namespace
}  // namespace scx
