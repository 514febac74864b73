// A range of table cells: two corner addresses (first and last), each with
// an uncounted table, a row, a column and a tracked flag. A tracked range
// is kept current by its table's row and column edits; for now tracking is
// the flag alone, the tables come with the formula engine.
#ifndef SCX_TABLE_CELLRANGE_H
#define SCX_TABLE_CELLRANGE_H

#include <cstdint>

namespace scx {

class CObjectHandle;
class CObjectStream;

struct CCellAddress {
  CObjectHandle* table = nullptr;
  uint16_t row = 0;
  uint8_t column = 0;
  bool tracked = false;
};

class CCellRange {
 public:
  CCellRange() = default;
  CCellRange(uint16_t firstRow, uint8_t firstColumn, uint16_t lastRow, uint8_t lastColumn);
  // Unregisters both corners from their table.
  ~CCellRange();
  CCellRange(const CCellRange&) = delete;
  CCellRange& operator=(const CCellRange&) = delete;

  void SetCorners(uint16_t firstRow, uint8_t firstColumn, uint16_t lastRow, uint8_t lastColumn);
  // Stores the table in both corners and registers them with it.
  void AttachToTable(CObjectHandle* table);
  // Suspends tracking once (a detached selection).
  void Detach();
  // Resumes tracking when suspended.
  void Reattach();
  bool IsSuspended() const { return suspended_; }
  // Both corners included, unsigned comparisons.
  bool Contains(uint16_t row, uint8_t column) const;
  bool SameCorners(const CCellRange& other) const;
  // Stored form: each corner as the table's reference, u16 row, u16
  // column, u16 tracked and u16 0; then u16 0. A corner read as tracked
  // with a table is tracked again.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  const CCellAddress& First() const { return first_; }
  const CCellAddress& Last() const { return last_; }

 private:
  void SetTracked(bool tracked);
  CCellAddress first_;
  CCellAddress last_;
  bool suspended_ = false;
};

}  // namespace scx

#endif
