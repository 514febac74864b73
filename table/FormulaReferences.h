// Walks over the cell references of byte code: finding the cells a formula
// names, testing and re-marking their invalid bits, and adjusting them for
// a row or column edit. Calls nest only so deep; a walk that meets deeper
// nesting, a cut-short argument or an unknown opcode stops there.
#ifndef SCX_TABLE_FORMULAREFERENCES_H
#define SCX_TABLE_FORMULAREFERENCES_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/HandleTable.h"
#include "table/FormulaByteCode.h"

namespace scx {

class CFormulaTable;

// How deep calls may nest inside arguments.
inline constexpr unsigned kMaxFormulaNesting = 128;

// Every cell the byte code names, resolved against the formula's cell:
// single cells and ranges as their two corners (ordered).
struct CReferencedCells {
  std::vector<CFormulaAddress> cells;
  std::vector<std::pair<CFormulaAddress, CFormulaAddress>> ranges;
};
// False when an argument could not be read.
bool CollectReferencedCells(const CFormulaCode& code, size_t start, size_t end, CFormulaAddress formulaCell,
                            CReferencedCells& out);
bool HasInvalidReference(const CFormulaCode& code, size_t start, size_t end);
// Re-marks every reference from the formula's cell: valid inside a table
// of the given size, invalid outside it. True when any part was written.
bool RecheckFormulaReferences(CFormulaCode& code, size_t start, size_t end, CFormulaAddress formulaCell, uint16_t rows,
                              uint8_t columns);

// A row or column edit of a table, as the formulas see it.
struct CRowColumnEdit {
  uint16_t firstRow = 0;
  uint16_t rowCount = 0;
  uint8_t firstColumn = 0;
  uint8_t columnCount = 0;
  bool isDelete = false;
  const CFormulaTable* table = nullptr;
  // Handles of the formulas the edit changed.
  std::vector<platform::Handle32> changed;
};
// Adjusts every reference of a formula now at formulaCell (its place after
// the edit); true when any changed.
bool AdjustFormulaReferences(CFormulaCode& code, size_t start, size_t end, CFormulaAddress formulaCell,
                             const CRowColumnEdit& edit);

}  // namespace scx

#endif
