// The edit history: undo and redo of a one-object step should cost the same
// however many objects the document holds; going to a version grows with
// the entries passed; history blocks write and read in linear time.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/history/VersionManager.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;

// Holds a set of sample objects whose owner is tied to one version manager, so that a value set
// between BeginStep and EndStep becomes a step the benchmarks can undo, redo or pass over.
// Recording is resumed before the objects are made. The manager is declared before the owner that
// points to it, and is released before the handles are deleted.
struct Document {
  explicit Document(int64_t objects) : owner(&manager) {
    InstallTombstoneFactory();
    // The limit is as large as the longest run of steps made below, which is 100.
    SetUndoLevelLimit(100);
    manager.ResumeRecording();
    for (int64_t i = 0; i < objects; ++i) {
      refs.push_back(TakeCreation(new Sample(0)));
      refs.back().Handle()->SetOwner(&owner);
    }
  }
  ~Document() {
    manager.Release();
    for (CObjRef& ref : refs) {
      // The handle is copied out first, since the cleared reference no longer leads to it.
      CObjectHandle* handle = ref.Handle();
      ref.Clear();
      delete handle;
    }
    // The limit is not a member of the manager, so it is put back for the next benchmark.
    SetUndoLevelLimit(0);
  }
  void Set(size_t i, int value) { static_cast<Sample*>(refs[i].Handle()->GetObject())->SetValue(value); }

  CVersionManager manager;
  TestOwner owner;
  std::deque<CObjRef> refs;
};

void BM_UndoRedoOneObjectStep(benchmark::State& state) {
  InitAtomTable();
  Document doc(state.range(0));
  doc.manager.BeginStep(10100);
  doc.Set(0, 1);
  doc.manager.EndStep();
  for (auto _ : state) {
    // The step is already done when the loop starts, so each round takes it back and does it
    // again, leaving the same state for the next round.
    doc.manager.UndoRedo(1);
    doc.manager.UndoRedo(-1);
    benchmark::DoNotOptimize(doc.refs[0].Handle()->GetObject());
  }
  state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_UndoRedoOneObjectStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_GoToVersionPastSteps(benchmark::State& state) {
  InitAtomTable();
  Document doc(1000);
  for (int64_t i = 0; i < state.range(0); ++i) {
    doc.manager.BeginStep(10100);
    // With 10 or 100 steps and 1000 objects, each step touches a different object.
    doc.Set(static_cast<size_t>(i % 1000), static_cast<int>(i));
    doc.manager.EndStep();
  }
  SetUndoLevelLimit(0);
  doc.manager.NewStoredVersion("Draft");
  for (auto _ : state) {
    // Going there and back makes each round end at version 3, where the next one begins.
    doc.manager.GoToVersion(2);
    doc.manager.GoToVersion(3);
  }
  state.counters["steps"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_GoToVersionPastSteps)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_HistoryBlockWriteRead(benchmark::State& state) {
  InitAtomTable();
  CVersionManager manager;
  for (int64_t i = 0; i < state.range(0); ++i) manager.NewStoredVersion(("Version " + std::to_string(i)).c_str());
  for (auto _ : state) {
    // New streams and a new reading manager each round keep the block at one size; making them is
    // part of the time.
    ByteStream out;
    manager.WriteHistoryBlock(out);
    ByteStream in;
    in.OpenBody(out.WriteBody());
    CVersionManager read;
    benchmark::DoNotOptimize(read.ReadHistoryBlock(in));
  }
  state.counters["versions"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HistoryBlockWriteRead)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace scx
