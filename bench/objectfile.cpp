// Writing an object stream of many small records and reading them back by
// id, plain and imploded; lookups in the object index as it grows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "storage/CompressedObjectFile.h"
#include "storage/Win32File.h"

namespace scx {
namespace {

constexpr uint32_t kLow = 1700000000u;
constexpr uint16_t kClass = 201;

// Ids as a manager hands them out: a new stamp every 65,535 sequences.
CObjectId IdOf(uint32_t i) { return CObjectId{kLow + i / 65535, static_cast<uint16_t>(1 + i % 65535)}; }

std::string StreamPath(bool compressed, int64_t n) {
  return std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench_objectfile_" +
         (compressed ? "z" : "p") + std::to_string(n) + ".sxo";
}

std::unique_ptr<CObjectFile> NewFile(bool compressed, const std::string& path) {
  auto* stream = new CWin32File(path);
  if (compressed) return std::make_unique<CCompressedObjectFile>(stream, true, true);
  return std::make_unique<CObjectFile>(stream, true, true);
}

// n records of a number, a short text and a reference-sized id, then the
// index and the header record naming it.
bool WriteStream(bool compressed, int64_t n) {
  std::unique_ptr<CObjectFile> file = NewFile(compressed, StreamPath(compressed, n));
  if (!IsDone(file->BeginWrite()) || !IsDone(file->StartObjects(IdOf(0)))) return false;
  for (uint32_t i = 0; i < n; ++i) {
    CRecordHeader header;
    header.type = kClass;
    header.id = IdOf(i);
    header.storedCount = 1;
    if (!IsDone(file->BeginRecordAt(header, 0))) return false;
    file->WriteU32(i);
    file->WriteString("a small record");
    file->WriteCompactObjectId(IdOf(i + 1));
    file->WriteEndOfBlocks();
    if (file->EndRecord(true) != 0) return false;
  }
  return IsDone(file->FinishObjects(FileStatus::kDone));
}

void BM_WriteRecords(benchmark::State& state, bool compressed) {
  InitAtomTable();
  const int64_t n = state.range(0);
  for (auto _ : state) {
    if (!WriteStream(compressed, n)) return state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Every record looked up by its id, in the order written or in a random one.
void ReadRecordsById(benchmark::State& state, bool compressed, bool shuffled) {
  InitAtomTable();
  const int64_t n = state.range(0);
  if (!WriteStream(compressed, n)) return state.SkipWithError("write failed");
  std::vector<uint32_t> order(static_cast<size_t>(n));
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(5));
  size_t pages = 0;
  for (auto _ : state) {
    std::unique_ptr<CObjectFile> file = NewFile(compressed, StreamPath(compressed, n));
    if (!IsDone(file->OpenForRead(0)) || !IsDone(file->LoadObjectIndex())) return state.SkipWithError("open failed");
    for (uint32_t i : order) {
      uint32_t value = 0;
      if (!IsDone(file->SeekObject(IdOf(i))) || !file->ReadU32(value) || value != i) {
        return state.SkipWithError("record not found");
      }
    }
    pages = file->ReadIndex().PagesRead();
  }
  state.counters["pages_read"] = static_cast<double>(pages);
  state.SetItemsProcessed(state.iterations() * n);
  std::remove(StreamPath(compressed, n).c_str());
}

void BM_ReadRecordsById(benchmark::State& state, bool compressed) { ReadRecordsById(state, compressed, false); }
void BM_ReadRecordsByIdShuffled(benchmark::State& state, bool compressed) { ReadRecordsById(state, compressed, true); }

// One lookup: the pages on its path are read once, so the time grows as log n.
void BM_IndexLookup(benchmark::State& state) {
  InitAtomTable();
  const int64_t n = state.range(0);
  if (!WriteStream(false, n)) return state.SkipWithError("write failed");
  std::unique_ptr<CObjectFile> file = NewFile(false, StreamPath(false, n));
  if (!IsDone(file->OpenForRead(0)) || !IsDone(file->LoadObjectIndex())) return state.SkipWithError("open failed");
  CObjectIndex& index = file->ReadIndex();
  std::mt19937 random(9);
  for (auto _ : state) { benchmark::DoNotOptimize(index.Find(IdOf(static_cast<uint32_t>(random() % n)))); }
  state.counters["pages_read"] = static_cast<double>(index.PagesRead());
  state.SetComplexityN(n);
  std::remove(StreamPath(false, n).c_str());
}

BENCHMARK_CAPTURE(BM_WriteRecords, plain, false)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteRecords, compressed, true)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadRecordsById, plain, false)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadRecordsById, compressed, true)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadRecordsByIdShuffled, plain, false)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexLookup)->Arg(10000)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oLogN);

}  // namespace
}  // namespace scx
