// A walk over the cells of a rectangle of a table in reading order, or
// backwards: empty positions and positions covered by a spanning cell are
// skipped, so that a block is met once, at its top-left position.
#ifndef SCX_TABLE_CELLRANGEITERATOR_H
#define SCX_TABLE_CELLRANGEITERATOR_H

#include <cstdint>

namespace scx {

class CCellLayout;
class CCellRange;
class CTable;

class CCellRangeIterator {
 public:
  static constexpr uint16_t kNoRow = 8192;
  static constexpr uint8_t kNoColumn = 255;

  // The whole table: rows and columns up to one past the counts, at (0, 0).
  explicit CCellRangeIterator(CTable* table);
  CCellRangeIterator(CTable* table, uint16_t firstRow, uint8_t firstColumn, uint16_t lastRow, uint8_t lastColumn);
  // The two corners as stored.
  CCellRangeIterator(CTable* table, const CCellRange& range);
  CCellRangeIterator(CTable* table, const CCellRange& range, uint16_t row, uint8_t column);

  // The cell becomes current at its position; none empties the walk.
  CCellLayout* SetCurrent(CCellLayout* cell);
  // The next (or previous) cell that stands for its own position; none at
  // the end, which leaves the walk empty.
  CCellLayout* Next();
  CCellLayout* Previous();

  CCellLayout* Current() const { return current_; }
  uint16_t CurrentRow() const { return row_; }
  uint8_t CurrentColumn() const { return column_; }

 private:
  CCellLayout* Take(uint16_t row, uint8_t column);
  CCellLayout* Empty();

  CCellLayout* current_ = nullptr;
  uint16_t firstRow_ = 0;
  uint16_t lastRow_ = 0;
  uint16_t row_ = kNoRow;
  uint8_t firstColumn_ = 0;
  uint8_t lastColumn_ = 0;
  uint8_t column_ = kNoColumn;
  CTable* table_;
};

}  // namespace scx

#endif
