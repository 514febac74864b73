// What the formula engine asks of a table: its size and whether it takes
// formulas at all. The table model answers these for its tables; tests and
// fuzz targets use a table of a fixed size.
#ifndef SCX_TABLE_FORMULATABLE_H
#define SCX_TABLE_FORMULATABLE_H

#include <cstdint>

namespace scx {

// No row, and no column, wherever a row or column is optional.
constexpr uint16_t kNoTableRow = 8192;
constexpr uint8_t kNoTableColumn = 255;

class CFormulaTable {
 public:
  virtual ~CFormulaTable() = default;
  virtual uint16_t GetRowCount() const = 0;
  virtual uint8_t GetColumnCount() const = 0;
  // Parallel columns answer 0 and get no formula range.
  virtual uint16_t SupportsFormulas() const { return 1; }
  uint16_t GetLastRow() const { return static_cast<uint16_t>(GetRowCount() - 1); }
  uint8_t GetLastColumn() const { return static_cast<uint8_t>(GetColumnCount() - 1); }
};

// A table of a given size, for callers that only need the formulas.
class CFixedFormulaTable : public CFormulaTable {
 public:
  CFixedFormulaTable(uint16_t rows, uint8_t columns, uint16_t supportsFormulas = 1)
      : rows_(rows), columns_(columns), supports_(supportsFormulas) {}
  uint16_t GetRowCount() const override { return rows_; }
  uint8_t GetColumnCount() const override { return columns_; }
  uint16_t SupportsFormulas() const override { return supports_; }
  void Resize(uint16_t rows, uint8_t columns) {
    rows_ = rows;
    columns_ = columns;
  }

 private:
  uint16_t rows_;
  uint8_t columns_;
  uint16_t supports_;
};

}  // namespace scx

#endif
