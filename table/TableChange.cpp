/*
 * Shifts stored row and column numbers after a table edit. DeliverTo passes one change object
 * through the table's three lists, and the ApplyTo overrides work out the new number from the
 * edit's position and count. Column edits leave hints as they are, since a hint follows rows only.
 */
#include "table/TableChange.h"

#include "core/object/CallbackList.h"
#include "table/Table.h"
#include "table/TableHint.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Built on first use and kept until the program ends, so the reference stays valid after the
// constructor returns.
const CTextPosition& NoPosition() {
  static const CTextPosition none;
  return none;
}

}  // namespace

CTableChange::CTableChange(uint16_t at, uint16_t count, uint16_t inclusive)
    : CTextChange(NoPosition(), nullptr), position_(at), count_(count), inclusive_(inclusive) {}

// With p 3 and n 2, value 4 becomes 6, while 3 becomes 5 only if i is set.
uint16_t CTableChange::Inserted(uint16_t value, uint16_t p, uint16_t n, uint16_t i) {
  if (value >= p && (value != p || i)) return static_cast<uint16_t>(value + n);
  return value;
}

// With p 3 and n 2, value 5 becomes 3, and the deleted 4 also falls back to 3.
uint16_t CTableChange::Deleted(uint16_t value, uint16_t p, uint16_t n) {
  // Without this, p 0 and n 0 would wrap last to the 32-bit maximum and send every value to 0.
  if (n == 0) return value;
  const uint32_t last = uint32_t{p} + n - 1;
  if (value > last) return static_cast<uint16_t>(value - n);
  if (value > p) return p;
  return value;
}

void CTableChange::DeliverTo(CTable& table) const {
  CCallbackList* callbacks = table.AddressCallbacks();
  if (table.HintNotifiers().FirstHandle() || (callbacks && callbacks->Count() > 0)) {
    if (callbacks) callbacks->Fire(const_cast<CTableChange*>(this));
    table.HintNotifiers().Fire(*this);
  }
  if (table.UnsavedHintNotifiers().FirstHandle()) table.UnsavedHintNotifiers().Fire(*this);
}

void CRowsInserted::ApplyToAddress(CCellAddress& address) const {
  address.row = Inserted(address.row, Position(), Count(), Inclusive());
}

void CRowsInserted::ApplyToHint(CTableHint& hint) const {
  // The hint's row moves when it lies at or after p + (1 - i).
  const uint32_t from = uint32_t{Position()} + (Inclusive() ? 0 : 1);
  // The bound is 32 bits wide: p 65535, not inclusive, gives 65536, which no 16-bit row reaches.
  if (hint.FirstRow() >= from) hint.SetFirstRow(static_cast<uint16_t>(hint.FirstRow() + Count()));
}

void CRowsDeleted::ApplyToAddress(CCellAddress& address) const {
  address.row = Deleted(address.row, Position(), Count());
}

void CRowsDeleted::ApplyToHint(CTableHint& hint) const {
  hint.SetFirstRow(Deleted(hint.FirstRow(), Position(), Count()));
}

void CColumnsInserted::ApplyToAddress(CCellAddress& address) const {
  address.column = static_cast<uint8_t>(Inserted(address.column, Position(), Count(), Inclusive()));
}

void CColumnsDeleted::ApplyToAddress(CCellAddress& address) const {
  address.column = static_cast<uint8_t>(Deleted(address.column, Position(), Count()));
}

void CTableGone::ApplyToHint(CTableHint& hint) const { hint.ForgetTable(); }

}  // namespace scx
