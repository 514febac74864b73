/*
 * Finds and rewrites the cell references inside a formula's byte code. A single recursive walk,
 * WalkReferences, decodes instructions and call arguments and hands each reference to a
 * CReferenceWalker; the public functions differ mainly in the walker they pass. Collecting and
 * searching leave the code as it is, while rechecking and adjusting store each reference back at
 * its own offset. When rows or columns are inserted or deleted, AxisEdit works out the new value
 * of a part, separately for each axis.
 */
#include "table/FormulaReferences.h"

#include <algorithm>

#include "table/FormulaTable.h"

namespace scx {
namespace {

// Receives decoded copies of the references. A walker may change them, but a change reaches the
// byte code only when the walk was started with write set.
class CReferenceWalker {
 public:
  virtual ~CReferenceWalker() = default;
  // A reference instruction, or a single-cell argument.
  virtual void Reference(CFormulaReference& ref, bool inArgument) = 0;
  // Both corners come in one call because a deletion may have to treat them together, as
  // AxisEdit::AdjustRange does.
  virtual void Range(CFormulaReference& first, CFormulaReference& second) = 0;
};

// Walks the instructions; with write set, every reference is stored back.
bool WalkReferences(uint8_t* data, size_t start, size_t end, CReferenceWalker& walker, bool write, unsigned depth) {
  CByteCodeCursor cursor(data, start, end);
  while (!cursor.AtEnd()) {
    CFormulaInstruction instruction;
    // Unreadable code ends the walk. What the walker has already been given, or what has been
    // stored back, stays as it is.
    if (!ReadFormulaInstruction(cursor, instruction)) return false;
    if (instruction.op == formula_op::kCellRef) {
      walker.Reference(instruction.ref, false);
      // Offsets count from data, not from start, which is why nested expressions are walked with
      // the same data pointer.
      if (write) StoreFormulaReference(data + instruction.refOffset, instruction.ref);
      continue;
    }
    if (instruction.op != formula_op::kCall) continue;
    for (uint16_t i = 0; i < instruction.argumentCount; ++i) {
      CFormulaNode node;
      // The arguments follow the call in the same stream. Each must be read, even one without a
      // reference, or the cursor would take an argument for the next instruction.
      if (!ReadFormulaNode(cursor, node)) return false;
      switch (node.kind) {
        case FormulaArgKind::kCellRef:
          walker.Reference(node.first, true);
          if (write) StoreFormulaReference(data + node.firstOffset, node.first);
          break;
        case FormulaArgKind::kRange:
          walker.Range(node.first, node.second);
          if (write) {
            StoreFormulaReference(data + node.firstOffset, node.first);
            StoreFormulaReference(data + node.secondOffset, node.second);
          }
          break;
        case FormulaArgKind::kExpression:
          // The outermost code has depth 0. The limit bounds the recursion, whatever nesting the
          // byte code claims.
          if (depth + 1 > kMaxFormulaNesting) return false;
          if (!WalkReferences(data, node.nestedStart, node.nestedEnd, walker, write, depth + 1)) return false;
          break;
        default:
          break;
      }
    }
  }
  return true;
}

// The const_cast serves only to share the walk: with write false, WalkReferences stores nothing
// through the pointer.
bool WalkReadOnly(const CFormulaCode& code, size_t start, size_t end, CReferenceWalker& walker) {
  return WalkReferences(const_cast<uint8_t*>(code.data()), start, end, walker, false, 0);
}

// The base must be the cell that holds the formula, since relative parts are counted from it.
CFormulaAddress Resolve(const CFormulaReference& ref, CFormulaAddress base) {
  return {ref.row.ResolveRow(base.row), ref.column.ResolveColumn(base.column)};
}

// Only the flag changes. The value stays, so a later recheck can resolve the part again and lift
// the mark.
void SetInvalid(CFormulaRefPart& part, bool invalid) {
  part.flags = invalid ? (part.flags | CFormulaRefPart::kInvalid) : (part.flags & ~CFormulaRefPart::kInvalid);
}

}  // namespace

// Adds to what the lists already hold and does not remove duplicates. On false they contain what
// was found before the walk stopped.
bool CollectReferencedCells(const CFormulaCode& code, size_t start, size_t end, CFormulaAddress formulaCell,
                            CReferencedCells& out) {
  struct Collector : CReferenceWalker {
    CFormulaAddress base;
    CReferencedCells* out;
    void Reference(CFormulaReference& ref, bool inArgument) override {
      // Only arguments are dropped when invalid; a reference instruction is reported even then.
      if (inArgument && ref.IsInvalid()) return;
      out->cells.push_back(Resolve(ref, base));
    }
    void Range(CFormulaReference& first, CFormulaReference& second) override {
      if (first.IsInvalid() || second.IsInvalid()) return;
      CFormulaAddress a = Resolve(first, base);
      CFormulaAddress b = Resolve(second, base);
      // Corners may be stored in any order, so they are sorted by axis: (5, 1) and (2, 3) become
      // (2, 1) to (5, 3).
      out->ranges.push_back({{std::min(a.row, b.row), std::min(a.column, b.column)},
                             {std::max(a.row, b.row), std::max(a.column, b.column)}});
    }
  } collector;
  collector.base = formulaCell;
  collector.out = &out;
  return WalkReadOnly(code, start, end, collector);
}

bool HasInvalidReference(const CFormulaCode& code, size_t start, size_t end) {
  struct Finder : CReferenceWalker {
    bool found = false;
    void Reference(CFormulaReference& ref, bool) override { found = found || ref.IsInvalid(); }
    void Range(CFormulaReference& first, CFormulaReference& second) override {
      found = found || first.IsInvalid() || second.IsInvalid();
    }
  } finder;
  // The result of the walk is not used, so for code that stops being readable the answer covers
  // the part before that point.
  WalkReadOnly(code, start, end, finder);
  return finder.found;
}

bool RecheckFormulaReferences(CFormulaCode& code, size_t start, size_t end, CFormulaAddress formulaCell, uint16_t rows,
                              uint8_t columns) {
  struct Marker : CReferenceWalker {
    CFormulaAddress base;
    uint16_t rows;
    uint8_t columns;
    bool changed = false;
    void Mark(CFormulaReference& ref) {
      CFormulaAddress at = Resolve(ref, base);
      // The limits are counts, not last indexes: with 10 rows, row 9 is inside and row 10 is
      // outside. One axis out of bounds marks both parts, and a reference that is back inside
      // loses both marks.
      bool outside = at.row >= rows || at.column >= columns;
      SetInvalid(ref.row, outside);
      SetInvalid(ref.column, outside);
      // Set for each reference visited, even when its marks come out the same as before.
      changed = true;
    }
    void Reference(CFormulaReference& ref, bool) override { Mark(ref); }
    void Range(CFormulaReference& first, CFormulaReference& second) override {
      Mark(first);
      Mark(second);
    }
  } marker;
  marker.base = formulaCell;
  marker.rows = rows;
  marker.columns = columns;
  WalkReferences(code.data(), start, end, marker, true, 0);
  return marker.changed;
}

namespace {

// The rules for one axis (rows or columns) of an edit.
struct AxisEdit {
  // The edited block runs from first up to, but not including, first + count.
  uint16_t first;
  uint16_t count;
  bool isDelete;
  uint16_t last;     // the table's last index after the edit
  uint16_t current;  // the formula cell's index after the edit

