// Formula recalculation: re-entering the head of a chain of formulas (each
// "=previous+1", in reading order over 100 columns) and building the
// chain, per formula, at two lengths; and a number that ten formulas of
// ten thousand depend on, beside a recalculation of the whole table.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "table/FormulaCellRange.h"
#include "table/FormulaTable.h"

namespace {

using namespace scx;

constexpr int kColumns = 100;

std::string Name(int index) {
  int column = index % kColumns;
  std::string name;
  if (column >= 26) name += static_cast<char>(64 + column / 26);
  name += static_cast<char>('A' + column % 26);
  return name + std::to_string(index / kColumns + 1);
}

CFormulaAddress Address(int index) {
  return {static_cast<uint16_t>(index / kColumns), static_cast<uint8_t>(index % kColumns)};
}

void BuildChain(CFormulaCellRange& range, int length) {
  range.SetCellFormula(Address(0), "=1");
  for (int i = 1; i < length; ++i) range.SetCellFormula(Address(i), "=" + Name(i - 1) + "+1");
}

void BM_BuildChain(benchmark::State& state) {
  int length = static_cast<int>(state.range(0));
  CFixedFormulaTable table(100, kColumns);
  for (auto _ : state) {
    auto range = std::make_unique<CFormulaCellRange>(table);
    BuildChain(*range, length);
    benchmark::DoNotOptimize(range->Registry().GetRowLists().size());
    // Letting the chain go is not part of building it.
    state.PauseTiming();
    range.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_BuildChain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReenterChainHead(benchmark::State& state) {
  int length = static_cast<int>(state.range(0));
  CFixedFormulaTable table(100, kColumns);
  CFormulaCellRange range(table);
  BuildChain(range, length);
  int head = 1;
  for (auto _ : state) {
    head = 3 - head;
    range.SetCellFormula(Address(0), "=" + std::to_string(head));
  }
  state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_ReenterChainHead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Ten thousand formulas, of which ten name the number in A1.
void BuildWide(CFormulaCellRange& range) {
  range.SetCellNumber(Address(0), 1);
  for (int i = 1; i < 10001; ++i) {
    std::string formula = i <= 10 ? "=A1*2" : "=" + std::to_string(i % 7) + "+" + std::to_string(i % 5);
    range.SetCellFormula(Address(i), formula);
  }
}

void BM_NumberWithTenDependents(benchmark::State& state) {
  CFixedFormulaTable table(101, kColumns);
  CFormulaCellRange range(table);
  BuildWide(range);
  double value = 1;
  for (auto _ : state) {
    value = 3 - value;
    range.SetCellNumber(Address(0), value);
  }
}
BENCHMARK(BM_NumberWithTenDependents)->Unit(benchmark::kMicrosecond);

void BM_RecalculateTable(benchmark::State& state) {
  CFixedFormulaTable table(101, kColumns);
  CFormulaCellRange range(table);
  BuildWide(range);
  for (auto _ : state) benchmark::DoNotOptimize(range.RecalculateTable());
}
BENCHMARK(BM_RecalculateTable)->Unit(benchmark::kMicrosecond);

}  // namespace
