// Compiled formulas: postfix byte code in a block that starts with its u16
// length L, then L bytes of instructions, little-endian. Every read of a
// block goes through a cursor bounded by L, so a block read from a file
// that lies about its contents ends a walk instead of running past it.
#ifndef SCX_TABLE_FORMULABYTECODE_H
#define SCX_TABLE_FORMULABYTECODE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scx {

// Opcodes; 5 exists only on the compiler's operator stack.
namespace formula_op {
inline constexpr uint8_t kCall = 4;
inline constexpr uint8_t kParen = 5;
inline constexpr uint8_t kNegate = 6;
inline constexpr uint8_t kAdd = 7;
inline constexpr uint8_t kSubtract = 8;
inline constexpr uint8_t kMultiply = 9;
inline constexpr uint8_t kDivide = 10;
inline constexpr uint8_t kEqual = 11;
inline constexpr uint8_t kLess = 12;
inline constexpr uint8_t kGreater = 13;
inline constexpr uint8_t kNotEqual = 14;
inline constexpr uint8_t kGreaterEqual = 15;
inline constexpr uint8_t kLessEqual = 16;
inline constexpr uint8_t kNot = 17;
inline constexpr uint8_t kAnd = 18;
inline constexpr uint8_t kOr = 19;
inline constexpr uint8_t kCellRef = 20;
inline constexpr uint8_t kNumber = 21;
}  // namespace formula_op

inline bool IsFormulaOperator(uint8_t op) { return op >= formula_op::kNegate && op <= formula_op::kOr; }

// Function ids, in the order of their names in the string table.
enum class FormulaFunction : uint8_t { kSum = 0, kIf = 1, kAvg = 2, kMax = 3, kMin = 4, kCount = 5 };
inline constexpr uint8_t kFormulaFunctionCount = 6;

// Kinds of a call's arguments.
enum class FormulaArgKind : uint8_t { kCellRef = 0, kRange = 1, kExpression = 2, kNumber = 3, kText = 4 };

// Statuses of compiling and evaluating.
namespace formula_status {
inline constexpr int32_t kInvalidOperand = -1;  // not a number nor a valid reference; or names one
inline constexpr int32_t kFailed = 0;           // no byte code, no value, or no memory
inline constexpr int32_t kDone = 1;             // a number
inline constexpr int32_t kCircular = 2;
inline constexpr int32_t kSyntax = 3;
inline constexpr int32_t kNotReference = 4;
inline constexpr int32_t kReference = 6;  // names a cell without data or holding a reference
inline constexpr int32_t kDivisionByZero = 7;
inline constexpr int32_t kCellText = 9;
inline constexpr int32_t kTextResult = 10;
}  // namespace formula_status

// One part of a cell reference. The row part is stored as u16 value, flag
// byte, zero byte; the column part as value byte, flag byte.
struct CFormulaRefPart {
  static constexpr uint8_t kAbsolute = 0x01;
  static constexpr uint8_t kForward = 0x02;  // relative, towards higher indexes
  static constexpr uint8_t kInvalid = 0x04;  // deleted, or outside the table
  uint16_t value = 0;
  uint8_t flags = 0;

  bool IsAbsolute() const { return flags & kAbsolute; }
  bool IsInvalid() const { return flags & kInvalid; }
  uint16_t ResolveRow(uint16_t base) const {
    if (flags & kAbsolute) return value;
    return static_cast<uint16_t>(flags & kForward ? base + value : base - value);
  }
  uint8_t ResolveColumn(uint8_t base) const {
    auto v = static_cast<uint8_t>(value);
    if (flags & kAbsolute) return v;
    return static_cast<uint8_t>(flags & kForward ? base + v : base - v);
  }
  // The relative (or, absolute, the plain) encoding of a target index.
  static CFormulaRefPart Encode(uint16_t target, uint16_t current, bool absolute);
  bool operator==(const CFormulaRefPart&) const = default;
};

struct CFormulaReference {
  static constexpr size_t kSize = 6;
  CFormulaRefPart row;
  CFormulaRefPart column;
  bool IsInvalid() const { return row.IsInvalid() || column.IsInvalid(); }
};

// A cell of a table, 0-based.
struct CFormulaAddress {
  uint16_t row = 0;
  uint8_t column = 0;
  bool operator==(const CFormulaAddress&) const = default;
};

// A block of byte code: u16 L, then the instructions. Empty: no byte code.
using CFormulaCode = std::vector<uint8_t>;

// The longest byte code a u16 length can name.
inline constexpr size_t kMaxFormulaCodeLength = 0xFFFF;

// Reads a block's instructions, never past the end given.
class CByteCodeCursor {
 public:
  CByteCodeCursor(const uint8_t* data, size_t position, size_t end) : data_(data), pos_(position), end_(end) {}
  size_t Position() const { return pos_; }
  size_t End() const { return end_; }
  bool AtEnd() const { return pos_ >= end_; }
  bool ReadU8(uint8_t& v);
  bool ReadU16(uint16_t& v);
  bool ReadDouble(double& v);
  bool ReadReference(CFormulaReference& ref);
  bool Skip(size_t n);

 private:
  const uint8_t* data_;
  size_t pos_;
  size_t end_;
};

// The instruction range of a block: from 2 to 2 + L, cut at the block's
// end when L says more than the block holds.
size_t FormulaCodeEnd(const CFormulaCode& code);
// True when the block's L names exactly the bytes it holds.
bool FormulaCodeIsWhole(const CFormulaCode& code);

// One argument of a call, as read from the byte code.
struct CFormulaNode {
  FormulaArgKind kind = FormulaArgKind::kNumber;
  size_t offset = 0;        // of the kind byte
  size_t firstOffset = 0;   // of the (first corner's) reference
  size_t secondOffset = 0;  // of a range's second corner
  CFormulaReference first;
  CFormulaReference second;
  double number = 0.0;
  size_t nestedStart = 0;  // a nested block's instructions
  size_t nestedEnd = 0;
  size_t textOffset = 0;
  uint16_t textLength = 0;
};

// Reads one argument; false when it is cut short or of an unknown kind.
bool ReadFormulaNode(CByteCodeCursor& cursor, CFormulaNode& node);

// One instruction's header. A call leaves the cursor at its arguments.
struct CFormulaInstruction {
  uint8_t op = 0;
  size_t offset = 0;
  size_t refOffset = 0;
  CFormulaReference ref;
  double number = 0.0;
  uint8_t functionId = 0;
  uint16_t argumentCount = 0;
};

// False when the instruction is cut short or its opcode unknown (op then
// holds the opcode read, 0 when none could be).
bool ReadFormulaInstruction(CByteCodeCursor& cursor, CFormulaInstruction& instruction);
// Reads past every argument of a call.
bool SkipFormulaArguments(CByteCodeCursor& cursor, uint16_t count);

// Encoders of the in-memory forms.
void PutFormulaReference(std::vector<uint8_t>& out, const CFormulaReference& ref);
void PutFormulaDouble(std::vector<uint8_t>& out, double value);
void StoreFormulaReference(uint8_t* at, const CFormulaReference& ref);

}  // namespace scx

#endif
