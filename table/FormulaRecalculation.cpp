/*
 * Re-evaluates formulas by a topological sort over the graph of which formula names which. The
 * graph is built first from the registry's direct dependents; EvaluateInOrder then counts what
 * each formula still waits for and evaluates those that wait for nothing. The state of a pass
 * lives in each record's scratch, where a fresh stamp sets it apart from what an earlier pass
 * left. EvaluateEntered does the evaluating and renews the known-clean mark, which a formula can
 * earn only after the formulas it names have it.
 */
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

// Reading order, by row and then by column: row 1 column 5 comes before row 2 column 0. It settles
// the order among formulas that do not wait for each other.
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
  // Byte code that cannot be walked to its end gives no full list of references, so the record is
  // not judged clean.
  if (!CollectReferencedCells(code, 2, FormulaCodeEnd(code), record.Address(), named)) return false;
  auto fine = [&](const CCellData* cell) {
    if (!cell || !cell->IsFormula()) return true;
    auto* other = static_cast<const CFormulaRecord*>(cell);
    // A record that names itself is on a cycle, so its own mark is not asked.
    return other != &record && other->KnownClean();
  };
  for (CFormulaAddress at : named.cells) {
    if (!fine(registry.FindCell(at))) return false;
  }
  bool clean = true;
  for (auto& [first, last] : named.ranges) {
    // The visit goes on after a bad cell, so the result is carried along; once it is false, fine
    // is no longer called.
    registry.ForEachCellIn(first, last, [&](const CCellData& cell) { clean = clean && fine(&cell); });
  }
  return clean;
}

// Evaluates one formula as if it had just been entered.
int32_t EvaluateEntered(CFormulaRegistry& registry, CFormulaRecord& record) {
  // With the mark still set, EvaluateFormulaRecord would answer 1.0 without running the byte code.
  record.SetInvalidMark(false);
  CFormulaVisitSet visits;
  // The record counts as being evaluated from here on, so that a reference leading back to it can
  // be recognised as circular.
  visits.Add(record);
  int32_t status = formula_status::kFailed;
  CObjRef result = EvaluateFormulaRecord(visits, registry, record, status);
  record.SetValue(std::move(result));
  record.SetStatusFlags(status);
  visits.Remove(record);
  record.SetKnownClean(JudgeClean(registry, record));
  return status;
}

// CollectDependents and EvaluateInOrder each take their own number, so records stamped while
// collecting do not count as part of the evaluation.
uint32_t NextStamp() {
  static uint32_t stamp = 0;
  return ++stamp;
}

// Formulas and, for each, the formulas that name it directly.
struct DependencyGraph {
  // The dependents of nodes[i] are edges[begin[i]] up to, but not including, edges[begin[i + 1]].
  // Three nodes with 2, 0 and 1 dependents give begin 0, 2, 2, 3.
  std::vector<CFormulaRecord*> nodes;
  std::vector<uint32_t> begin{0};
  std::vector<CFormulaRecord*> edges;

  // Must be called once per node, in the order of nodes and also with an empty list, or begin no
  // longer lines up with nodes.
  void AddEdges(const std::vector<CFormulaRecord*>& direct) {
    edges.insert(edges.end(), direct.begin(), direct.end());
    begin.push_back(static_cast<uint32_t>(edges.size()));
  }
};

// Every formula that depends on the cell, directly or not (the cell itself
// when it depends on itself), each with its direct dependents.
DependencyGraph CollectDependents(CFormulaRegistry& registry, const CCellData& changed) {
  uint32_t stamp = NextStamp();
  DependencyGraph graph;
  std::vector<CFormulaRecord*> direct;
  registry.DirectDependents(changed, direct);
  // The node list doubles as the work queue: the first round takes in the dependents of the
  // changed cell, each later round those of nodes[next - 1]. The stamp admits a formula once, so a
  // cycle ends too. The changed cell is not stamped beforehand, which lets it enter the list when
  // it is reached.
  for (size_t next = 0;; ++next) {
    for (CFormulaRecord* record : direct) {
      if (record->scratch.stamp == stamp) continue;
      record->scratch.stamp = stamp;
      graph.nodes.push_back(record);
    }
    if (next == graph.nodes.size()) break;
    direct.clear();
    registry.DirectDependents(*graph.nodes[next], direct);
    graph.AddEdges(direct);
  }
  return graph;
}

// Takes the formulas as given and adds none. Each should be listed once, because a record's
// scratch holds a single index.
DependencyGraph GraphOf(CFormulaRegistry& registry, std::vector<CFormulaRecord*> formulas) {
  DependencyGraph graph;
  graph.nodes = std::move(formulas);
  std::vector<CFormulaRecord*> direct;
  for (CFormulaRecord* record : graph.nodes) {
    direct.clear();
    registry.DirectDependents(*record, direct);
    graph.AddEdges(direct);
  }
  return graph;
}

