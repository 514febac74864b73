// The stored form of byte code, inside a formula record: the u16 length,
// then one element an instruction, each a u16 code and a u16 payload size
// before its payload, and a u16 2 at the end.
#ifndef SCX_TABLE_FORMULASTOREDFORM_H
#define SCX_TABLE_FORMULASTOREDFORM_H

#include "table/FormulaByteCode.h"

namespace scx {

class CObjectStream;

namespace formula_element {
inline constexpr uint16_t kEnd = 2;
inline constexpr uint16_t kCellRef = 20;
inline constexpr uint16_t kNumber = 21;
inline constexpr uint16_t kText = 22;
inline constexpr uint16_t kFirstCall = 23;  // + function id
inline constexpr uint16_t kRange = 29;
inline constexpr uint16_t kExpression = 30;
}  // namespace formula_element

void WriteStoredByteCode(CObjectStream& stream, const CFormulaCode& code);
// Reads the stored form into out, with the length it rebuilt. False when
// the form holds an element it does not know, a length that disagrees with
// what it holds, or is cut short: the formula then has no byte code.
bool ReadStoredByteCode(CObjectStream& stream, CFormulaCode& out);

}  // namespace scx

#endif
