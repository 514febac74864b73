/*
 * Turns byte code back into formula text in two steps. Build replays the instructions over a
 * stack: operands push text values, operators take values off and push one that owns them, and the
 * value left on top is the root. WriteSignedText then writes the root, and operators and calls
 * write their children in turn, so the tree decides where parentheses go. A negation is no node of
 * its own but a counter on the value it applies to. Code that cannot be read gives no tree, and
 * WriteFormulaText then returns the empty text.
 */
#include "table/FormulaText.h"

#include <cstdio>

#include "core/runtime/Resources.h"
#include "table/FormulaReferences.h"
#include "table/FormulaTable.h"

namespace scx {
namespace {

// Indexed by the function id in a call instruction, so the order must follow the ids.
constexpr uint32_t kFunctionNameIds[kFormulaFunctionCount] = {10305, 10743, 10744, 10746, 10747, 10745};
// Indexed by op - kNot, so the order must follow the op codes from kNot to kOr.
constexpr uint32_t kKeywordIds[3] = {10911, 10912, 10074};
constexpr uint32_t kDeletedReferenceId = 10306;

std::string Resource(uint32_t id) {
  char buffer[256];
  return LoadResourceText(id, buffer, sizeof buffer);
}

// Columns 0 to 25 take one letter, later ones two. Column 26 gives 64 + 1 and 65 + 0, which is AA;
// column 255 gives 64 + 9 and 65 + 21, which is IV. Rows count from 0 here and from 1 in the text.
void AppendCellName(uint16_t row, uint8_t column, bool rowAbsolute, bool columnAbsolute, std::string& out) {
  if (columnAbsolute) out += '$';
  if (column < 26) {
    out += static_cast<char>('A' + column);
  } else {
    out += static_cast<char>(64 + column / 26);
    out += static_cast<char>(65 + column % 26);
  }
  if (rowAbsolute) out += '$';
  out += std::to_string(static_cast<unsigned>(row) + 1);
}

std::unique_ptr<CCellRefTextValue> MakeRefValue(const CFormulaReference& ref, CFormulaAddress base,
                                                const CFormulaTable& table) {
  uint16_t row = ref.row.ResolveRow(base.row);
  uint8_t column = ref.column.ResolveColumn(base.column);
  // A reference outside the table as it is now is written like one that was marked invalid,
  // whatever its stored offset says.
  bool invalid = ref.IsInvalid() || row > table.GetLastRow() || column > table.GetLastColumn();
  return std::make_unique<CCellRefTextValue>(row, column, ref.row.IsAbsolute(), ref.column.IsAbsolute(), invalid);
}

// Offsets start and end count from the beginning of the code, and end is cut to its size. Null
// means unreadable code or an empty stack. The depth argument grows by one for each nested
// expression, which bounds the recursion on damaged code.
std::unique_ptr<CFormulaValue> Build(const CFormulaCode& code, size_t start, size_t end, CFormulaAddress base,
                                     const CFormulaTable& table, unsigned depth) {
  std::vector<std::unique_ptr<CFormulaValue>> stack;
  CByteCodeCursor cursor(code.data(), start, std::min(end, code.size()));
  while (!cursor.AtEnd()) {
    CFormulaInstruction in;
    if (!ReadFormulaInstruction(cursor, in)) return nullptr;
    switch (in.op) {
      case formula_op::kCall: {
        auto function = std::make_unique<CFunctionTextValue>(in.functionId);
        // Arguments do not come from the stack: they follow the call as nodes and are read through
        // the same cursor. One that cannot be built fails the whole formula, since a call with an
        // argument missing would read as a different formula.
        for (uint16_t i = 0; i < in.argumentCount; ++i) {
          CFormulaNode node;
          if (!ReadFormulaNode(cursor, node)) return nullptr;
          std::unique_ptr<CFormulaValue> argument;
          switch (node.kind) {
            case FormulaArgKind::kCellRef:
              argument = MakeRefValue(node.first, base, table);
              break;
            case FormulaArgKind::kRange:
              argument = std::make_unique<CRangeTextValue>(MakeRefValue(node.first, base, table),
                                                           MakeRefValue(node.second, base, table));
              break;
            case FormulaArgKind::kExpression:
              if (depth + 1 > kMaxFormulaNesting) return nullptr;
              argument = Build(code, node.nestedStart, node.nestedEnd, base, table, depth + 1);
              break;
            case FormulaArgKind::kNumber:
              argument = std::make_unique<CNumberTextValue>(node.number);
              break;
            case FormulaArgKind::kText:
              // textOffset counts from the start of the code; the characters are copied, so the
              // value does not depend on the code staying alive.
              argument = std::make_unique<CTextTextValue>(
                  std::string(reinterpret_cast<const char*>(code.data()) + node.textOffset, node.textLength));
              break;
          }
          if (!argument) return nullptr;
          function->Arguments().push_back(std::move(argument));
        }
        stack.push_back(std::move(function));
        break;
      }
      case formula_op::kNegate:
        if (stack.empty()) return nullptr;
        // The counter is one byte: a 256th negation would wrap it to 0 and lose all the signs, so
        // the build gives up instead.
        if (stack.back()->negations == 0xFF) return nullptr;
        ++stack.back()->negations;
        break;
      case formula_op::kNot:
        // The operand becomes the right child and left stays null, which is how WriteText knows to
        // write nothing before the keyword. With an empty stack the instruction is passed over.
        if (!stack.empty()) {
          std::unique_ptr<CFormulaValue> operand = std::move(stack.back());
          stack.back() = std::make_unique<COperatorTextValue>(in.op, nullptr, std::move(operand));
        }
        break;
      case formula_op::kCellRef:
        stack.push_back(MakeRefValue(in.ref, base, table));
        break;
      case formula_op::kNumber:
        stack.push_back(std::make_unique<CNumberTextValue>(in.number));
        break;
      default:
        // The right operand was pushed last and so comes off first: 5, 3, subtract builds 5-3. The
        // left one is moved out of its slot, which then takes the new node. With fewer than two
        // values nothing changes.
        if (stack.size() >= 2) {
          std::unique_ptr<CFormulaValue> right = std::move(stack.back());
          stack.pop_back();
          std::unique_ptr<CFormulaValue> left = std::move(stack.back());
          stack.back() = std::make_unique<COperatorTextValue>(in.op, std::move(left), std::move(right));
        }
        break;
    }
  }
  // The top value is the root; values below it are dropped with the stack.
  if (stack.empty()) return nullptr;
  return std::move(stack.back());
}

}  // namespace

CFormulaValue::~CFormulaValue() = default;

// The first snprintf measures, the second fills a buffer with room for the terminator, which
// resize then cuts off. Trailing zeros go as far as the point and then the point itself: 2.5 is
// printed as 2.500000000000000 and ends as 2.5, while 100 keeps its own zeros because the point
// stops the loop.
void CNumberTextValue::WriteText(std::string& out) const {
  int n = std::snprintf(nullptr, 0, "%.15f", number_);
  if (n <= 0) return;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%.15f", number_);
  text.resize(static_cast<size_t>(n));
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  out += text;
}

void CCellRefTextValue::WriteText(std::string& out) const {
  if (invalid_) {
    out += Resource(kDeletedReferenceId);
    return;
  }
  AppendCellName(row_, column_, rowAbsolute_, columnAbsolute_, out);
}

void CRangeTextValue::WriteText(std::string& out) const {
  first_->WriteText(out);
  out += "..";
  second_->WriteText(out);
}

// Relies on the op codes being numbered in groups: add and subtract first, then multiply and
// divide, the comparisons, and last #NOT# and the other keywords. A higher number binds tighter;
// atoms answer kAtomPrecedence, above them all.
uint16_t COperatorTextValue::GetPrecedence() const {
  if (op_ <= formula_op::kSubtract) return 4;
  if (op_ <= formula_op::kDivide) return 5;
  if (op_ <= formula_op::kLessEqual) return 3;
  return op_ == formula_op::kNot ? 2 : 1;
}

// A weaker operand needs parentheses on either side, one of equal strength just on the right:
// (1-2)-3 is written 1-2-3, but 1-(2-3) keeps them. A negated operand gets its parentheses from
// WriteSignedText instead. The text is built apart so that its first character can be checked for
// a sign.
void COperatorTextValue::WriteOperand(const CFormulaValue& operand, bool right, std::string& out) const {
  std::string text;
  if (operand.negations > 0) {
    WriteSignedText(operand, text);
  } else {
    uint16_t precedence = operand.GetPrecedence();
    bool parenthesise = precedence < GetPrecedence() || (right && precedence == GetPrecedence());
    if (parenthesise) text += '(';
    operand.WriteText(text);
    if (parenthesise) text += ')';
  }
  // Right after #NOT# a sign would be one unary operator too many.
  if (op_ == formula_op::kNot && !text.empty() && text[0] == '-') text = "(" + text + ")";
  out += text;
}

void COperatorTextValue::WriteText(std::string& out) const {
  static const char* const kTexts[] = {"+", "-", "*", "/", "=", "<", ">", "<>", ">=", "<="};
  if (left_) WriteOperand(*left_, false, out);
  if (op_ >= formula_op::kAdd && op_ <= formula_op::kLessEqual) {
    out += kTexts[op_ - formula_op::kAdd];
  } else if (op_ >= formula_op::kNot && op_ <= formula_op::kOr) {
    out += '#';
    out += Resource(kKeywordIds[op_ - formula_op::kNot]);
    out += '#';
  }
  if (right_) WriteOperand(*right_, true, out);
}

void CFunctionTextValue::WriteText(std::string& out) const {
  out += '@';
  if (id_ < kFormulaFunctionCount) out += Resource(kFunctionNameIds[id_]);
  out += '(';
  for (size_t i = 0; i < arguments_.size(); ++i) {
    if (i > 0) out += ';';
    // The separators already part the arguments, so they need no precedence check, but they may
    // carry negations of their own.
    WriteSignedText(*arguments_[i], out);
  }
  out += ')';
}

void CTextTextValue::WriteText(std::string& out) const {
  out += '"';
  out += text_;
  out += '"';
}

// One negation of A1 gives -A1 and two give -(-A1). For A1+B1 one gives -(A1+B1) and two give
// -(-(A1+B1)), because there the innermost sign needs a parenthesis too.
void WriteSignedText(const CFormulaValue& value, std::string& out) {
  unsigned n = value.negations;
  if (n == 0) {
    value.WriteText(out);
    return;
  }
  unsigned opened = value.IsOperator() ? n : n - 1;
  for (unsigned i = 0; i < n; ++i) {
    out += '-';
    if (i < opened) out += '(';
  }
  value.WriteText(out);
  out.append(opened, ')');
}

std::unique_ptr<CFormulaValue> BuildFormulaText(const CFormulaCode& code, size_t start, size_t end,
                                                CFormulaAddress formulaCell, const CFormulaTable& table) {
  return Build(code, start, end, formulaCell, table, 0);
}

std::string WriteFormulaText(const CFormulaCode& code, CFormulaAddress formulaCell, const CFormulaTable& table) {
  std::string out;
  // The instructions begin at offset 2, so shorter code holds none.
  if (code.size() < 2) return out;
  std::unique_ptr<CFormulaValue> root = BuildFormulaText(code, 2, FormulaCodeEnd(code), formulaCell, table);
  if (root) WriteSignedText(*root, out);
  return out;
}

}  // namespace scx
