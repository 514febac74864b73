// Layouts are made, chained into their foundry's chain of all layouts and
// added under one parent in one layer, so that the time a layout takes
// shows when the place a child goes to costs a walk of its siblings; and
// invalidation with layout tracking off, at three depths, since every
// report first asks every ancestor whether it is suspended.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectRefHolders.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

class BenchLayout : public CBaseLayout {
 public:
  uint16_t GetClassId() const override { return 204; }
};

struct Document {
  Document() {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    top = CDocument::Create();
    doc = CDocument::FromRef(top);
    doc->Init();
  }
  ~Document() { doc->ReleaseOwnData(); }
  CAppDefaults defaults;
  CObjRef top;
  CDocument* doc = nullptr;
};

void BM_MakeChainAndAddUnderOneParent(benchmark::State& state) {
  Document document;
  CFoundry& foundry = *document.doc->GetFoundry();
  const auto count = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    CPinnedObjRef first, last;
    CWeakObjectRef::CreateInto(first);
    CWeakObjectRef::CreateInto(last);
    CObjRef parent = CreateLayout<BenchLayout>();
    parent.Handle()->SetOwner(&foundry);
    CBaseLayout* top = CBaseLayout::Of(parent.Handle());
    for (size_t i = 0; i < count; ++i) {
      CObjRef made = CreateLayout<BenchLayout>();
      made.Handle()->SetOwner(&foundry);
      CBaseLayout* layout = CBaseLayout::Of(made.Handle());
      layout->LinkIntoDocumentChain(first, last);
      top->AddChild(layout, nullptr, false, 1);
    }
    state.PauseTiming();
    if (CBaseLayout* child = CBaseLayout::Of(top->Children().FirstHandle())) top->RemoveChildren(child, nullptr, false);
    parent = CObjRef();
    first.ReleaseIfSet();
    last.ReleaseIfSet();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_MakeChainAndAddUnderOneParent)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_InvalidateUntracked(benchmark::State& state) {
  Document document;
  CFoundry& foundry = *document.doc->GetFoundry();
  std::vector<CObjRef> chain;
  for (int64_t i = 0; i < state.range(0); ++i) {
    chain.push_back(CreateLayout<BenchLayout>());
    chain.back().Handle()->SetOwner(&foundry);
    if (i > 0) CBaseLayout::Of(chain[static_cast<size_t>(i - 1)].Handle())->AddChild(CBaseLayout::Of(chain.back().Handle()), nullptr, false, 0);
  }
  CBaseLayout* deepest = CBaseLayout::Of(chain.back().Handle());
  for (auto _ : state) {
    deepest->Invalidate(0x28);
    benchmark::DoNotOptimize(deepest->Flags(CBaseLayout::kThirdFlags));
  }
  for (size_t i = chain.size(); i-- > 1;) CBaseLayout::DetachIfAttached(CBaseLayout::Of(chain[i].Handle()), false);
}
BENCHMARK(BM_InvalidateUntracked)->Arg(1)->Arg(16)->Arg(256);

}  // namespace
}  // namespace scx
