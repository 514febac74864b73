// Setting up and releasing a foundry while many others are alive: the cost
// of one should not grow with how many the process holds.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/strings/AtomTable.h"
#include "document/foundry/Foundry.h"

namespace scx {
namespace {

void BM_FoundryInitRelease(benchmark::State& state) {
  InitAtomTable();
  std::vector<std::unique_ptr<CFoundry>> alive;
  for (int64_t i = 0; i < state.range(0); ++i) {
    alive.push_back(std::make_unique<CFoundry>());
    alive.back()->Init(nullptr);
  }
  for (auto _ : state) {
    CFoundry foundry;
    benchmark::DoNotOptimize(foundry.Init(nullptr));
    foundry.Release(nullptr);
  }
  state.counters["alive"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FoundryInitRelease)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace scx
