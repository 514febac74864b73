// Cell lookups by position: a sweep over every position of a full table,
// row by row and column by column, at 256 and 8192 rows of 255 columns
// (per cell, the two sizes should cost the same); the first sweep after the
// index chunks were dropped (as after reopening); and random lookups. A
// row's own lookup by column, left to right and right to left, in rows of
// 16 and 255 cells (per cell the same), and at random columns.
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

// The largest value a uint8_t holds, so the uint8_t loops below still end: the counter reaches 255
// and stops. A bound of 256 could never be reached, as the counter would wrap from 255 to 0.
constexpr uint8_t kColumns = 255;

// A table with a cell (no content) at every position.
struct FullTable {
  explicit FullTable(uint16_t rows) {
    InitAtomTable();
    foundry.Init(nullptr);
    super = foundry.NewTableWithLayouts();
    auto* superLayout = CBaseLayout::Of(super.Handle());
    // The table layout is the first child of the layout that NewTableWithLayouts returns, and the
    // table is reached through it.
    layout = dynamic_cast<CTableLayout*>(CBaseLayout::Of(superLayout->Children().FirstHandle()));
    table = layout->GetTable();
    // The sweeps take their row bound from the table and their column bound from kColumns, so both
    // must match what the loops below fill.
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
  // Members go in reverse order: super drops its reference while the foundry still exists, and the
  // foundry goes before the defaults. The two raw pointers own nothing.
  CAppDefaults defaults;
  CFoundry foundry;
  CObjRef super;
  CTableLayout* layout = nullptr;
  CTable* table = nullptr;
};

// Builds each table once and keeps it until the program ends, so repeated runs of a benchmark
// share it. There are two slots, split at 256 rows, and the first request fixes a slot's size:
// asking for 100 rows after 256 returns the 256-row table.
FullTable& TableOf(uint16_t rows) {
  static std::unique_ptr<FullTable> small, large;
  std::unique_ptr<FullTable>& slot = rows > 256 ? large : small;
  if (!slot) slot = std::make_unique<FullTable>(rows);
  return *slot;
}

// Each hit adds 1, so a full table of 256 rows gives 256 * 255 = 65280. Returning the sum gives
// the caller one value to pass to DoNotOptimize, which keeps the lookups from being dropped.
size_t SweepRows(CTable& table) {
  size_t found = 0;
  for (uint16_t row = 0; row < table.GetRowCount(); ++row) {
    for (uint8_t column = 0; column < kColumns; ++column) found += table.GetCell(row, column, false) != nullptr;
  }
  return found;
}

// The same lookups with the loops swapped, so nearly every call asks for a different row than the
// one before.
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
  // Counting cells rather than sweeps makes the rates at 256 and 8192 rows directly comparable.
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
    // Dropped with the clock stopped, so only the sweep is timed. The table is shared, and each
    // round's sweep follows the drop.
    table.ResetChunksAndCaches();
    state.ResumeTiming();
    benchmark::DoNotOptimize(SweepRows(table));
  }
  state.SetItemsProcessed(state.iterations() * table.GetRowCount() * kColumns);
}
BENCHMARK(BM_FirstSweepAfterReopen)->Arg(256)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_GetCellRandom(benchmark::State& state) {
  CTable& table = *TableOf(static_cast<uint16_t>(state.range(0))).table;
  // The fixed seed repeats the same positions on every run. Both bounds of the distributions are
  // inclusive, hence the - 1, and the draws themselves are part of the measured time.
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

// One row of cells at columns 0 to n - 1, outside any table.
struct CellRow {
  explicit CellRow(uint8_t cells) {
    InitAtomTable();
    made = CRowLayout::Create(0);
    row = dynamic_cast<CRowLayout*>(CBaseLayout::Of(made.Handle()));
    for (uint8_t column = 0; column < cells; ++column) {
      CObjRef cell = CCellLayout::Create(0, column);
      row->AddChild(CBaseLayout::Of(cell.Handle()), nullptr, false, 0);
    }
  }
  CObjRef made;
  CRowLayout* row = nullptr;
};

// Kept like the tables, with the split at 16 cells. Use one size per slot: the callers count
// columns by their own argument, not by the row's length.
CellRow& RowOf(uint8_t cells) {
  static std::unique_ptr<CellRow> small, large;
  std::unique_ptr<CellRow>& slot = cells > 16 ? large : small;
  if (!slot) slot = std::make_unique<CellRow>(cells);
  return *slot;
}

void BM_FindCellByColumnLeftToRight(benchmark::State& state) {
  // 255 is the largest argument that fits; 256 would become 0.
  const auto cells = static_cast<uint8_t>(state.range(0));
  CRowLayout& row = *RowOf(cells).row;
  for (auto _ : state) {
    for (uint32_t column = 0; column < cells; ++column)
      benchmark::DoNotOptimize(row.FindCellByColumn(static_cast<uint8_t>(column), false));
  }
  state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_FindCellByColumnLeftToRight)->Arg(16)->Arg(255);

void BM_FindCellByColumnRightToLeft(benchmark::State& state) {
  const auto cells = static_cast<uint8_t>(state.range(0));
  CRowLayout& row = *RowOf(cells).row;
  for (auto _ : state) {
    // Counts from cells down to 1 and looks up column - 1, since an unsigned counter cannot pass
    // below 0 to end the loop. For 16 cells it asks for columns 15 to 0.
    for (uint32_t column = cells; column > 0; --column)
      benchmark::DoNotOptimize(row.FindCellByColumn(static_cast<uint8_t>(column - 1), true));
  }
  state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_FindCellByColumnRightToLeft)->Arg(16)->Arg(255);

void BM_FindCellByColumnRandom(benchmark::State& state) {
  const auto cells = static_cast<uint8_t>(state.range(0));
  CRowLayout& row = *RowOf(cells).row;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> columns(0, cells - 1);
  for (auto _ : state)
    benchmark::DoNotOptimize(row.FindCellByColumn(static_cast<uint8_t>(columns(random)), false));
  // One lookup an iteration here, against a whole row in the two ordered benchmarks.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindCellByColumnRandom)->Arg(16)->Arg(255);

}  // namespace
