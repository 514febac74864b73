// Compiles any text as a formula in a small table whose other cells hold
// numbers and formulas, evaluates it, and checks the text round trip: the
// text written back compiles to the same text and status.
#include <cstdlib>
#include <string>

#include "table/FormulaCellRange.h"
#include "table/FormulaTable.h"

namespace {

using namespace scx;

void Fill(CFormulaCellRange& range) {
  range.SetCellNumber({0, 0}, 2);
  range.SetCellNumber({2, 0}, 4);
  range.SetCellFormula({0, 1}, "=A1*2");
  range.SetCellFormula({1, 1}, "=IF(A1;\"t\";1)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const CFormulaAddress cell{3, 2};
  CFixedFormulaTable table(6, 4);
  CFormulaCellRange range(table);
  Fill(range);
  int32_t status = range.SetCellFormula(cell, text);
  std::string written;
  if (!range.GetCellFormulaText(cell, written)) return 0;
  range.RecalculateTable();
  CFixedFormulaTable table2(6, 4);
  CFormulaCellRange again(table2);
  Fill(again);
  int32_t status2 = again.SetCellFormula(cell, written);
  std::string rewritten;
  again.GetCellFormulaText(cell, rewritten);
  if (status2 != status || rewritten != written) std::abort();
  return 0;
}