  // Undoes the edit for the formula's own index, as relative parts were encoded against the old
  // one. With first 3 and count 2, an index of 5 was 7 before a deletion and 3 before an
  // insertion. The formula cell is taken to lie outside an inserted block.
  uint16_t Before() const {
    if (current < first) return current;
    return static_cast<uint16_t>(isDelete ? current + count : current - count);
  }
  // The sum is made in 32 bits so that a block near the top of the 16-bit range does not wrap.
  bool Inside(uint32_t t) const { return t >= first && t < static_cast<uint32_t>(first) + count; }
  // The index a part names, as it was before the edit.
  uint16_t Target(const CFormulaRefPart& part, bool column) const {
    if (part.IsAbsolute()) return part.value;
    if (column) return part.ResolveColumn(static_cast<uint8_t>(Before()));
    return part.ResolveRow(Before());
  }
  bool Adjust(CFormulaRefPart& part, bool column) const {
    // An absolute part keeps its index through the edit and is only marked when that index lies
    // past the end of the table.
    if (part.IsAbsolute()) {
      if (part.value > last) {
        SetInvalid(part, true);
        return true;
      }
      return false;
    }
    if (part.IsInvalid()) return false;
    uint16_t f = Before();
    uint16_t t = Target(part, column);
    if (!isDelete) {
      // The distance changes only when the insertion falls between formula and target. With the
      // formula in row 2 naming row 6, inserting 3 rows at row 4 turns the distance from 4 into 7,
      // and the target is now row 9.
      if ((f < first) != (t < first)) {
        part.value = static_cast<uint16_t>(part.value + count);
        return true;
      }
      return false;
    }
    if (Inside(t)) {
      SetInvalid(part, true);
      return true;
    }
    uint32_t after = static_cast<uint32_t>(first) + count;
    // Here the whole deleted block lies between the two. With the formula in row 2 naming row 9,
    // deleting rows 4 to 6 cuts the distance from 7 to 4, and the target is now row 6.
    if ((f < first && t >= after) || (t < first && f >= after)) {
      part.value = static_cast<uint16_t>(part.value - count);
      return true;
    }
    return false;
  }
  // A deleted range corner is moved to the edge of the deleted block.
  void Reencode(CFormulaRefPart& part, uint16_t target) const {
    if (part.IsAbsolute()) {
      part.value = target;
    } else {
      // Both target and current are indexes after the edit, so Before() must not be used here. The
      // invalid flag is carried over, as the fresh part replaces the other flags.
      CFormulaRefPart fresh = CFormulaRefPart::Encode(target, current, false);
      part.value = fresh.value;
      part.flags = static_cast<uint8_t>((part.flags & CFormulaRefPart::kInvalid) | fresh.flags);
    }
  }
  // A deletion that takes one corner shrinks the range instead of invalidating it. For relative
  // corners at rows 3 and 8, deleting rows 2 to 4 gives 2 to 5, and deleting rows 7 to 9 gives 3
  // to 6. Only losing both corners marks both invalid.
  bool AdjustRange(CFormulaRefPart& a, CFormulaRefPart& b, bool column) const {
    if (!isDelete || a.IsInvalid() || b.IsInvalid()) return AdjustBoth(a, b, column);
    bool aInside = Inside(Target(a, column));
    bool bInside = Inside(Target(b, column));
    if (aInside && bInside) {
      SetInvalid(a, true);
      SetInvalid(b, true);
      return true;
    }
    if (aInside) {
      Adjust(b, column);
      Reencode(a, first);
      return true;
    }
    if (bInside) {
      Adjust(a, column);
      // No index lies before a block that starts at 0, and first - 1 would wrap to 65535.
      if (first == 0) {
        SetInvalid(b, true);
      } else {
        Reencode(b, static_cast<uint16_t>(first - 1));
      }
      return true;
    }
    return AdjustBoth(a, b, column);
  }
  bool AdjustBoth(CFormulaRefPart& a, CFormulaRefPart& b, bool column) const {
    // Both calls are made before the results are combined; joined directly by ||, a change to a
    // would skip b.
    bool changedA = Adjust(a, column);
    bool changedB = Adjust(b, column);
    return changedA || changedB;
  }
};

}  // namespace

// The formula's address and the table's size must be those after the edit, because AxisEdit works
// back from them to the old positions.
bool AdjustFormulaReferences(CFormulaCode& code, size_t start, size_t end, CFormulaAddress formulaCell,
                             const CRowColumnEdit& edit) {
  struct Adjuster : CReferenceWalker {
    bool rows = false;
    bool columns = false;
    AxisEdit rowEdit{};
    AxisEdit columnEdit{};
    bool changed = false;
    void Reference(CFormulaReference& ref, bool) override {
      if (rows) changed |= rowEdit.Adjust(ref.row, false);
      if (columns) changed |= columnEdit.Adjust(ref.column, true);
    }
    void Range(CFormulaReference& first, CFormulaReference& second) override {
      if (rows) changed |= rowEdit.AdjustRange(first.row, second.row, false);
      if (columns) changed |= columnEdit.AdjustRange(first.column, second.column, true);
    }
  } adjuster;
  // Without a table the limits are the highest 16-bit row and 8-bit column, so no absolute row is
  // marked as past the end.
  uint16_t lastRow = edit.table ? edit.table->GetLastRow() : 0xFFFF;
  uint16_t lastColumn = edit.table ? edit.table->GetLastColumn() : 0xFF;
  // A count of 0 leaves that axis alone entirely, including the check of absolute parts against
  // the last index.
  adjuster.rows = edit.rowCount > 0;
  adjuster.columns = edit.columnCount > 0;
  adjuster.rowEdit = {edit.firstRow, edit.rowCount, edit.isDelete, lastRow, formulaCell.row};
  adjuster.columnEdit = {edit.firstColumn, edit.columnCount, edit.isDelete, lastColumn, formulaCell.column};
  WalkReferences(code.data(), start, end, adjuster, true, 0);
  return adjuster.changed;
}

}  // namespace scx
