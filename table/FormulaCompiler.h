// The formula compiler: an operator-precedence translator from a formula's
// text to postfix byte code. References are compiled relative to the cell
// that holds the formula unless marked absolute with '$'.
#ifndef SCX_TABLE_FORMULACOMPILER_H
#define SCX_TABLE_FORMULACOMPILER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/FormulaByteCode.h"

namespace scx {

class CFormulaTable;

// Token codes of the tokenizer.
namespace formula_token {
inline constexpr int kInvalid = 0;
inline constexpr int kOperand = 1;
inline constexpr int kEnd = 2;
inline constexpr int kClose = 3;
inline constexpr int kFunction = 4;
inline constexpr int kOpen = 5;
inline constexpr int kText = 22;
inline constexpr int kSeparator = 32;
}  // namespace formula_token

// Operand classes.
inline constexpr int kOperandNumber = 21;
inline constexpr int kOperandReference = 20;

// State of one compilation: the function names and keywords of the string
// table, the table's size, and the stack of open brackets (5 for an open
// parenthesis, 31 for an open argument list).
class CFormulaParser {
 public:
  static constexpr uint8_t kOpenParen = 5;
  static constexpr uint8_t kOpenArguments = 31;

  explicit CFormulaParser(const CFormulaTable& table);
  // The function id of an operand's text (a leading '@' dropped), or -1.
  int MatchFunctionName(std::string_view text) const;
  // 0 NOT, 1 AND, 2 OR for a keyword between '#', or -1.
  int MatchKeyword(std::string_view word) const;
  uint16_t RowCount() const { return rows_; }
  uint8_t ColumnCount() const { return columns_; }

  std::vector<uint8_t> brackets;
  // How deep calls nest inside arguments; bounded so that a long text
  // cannot exhaust the stack.
  unsigned depth = 0;

 private:
  std::array<std::string, kFormulaFunctionCount> names_;
  std::array<std::string, 3> keywords_;
  uint16_t rows_;
  uint8_t columns_;
};

// Reads one token from pos (leading spaces advance pos); its text starts at
// pos and has the returned length.
int ReadFormulaToken(const CFormulaParser& parser, std::string_view text, size_t& pos, size_t& length, int& functionId,
                     bool argumentMode);

// 21 number, 20 cell reference, 0 neither.
int ClassifyFormulaOperand(CFormulaAddress current, uint16_t rows, uint8_t columns, std::string_view text,
                           CFormulaReference& ref, bool& percent);
double ParseFormulaNumber(std::string_view text, int32_t& status);
// 5 valid, 4 not a cell reference, -1 the word for a deleted reference.
int ParseCellReference(CFormulaAddress current, uint16_t rows, uint8_t columns, std::string_view text,
                       CFormulaReference& ref, bool& percent);

// Compiles from pos to the end of the text, or in argument mode to the end
// of one function argument (a separator, or the ')' that closes the list,
// which is left unread). Appends a block (u16 length, instructions) to out.
int32_t CompileFormula(CFormulaParser& parser, std::string_view text, size_t& pos, CFormulaAddress current,
                       CFormulaCode& out, bool argumentMode);
// Skips one leading '=' and compiles the whole text into a fresh block.
int32_t CompileFormulaText(const CFormulaTable& table, std::string_view text, CFormulaAddress current,
                           CFormulaCode& out);

}  // namespace scx

#endif
