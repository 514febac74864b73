#include "table/FormulaRecalculation.h"

#include <algorithm>
#include <queue>
#include <unordered_map>
#include <unordered_set>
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
  for (auto& [first, last] : named.ranges) {
    for (auto it = registry.GetRowLists().lower_bound(first.row);
         it != registry.GetRowLists().end() && it->first <= last.row; ++it) {
      const auto& cells = it->second->GetCells();
      for (auto cell = cells.lower_bound(first.column); cell != cells.end() && cell->first <= last.column; ++cell) {
        if (!fine(cell->second.get())) return false;
      }
    }
  }
  return true;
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

// Every formula that depends on the cell, directly or not (the cell itself
// when it depends on itself).
std::vector<CFormulaRecord*> CollectDependents(CFormulaRegistry& registry, CFormulaAddress changed) {
  std::vector<CFormulaRecord*> found;
  std::unordered_set<CFormulaRecord*> seen;
  std::vector<CFormulaAddress> work{changed};
  std::vector<CFormulaRecord*> direct;
  while (!work.empty()) {
    CFormulaAddress at = work.back();
    work.pop_back();
    direct.clear();
    registry.DirectDependents(at, direct);
    for (CFormulaRecord* record : direct) {
      if (!seen.insert(record).second) continue;
      found.push_back(record);
      work.push_back(record->Address());
    }
  }
  return found;
}

// Evaluates the formulas, each after those of them it names.
int32_t EvaluateInOrder(CFormulaRegistry& registry, std::vector<CFormulaRecord*> formulas) {
  // Their reference checks walk again until each is judged anew.
  for (CFormulaRecord* record : formulas) record->SetKnownClean(false);
  std::unordered_map<CFormulaRecord*, uint32_t> waiting;
  for (CFormulaRecord* record : formulas) waiting[record] = 0;
  std::unordered_map<CFormulaRecord*, std::vector<CFormulaRecord*>> next;
  std::vector<CFormulaRecord*> direct;
  for (CFormulaRecord* record : formulas) {
    direct.clear();
    registry.DirectDependents(record->Address(), direct);
    for (CFormulaRecord* dependent : direct) {
      auto it = waiting.find(dependent);
      if (it == waiting.end()) continue;
      ++it->second;
      next[record].push_back(dependent);
    }
  }
  auto later = [](CFormulaRecord* a, CFormulaRecord* b) { return ReadsBefore(b, a); };
  std::priority_queue<CFormulaRecord*, std::vector<CFormulaRecord*>, decltype(later)> ready(later);
  for (auto& [record, count] : waiting) {
    if (count == 0) ready.push(record);
  }
  std::unordered_set<CFormulaRecord*> done;
  while (!ready.empty()) {
    CFormulaRecord* record = ready.top();
    ready.pop();
    EvaluateEntered(registry, *record);
    done.insert(record);
    for (CFormulaRecord* dependent : next[record]) {
      if (--waiting[dependent] == 0) ready.push(dependent);
    }
  }
  if (done.size() == formulas.size()) return formula_status::kDone;
  // What is left lies on a cycle or after one.
  std::vector<CFormulaRecord*> left;
  for (CFormulaRecord* record : formulas) {
    if (!done.count(record)) left.push_back(record);
  }
  std::sort(left.begin(), left.end(), ReadsBefore);
  for (CFormulaRecord* record : left) {
    if (EvaluateEntered(registry, *record) == formula_status::kCircular) return formula_status::kCircular;
  }
  return formula_status::kDone;
}

}  // namespace

int32_t EvaluateAndRecalculate(CFormulaRegistry& registry, CFormulaRecord& record) {
  std::vector<CFormulaRecord*> dependents = CollectDependents(registry, record.Address());
  for (CFormulaRecord* dependent : dependents) dependent->SetKnownClean(false);
  record.SetKnownClean(false);
  int32_t status = EvaluateEntered(registry, record);
  std::erase(dependents, &record);
  if (!dependents.empty()) EvaluateInOrder(registry, std::move(dependents));
  return status;
}

int32_t RecalculateDependents(CFormulaRegistry& registry, const CCellData& changed) {
  std::vector<CFormulaRecord*> dependents = CollectDependents(registry, changed.Address());
  if (dependents.empty()) return formula_status::kDone;
  return EvaluateInOrder(registry, std::move(dependents));
}

int32_t RecalculateTable(CFormulaRegistry& registry) { return EvaluateInOrder(registry, registry.Formulas()); }

}  // namespace scx
