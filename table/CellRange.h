// Cell addresses and ranges. An address names a cell of a table by row and
// column; a tracked one is registered with its table, which moves it when
// rows or columns are inserted or deleted, so that a reference, a
// selection or a marker keeps naming the same cell. A range is two corner
// addresses, kept in the order given.
#ifndef SCX_TABLE_CELLRANGE_H
#define SCX_TABLE_CELLRANGE_H

#include <cstdint>

#include "core/object/ObjRef.h"

namespace scx {

class CObjectHandle;
class CObjectStream;
class CTable;

class CCellAddress {
 public:
  CCellAddress() = default;
  CCellAddress(CObjectHandle* owner, uint16_t atRow, uint8_t atColumn) : table(owner), row(atRow), column(atColumn) {}
  // A copy names the same cell and is not tracked.
  CCellAddress(const CCellAddress& other) : table(other.table), row(other.row), column(other.column) {}
  CCellAddress& operator=(const CCellAddress& other);
  ~CCellAddress() { Untrack(); }

  // Registers with the table's callback list (a table that is loaded);
  // twice, or without a table, does nothing.
  void Track();
  void Untrack();
  bool IsTracked() const { return tracked; }
  // 0 without a table, or when either count is 0; else whether the
  // position lies inside the counts.
  uint16_t IsInTable() const;

  // Stored form: the table's reference, u16 row, u16 column (the low byte
  // is kept), u16 tracked, u16 0. A tracked address read with a table is
  // registered at once.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

  // Not counted: the table clears what follows it when it goes.
  CObjectHandle* table = nullptr;
  uint16_t row = 0;
  uint8_t column = 0;
  bool tracked = false;

 private:
  static int OnTableChange(void* user, void* change);
  // The list this address is registered in, held so that untracking works
  // after the table has gone.
  CObjRef callbacks_;
};

class CCellRange {
 public:
  CCellRange() = default;
  CCellRange(uint16_t firstRow, uint8_t firstColumn, uint16_t lastRow, uint8_t lastColumn);
  // Unregisters both corners from their table.
  ~CCellRange() { Untrack(); }
  CCellRange(const CCellRange&) = delete;
  CCellRange& operator=(const CCellRange&) = delete;

  void SetCorners(uint16_t firstRow, uint8_t firstColumn, uint16_t lastRow, uint8_t lastColumn);
  // Rows and columns of both corners; not tables, not tracking.
  void AssignCells(const CCellRange& other);
  // Stores the table in both corners and registers them with it.
  void AttachToTable(CObjectHandle* table);
  // The table in both corners, not tracked.
  void SetTable(CObjectHandle* table);
  void Untrack();
  // Suspends tracking once (a detached selection).
  void Detach();
  // Resumes tracking when suspended.
  void Reattach();
  bool IsSuspended() const { return suspended_; }
  // The smaller row and the smaller column first, each on its own.
  void Normalise();
  void NormaliseInto(CCellRange& other) const;
  // Both corners included, unsigned comparisons.
  bool Contains(uint16_t row, uint8_t column) const;
  bool SameCorners(const CCellRange& other) const;
  // With a table: from column 0 to its last column, or row 0 to its last
  // row; the corners as stored.
  uint16_t SpansWholeRows() const;
  uint16_t SpansWholeColumns() const;
  // Stored form: both corners, then u16 0.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  const CCellAddress& First() const { return first_; }
  const CCellAddress& Last() const { return last_; }
  CCellAddress& First() { return first_; }
  CCellAddress& Last() { return last_; }

 private:
  CCellAddress first_;
  CCellAddress last_;
  bool suspended_ = false;
};

}  // namespace scx

#endif
