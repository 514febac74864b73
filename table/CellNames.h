// Cell names in A1 form: columns A to Z, then AA to IV; rows from 1; a
// dollar sign before a part that is absolute. Bits 0 and 2 of the flags
// make the column absolute, bits 1 and 3 the row.
#ifndef SCX_TABLE_CELLNAMES_H
#define SCX_TABLE_CELLNAMES_H

#include <cstddef>
#include <cstdint>

namespace scx {

class CByteBuffer;

// Each writes its text and a zero byte; out needs room for 4 bytes (a
// column), 7 (a row) or 10 (an address).
char* FormatColumnName(uint8_t column, char* out, uint16_t flags);
char* FormatRowName(uint16_t row, char* out, uint16_t flags);
// The start of the text.
char* FormatCellAddress(uint16_t row, uint8_t column, char* out, uint16_t flags);
// The column's letters and a zero byte, appended; false when the buffer
// cannot grow.
bool AppendColumnName(uint8_t column, CByteBuffer& buffer);

}  // namespace scx

#endif
