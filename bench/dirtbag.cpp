// A host keeping its own bytes in a document: a dirt bag filled and read
// back in 4 KB steps through the exported interface. The cost per byte
// should not grow with the size of the bag.
#include <benchmark/benchmark.h>

#include <string>

#include "ScxApi.h"

namespace {

constexpr intptr_t kApiDocument = 2;
constexpr intptr_t kApiFoundry = 84;
constexpr intptr_t kApiDirtBag = 601;
constexpr intptr_t kRead = 123;
constexpr intptr_t kAppend = 124;
constexpr intptr_t kRewind = 103;
constexpr intptr_t kStep = 4096;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

void BM_DirtBagAppendAndReadBack(benchmark::State& state) {
  const int64_t total = state.range(0);
  const std::string chunk(kStep, 'x');
  SCXInitialize();
  SCXREF root = SCXGetRefId();
  for (auto _ : state) {
    SCXREF document = SCXSelect(root, kApiDocument);
    int32_t identity = 0;
    SCXPrimitiveWithReturn(document, 21, &identity, SCX_TYPE_LONG);
    SCXREF foundry = SCXSelect(document, kApiFoundry);
    char* name = nullptr;
    SCXPrimitiveWithComplexReturn1(foundry, 21, &name, kApiDirtBag, SCX_TYPE_SHORT);
    SCXREF bag = SCXSelect1(foundry, kApiDirtBag, Text(name), SCX_TYPE_TEXT);
    SCXFreeString(name);
    for (int64_t done = 0; done < total; done += kStep) {
      SCXPrimitive2(bag, kAppend, Text(chunk.c_str()), SCX_TYPE_TEXT, kStep, SCX_TYPE_LONG);
    }
    SCXPrimitive(bag, kRewind);
    for (int64_t done = 0; done < total; done += kStep) {
      char* bytes = nullptr;
      SCXPrimitiveWithComplexReturn1(bag, kRead, &bytes, kStep, SCX_TYPE_LONG);
      benchmark::DoNotOptimize(bytes);
      SCXFreeString(bytes);
    }
    SCXRelease(bag);
    SCXRelease(foundry);
    SCXCommand(root, 4);
    SCXRelease(document);
  }
  state.SetBytesProcessed(state.iterations() * total * 2);
  SCXRelease(root);
  SCXTerminate();
}
BENCHMARK(BM_DirtBagAppendAndReadBack)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
