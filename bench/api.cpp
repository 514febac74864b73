// What a host pays per call: one property read on the current reference,
// and switching between two references, where the walk deselects one chain
// and replays the other.
#include <benchmark/benchmark.h>

#include <vector>

#include "ScxApi.h"

namespace {

constexpr intptr_t kApplicationType = 1;
constexpr intptr_t kPropertyTargetKind = 84;

void BM_GetPropertyOnCurrentReference(benchmark::State& state) {
  SCXInitialize();
  SCXREF root = SCXGetRefId();
  int16_t value = 0;
  for (auto _ : state) {
    SCXGetProperty(root, kPropertyTargetKind, &value, SCX_TYPE_SHORT);
    benchmark::DoNotOptimize(value);
  }
  SCXRelease(root);
  SCXTerminate();
}
BENCHMARK(BM_GetPropertyOnCurrentReference);

// A chain of `depth` selects below the root; the application object can
// select itself, so every level is the same object.
std::vector<SCXREF> SelectChain(SCXREF root, int depth) {
  std::vector<SCXREF> chain;
  SCXREF at = root;
  for (int i = 0; i < depth; ++i) {
    at = SCXSelect(at, kApplicationType);
    chain.push_back(at);
  }
  return chain;
}

void BM_SwitchBetweenReferences(benchmark::State& state) {
  SCXInitialize();
  SCXREF root = SCXGetRefId();
  int depth = static_cast<int>(state.range(0));
  std::vector<SCXREF> first = SelectChain(root, depth);
  std::vector<SCXREF> second = SelectChain(root, depth);
  int16_t value = 0;
  for (auto _ : state) {
    SCXGetProperty(first.back(), kPropertyTargetKind, &value, SCX_TYPE_SHORT);
    SCXGetProperty(second.back(), kPropertyTargetKind, &value, SCX_TYPE_SHORT);
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  for (auto it = first.rbegin(); it != first.rend(); ++it) SCXRelease(*it);
  for (auto it = second.rbegin(); it != second.rend(); ++it) SCXRelease(*it);
  SCXRelease(root);
  SCXTerminate();
}
BENCHMARK(BM_SwitchBetweenReferences)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
