// Disk files, value streams, commits and opening a document storage: the
// costs the document file pays per small read, per byte and per object.
// The per-MB and per-object counters are inverted rates: google-benchmark
// prints them with an "s", the number is milliseconds per MB and
// microseconds per object.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FaultInjection.h"
#include "storage/ContainerSession.h"
#include "storage/ContainerStorage.h"
#include "storage/DocumentStorageCache.h"
#include "storage/RootStorage.h"
#include "storage/Win32File.h"

namespace {

using scx::CContainerStorage;
using scx::CStream;
using scx::CWin32File;
using scx::FileStatus;
using scx::SeekOrigin;

// The process id in the name keeps two runs started at the same time from writing over each
// other's files. A benchmark removes the path it made once its loop is done.
std::string BenchPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("scx_storage_bench_" + std::to_string(getpid()) + "_" + name))
      .string();
}

constexpr uint32_t kSmallFile = 1 << 20;

// The file is filled and closed in a scope of its own, so the timed handle is a fresh one opened
// for reading. The time covers a seek and a read together.
void BM_MappedRead16(benchmark::State& state) {
  std::string path = BenchPath("read");
  {
    CWin32File file(path);
    file.Open(scx::kStreamEngine | scx::kStreamCreate | 0x2);
    std::vector<uint8_t> data(kSmallFile, 7);
    file.Write(data.data(), kSmallFile);
    file.Close();
  }
  CWin32File file(path);
  file.Open(scx::kStreamOpenForRead);
  // Skipping with an error does not return, but a loop not yet entered then runs no iterations, so
  // the close and the removal below are still reached.
  if (file.GetState() != CWin32File::State::kMapped) state.SkipWithError("file not mapped");
  uint8_t buffer[16];
  uint32_t at = 0, got = 0;
  for (auto _ : state) {
    file.Seek(at, SeekOrigin::kStart);
    file.Read(buffer, 16, &got);
    benchmark::DoNotOptimize(buffer);
    // The step of 4112 bytes moves each read to the next 4096-byte page and 16 bytes further into
    // it: 0, 4112, 8224. The modulus is 1048560, or 255 steps, so the last offset is 1044448
    // before the walk returns to 0, and no read runs past the end.
    at = (at + 4096 + 16) % (kSmallFile - 16);
  }
  file.Close();
  std::remove(path.c_str());
}
BENCHMARK(BM_MappedRead16);

void BM_MappedWrite16(benchmark::State& state) {
  std::string path = BenchPath("write");
  CWin32File file(path);
  file.Open(scx::kStreamEngine | scx::kStreamCreate | 0x2);
  if (file.GetState() != CWin32File::State::kMapped) state.SkipWithError("file not mapped");
  uint8_t record[16] = {1, 2, 3};
  uint32_t at = 0;
  for (auto _ : state) {
    file.Seek(at, SeekOrigin::kStart);
    file.Write(record, 16);
    // The writes are sequential and wrap after 65536 records of 16 bytes, so a long run overwrites
    // the same megabyte and the file does not grow.
    at = (at + 16) % kSmallFile;
  }
  file.Close();
  std::remove(path.c_str());
}
BENCHMARK(BM_MappedWrite16);

// The same 100 MB as the container benchmark's large value, written through a
// value stream of a storage over a disk file, and read back.
void BM_ValueStream100MB(benchmark::State& state) {
  constexpr uint32_t kTotal = 100u << 20;
  constexpr uint32_t kChunk = 1u << 20;
  std::string path = BenchPath("value");
  std::vector<char> chunk(kChunk, 'x');
  for (auto _ : state) {
    {
      // The file is declared before the storage that borrows it, and the stream after both, so
      // destruction runs stream, storage, file. The scope ends all three before the same path is
      // opened for reading.
      CWin32File file(path);
      CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
      storage.Create(scx::kStreamCreateContainer);
      std::unique_ptr<CStream> stream;
      storage.GetRootStorage()->OpenStream("ScrivexData", &stream);
      stream->Open(scx::kStreamCreateReadWrite);
      for (uint32_t at = 0; at < kTotal; at += kChunk) stream->Write(chunk.data(), kChunk);
      // The stream is closed before the storage commits.
      stream->Close();
      storage.Close(scx::StorageClose::kCommit);
    }
    CWin32File file(path);
    CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
    storage.Open(scx::kStorageModeReadOnly);
    std::unique_ptr<CStream> stream;
    storage.GetRootStorage()->OpenStream("ScrivexData", &stream);
    stream->Open(scx::kStreamOpenForRead);
    uint32_t got = 0;
    for (uint32_t at = 0; at < kTotal; at += kChunk) stream->Read(chunk.data(), kChunk, &got);
    benchmark::DoNotOptimize(chunk.data());
  }
  // Each iteration counts twice the total, 209715200 bytes, as the value is written once and read
  // once.
  state.SetBytesProcessed(state.iterations() * int64_t{kTotal} * 2);
  scx::EndContainerSession();
  std::remove(path.c_str());
}
// The iteration count is fixed because one pass already moves 200 MB.
BENCHMARK(BM_ValueStream100MB)->Unit(benchmark::kMillisecond)->Iterations(2);

