// The change objects of row and column edits: one is handed to every
// tracked cell address (through the table's callback list) and to every
// table hint (through its notifier lists), and each kind says how an
// address and a hint's first row follow the edit.
#ifndef SCX_TABLE_TABLECHANGE_H
#define SCX_TABLE_TABLECHANGE_H

#include <cstdint>

#include "table/CellRange.h"
#include "text/TextChange.h"

namespace scx {

class CTable;
class CTableHint;

// A table change travels through the notifier lists as a text change that
// names no position.
class CTableChange : public CTextChange {
 public:
  // p: the row (or column) position of the edit; n: the count; inclusive:
  // whether the element at p itself moves.
  CTableChange(uint16_t at, uint16_t count, uint16_t inclusive);
  virtual void ApplyToAddress(CCellAddress&) const {}
  virtual void ApplyToHint(CTableHint&) const {}
  // First the tracked addresses, then the stored and the unsaved hints.
  void DeliverTo(CTable& table) const;

  uint16_t Position() const { return position_; }
  uint16_t Count() const { return count_; }
  uint16_t Inclusive() const { return inclusive_; }

 protected:
  // A table change moves no text position.
  int AdjustPosition(CTextPosition&) const override { return kOtherParagraph; }
  static uint16_t Inserted(uint16_t value, uint16_t p, uint16_t n, uint16_t i);
  static uint16_t Deleted(uint16_t value, uint16_t p, uint16_t n);

 private:
  uint16_t position_;
  uint16_t count_;
  uint16_t inclusive_;
};

class CRowsInserted : public CTableChange {
 public:
  using CTableChange::CTableChange;
  void ApplyToAddress(CCellAddress& address) const override;
  void ApplyToHint(CTableHint& hint) const override;
};

class CRowsDeleted : public CTableChange {
 public:
  CRowsDeleted(uint16_t at, uint16_t count) : CTableChange(at, count, 0) {}
  void ApplyToAddress(CCellAddress& address) const override;
  void ApplyToHint(CTableHint& hint) const override;
};

class CColumnsInserted : public CTableChange {
 public:
  using CTableChange::CTableChange;
  void ApplyToAddress(CCellAddress& address) const override;
};

class CColumnsDeleted : public CTableChange {
 public:
  CColumnsDeleted(uint16_t at, uint16_t count) : CTableChange(at, count, 0) {}
  void ApplyToAddress(CCellAddress& address) const override;
};

class CTableGone : public CTableChange {
 public:
  CTableGone() : CTableChange(0, 0, 0) {}
  void ApplyToHint(CTableHint& hint) const override;
};

}  // namespace scx

#endif
