// Cell lookups by position: a sweep over every position of a full table,
// row by row and column by column, at 256 and 8192 rows of 255 columns
// (per cell, the two sizes should cost the same); the first sweep after the
// index chunks were dropped (as after reopening); and random lookups.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/TableStyleLayouts.h"
#include "table/Table.h"
#include "table/TableLayout.h"

namespace {

using namespace scx;

constexpr uint8_t kColumns = 255;

// A table with a cell (no content) at every position.
struct FullTable {
  explicit FullTable(uint16_t rows) {
    InitAtomTable();
    foundry.Init(nullptr);
    super = foundry.NewTableWithLayouts();
    auto* superLayout = CBaseLayout::Of(super.Handle());
    layout = dynamic_cast<CTableLayout*>(CBaseLayout::Of(superLayout->Children().FirstHandle()));
    table = layout->GetTable();
    table->SetCounts(rows, kColumns);
    for (uint16_t row = 0; row < rows; ++row) {
      CRowLayout* rowLayout = table->GetOrCreateRow(row, 0);
      for (uint8_t column = 0; column < kColumns; ++column) {
        CObjRef cell = CCellLayout::Create(row, column);
        cell.Handle()->SetOwner(&foundry);
        rowLayout->AddChild(CBaseLayout::Of(cell.Handle()), nullptr, false, 0);
      }
    }
  }
  CAppDefaults defaults;
  CFoundry foundry;
  CObjRef super;
  CTableLayout* layout = nullptr;
  CTable* table = nullptr;
};

FullTable& TableOf(uint16_t rows) {
  static std::unique_ptr<FullTable> small, large;
  std::unique_ptr<FullTable>& slot = rows > 256 ? large : small;
  if (!slot) slot = std::make_unique<FullTable>(rows);
  return *slot;
}

size_t SweepRows(CTable& table) {
  size_t found = 0;
  for (uint16_t row = 0; row < table.GetRowCount(); ++row) {
    for (uint8_t column = 0; column < kColumns; ++column) found += table.GetCell(row, column, false) != nullptr;
  }
  return found;
}

size_t SweepColumns(CTable& table) {
  size_t found = 0;
  for (uint8_t column = 0; column < kColumns; ++column) {
    for (uint16_t row = 0; row < table.GetRowCount(); ++row) found += table.GetCell(row, column, false) != nullptr;
  }
  return found;
}

void BM_GetCellRowByRow(benchmark::State& state) {
  CTable& table = *TableOf(static_cast<uint16_t>(state.range(0))).table;
  for (auto _ : state) benchmark::DoNotOptimize(SweepRows(table));
  state.SetItemsProcessed(state.iterations() * table.GetRowCount() * kColumns);
}
BENCHMARK(BM_GetCellRowByRow)->Arg(256)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_GetCellColumnByColumn(benchmark::State& state) {
  CTable& table = *TableOf(static_cast<uint16_t>(state.range(0))).table;
  for (auto _ : state) benchmark::DoNotOptimize(SweepColumns(table));
  state.SetItemsProcessed(state.iterations() * table.GetRowCount() * kColumns);
}
BENCHMARK(BM_GetCellColumnByColumn)->Arg(256)->Arg(8192)->Unit(benchmark::kMillisecond);

// The chunks dropped before each sweep: it rebuilds them as it goes.
void BM_FirstSweepAfterReopen(benchmark::State& state) {
  CTable& table = *TableOf(static_cast<uint16_t>(state.range(0))).table;
  for (auto _ : state) {
    state.PauseTiming();
    table.ResetChunksAndCaches();
    state.ResumeTiming();
    benchmark::DoNotOptimize(SweepRows(table));
  }
  state.SetItemsProcessed(state.iterations() * table.GetRowCount() * kColumns);
}
BENCHMARK(BM_FirstSweepAfterReopen)->Arg(256)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_GetCellRandom(benchmark::State& state) {
  CTable& table = *TableOf(static_cast<uint16_t>(state.range(0))).table;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> rows(0, table.GetRowCount() - 1);
  std::uniform_int_distribution<int> columns(0, kColumns - 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        table.GetCell(static_cast<uint16_t>(rows(random)), static_cast<uint8_t>(columns(random)), true));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetCellRandom)->Arg(256)->Arg(8192);

}  // namespace