// A temporary file of n MB committed over its target without a backup: the
// data is written once, then one fsync of the file and one of the directory.
void BM_CommitWithoutBackup(benchmark::State& state) {
  const uint32_t bytes = static_cast<uint32_t>(state.range(0)) << 20;
  std::string target = BenchPath("target.scx");
  std::vector<uint8_t> data(bytes, 3);
  uint64_t syncs = 0;
  for (auto _ : state) {
    CWin32File old(target);
    CWin32File temp;
    temp.SetTempNameMode(&old);
    temp.Open(scx::kStreamCreateReadWrite);
    temp.Write(data.data(), bytes);
    // Counting starts after the data is written, so the setup stays out of it. Both counts are
    // read before the faults are disarmed.
    scx::platform::ArmFault(scx::platform::Fault::kSync, UINT64_MAX);  // counts only
    scx::platform::ArmFault(scx::platform::Fault::kSyncDirectory, UINT64_MAX);
    if (temp.Commit(0) != FileStatus::kDone) state.SkipWithError("commit failed");
    syncs += scx::platform::FaultOperationCount(scx::platform::Fault::kSync) +
             scx::platform::FaultOperationCount(scx::platform::Fault::kSyncDirectory);
    scx::platform::DisarmFault(scx::platform::Fault::kSync);
    scx::platform::DisarmFault(scx::platform::Fault::kSyncDirectory);
  }
  state.counters["syncs_per_commit"] = static_cast<double>(syncs) / static_cast<double>(state.iterations());
  // The inverted rate is seconds over thousandths of the size: 16 MB in 80 ms gives 0.08 / 0.016 =
  // 5, read as 5 ms per MB.
  state.counters["ms_per_MB"] =
      benchmark::Counter(static_cast<double>(state.range(0)) * 1e-3,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::remove(target.c_str());
}
// Real time is used because a wait for the disk takes hardly any CPU time, and the rate counter
// follows the chosen clock.
BENCHMARK(BM_CommitWithoutBackup)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a document storage whose document object holds n streams.
void BM_OpenDocumentStorage(benchmark::State& state) {
  const int64_t streams = state.range(0);
  std::string path = BenchPath("many.scx");
  {
    CWin32File file(path);
    CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
    storage.Create(scx::kStreamCreateContainer);
    for (int64_t i = 0; i < streams; ++i) {
      std::unique_ptr<CStream> stream;
      // The names are distinct, ScrivexData and then S1 to S(n-1), so the storage gets n streams.
      storage.GetRootStorage()->OpenStream(i == 0 ? "ScrivexData" : "S" + std::to_string(i), &stream);
      stream->Open(scx::kStreamCreateReadWrite);
      stream->Write("abcd1234", 8);
    }
    storage.Close(scx::StorageClose::kCommit);
  }
  for (auto _ : state) {
    FileStatus status;
    CContainerStorage* storage =
        scx::OpenDocumentStorage(path, scx::StorageReuse::kAnyMode, scx::StorageMode::kReadOnly, &status);
    if (!storage) state.SkipWithError("open failed");
    // Closing is part of the timed loop, so the figure covers an open and a close.
    scx::CloseDocumentStorage();
  }
  // With 1000 streams and 5 ms per pass this is 0.005 / 0.001 = 5, read as 5 microseconds per
  // object.
  state.counters["us_per_object"] = benchmark::Counter(
      static_cast<double>(streams) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  scx::EndContainerSession();
  std::remove(path.c_str());
}
BENCHMARK(BM_OpenDocumentStorage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
