#include "table/FormulaCellRange.h"

#include "table/FormulaCompiler.h"
#include "table/FormulaEvaluator.h"
#include "table/FormulaRecalculation.h"
#include "table/FormulaTable.h"
#include "table/FormulaText.h"

namespace scx {

std::unique_ptr<CFormulaCellRange> CFormulaCellRange::Create(const CFormulaTable& table) {
  if (table.SupportsFormulas() != 1) return nullptr;
  return std::make_unique<CFormulaCellRange>(table);
}

int32_t CFormulaCellRange::SetCellFormula(CFormulaAddress address, std::string_view text) {
  const CFormulaTable& table = registry_.Table();
  if (address.row >= table.GetRowCount() || address.column >= table.GetColumnCount()) return formula_status::kFailed;
  CFormulaCode code;
  int32_t status = CompileFormulaText(table, text, address, code);
  if (status != formula_status::kDone) return status;
  CFormulaRecord* record = registry_.FindOrCreateFormula(address);
  if (!record) return formula_status::kFailed;
  record->SetByteCode(std::move(code));
  record->SetInvalidMark(false);
  registry_.IndexFormula(*record);
  return EvaluateAndRecalculate(registry_, *record);
}

void CFormulaCellRange::SetCellNumber(CFormulaAddress address, double number) {
  const CFormulaTable& table = registry_.Table();
  if (address.row >= table.GetRowCount() || address.column >= table.GetColumnCount()) return;
  CCellData* before = registry_.FindCell(address);
  int32_t oldStatus = formula_status::kDone;
  double oldValue = before ? before->GetNumber(oldStatus, nullptr) : 0.0;
  CCellData* cell = registry_.SetCellNumber(address, number);
  if (!cell || cell->IsFormula()) return;
  int32_t newStatus = formula_status::kDone;
  double newValue = cell->GetNumber(newStatus, nullptr);
  // A cell without data before offered nothing to the formulas naming it,
  // so they are recalculated as for any change.
  if (before && oldValue == newValue && oldStatus == newStatus) return;
  RecalculateDependents(registry_, *cell);
}

uint16_t CFormulaCellRange::GetCellFormulaText(CFormulaAddress address, std::string& out) const {
  out.clear();
  CFormulaRecord* record = registry_.FindFormula(address);
  if (!record || !record->HasByteCode()) return 0;
  CFormulaVisitSet visits;
  if (record->CheckReferences(&visits) == formula_status::kFailed) return 0;
  out = WriteFormulaText(record->ByteCode(), address, registry_.Table());
  return 1;
}

int32_t CFormulaCellRange::RecalculateTable() { return scx::RecalculateTable(registry_); }

}  // namespace scx
