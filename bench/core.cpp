// Counted references sit on nearly every access to shared objects; these
// measure what one assign or release costs.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/object/ObjRef.h"
#include "core/object/ObjectHandle.h"
#include "core/object/PersistentObject.h"

namespace scx {
namespace {

class Counted : public CRefCounted {};

class Stored : public CPersistentObject {
 public:
  uint16_t GetClassId() const override { return 200; }
};

void BM_ObjRefAssignAlternating(benchmark::State& state) {
  CObjRef a;
  a.AttachPointer(new Counted);
  CObjRef b;
  b.AttachPointer(new Counted);
  CObjRef ref;
  for (auto _ : state) {
    ref.Assign(a.Get());
    ref.Assign(b.Get());
    benchmark::DoNotOptimize(ref.Get());
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ObjRefAssignAlternating);

void BM_ObjRefCopyAndRelease(benchmark::State& state) {
  // Many targets, so the counts do not all sit in one cache line.
  std::vector<CObjRef> targets(static_cast<size_t>(state.range(0)));
  for (auto& t : targets) t.AttachPointer(new Counted);
  size_t i = 0;
  for (auto _ : state) {
    CObjRef copy(targets[i]);
    benchmark::DoNotOptimize(copy.Get());
    copy.Release();
    if (++i == targets.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjRefCopyAndRelease)->Arg(16)->Arg(4096)->Arg(262144);

void BM_PinnedAssignAlternating(benchmark::State& state) {
  CObjRef a;
  a.AttachPointer(static_cast<CPersistentObject*>(new Stored)->Handle());
  CObjRef b;
  b.AttachPointer(static_cast<CPersistentObject*>(new Stored)->Handle());
  CPinnedObjRef pin;
  for (auto _ : state) {
    pin.Assign(a.Handle());
    pin.Assign(b.Handle());
    benchmark::DoNotOptimize(pin.Get());
  }
  pin.Release();
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PinnedAssignAlternating);

}  // namespace
}  // namespace scx
