/*
 * Walks a rectangle of a table forwards with Next and backwards with Previous. Each step moves on
 * from the current position, so the starting position itself is not returned. Take decides whether
 * a cell counts, and the first that does becomes current. When the rectangle runs out the walk
 * turns empty, and both steps return nothing until SetCurrent gives it a cell.
 */
#include "table/CellRangeIterator.h"

#include "layout/tables/RowLayouts.h"
#include "layout/tables/TableStyleLayouts.h"
#include "table/CellRange.h"
#include "table/Table.h"

namespace scx {

CCellRangeIterator::CCellRangeIterator(CTable* table)
    : firstRow_(0),
      lastRow_(table ? table->GetRowCount() : 0),
      row_(0),
      firstColumn_(0),
      lastColumn_(table ? table->GetColumnCount() : 0),
      column_(0),
      table_(table) {}

CCellRangeIterator::CCellRangeIterator(CTable* table, uint16_t firstRow, uint8_t firstColumn, uint16_t lastRow,
                                       uint8_t lastColumn)
    : firstRow_(firstRow),
      lastRow_(lastRow),
      row_(firstRow),
      firstColumn_(firstColumn),
      lastColumn_(lastColumn),
      column_(firstColumn),
      table_(table) {}

CCellRangeIterator::CCellRangeIterator(CTable* table, const CCellRange& range)
    : CCellRangeIterator(table, range.First().row, range.First().column, range.Last().row, range.Last().column) {}

CCellRangeIterator::CCellRangeIterator(CTable* table, const CCellRange& range, uint16_t row, uint8_t column)
    : CCellRangeIterator(table, range) {
  row_ = row;
  column_ = column;
}

CCellLayout* CCellRangeIterator::Empty() {
  current_ = nullptr;
  row_ = kNoRow;
  column_ = kNoColumn;
  return nullptr;
}

// The cell is not checked against the rectangle; the next step just goes on from its position.
CCellLayout* CCellRangeIterator::SetCurrent(CCellLayout* cell) {
  if (!cell) return Empty();
  current_ = cell;
  row_ = cell->Row();
  column_ = cell->Column();
  return cell;
}

// A cell found exactly at the position that is its own block cell (not a
// covered cell) is taken.
CCellLayout* CCellRangeIterator::Take(uint16_t row, uint8_t column) {
  CCellLayout* cell = table_->GetCell(row, column, false);
  if (!cell || cell->GetBlockCell() != cell->Handle()) return nullptr;
  current_ = cell;
  row_ = row;
  column_ = column;
  return cell;
}

CCellLayout* CCellRangeIterator::Next() {
  // Only the row marks an empty walk, as 255 can also be a real column.
  if (!table_ || row_ == kNoRow) return Empty();
  // Held in 32 bits so that column 255 steps to 256 and on to the next row; in a byte it would
  // wrap to 0 and walk the same row again.
  uint32_t row = row_;
  uint32_t column = uint32_t{column_} + 1;
  if (column > lastColumn_ || column > 0xFF) {
    ++row;
    column = firstColumn_;
  }
  const uint16_t lastLayoutRow = table_->LastRowLayoutNumber();
  while (row <= lastRow_) {
    // Columns after the row's last cell hold nothing: on to the next row
    // without looking them up.
    CRowLayout* rowLayout = row < table_->GetRowCount() ? table_->GetRow(static_cast<uint16_t>(row)) : nullptr;
    CCellLayout* last = rowLayout ? rowLayout->LastCell() : nullptr;
    if (last && last->GetLastColumn() >= column) {
      if (CCellLayout* cell = Take(static_cast<uint16_t>(row), static_cast<uint8_t>(column))) return cell;
      // With lastColumn_ 9 and a last cell that ends at column 3, the row is left after column 3.
      const uint32_t next = column + 1;
      if (next <= lastColumn_ && next <= 0xFF && last->GetLastColumn() >= next) {
        column = next;
        continue;
      }
    }
    ++row;
    column = firstColumn_;
    // lastRow_ can lie beyond the last row layout, so the walk stops there instead of trying rows
    // that hold nothing.
    if (lastLayoutRow == kNoTableRow || row > lastLayoutRow) break;
  }
  return Empty();
}

CCellLayout* CCellRangeIterator::Previous() {
  if (!table_ || row_ == kNoRow) return Empty();
  int32_t row = row_;
  // Signed, so that stepping back from column 0 gives -1, which is below firstColumn_ and moves to
  // the row above.
  int32_t column = int32_t{column_} - 1;
  for (;;) {
    if (column < firstColumn_) {
      --row;
      column = lastColumn_;
    }
    if (row < firstRow_ || row < 0) return Empty();
    if (CCellLayout* cell = Take(static_cast<uint16_t>(row), static_cast<uint8_t>(column))) return cell;
    --column;
  }
}

}  // namespace scx
