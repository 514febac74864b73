/*
 * Turns zero-based row and column numbers into A1-style text; the column and row formatters return
 * the position of their closing zero, so an address is made by starting the row there, over that
 * zero.
 */
#include "table/CellNames.h"

#include "core/containers/ByteBuffer.h"

namespace scx {
namespace {

constexpr uint16_t kAbsoluteColumn = 0x1 | 0x4;
constexpr uint16_t kAbsoluteRow = 0x2 | 0x8;

// The column's letters, without a zero; the count written.
size_t ColumnLetters(uint8_t column, char* out) {
  if (column < 26) {
    out[0] = static_cast<char>('A' + column);
    return 1;
  }
  // The quotient is at least 1 here, so 64 makes 1 an A: column 27 gives AB, and 255 gives 9 and
  // 21, so IV.
  out[0] = static_cast<char>(64 + column / 26);
  out[1] = static_cast<char>(65 + column % 26);
  return 2;
}

}  // namespace

char* FormatColumnName(uint8_t column, char* out, uint16_t flags) {
  char* at = out;
  if (flags & kAbsoluteColumn) *at++ = '$';
  at += ColumnLetters(column, at);
  *at = 0;
  return at;
}

char* FormatRowName(uint16_t row, char* out, uint16_t flags) {
  char* at = out;
  if (flags & kAbsoluteRow) *at++ = '$';
  char digits[6];
  size_t n = 0;
  uint32_t value = uint32_t{row} + 1;
  // Digits come lowest first and are copied back in reverse.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  while (n) *at++ = digits[--n];
  *at = 0;
  return at;
}

char* FormatCellAddress(uint16_t row, uint8_t column, char* out, uint16_t flags) {
  FormatRowName(row, FormatColumnName(column, out, flags), flags);
  return out;
}

bool AppendColumnName(uint8_t column, CByteBuffer& buffer) {
  char letters[3];
  const size_t n = ColumnLetters(column, letters);
  letters[n] = 0;
  return buffer.Append(letters, static_cast<uint32_t>(n + 1));
}

}  // namespace scx
