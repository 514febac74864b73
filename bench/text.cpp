// Names of styles, properties and fields are interned in the atom table and
// looked up again on every read; word and sentence tests classify every byte
// of a story. These measure both as the number of names and the text grow.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/AtomTable.h"
#include "core/CodePage.h"
#include "core/CodePageRegistry.h"

namespace scx {
namespace {

std::vector<std::string> DistinctNames(size_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  for (size_t i = 0; i < count; ++i) names.push_back("Style " + std::to_string(i));
  return names;
}

void BM_InternDistinctNames(benchmark::State& state) {
  std::vector<std::string> names = DistinctNames(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    InitAtomTable();
    for (const std::string& name : names) benchmark::DoNotOptimize(InternAtom(name.c_str()));
    state.PauseTiming();
    FreeAtomTable();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InternDistinctNames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FindInternedNames(benchmark::State& state) {
  std::vector<std::string> names = DistinctNames(static_cast<size_t>(state.range(0)));
  InitAtomTable();
  for (const std::string& name : names) InternAtom(name.c_str());
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(FindAtom(name.c_str()));
  }
  FreeAtomTable();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindInternedNames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Western text: words of letters, some accented, with spaces, digits and punctuation.
std::string MakeText(size_t bytes) {
  static const char kAlphabet[] = "etaoinshrdlucmfwypvbgkqjxz";
  std::mt19937 random(4);
  std::string text;
  text.reserve(bytes);
  while (text.size() < bytes) {
    size_t length = 1 + random() % 9;
    for (size_t i = 0; i < length; ++i) {
      uint32_t r = random() % 64;
      text += r == 0 ? '\xE9' : r == 1 ? 'A' : kAlphabet[r % 26];
    }
    uint32_t r = random() % 16;
    text += r == 0 ? ". " : r == 1 ? ", " : r == 2 ? " 1998 " : " ";
  }
  text.resize(bytes);
  return text;
}

void BM_ClassifyText(benchmark::State& state) {
  std::string text = MakeText(static_cast<size_t>(state.range(0)));
  const CCodePage* page = GetSystemCodePageObject();
  for (auto _ : state) {
    size_t words = 0;
    bool inWord = false;
    for (char c : text) {
      bool word = page->CharClass(static_cast<uint8_t>(c)) & kClassWord;
      words += word && !inWord;
      inWord = word;
    }
    benchmark::DoNotOptimize(words);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClassifyText)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scx
