// Lists of persistent objects, reference sets and the class registry.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/RefSet.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

class Owner : public CPersistentObject {
 public:
  uint16_t GetClassId() const override { return 221; }
  CObjectList list{this};
  CRefSet set{this};
};

// Appends n holds to a list and releases the list; the cost per element
// should not grow with n.
void BM_ListAppendAndRelease(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    CObjRef owner = testing::TakeCreation(new Owner);
    CObjectList& list = static_cast<Owner*>(owner.Handle()->GetObject())->list;
    for (size_t i = 0; i < n; ++i) {
      CObjRef hold = CHold::Create(nullptr);
      list.Append(static_cast<CHold*>(hold.Handle()->GetObject()));
    }
    list.Clear();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ListAppendAndRelease)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Adds n references to a set and removes them again, newest first (each
// removal finds its 'Hold' at the end of the list).
void BM_RefSetAddAndRemove(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<CObjRef> targets;
  for (size_t i = 0; i < n; ++i) targets.push_back(testing::TakeCreation(new testing::Sample));
  for (auto _ : state) {
    CObjRef owner = testing::TakeCreation(new Owner);
    CRefSet& set = static_cast<Owner*>(owner.Handle()->GetObject())->set;
    for (const CObjRef& target : targets) set.Add(target.Handle());
    set.Remove(targets.front().Handle());
    set.Remove(targets.back().Handle());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_RefSetAddAndRemove)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_RegistryById(benchmark::State& state) {
  uint32_t id = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindClassById(id));
    id = (id + 37) % 240;
  }
}
BENCHMARK(BM_RegistryById);

void BM_RegistryByTag(benchmark::State& state) {
  std::vector<uint32_t> tags;
  for (const CClassRow& row : RegisteredClasses()) tags.push_back(row.tag);
  tags.push_back(RecordTag("None"));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindClassByTag(tags[i]));
    i = (i + 1) % tags.size();
  }
}
BENCHMARK(BM_RegistryByTag);

}  // namespace
}  // namespace scx
