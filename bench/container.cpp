// Writing and reopening containers: the cost per object and per byte.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CMApi.h"
#include "support/HostHandlers.h"

namespace {

// Times many small objects and one large value through container files in the temp directory.
// WriteObjects makes the file that the write benchmark times and that the reopen benchmark
// prepares once, before its loop. Each benchmark starts one session ahead of its loop and
// afterwards ends it and deletes its file. Containers open and close inside every pass, so that
// cost is part of the result.
std::string BenchPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("cm_bench_") + name)).string();
}

void WriteObjects(CMSession session, const std::string& path, int64_t count) {
  host::Attachment a{path};
  CMContainer c = CMOpenNewContainer(session, &a, host::kTypeName, 0, 1, 0);
  CMProperty p = CMRegisterProperty(c, "Property");
  CMType t = CMRegisterType(c, "Type");
  // Eleven letters and the ending zero fill all 12 bytes, and sizeof writes the zero too.
  char data[12] = "small value";
  for (int64_t i = 0; i < count; ++i) {
    CMValue v = CMNewValue(CMNewObject(c), p, t);
    CMWriteValueData(v, data, 0, sizeof(data));
  }
  CMCloseContainer(c);
}

void BM_WriteSmallObjects(benchmark::State& state) {
  CMSession session = host::StartSession();
  std::string path = BenchPath("write");
  for (auto _ : state) WriteObjects(session, path, state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  CMEndSession(session, 1);
  std::remove(path.c_str());
}
BENCHMARK(BM_WriteSmallObjects)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReopenAndReadSmallObjects(benchmark::State& state) {
  CMSession session = host::StartSession();
  std::string path = BenchPath("reopen");
  WriteObjects(session, path, state.range(0));
  // Larger than the 12 bytes stored per object, so one read can take a whole value.
  char data[16];
  for (auto _ : state) {
    host::Attachment a{path};
    CMContainer c = CMOpenContainer(session, &a, host::kTypeName, 0);
    CMProperty p = CMRegisterProperty(c, "Property");
    CMType t = CMRegisterType(c, "Type");
    // A null object starts the walk, each object found leads to the next, and null ends it.
    for (CMObject o = CMGetNextObjectWithProperty(c, nullptr, p); o; o = CMGetNextObjectWithProperty(c, o, p)) {
      benchmark::DoNotOptimize(CMReadValueData(CMUseValue(o, p, t), data, 0, sizeof(data)));
    }
    CMCloseContainer(c);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  CMEndSession(session, 1);
  std::remove(path.c_str());
}
BENCHMARK(BM_ReopenAndReadSmallObjects)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A whole multiple of kChunk: 100 steps end exactly at 104,857,600 bytes. Otherwise the last step
// would run past this size.
constexpr uint32_t kLargeValue = 100u << 20;
constexpr uint32_t kChunk = 1u << 20;

void BM_WriteAndReadLargeValue(benchmark::State& state) {
  CMSession session = host::StartSession();
  std::string path = BenchPath("large");
  std::vector<char> chunk(kChunk, 'x');
  for (auto _ : state) {
    host::Attachment a{path};
    CMContainer c = CMOpenNewContainer(session, &a, host::kTypeName, 0, 1, 0);
    CMValue v = CMNewValue(CMNewObject(c), CMRegisterProperty(c, "P"), CMRegisterType(c, "T"));
    for (uint32_t at = 0; at < kLargeValue; at += kChunk) CMWriteValueData(v, chunk.data(), at, kChunk);
    CMCloseContainer(c);
    c = CMOpenContainer(session, &a, host::kTypeName, 0);
    // The value is found again by object ID, so this relies on the object created above having ID
    // 65536.
    v = CMUseValue(CMGetObject(c, 65536), CMRegisterProperty(c, "P"), CMRegisterType(c, "T"));
    for (uint32_t at = 0; at < kLargeValue; at += kChunk)
      benchmark::DoNotOptimize(CMReadValueData(v, chunk.data(), at, kChunk));
    CMCloseContainer(c);
  }
  // Doubled because each pass writes the value and then reads it back.
  state.SetBytesProcessed(state.iterations() * int64_t{kLargeValue} * 2);
  CMEndSession(session, 1);
  std::remove(path.c_str());
}
BENCHMARK(BM_WriteAndReadLargeValue)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
