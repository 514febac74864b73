// Text styles by name: registering n styles with the name search, finding
// each by name and copying all of them into a second foundry. The lookups
// walk the style list, so the cost grows with the square of n.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "format/TextStyle.h"

namespace scx {
namespace {

std::vector<std::string> Names(int64_t n) {
  std::vector<std::string> names;
  for (int64_t i = 0; i < n; ++i) names.push_back("Style " + std::to_string(i));
  return names;
}

void Register(CFoundry& foundry, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    CObjRef made = foundry.NewParagraphStyle(false);
    CTextStyle::Of(made.Handle())->SetName(name.c_str());
    CObjRef listed;
    foundry.RegisterTextStyle(listed, made, false);
  }
}

void BM_RegisterTextStyles(benchmark::State& state) {
  InitAtomTable();
  CAppDefaults defaults;
  std::vector<std::string> names = Names(state.range(0));
  for (auto _ : state) {
    CFoundry foundry;
    foundry.Init(nullptr);
    Register(foundry, names);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RegisterTextStyles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_FindTextStylesByName(benchmark::State& state) {
  InitAtomTable();
  CAppDefaults defaults;
  std::vector<std::string> names = Names(state.range(0));
  CFoundry foundry;
  foundry.Init(nullptr);
  Register(foundry, names);
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(foundry.FindTextStyle(name.c_str()));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FindTextStylesByName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CopyAllTextStyles(benchmark::State& state) {
  InitAtomTable();
  CAppDefaults defaults;
  std::vector<std::string> names = Names(state.range(0));
  CFoundry source;
  source.Init(nullptr);
  Register(source, names);
  for (auto _ : state) {
    CFoundry target;
    target.Init(nullptr);
    target.CopyAllStylesFrom(source, false);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyAllTextStyles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace scx
