// Updating containers: closing a layer over a large target value, and opening
// a layer whose update data changes many values.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CMApi.h"
#include "support/HostHandlers.h"
#include "support/ValueStreams.h"

namespace {

std::string BenchPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("cm_bench_layers_") + name)).string();
}

// The file handlers with a ReadStream that counts the bytes it reads below a mark.
uint64_t countBelow = 0;
uint64_t bytesReadBelow = 0;

CMSize CountingRead(CMRefCon refCon, CMPtr buffer, CMSize elementSize, CMCount count) {
  long at = std::ftell(host::FileOf(refCon));
  CMSize got = host::ReadStream(refCon, buffer, elementSize, count);
  if (at >= 0 && static_cast<uint64_t>(at) < countBelow)
    bytesReadBelow += std::min<uint64_t>(got * elementSize, countBelow - static_cast<uint64_t>(at));
  return got;
}

CMHandlerAddr CountingMetaHandler(CMType type, const char* op) {
  if (!std::strcmp(op, "CMLib:ReadStream")) return reinterpret_cast<CMHandlerAddr>(&CountingRead);
  return host::ContainerMetaHandler(type, op);
}
constexpr const char* kCounting = "CountingFile";

CMSession StartSession() {
  CMSession session = host::StartSession();
  host::RegisterValueStreams(session);
  CMSetMetaHandler(session, kCounting, &CountingMetaHandler);
  return session;
}

CMValue ValueOf(CMContainer c, CMObjectID id) {
  return CMUseValue(CMGetObject(c, id), CMRegisterProperty(c, "P"), CMRegisterType(c, "T"));
}

// Closing a layer that changed 5 bytes of a 100 MB value: what it appends and
// how much of the target's data it reads (none is needed).
void BM_CloseLayerOverLargeValue(benchmark::State& state) {
  CMSession session = StartSession();
  const std::string path = BenchPath("large");
  const uint32_t size = static_cast<uint32_t>(state.range(0)) << 20;
  {
    host::Attachment a{path};
    CMContainer c = CMOpenNewContainer(session, &a, host::kTypeName, 0, 1, 0);
    CMValue v = CMNewValue(CMNewObject(c), CMRegisterProperty(c, "P"), CMRegisterType(c, "T"));
    std::vector<char> chunk(1 << 20, 'x');
    for (uint32_t at = 0; at < size; at += chunk.size())
      CMWriteValueData(v, chunk.data(), at, static_cast<CMSize>(chunk.size()));
    CMCloseContainer(c);
  }
  const uintmax_t targetSize = std::filesystem::file_size(path);
  countBelow = size;
  uint64_t appended = 0, read = 0;
  for (auto _ : state) {
    bytesReadBelow = 0;
    host::Attachment a{path};
    CMContainer layer = CMOpenNewContainer(session, &a, kCounting, kCMUpdateByAppend, 0, 1);
    CMWriteValueData(ValueOf(layer, 65536), const_cast<char*>("12345"), size / 2, 5);
    CMCloseContainer(layer);
    state.PauseTiming();
    appended = std::filesystem::file_size(path) - targetSize;
    read = bytesReadBelow;
    std::filesystem::resize_file(path, targetSize);
    state.ResumeTiming();
  }
  state.counters["appended_bytes"] = static_cast<double>(appended);
  state.counters["target_data_read"] = static_cast<double>(read);
  CMEndSession(session, 1);
  std::remove(path.c_str());
}
BENCHMARK(BM_CloseLayerOverLargeValue)->Arg(100)->Unit(benchmark::kMillisecond);

// Opening a layer applies one group per changed value: the cost per group
// should not grow with their number.
void BM_OpenLayerApplyingChangedValues(benchmark::State& state) {
  CMSession session = StartSession();
  const std::string path = BenchPath("applied");
  const int64_t count = state.range(0);
  {
    host::Attachment a{path};
    CMContainer c = CMOpenNewContainer(session, &a, host::kTypeName, 0, 1, 0);
    CMProperty p = CMRegisterProperty(c, "P");
    CMType t = CMRegisterType(c, "T");
    char data[64];
    std::memset(data, 'v', sizeof(data));
    std::vector<CMObjectID> ids;
    for (int64_t i = 0; i < count; ++i) {
      CMObject o = CMNewObject(c);
      ids.push_back(CMGetObjectID(o));
      CMWriteValueData(CMNewValue(o, p, t), data, 0, sizeof(data));
    }
    CMCloseContainer(c);
    CMContainer layer = CMOpenNewContainer(session, &a, host::kTypeName, kCMUpdateByAppend, 0, 1);
    for (CMObjectID id : ids) CMWriteValueData(ValueOf(layer, id), const_cast<char*>("12345"), 20, 5);
    CMCloseContainer(layer);
  }
  for (auto _ : state) {
    host::Attachment a{path};
    CMContainer c = CMOpenContainer(session, &a, host::kTypeName, 0);
    benchmark::DoNotOptimize(c);
    // Freeing what was opened is not part of applying.
    state.PauseTiming();
    CMCloseContainer(c);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
  CMEndSession(session, 1);
  std::remove(path.c_str());
}
BENCHMARK(BM_OpenLayerApplyingChangedValues)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
