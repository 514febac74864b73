/*
 * Keeps cell addresses and two-corner ranges naming the same cells while their table changes. A
 * tracked address puts its own pointer in the table's callback list, and a change then reaches
 * OnTableChange, which lets the change adjust the address. That pointer has to leave the list
 * before the address goes or names another table; assignment, SetTable and the destructors see to
 * this. A range does the same for both corners, and Detach suspends it until Reattach.
 */
#include "table/CellRange.h"

#include <algorithm>

#include "core/object/CallbackList.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "table/Table.h"
#include "table/TableChange.h"

namespace scx {
namespace {

CTable* LoadedTable(CObjectHandle* handle) { return handle ? dynamic_cast<CTable*>(handle->Current()) : nullptr; }

}  // namespace

CCellAddress& CCellAddress::operator=(const CCellAddress& other) {
  if (this == &other) return *this;
  const bool wasTracked = tracked;
  // Tracking belongs to the address object and is not taken from other. A change of table leaves
  // the old list first, and Track below then joins the new one; with the same table the
  // registration simply stays.
  if (other.table != table) Untrack();
  table = other.table;
  row = other.row;
  column = other.column;
  if (wasTracked) Track();
  return *this;
}

int CCellAddress::OnTableChange(void* user, void* change) {
  if (auto* address = static_cast<CCellAddress*>(user); address && change)
    static_cast<const CTableChange*>(change)->ApplyToAddress(*address);
  return 0;
}

// The flag is set only after the list has the address, so without a loaded table it stays
// untracked and a later call can try again.
void CCellAddress::Track() {
  if (tracked) return;
  CTable* owner = LoadedTable(table);
  CCallbackList* list = owner ? owner->AddressCallbacks() : nullptr;
  if (!list) return;
  list->Add(&CCellAddress::OnTableChange, this);
  callbacks_.Assign(list);
  tracked = true;
}

void CCellAddress::Untrack() {
  if (!tracked) return;
  if (auto* list = callbacks_.As<CCallbackList>()) list->Remove(&CCellAddress::OnTableChange, this);
  callbacks_ = CObjRef();
  tracked = false;
}

uint16_t CCellAddress::IsInTable() const {
  CTable* owner = CTable::Of(table);
  if (!owner || owner->GetRowCount() == 0 || owner->GetColumnCount() == 0) return 0;
  // With 5 columns the highest column accepted is 4. A count of 0 has returned above, since 0 - 1
  // would become 255 in a byte and let every column through.
  return row <= owner->GetLastRow() && column <= static_cast<uint8_t>(owner->GetColumnCount() - 1) ? 1 : 0;
}

void CCellAddress::Write(CObjectStream& stream) const {
  stream.WriteRef(table);
  stream.WriteU16(row);
  stream.WriteU16(column);
  stream.WriteU16(tracked ? 1 : 0);
  stream.WriteEndOfBlocks();
}

bool CCellAddress::Read(CObjectStream& stream) {
  // Must come before the table is overwritten: with the flag still set, Track would return early
  // and leave the address in the former table's list.
  Untrack();
  uint16_t storedColumn = 0;
  uint16_t storedTracked = 0;
  if (!stream.ReadRef(table) || !stream.ReadU16(row) || !stream.ReadU16(storedColumn) || !stream.ReadU16(storedTracked))
    return false;
  column = static_cast<uint8_t>(storedColumn);
  if (storedTracked && table) Track();
  return stream.SkipExtensionBlocks();
}

CCellRange::CCellRange(uint16_t firstRow, uint8_t firstColumn, uint16_t lastRow, uint8_t lastColumn) {
  SetCorners(firstRow, firstColumn, lastRow, lastColumn);
}

void CCellRange::SetCorners(uint16_t firstRow, uint8_t firstColumn, uint16_t lastRow, uint8_t lastColumn) {
  first_.row = firstRow;
  first_.column = firstColumn;
  last_.row = lastRow;
  last_.column = lastColumn;
}

void CCellRange::AssignCells(const CCellRange& other) {
  SetCorners(other.first_.row, other.first_.column, other.last_.row, other.last_.column);
}

void CCellRange::AttachToTable(CObjectHandle* table) {
  SetTable(table);
  // While suspended only the table is stored; Reattach registers the corners later.
  if (suspended_) return;
  first_.Track();
  last_.Track();
}

void CCellRange::SetTable(CObjectHandle* table) {
  // A corner already on this table keeps its registration, and Track in AttachToTable then adds no
  // second entry.
  if (first_.table != table) first_.Untrack();
  if (last_.table != table) last_.Untrack();
  first_.table = last_.table = table;
}

void CCellRange::Untrack() {
  first_.Untrack();
  last_.Untrack();
}

// The flag is set even when neither corner was tracked, so Reattach tries to register both in any
// case.
void CCellRange::Detach() {
  if (suspended_) return;
  Untrack();
  suspended_ = true;
}

void CCellRange::Reattach() {
  if (!suspended_) return;
  suspended_ = false;
  first_.Track();
  last_.Track();
}

// Corners (5, 1) and (2, 4) become (2, 1) and (5, 4). Only the numbers move; each corner keeps its
// table and registration.
void CCellRange::Normalise() {
  if (first_.row > last_.row) std::swap(first_.row, last_.row);
  if (first_.column > last_.column) std::swap(first_.column, last_.column);
}

void CCellRange::NormaliseInto(CCellRange& other) const {
  other.SetCorners(std::min(first_.row, last_.row), std::min(first_.column, last_.column),
                   std::max(first_.row, last_.row), std::max(first_.column, last_.column));
}

bool CCellRange::Contains(uint16_t row, uint8_t column) const {
  return first_.row <= row && row <= last_.row && first_.column <= column && column <= last_.column;
}

bool CCellRange::SameCorners(const CCellRange& other) const {
  return first_.row == other.first_.row && first_.column == other.first_.column && last_.row == other.last_.row &&
         last_.column == other.last_.column;
}

// Only the first corner's table is asked. In a table of 5 columns, 0 to 4 passes but 4 to 0 does
// not, so a reversed range needs Normalise first.
uint16_t CCellRange::SpansWholeRows() const {
  CTable* table = CTable::Of(first_.table);
  return table && first_.column == 0 && table->GetColumnCount() - last_.column == 1 ? 1 : 0;
}

uint16_t CCellRange::SpansWholeColumns() const {
  CTable* table = CTable::Of(first_.table);
  return table && first_.row == 0 && last_.row == table->GetLastRow() ? 1 : 0;
}

void CCellRange::Write(CObjectStream& stream) const {
  first_.Write(stream);
  last_.Write(stream);
  stream.WriteEndOfBlocks();
}

bool CCellRange::Read(CObjectStream& stream) {
  return first_.Read(stream) && last_.Read(stream) && stream.SkipExtensionBlocks();
}

}  // namespace scx
