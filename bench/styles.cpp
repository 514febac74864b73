// Text styles by name: registering n styles with the name search, finding
// each by name and copying all of them into a second foundry. The lookups
// walk the style list, so the cost grows with the square of n. Resolving
// the font at the leaf of a based-on chain grows with its depth.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "format/fonts/FontTable.h"
#include "format/styles/TextStyle.h"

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

void BM_FontOverrideOfAChainsLeaf(benchmark::State& state) {
  InitAtomTable();
  CAppDefaults defaults;
  CFoundry foundry;
  foundry.Init(nullptr);
  std::vector<CObjRef> chain;
  for (int64_t i = 0; i < state.range(0); ++i) {
    chain.push_back(foundry.NewCharacterStyle());
    CFontOverride font;
    font.SetSize(static_cast<int32_t>((i + 1) << 16));
    CTextStyle::Of(chain.back().Handle())->SetFontId(foundry.FontTable()->AddFont(font));
    if (i > 0) CTextStyle::Of(chain.back().Handle())->SetBasedOn(chain[static_cast<size_t>(i - 1)].Handle());
  }
  const CTextStyle* leaf = CTextStyle::Of(chain.back().Handle());
  for (auto _ : state) {
    CFontOverride out;
    leaf->GetFontOverride(out, true);
    benchmark::DoNotOptimize(out);
  }
  // From the leaf: no style goes while a child holds it.
  while (!chain.empty()) chain.pop_back();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FontOverrideOfAChainsLeaf)->Arg(1)->Arg(100)->Complexity();

}  // namespace
}  // namespace scx
