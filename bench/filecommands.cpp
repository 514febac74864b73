// Saving and opening a document through the file commands against the
// native handler's own save and open of the same document, for documents of
// 10^3, 10^4 and 10^5 stored objects (empty stories made through the
// foundry object), so that the cost per object and the commands' own cost
// show; a new document (0) shows the fixed cost of each path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScxApi.h"
#include "core/object/ObjRef.h"
#include "document/app/Application.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"
#include "routing/EngineRequests.h"
#include "storage/FileSource.h"

namespace scx {
namespace {

// Both saves pass this same type text, so the command and the handler are asked for the same kind
// of file.
constexpr char kType[] = "Orvel Scrivex 97";

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

// The object count is part of the name, so each size has its own file: 1000 gives
// /tmp/bench_filecommands_1000.scx when TMPDIR is not set.
std::string PathOf(int64_t objects) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/bench_filecommands_" + std::to_string(objects) + ".scx";
}

// The handler's save is told which document to write by this key, which is read afresh for each
// save; 0 stands for no current stack.
uint32_t CurrentDocumentValue() {
  CEngineCommandStack* stack = CCommandEngine::Instance()->StackSet().CurrentStack();
  return stack ? stack->KeyValue() : 0;
}

// An engine with one new document of that many named properties.
struct Session {
  explicit Session(int64_t objects) : path(PathOf(objects)) {
    SCXInitialize();
    root = SCXGetRefId();
    SCXPrimitive(root, 21);
    SCXREF document = SCXSelect(root, 2);
    SCXREF foundry = document ? SCXSelect(document, 84) : nullptr;
    for (int64_t i = 0; foundry && i < objects; ++i) SCXPrimitive1(foundry, 21, 18, SCX_TYPE_SHORT);
    // Only the references go here. The document itself has to stay, since the benchmarks save it
    // later.
    if (foundry) SCXRelease(foundry);
    if (document) SCXRelease(document);
  }
  // The root reference is given back while the engine still runs, so SCXTerminate comes after it.
  ~Session() {
    SCXRelease(root);
    SCXTerminate();
    std::remove(path.c_str());
  }
  bool SaveByCommand() {
    int16_t status = -1;
    return SCXCommandWithReturn3(root, 21, &status, SCX_TYPE_SHORT, Text(path.c_str()), SCX_TYPE_TEXT, Text(kType),
                                 SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT) == 1;
  }
  bool SaveByHandler() {
    CNamedFileSource source(path, kType, 0);
    return IsDone(source.SaveDocument(2, 0, CurrentDocumentValue(), -1));
  }
  bool OpenByCommand() {
    bool opened = SCXCommand1(root, 1, Text(path.c_str()), SCX_TYPE_TEXT) == 1;
    // The result of the open is taken first, because command 4 follows even a failed open. Its
    // time counts in the figure.
    SCXCommand(root, 4);
    return opened;
  }
  bool OpenByHandler() {
    CNamedFileSource source(path, kType, 0);
    bool opened = IsDone(source.OpenDocument(0, 0x201, 0, 0, 0, 0));
    CObjRef read;
    // A finished open is not enough: the document must also be handed over by the application. It
    // is held by a local reference, so letting go of it falls within the timed call.
    if (CApplication* application = GetApplication(); application && application->HasDocumentJustRead()) {
      application->TakeDocumentJustRead(read);
    }
    return opened && !read.IsEmpty();
  }

  std::string path;
  SCXREF root = nullptr;
};

void Report(benchmark::State& state, bool ok) {
  if (!ok) state.SkipWithError("the file was not saved or opened");
  // A count of 0 has no cost per object, and the inverted rate would divide by zero.
  if (state.range(0) == 0) return;
  // The inverted rate gives seconds per object: 10 iterations of 1000 objects in 0.02 s are 500000
  // objects a second, shown as 2 microseconds.
  state.counters["per_object"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SaveByCommand(benchmark::State& state) {
  Session session(state.range(0));
  bool ok = true;
  // The call stands before "&& ok" so that it still runs after a failure; the other way round,
  // later iterations would time nothing.
  for (auto _ : state) ok = session.SaveByCommand() && ok;
  Report(state, ok);
}

void BM_SaveByHandler(benchmark::State& state) {
  Session session(state.range(0));
  bool ok = true;
  for (auto _ : state) ok = session.SaveByHandler() && ok;
  Report(state, ok);
}

void BM_OpenByCommand(benchmark::State& state) {
  Session session(state.range(0));
  bool ok = session.SaveByCommand();
  for (auto _ : state) ok = session.OpenByCommand() && ok;
  Report(state, ok);
}

void BM_OpenByHandler(benchmark::State& state) {
  Session session(state.range(0));
  // The file is written by the command here too, so both open benchmarks read a file made the same
  // way.
  bool ok = session.SaveByCommand();
  for (auto _ : state) ok = session.OpenByHandler() && ok;
  Report(state, ok);
}

BENCHMARK(BM_SaveByCommand)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveByHandler)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenByCommand)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenByHandler)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace scx
