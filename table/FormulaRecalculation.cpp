#include "table/FormulaRecalculation.h"

#include <algorithm>
#include <queue>
#include <vector>

#include "table/CellData.h"
#include "table/FormulaEvaluator.h"
#include "table/FormulaReferences.h"
#include "table/FormulaRegistry.h"

namespace scx {
namespace {

bool ReadsBefore(const CFormulaRecord* a, const CFormulaRecord* b) {
  CFormulaAddress x = a->Address();
  CFormulaAddress y = b->Address();
  return x.row != y.row ? x.row < y.row : x.column < y.column;
}

// Whether a reference check from the record would find nothing, judged from
// the formulas it names, each already judged.
bool JudgeClean(CFormulaRegistry& registry, const CFormulaRecord& record) {
  if (!record.HasByteCode()) return false;
  CReferencedCells named;
  const CFormulaCode& code = record.ByteCode();
  if (!CollectReferencedCells(code, 2, FormulaCodeEnd(code), record.Address(), named)) return false;
  auto fine = [&](const CCellData* cell) {
    if (!cell || !cell->IsFormula()) return true;
    auto* other = static_cast<const CFormulaRecord*>(cell);
    return other != &record && other->KnownClean();
  };
  for (CFormulaAddress at : named.cells) {
    if (!fine(registry.FindCell(at))) return false;
  }
  bool clean = true;
  for (auto& [first, last] : named.ranges) {
    registry.ForEachCellIn(first, last, [&](const CCellData& cell) { clean = clean && fine(&cell); });
  }
  return clean;
}

// Evaluates one formula as if it had just been entered.
int32_t EvaluateEntered(CFormulaRegistry& registry, CFormulaRecord& record) {
  record.SetInvalidMark(false);
  CFormulaVisitSet visits;
  visits.Add(record);
  int32_t status = formula_status::kFailed;
  std::unique_ptr<CCellValue> result = EvaluateFormulaRecord(visits, registry, record, status);
  record.SetValue(std::move(result));
  record.SetStatusFlags(status);
  visits.Remove(record);
  record.SetKnownClean(JudgeClean(registry, record));
  return status;
}

uint32_t NextStamp() {
  static uint32_t stamp = 0;
  return ++stamp;
}

// Every formula that depends on the cell, directly or not (the cell itself
// when it depends on itself).
std::vector<CFormulaRecord*> CollectDependents(CFormulaRegistry& registry, const CCellData& changed) {
  uint32_t stamp = NextStamp();
  std::vector<CFormulaRecord*> found;
  std::vector<CFormulaRecord*> direct;
  registry.DirectDependents(changed, direct);
  for (size_t next = 0;; ++next) {
    for (CFormulaRecord* record : direct) {
      if (record->scratch.stamp == stamp) continue;
      record->scratch.stamp = stamp;
      found.push_back(record);
    }
    if (next == found.size()) break;
    direct.clear();
    registry.DirectDependents(*found[next], direct);
  }
  return found;
}

// Evaluates the formulas, each after those of them it names.
int32_t EvaluateInOrder(CFormulaRegistry& registry, std::vector<CFormulaRecord*> formulas) {
  uint32_t stamp = NextStamp();
  for (CFormulaRecord* record : formulas) {
    // Their reference checks walk again until each is judged anew.
    record->SetKnownClean(false);
    record->scratch = {stamp, 0, false};
  }
  std::vector<CFormulaRecord*> direct;
  for (CFormulaRecord* record : formulas) {
    direct.clear();
    registry.DirectDependents(*record, direct);
    for (CFormulaRecord* dependent : direct) {
      if (dependent->scratch.stamp == stamp) ++dependent->scratch.waiting;
    }
  }
  auto later = [](CFormulaRecord* a, CFormulaRecord* b) { return ReadsBefore(b, a); };
  std::priority_queue<CFormulaRecord*, std::vector<CFormulaRecord*>, decltype(later)> ready(later);
  for (CFormulaRecord* record : formulas) {
    if (record->scratch.waiting == 0) ready.push(record);
  }
  size_t done = 0;
  while (!ready.empty()) {
    CFormulaRecord* record = ready.top();
    ready.pop();
    EvaluateEntered(registry, *record);
    record->scratch.done = true;
    ++done;
    direct.clear();
    registry.DirectDependents(*record, direct);
    for (CFormulaRecord* dependent : direct) {
      if (dependent->scratch.stamp == stamp && !dependent->scratch.done && --dependent->scratch.waiting == 0)
        ready.push(dependent);
    }
  }
  if (done == formulas.size()) return formula_status::kDone;
  // What is left lies on a cycle or after one.
  std::vector<CFormulaRecord*> left;
  for (CFormulaRecord* record : formulas) {
    if (!record->scratch.done) left.push_back(record);
  }
  std::sort(left.begin(), left.end(), ReadsBefore);
  for (CFormulaRecord* record : left) {
    if (EvaluateEntered(registry, *record) == formula_status::kCircular) return formula_status::kCircular;
  }
  return formula_status::kDone;
}

}  // namespace

int32_t EvaluateAndRecalculate(CFormulaRegistry& registry, CFormulaRecord& record) {
  std::vector<CFormulaRecord*> dependents = CollectDependents(registry, record);
  for (CFormulaRecord* dependent : dependents) dependent->SetKnownClean(false);
  record.SetKnownClean(false);
  int32_t status = EvaluateEntered(registry, record);
  std::erase(dependents, &record);
  if (!dependents.empty()) EvaluateInOrder(registry, std::move(dependents));
  return status;
}

int32_t RecalculateDependents(CFormulaRegistry& registry, const CCellData& changed) {
  std::vector<CFormulaRecord*> dependents = CollectDependents(registry, changed);
  if (dependents.empty()) return formula_status::kDone;
  return EvaluateInOrder(registry, std::move(dependents));
}

int32_t RecalculateTable(CFormulaRegistry& registry) { return EvaluateInOrder(registry, registry.Formulas()); }

}  // namespace scx
