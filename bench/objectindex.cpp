// Finding a handle by object id happens on every reference read from a
// file; insert and find should grow as log n and a find must not allocate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "core/object/ObjectIdIndex.h"

namespace {
size_t allocations = 0;
}

// Counts every allocation of the program, to show that a find makes none.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace scx {
namespace {

struct Tree {
  explicit Tree(int64_t n) {
    std::mt19937 random(7);
    nodes.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
      auto node = std::make_unique<CObjectHandle>();
      // Ids as a manager hands them out: a few stamps, sequences under each.
      node->SetId(CObjectId{1700000000u + static_cast<uint32_t>(i >> 16), static_cast<uint16_t>(i & 0xFFFF)});
      ids.push_back(node->Id());
      index.Insert(node.get());
      nodes.push_back(std::move(node));
    }
    std::shuffle(ids.begin(), ids.end(), random);
  }
  CObjectIdIndex index;
  std::vector<std::unique_ptr<CObjectHandle>> nodes;
  std::vector<CObjectId> ids;
};

void BM_IndexFind(benchmark::State& state) {
  Tree tree(state.range(0));
  size_t i = 0;
  size_t before = allocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.index.Find(tree.ids[i]));
    if (++i == tree.ids.size()) i = 0;
  }
  state.counters["allocs_per_find"] =
      benchmark::Counter(static_cast<double>(allocations - before) / static_cast<double>(state.iterations()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IndexFind)->Arg(10000)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oLogN);

void BM_IndexInsert(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<std::unique_ptr<CObjectHandle>> nodes;
  for (int64_t i = 0; i < n; ++i) nodes.push_back(std::make_unique<CObjectHandle>());
  std::mt19937 random(3);
  for (auto& node : nodes) node->SetId(CObjectId{static_cast<uint32_t>(random()), static_cast<uint16_t>(random())});
  for (auto _ : state) {
    state.PauseTiming();
    CObjectIdIndex index;
    state.ResumeTiming();
    for (auto& node : nodes) index.Insert(node.get());
    benchmark::DoNotOptimize(index.Root());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
BENCHMARK(BM_IndexInsert)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
}  // namespace scx
