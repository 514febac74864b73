#include "table/CellRange.h"

#include "core/object/ObjectStream.h"

namespace scx {
namespace {

void WriteAddress(CObjectStream& stream, const CCellAddress& address) {
  stream.WriteRef(address.table);
  stream.WriteU16(address.row);
  stream.WriteU16(address.column);
  stream.WriteU16(address.tracked ? 1 : 0);
  stream.WriteEndOfBlocks();
}

bool ReadAddress(CObjectStream& stream, CCellAddress& address) {
  uint16_t column = 0;
  uint16_t tracked = 0;
  if (!stream.ReadRef(address.table) || !stream.ReadU16(address.row) || !stream.ReadU16(column) ||
      !stream.ReadU16(tracked))
    return false;
  address.column = static_cast<uint8_t>(column);
  address.tracked = tracked != 0 && address.table;
  return stream.SkipExtensionBlocks();
}

}  // namespace

CCellRange::CCellRange(uint16_t firstRow, uint8_t firstColumn, uint16_t lastRow, uint8_t lastColumn) {
  SetCorners(firstRow, firstColumn, lastRow, lastColumn);
}

void CCellRange::SetCorners(uint16_t firstRow, uint8_t firstColumn, uint16_t lastRow, uint8_t lastColumn) {
  first_.row = firstRow;
  first_.column = firstColumn;
  last_.row = lastRow;
  last_.column = lastColumn;
}

CCellRange::~CCellRange() { SetTracked(false); }

void CCellRange::SetTracked(bool tracked) {
  first_.tracked = tracked && first_.table;
  last_.tracked = tracked && last_.table;
}

void CCellRange::AttachToTable(CObjectHandle* table) {
  first_.table = last_.table = table;
  SetTracked(!suspended_);
}

void CCellRange::Detach() {
  if (suspended_) return;
  SetTracked(false);
  suspended_ = true;
}

void CCellRange::Reattach() {
  if (!suspended_) return;
  suspended_ = false;
  SetTracked(true);
}

void CCellRange::Write(CObjectStream& stream) const {
  WriteAddress(stream, first_);
  WriteAddress(stream, last_);
  stream.WriteEndOfBlocks();
}

bool CCellRange::Read(CObjectStream& stream) {
  return ReadAddress(stream, first_) && ReadAddress(stream, last_) && stream.SkipExtensionBlocks();
}

bool CCellRange::Contains(uint16_t row, uint8_t column) const {
  return first_.row <= row && row <= last_.row && first_.column <= column && column <= last_.column;
}

bool CCellRange::SameCorners(const CCellRange& other) const {
  return first_.row == other.first_.row && first_.column == other.first_.column && last_.row == other.last_.row &&
         last_.column == other.last_.column;
}

}  // namespace scx
