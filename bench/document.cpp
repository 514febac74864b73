// Saving and opening a document file per MB of object stream: the object
// writes alone, then the whole save into a container, plain and imploded;
// opening a plain or imploded file (objects load on use).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/strings/AtomTable.h"
#include "storage/CompressedObjectFile.h"
#include "storage/ContainerSession.h"
#include "storage/Win32File.h"
#include "support/FakeDocument.h"

namespace scx {
namespace {

using Mode = CObjectFile::ContainerMode;
// Builds a made-up document from parts of this size and times saving and opening it. Save serves
// all the benchmarks: its File type selects the plain or compressed writer, and its mode selects a
// bare stream or a container. The document is built before the timed loop, so only file work is
// measured. The open benchmark saves its file first, then reads it anew in each pass.
constexpr size_t kPartBytes = 60000;

std::string PathOf(const char* name) {
  return std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench_document_" + name;
}

// A document of about mb megabytes in parts of 60,000 bytes.
struct Document {
  explicit Document(int64_t mb) {
    InitAtomTable();
    root = testing::TakeCreation(new testing::FakeDocument);
    root.Handle()->SetId(CObjectId{0x5F5E1000, 1});
    testing::FakeOf(root)->protection.editors["All Others"] = {1, 0};
    // Rounds down, so the document is slightly under mb: 16 gives 16,777,216 / 60,000 = 279 parts.
    const size_t parts = static_cast<size_t>(mb) * (1 << 20) / kPartBytes;
    for (size_t i = 0; i < parts; ++i) {
      CObjRef part = testing::TakeCreation(new testing::FakePart);
      // Keeps IDs unique and the second number within 16 bits. It runs from 2 to 60,001, leaving 1
      // to the root, then part 60,000 raises the first number by one and starts at 2 again.
      part.Handle()->SetId(
          CObjectId{0x5F5E1000 + static_cast<uint32_t>(i / 60000), static_cast<uint16_t>(2 + i % 60000)});
      auto* p = dynamic_cast<testing::FakePart*>(part.Handle()->GetObject());
      p->payload.resize(kPartBytes);
      // Text-like bytes, so the implode has work like a real document's.
      for (size_t b = 0; b < kPartBytes; ++b)
        p->payload[b] = static_cast<uint8_t>("the quick brown fox "[(b * 7 + i) % 20]);
      testing::FakeOf(root)->parts.push_back(part);
    }
  }
  ~Document() {
    // The parts are reached through root, so they must be cleared before it is released.
    testing::FakeOf(root)->parts.clear();
    root.Release();
    EndContainerSession();
  }
  CObjRef root;
};

// Megabytes of object stream handled per second (real time).
void SetPerMegabyte(benchmark::State& state) {
  // The library multiplies this by the iterations and divides by the time: 16 MB in 10 passes over
  // 2 seconds gives 80.
  state.counters["MB_per_s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

template <typename File>
bool Save(const CObjRef& root, const std::string& path, Mode mode) {
  File file(new CWin32File(path), true, nullptr, 0, mode, true);
  FileStatus status = file.BeginWrite();
  // A failed BeginWrite skips the write, but Commit still runs and receives that status.
  if (IsDone(status)) status = file.WriteDocument(2, root);
  return IsDone(file.Commit(2, status, false, nullptr, root));
}

void BM_ObjectWritesOnly(benchmark::State& state) {
  Document doc(state.range(0));
  for (auto _ : state) {
    if (!Save<CObjectFile>(doc.root, PathOf("objects"), Mode::kStream)) state.SkipWithError("save failed");
  }
  SetPerMegabyte(state);
  std::remove(PathOf("objects").c_str());
}

template <typename File>
void BM_SaveDocument(benchmark::State& state) {
  Document doc(state.range(0));
  for (auto _ : state) {
    if (!Save<File>(doc.root, PathOf("save"), Mode::kContainer)) state.SkipWithError("save failed");
  }
  SetPerMegabyte(state);
  std::remove(PathOf("save").c_str());
}

// File decides only how the file is written; CCompressedObjectFile reads both kinds.
template <typename File>
void BM_OpenDocument(benchmark::State& state) {
  const std::string path = PathOf("open");
  {
    // The inner block destroys the source document and ends its container session before any timed
    // read.
    Document doc(state.range(0));
    if (!Save<File>(doc.root, path, Mode::kContainer)) state.SkipWithError("save failed");
  }
  testing::FakeDocumentClasses classes;
  testing::FakeApplication app;
  for (auto _ : state) {
    CCompressedObjectFile reader(new CWin32File(path), true, nullptr, 0, Mode::kContainer, true);
    DocumentRead read;
    FileStatus status = reader.OpenForRead(0);
    if (IsDone(status)) status = reader.ReadDocument(read);
    if (!IsDone(status)) state.SkipWithError("open failed");
    read.result.Clear();
    // Reset along with the result, so app keeps no pointer from one pass to the next.
    app.lastRead = nullptr;
  }
  SetPerMegabyte(state);
  // No Document is alive here to end the session in its destructor.
  EndContainerSession();
  std::remove(path.c_str());
}

BENCHMARK(BM_ObjectWritesOnly)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocument<CObjectFile>)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDocument<CCompressedObjectFile>)->Arg(16)->Unit(benchmark::kMillisecond);
// The two open rows differ in size, 100 and 16 MB, so compare their MB_per_s rather than their
// times.
BENCHMARK(BM_OpenDocument<CObjectFile>)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenDocument<CCompressedObjectFile>)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace scx
