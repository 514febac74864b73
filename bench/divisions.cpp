// Document-wide bookkeeping over division trees: a change noted at growing
// depth climbs once per level, and the list start of the last division
// walks every division before it.
#include <benchmark/benchmark.h>

#include "core/object/ClassRegistry.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/Document.h"
#include "layout/lists/ListCursor.h"

namespace scx {
namespace {

struct Tree {
  Tree() {
    InitAtomTable();
    BindObjectLayerCreators();
    ref = CDocument::Create();
    top = CDocument::FromRef(ref);
    top->Init();
  }
  ~Tree() { top->ReleaseOwnData(); }
  CDocument* Division(CDocument* parent) {
    return CDocument::FromRef(parent->CreateDivision("Division", "Body", nullptr, false, true));
  }
  CObjRef ref;
  CDocument* top = nullptr;
};

void BM_NoteChangeAtDepth(benchmark::State& state) {
  Tree tree;
  CDocument* at = tree.top;
  for (int64_t level = 0; level < state.range(0); ++level) at = tree.Division(at);
  for (auto _ : state) benchmark::DoNotOptimize(at->NoteChange(1, true));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NoteChangeAtDepth)->Arg(1)->Arg(4)->Arg(16)->Complexity(benchmark::oN);

void BM_ListStartOfLastDivision(benchmark::State& state) {
  Tree tree;
  CDocument* last = nullptr;
  for (int64_t i = 0; i < state.range(0); ++i) last = tree.Division(tree.top);
  CListCursor* cursor = tree.top->GetMainListCursor();
  for (auto _ : state) benchmark::DoNotOptimize(tree.top->GetListStartOfDivision(last, cursor));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListStartOfLastDivision)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);

}  // namespace
}  // namespace scx
