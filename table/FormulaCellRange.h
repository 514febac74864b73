// The one object through which cells, tables and API objects reach a
// table's formulas: it compiles and stores formulas, sets numbers, reads
// formula texts back, and keeps the registry's results current.
#ifndef SCX_TABLE_FORMULACELLRANGE_H
#define SCX_TABLE_FORMULACELLRANGE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "table/FormulaRegistry.h"

namespace scx {

class CFormulaTable;

class CFormulaCellRange {
 public:
  // None for a table that takes no formulas.
  static std::unique_ptr<CFormulaCellRange> Create(const CFormulaTable& table);
  explicit CFormulaCellRange(const CFormulaTable& table) : registry_(table) {}

  CFormulaRegistry& Registry() { return registry_; }
  const CFormulaRegistry& Registry() const { return registry_; }

  // Compiles the text for the cell; a failure leaves the cell as it was and
  // answers the compile status, else the evaluation status.
  int32_t SetCellFormula(CFormulaAddress address, std::string_view text);
  void SetCellNumber(CFormulaAddress address, double number);
  // 1 and the formula's text when the cell has a formula with byte code
  // whose reference check passes; otherwise 0 and an empty text.
  uint16_t GetCellFormulaText(CFormulaAddress address, std::string& out) const;
  int32_t RecalculateTable();

 private:
  CFormulaRegistry registry_;
};

}  // namespace scx

#endif
