// Recalculation: after a cell changes, every formula that depends on it,
// directly or not, is evaluated once, in dependency order (a formula after
// every formula it names), each as if it had just been entered. Formulas
// on a cycle are left to the end, where the first to find its circular
// reference stops the recalculation with 2. Nothing recurses, so a long
// chain of formulas costs no stack.
#ifndef SCX_TABLE_FORMULARECALCULATION_H
#define SCX_TABLE_FORMULARECALCULATION_H

#include <cstdint>

namespace scx {

class CCellData;
class CFormulaRecord;
class CFormulaRegistry;

// Evaluates the record and stores its result and state, then recalculates
// its dependents. Answers the record's evaluation status.
int32_t EvaluateAndRecalculate(CFormulaRegistry& registry, CFormulaRecord& record);
// 1, or 2 when a circular reference stopped it.
int32_t RecalculateDependents(CFormulaRegistry& registry, const CCellData& changed);
// Every formula of the registry once, in dependency order.
int32_t RecalculateTable(CFormulaRegistry& registry);

}  // namespace scx

#endif
