// The stack machine that runs a formula's byte code, its six functions,
// and the reference check that finds circular references.
#ifndef SCX_TABLE_FORMULAEVALUATOR_H
#define SCX_TABLE_FORMULAEVALUATOR_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/HandleTable.h"
#include "table/CellValue.h"
#include "table/FormulaByteCode.h"

namespace scx {

class CCellData;
class CFormulaRecord;
class CFormulaRegistry;

// The formulas being evaluated, by handle; a removed entry is 0 and reused.
class CFormulaVisitSet {
 public:
  // 1 added, 2 already present.
  int Add(const CCellData& record);
  bool Contains(const CCellData& record) const;
  void Remove(const CCellData& record);

 private:
  std::vector<platform::Handle32> entries_;
};

// Runs the instructions from start to end of the record's byte code.
CObjRef EvaluateFormula(CFormulaVisitSet& visits, CFormulaRegistry& registry,
                                            CFormulaRecord& record, int32_t& status, size_t start, size_t end);
// A record marked invalid gives 1.0 and status 1; one without byte code
// none and 0.
CObjRef EvaluateFormulaRecord(CFormulaVisitSet& visits, CFormulaRegistry& registry,
                                                  CFormulaRecord& record, int32_t& status);
int32_t GetCellValueForFormula(CFormulaVisitSet& visits, CFormulaRegistry& registry, CFormulaAddress address,
                               double& out);
// 0 fine, 1 circular, 2 a named formula has no byte code or an argument
// could not be read.
int CheckFormulaReferences(CFormulaVisitSet& visits, CFormulaRegistry& registry, const CFormulaRecord& record,
                           size_t start, size_t end);
int CheckReferencedCell(CFormulaVisitSet& visits, CFormulaRegistry& registry, CFormulaAddress address);

}  // namespace scx

#endif