// Evaluates the graph's formulas, each after those of them it names; one
// already evaluated is left out.
int32_t EvaluateInOrder(CFormulaRegistry& registry, const DependencyGraph& graph,
                        const CFormulaRecord* evaluated = nullptr) {
  uint32_t stamp = NextStamp();
  size_t count = 0;
  for (uint32_t i = 0; i < graph.nodes.size(); ++i) {
    CFormulaRecord* record = graph.nodes[i];
    // The skipped record keeps an older stamp, so the stamp tests below pass over it and no
    // dependent waits for it.
    if (record == evaluated) continue;
    // Their reference checks walk again until each is judged anew.
    record->SetKnownClean(false);
    record->scratch = {stamp, 0, i, false};
    ++count;
  }
  auto dependents = [&](const CFormulaRecord* record) {
    uint32_t i = record->scratch.index;
    return std::pair(graph.edges.begin() + graph.begin[i], graph.edges.begin() + graph.begin[i + 1]);
  };
  for (CFormulaRecord* record : graph.nodes) {
    if (record->scratch.stamp != stamp) continue;
    for (auto [it, end] = dependents(record); it != end; ++it) {
      if ((*it)->scratch.stamp == stamp) ++(*it)->scratch.waiting;
    }
  }
  // A priority queue hands out its largest element, so the comparison is reversed to get the first
  // formula in reading order.
  auto later = [](CFormulaRecord* a, CFormulaRecord* b) { return ReadsBefore(b, a); };
  std::priority_queue<CFormulaRecord*, std::vector<CFormulaRecord*>, decltype(later)> ready(later);
  for (CFormulaRecord* record : graph.nodes) {
    if (record->scratch.stamp == stamp && record->scratch.waiting == 0) ready.push(record);
  }
  size_t done = 0;
  while (!ready.empty()) {
    CFormulaRecord* record = ready.top();
    ready.pop();
    EvaluateEntered(registry, *record);
    record->scratch.done = true;
    ++done;
    for (auto [it, end] = dependents(record); it != end; ++it) {
      CFormulaRecord* dependent = *it;
      // A formula that names two others starts with waiting at 2 and is pushed when the second of
      // them is done. One that names itself also waits for itself and never reaches 0.
      if (dependent->scratch.stamp == stamp && !dependent->scratch.done && --dependent->scratch.waiting == 0)
        ready.push(dependent);
    }
  }
  if (done == count) return formula_status::kDone;
  // What is left lies on a cycle or after one.
  std::vector<CFormulaRecord*> left;
  for (CFormulaRecord* record : graph.nodes) {
    if (record->scratch.stamp == stamp && !record->scratch.done) left.push_back(record);
  }
  std::sort(left.begin(), left.end(), ReadsBefore);
  for (CFormulaRecord* record : left) {
    // The formulas after the one that stops the loop keep their stored values, and their
    // known-clean marks stay off.
    if (EvaluateEntered(registry, *record) == formula_status::kCircular) return formula_status::kCircular;
  }
  return formula_status::kDone;
}

}  // namespace

int32_t EvaluateAndRecalculate(CFormulaRegistry& registry, CFormulaRecord& record) {
  DependencyGraph graph = CollectDependents(registry, record);
  // These marks must go before the record is evaluated, since its new content may close a cycle.
  // If B names A and A is now changed to name B, an old mark on B would let JudgeClean pass A.
  for (CFormulaRecord* dependent : graph.nodes) dependent->SetKnownClean(false);
  record.SetKnownClean(false);
  int32_t status = EvaluateEntered(registry, record);
  // The record may be among its own dependents; passing it here keeps it from being evaluated
  // twice. The status of the dependents is dropped, as the caller asks about the record.
  if (!graph.nodes.empty()) EvaluateInOrder(registry, graph, &record);
  return status;
}

// The changed cell need not be a formula. Its new content must already be in place, as only its
// dependents are evaluated, and itself only when it is one of them.
int32_t RecalculateDependents(CFormulaRegistry& registry, const CCellData& changed) {
  DependencyGraph graph = CollectDependents(registry, changed);
  if (graph.nodes.empty()) return formula_status::kDone;
  return EvaluateInOrder(registry, graph);
}

int32_t RecalculateTable(CFormulaRegistry& registry) {
  return EvaluateInOrder(registry, GraphOf(registry, registry.Formulas()));
}

}  // namespace scx
