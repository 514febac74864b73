// Byte code from outside: the input's first bytes fill a small registry
// with numbers and formulas, the rest is a formula's byte code, in memory
// form or in its stored form (the first byte picks). Every formula is then
// evaluated, written as text and recalculated, also across a row and a
// column edit. A stored form that reads back is written again and must
// read back the same.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/containers/ByteCoding.h"
#include "support/ByteStream.h"
#include "table/FormulaCellRange.h"
#include "table/FormulaRecalculation.h"
#include "table/FormulaStoredForm.h"
#include "table/FormulaTable.h"

namespace {

using namespace scx;

const char* const kFormulas[] = {"=A1+1", "=SUM(A1..B3)", "=IF(A2;\"t\";-A1)", "=B1*2", "=COUNT(A1..D6)", "=C3"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint8_t mode = data[0];
  uint8_t fill = data[1];
  CFixedFormulaTable table(6, 4);
  CFormulaCellRange range(table);
  for (uint8_t i = 0; i < 8; ++i) {
    CFormulaAddress at{static_cast<uint16_t>((fill + i * 7) % 6), static_cast<uint8_t>((fill / 6 + i) % 4)};
    if (data[2] & (1u << i)) {
      range.SetCellFormula(at, kFormulas[(fill + i) % 6]);
    } else {
      range.SetCellNumber(at, i);
    }
  }
  std::vector<uint8_t> bytes(data + 3, data + size);
  CFormulaCode code;
  if (mode & 1) {
    testing::ByteStream stream;
    stream.OpenBody(bytes);
    if (ReadStoredByteCode(stream, code)) {
      testing::ByteStream out;
      WriteStoredByteCode(out, code);
      testing::ByteStream back;
      back.OpenBody(out.WriteBody());
      CFormulaCode again;
      if (!ReadStoredByteCode(back, again) || again != code) std::abort();
    }
  } else {
    code = bytes;
  }
  if (code.empty()) return 0;
  CFormulaAddress cell{static_cast<uint16_t>(mode % 6), static_cast<uint8_t>((mode >> 3) % 4)};
  CFormulaRecord* record = range.Registry().FindOrCreateFormula(cell);
  record->SetByteCode(code);
  range.Registry().IndexFormula(*record);
  EvaluateAndRecalculate(range.Registry(), *record);
  std::string text;
  for (CFormulaRecord* formula : range.Registry().Formulas()) range.GetCellFormulaText(formula->Address(), text);
  range.RecalculateTable();
  table.Resize(8, 4);
  range.Registry().AdjustForTableEdit(TableEditKind::kInsertRows, 1, 2);
  table.Resize(8, 3);
  range.Registry().AdjustForTableEdit(TableEditKind::kDeleteColumns, 0, 1);
  for (CFormulaRecord* formula : range.Registry().Formulas()) range.GetCellFormulaText(formula->Address(), text);
  return 0;
}
