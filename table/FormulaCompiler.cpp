/*
 * Turns formula text into postfix byte code in one pass, with one stack of waiting operators for
 * each block. CompileFormulaText makes a fresh parser and calls CompileFormula, which pulls tokens
 * from ReadFormulaToken, writes operands at once and holds operators back by precedence. A
 * function name leads through ParseFunctionArguments and ParseFormulaArgument, which may call
 * CompileFormula again for an argument that is more than a plain value. All levels share the text
 * position, the output, the bracket stack and the depth count. After an error these stay as they
 * are, since the whole attempt is dropped.
 */
#include "table/FormulaCompiler.h"

#include <charconv>

#include "core/containers/ByteCoding.h"
#include "core/runtime/Resources.h"
#include "core/strings/StringFunctions.h"
#include "table/FormulaTable.h"

namespace scx {
namespace {

// The index in this list is the function id written after kCall, and it is compared with
// FormulaFunction. Reordering the list would change what stored byte code calls.
constexpr uint32_t kFunctionNameIds[kFormulaFunctionCount] = {10305, 10743, 10744, 10746, 10747, 10745};
// The order is NOT, AND, OR, because the tokenizer adds the index to formula_op::kNot to get the
// operator code.
constexpr uint32_t kKeywordIds[3] = {10911, 10912, 10074};
constexpr uint32_t kDeletedReferenceId = 10306;
constexpr size_t kMaxNameLength = 255;
constexpr size_t kMaxNumberLength = 255;
constexpr size_t kMaxReferenceLength = 20;
// Calls nested inside arguments compile recursively.
constexpr unsigned kMaxCallDepth = 128;
constexpr uint16_t kMaxIfArguments = 3;
// The argument count is stored in 16 bits; stopping at this number keeps it from wrapping to 0.
constexpr uint16_t kMaxArguments = 0xFFFF;

// Changes ASCII letters only, so bytes of other characters stay the same whatever the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

// The result is taken up to the terminating zero, so the buffer must hold a terminated text. The
// names are lowered once here, and each word from a formula is lowered before it is compared with
// them.
std::string LoadLowerResource(uint32_t id) {
  char buffer[256];
  LoadResourceText(id, buffer, sizeof buffer);
  return LowerCopy(buffer);
}

// The byte is made unsigned before classification, so a character above 127 is not passed on as a
// negative number. Besides letters and digits, an operand may hold '$' for absolute parts, '%', a
// decimal point and the '@' before a function name.
bool IsOperandChar(char c) {
  auto b = static_cast<uint8_t>(c);
  return IsAlnumChar(b) || c == '$' || c == '%' || c == '.' || c == '@';
}

// Precedence of an operator just read, to be compared with StackPrecedence of the one waiting. The
// range tests rely on the numeric order of the operator codes: add and subtract, then multiply and
// divide, then the comparisons, then NOT. A new operator code must respect that order or be tested
// first.
int ArrivingPrecedence(uint8_t op) {
  if (op == formula_op::kParen) return 8;
  if (op == formula_op::kNegate) return 7;
  return op <= formula_op::kSubtract    ? 4
         : op <= formula_op::kDivide    ? 5
         : op <= formula_op::kLessEqual ? 3
         : op == formula_op::kNot       ? 2
                                        : 1;
}

// Precedence of an operator already waiting. An open parenthesis has 0, so no arriving operator
// takes it off the stack. Negation has 6, above multiplication's 5, so "-A1*2" negates A1 before
// it multiplies.
int StackPrecedence(uint8_t op) {
  if (op == formula_op::kParen) return 0;
  if (op == formula_op::kNegate) return 6;
  return ArrivingPrecedence(op);
}

// An empty text passes with no points, and a sign does not pass. The count in points is complete
// only when the answer is true; the caller decides how many points it allows.
bool IsDigitOrPoint(std::string_view text, size_t& points) {
  points = 0;
  for (char c : text) {
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// Leaves the depth where it was on every way out.
struct DepthGuard {
  explicit DepthGuard(unsigned& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  unsigned& depth_;
};

// Declared ahead because the functions call each other in a circle: CompileFormula, then this one,
// then ParseFormulaArgument, then CompileFormula again.
int32_t ParseFunctionArguments(CFormulaParser& parser, std::string_view text, size_t& pos, CFormulaAddress current,
                               CFormulaCode& out, uint16_t maxCount);

void EmitReferenceNode(CFormulaCode& out, const CFormulaReference& ref) {
  out.push_back(static_cast<uint8_t>(FormulaArgKind::kCellRef));
  PutFormulaReference(out, ref);
}

// One argument, written into out; emitted tells whether there was one (no
// argument, status 1: the list's closing ')' is next).
int32_t ParseFormulaArgument(CFormulaParser& parser, std::string_view text, size_t& pos, CFormulaAddress current,
                             CFormulaCode& out, bool& emitted) {
  using namespace formula_token;
  emitted = false;
  // The first token is only looked at, through a copy of the position. When the argument turns out
  // to be an expression, pos is still at its start, so that CompileFormula can read the same token
  // again.
  size_t at = pos;
  size_t length = 0;
  int functionId = -1;
  int token = ReadFormulaToken(parser, text, at, length, functionId, true);
  bool expression = false;
  switch (token) {
    case kOperand: {
      CFormulaReference first;
      bool percent = false;
      std::string_view operand = text.substr(at, length);
      int kind = ClassifyFormulaOperand(current, parser.RowCount(), parser.ColumnCount(), operand, first, percent);
      size_t after = at + length;
      bool atEnd = after >= text.size();
      char next = atEnd ? 0 : text[after];
      if (kind == kOperandNumber) {
        if (atEnd) return formula_status::kSyntax;
        // A number directly followed by ')' or ';' is the whole argument and gets the compact
        // number form. In "SUM(1+2)" the next character is '+', so the argument is compiled as an
        // expression instead.
        if (next != ')' && next != ';') {
          expression = true;
          break;
        }
        int32_t status = formula_status::kDone;
        double value = ParseFormulaNumber(operand, status);
        if (status != formula_status::kDone) return status;
        out.push_back(static_cast<uint8_t>(FormulaArgKind::kNumber));
        PutFormulaDouble(out, value);
        pos = after;
        emitted = true;
        return formula_status::kDone;
      }
      if (kind != kOperandReference) return formula_status::kSyntax;
      // The reference form has no place for a percent sign, so "A1%" takes the expression path,
      // where the division by 100 is written out.
      if (percent) {
        expression = true;
        break;
      }
      if (atEnd) return formula_status::kSyntax;
      if (next == ')' || next == ';') {
        EmitReferenceNode(out, first);
        pos = after;
        emitted = true;
        return formula_status::kDone;
      }
      // The tokenizer stops a reference before ':' and before a point, so "A1:B2", "A1.B2" and
      // "A1..B2" all arrive here with the first corner read.
      if (next != ':' && next != '.') {
        expression = true;
        break;
      }
      size_t corner = after;
      while (corner < text.size() && (text[corner] == ':' || text[corner] == '.' || text[corner] == ';')) ++corner;
      size_t cornerEnd = corner;
      // The second corner runs to the next separator or ')'. In "SUM(A1:B12)" it is "B12".
      // Reaching the end of the text means that the list was never closed, and an empty corner, as
      // in "SUM(A1:)", is refused too.
      while (cornerEnd < text.size() && text[cornerEnd] != ':' && text[cornerEnd] != '.' && text[cornerEnd] != ';' &&
             text[cornerEnd] != ')')
        ++cornerEnd;
      if (cornerEnd == corner || cornerEnd >= text.size()) return formula_status::kSyntax;
      CFormulaReference second;
      bool secondPercent = false;
      int result = ParseCellReference(current, parser.RowCount(), parser.ColumnCount(),
                                      text.substr(corner, cornerEnd - corner), second, secondPercent);
      // The status is passed on unchanged: a deleted reference stays an invalid operand, while
      // "not a reference" is turned into a syntax error by the kFunction case of CompileFormula.
      if (result != 5) return result;
      if (secondPercent) return formula_status::kSyntax;
      out.push_back(static_cast<uint8_t>(FormulaArgKind::kRange));
      PutFormulaReference(out, first);
      PutFormulaReference(out, second);
      pos = cornerEnd;
      emitted = true;
      return formula_status::kDone;
    }
    case kFunction:
    case kOpen:
    case formula_op::kAdd:
    case formula_op::kSubtract:
    case formula_op::kNot:
      expression = true;
      break;
    case kText: {
      // The literal without its quotes; the tokenizer saw the closing one.
      size_t n = length - 2;
      // Tested before the length is cut to the 16 bits in which it is stored. The literal "abc"
      // with its quotes has length 5, so 3 characters follow the count.
      if (n > kMaxFormulaCodeLength) return formula_status::kFailed;
      out.push_back(static_cast<uint8_t>(FormulaArgKind::kText));
      PutU16(out, static_cast<uint16_t>(n));
      out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(at + 1),
                 text.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
      pos = at + length;
      emitted = true;
      return formula_status::kDone;
    }
    case kClose:
      // Moves past any leading spaces to the ')' but does not read it; ParseFunctionArguments
      // takes it and pops the bracket.
      pos = at;
      return formula_status::kDone;
    default:
      return formula_status::kSyntax;
  }
  if (!expression) return formula_status::kSyntax;
  // Remembers where this argument begins in the output, so that the expression form can be taken
  // back below. An offset is kept because growth of the vector would invalidate a pointer.
  size_t kindAt = out.size();
  out.push_back(static_cast<uint8_t>(FormulaArgKind::kExpression));
  int32_t status = CompileFormula(parser, text, pos, current, out, true);
  if (status != formula_status::kDone) return status;
  // A parenthesised reference acts as that reference.
  if (out.size() == kindAt + 3 + 1 + CFormulaReference::kSize && out[kindAt + 3] == formula_op::kCellRef) {
    CFormulaReference ref;
    // The single instruction sits after the kind byte, the two length bytes and its operation
    // byte, hence the offset of 4. The size test above has proved that nothing follows it, so
    // "(A1)" can be replaced by the shorter reference form.
    CByteCodeCursor cursor(out.data(), kindAt + 4, out.size());
    cursor.ReadReference(ref);
    out.resize(kindAt);
    EmitReferenceNode(out, ref);
  }
  emitted = true;
  return formula_status::kDone;
}

// Passes over separators and spaces; a ')' that closes the argument list is
// read and ends it.
void SkipArgumentSeparators(CFormulaParser& parser, std::string_view text, size_t& pos, bool& sawSeparator,
                            bool& ended) {
  sawSeparator = false;
  ended = false;
  while (pos < text.size() && (text[pos] == ';' || text[pos] == ' ')) {
    if (text[pos] == ';') sawSeparator = true;
    ++pos;
  }
  // The bracket stack must have the argument list on top, otherwise this ')' belongs to something
  // else. Since separators were passed first, a trailing one is accepted: "SUM(1;)" has one
  // argument.
  if (pos < text.size() && text[pos] == ')' && !parser.brackets.empty() &&
      parser.brackets.back() == CFormulaParser::kOpenArguments) {
    parser.brackets.pop_back();
    ++pos;
    ended = true;
  }
}

int32_t ParseFunctionArguments(CFormulaParser& parser, std::string_view text, size_t& pos, CFormulaAddress current,
                               CFormulaCode& out, uint16_t maxCount) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos >= text.size() || text[pos] != '(') return formula_status::kSyntax;
  ++pos;
  parser.brackets.push_back(CFormulaParser::kOpenArguments);
  // The count is known only after the last argument, so two bytes are reserved and filled in at
  // the end. The place is held as an offset because the arguments make the vector grow.
  size_t countSlot = out.size();
  PutU16(out, 0);
  uint16_t count = 0;
  for (;;) {
    bool emitted = false;
    int32_t status = ParseFormulaArgument(parser, text, pos, current, out, emitted);
    if (status != formula_status::kDone) return status;
    if (!emitted) {
      // An empty list: its ')' is read here.
      parser.brackets.pop_back();
      ++pos;
      break;
    }
    ++count;
    bool sawSeparator = false;
    bool ended = false;
    SkipArgumentSeparators(parser, text, pos, sawSeparator, ended);
    if (ended) break;
    // Arguments are separated, and a call is closed after its last one.
    if (!sawSeparator || count == maxCount) return formula_status::kSyntax;
  }
  EncodeU16(out.data() + countSlot, count);
  return formula_status::kDone;
}

}  // namespace

CFormulaParser::CFormulaParser(const CFormulaTable& table)
    : rows_(table.GetRowCount()), columns_(table.GetColumnCount()) {
  for (size_t i = 0; i < names_.size(); ++i) names_[i] = LoadLowerResource(kFunctionNameIds[i]);
  for (size_t i = 0; i < keywords_.size(); ++i) keywords_[i] = LoadLowerResource(kKeywordIds[i]);
}

// Returns the index in names_, ignoring case, so "@Sum" and "SUM" give the same id. An empty
// resource text is passed over; otherwise a lone "@" would match it.
int CFormulaParser::MatchFunctionName(std::string_view text) const {
  if (text.size() > kMaxNameLength) return -1;
  if (!text.empty() && text[0] == '@') text.remove_prefix(1);
  std::string lower = LowerCopy(text);
  for (size_t i = 0; i < names_.size(); ++i) {
    if (!names_[i].empty() && lower == names_[i]) return static_cast<int>(i);
  }
  return -1;
}

int CFormulaParser::MatchKeyword(std::string_view word) const {
  std::string lower = LowerCopy(word);
  for (size_t i = 0; i < keywords_.size(); ++i) {
    if (!keywords_[i].empty() && lower == keywords_[i]) return static_cast<int>(i);
  }
  return -1;
}

// Scans until something ends the token and decides by what was gathered so far. An operator or
// bracket that follows an operand only ends it and is read by the next call: "A1+2" first gives
// "A1", then '+'. The caller moves pos on by length; here pos passes only leading spaces.
int ReadFormulaToken(const CFormulaParser& parser, std::string_view text, size_t& pos, size_t& length, int& functionId,
                     bool argumentMode) {
  using namespace formula_token;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  length = 0;
  functionId = -1;
  size_t pending = 0;
  bool letter = false;
  bool digit = false;
  bool separator = false;
  // An operand is taken for a function as soon as its text matches a name; no '(' is needed here,
  // as ParseFunctionArguments asks for it.
  auto operand = [&] {
    length = pending;
    functionId = parser.MatchFunctionName(text.substr(pos, pending));
    return functionId >= 0 ? kFunction : kOperand;
  };
  for (size_t i = pos; i < text.size(); ++i) {
    char c = text[i];
    // A ';' separates only inside an argument. Outside, it falls through to the end of the loop
    // body and is an invalid token.
    if (argumentMode && c == ';') {
      separator = true;
      break;
    }
    if (c == ':' || (c == '.' && i + 1 < text.size() && text[i + 1] == '.')) {
      return pending > 0 ? operand() : kInvalid;
    }
    // After both a letter and a digit the text can be a cell reference, so a single point begins
    // the second corner of a range. In "1.5" no letter has been seen, and the point stays part of
    // the number.
    if (c == '.' && pending > 0 && letter && digit) return operand();
    if (c == '"') {
      if (!argumentMode) return kInvalid;
      if (pending > 0) return operand();
      size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return kInvalid;
      length = close - i + 1;
      return kText;
    }
    if (c == '#') {
      size_t close = text.find('#', i + 1);
      if (close == std::string_view::npos) return kInvalid;
      // The word is looked up even when an operand is waiting, so an unknown word between '#'
      // signs fails at once. In "A1#AND#B1" the operand "A1" is returned first and the keyword by
      // the next call.
      int keyword = parser.MatchKeyword(text.substr(i + 1, close - i - 1));
      if (keyword < 0) return kInvalid;
      if (pending > 0) return operand();
      length = close - i + 1;
      return formula_op::kNot + keyword;
    }
    switch (c) {
      case '(':
      case ')':
      case '*':
      case '+':
      case '-':
      case '/':
      case '=':
      case '<':
      case '>': {
        if (pending > 0) return operand();
        length = 1;
        char next = i + 1 < text.size() ? text[i + 1] : 0;
        switch (c) {
          case '(':
            return kOpen;
          case ')':
            return kClose;
          case '*':
            return formula_op::kMultiply;
          case '+':
            return formula_op::kAdd;
          case '-':
            return formula_op::kSubtract;
          case '/':
            return formula_op::kDivide;
          case '=':
            return formula_op::kEqual;
          case '<':
            if (next == '>' || next == '=') {
              length = 2;
              return next == '>' ? formula_op::kNotEqual : formula_op::kLessEqual;
            }
            return formula_op::kLess;
          // Only '>' is left for this branch, as the other characters of the outer case have their
          // own.
          default:
            if (next == '=') {
              length = 2;
              return formula_op::kGreaterEqual;
            }
            return formula_op::kGreater;
        }
      }
      default:
        break;
    }
    if (IsOperandChar(c)) {
      ++pending;
      auto b = static_cast<uint8_t>(c);
      if (IsDigitChar(b)) {
        digit = true;
      } else if (IsAlphaChar(b)) {
        letter = true;
      }
      continue;
    }
    // A space after an operand is passed over without counting.
    if (c == ' ' && pending > 0) continue;
    return kInvalid;
  }
  if (pending > 0) return operand();
  return separator ? kSeparator : kEnd;
}

int ClassifyFormulaOperand(CFormulaAddress current, uint16_t rows, uint8_t columns, std::string_view text,
                           CFormulaReference& ref, bool& percent) {
  // Numbers are tried first: "12", "1.5" and "5%" are numbers, while "1.2.3" is neither class. A
  // percent sign is reported through percent for references alone, because ParseFormulaNumber
  // reads the sign of a number from the text itself.
  percent = false;
  size_t points = 0;
  if (IsDigitOrPoint(text, points)) return points > 1 ? 0 : kOperandNumber;
  if (text.size() >= 2 && text.back() == '%' && text[text.size() - 2] != '.' &&
      IsDigitOrPoint(text.substr(0, text.size() - 1), points) && points <= 1)
    return kOperandNumber;
  return ParseCellReference(current, rows, columns, text, ref, percent) == 5 ? kOperandReference : 0;
}

double ParseFormulaNumber(std::string_view text, int32_t& status) {
  status = formula_status::kFailed;
  if (text.size() > kMaxNumberLength) return 0.0;
  bool percent = !text.empty() && text.back() == '%';
  if (percent) text.remove_suffix(1);
  double value = 0.0;
  // The conversion ignores the locale, so the point is the decimal sign everywhere, and the fixed
  // format takes no exponent. It must use up the whole text to count.
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) value = 0.0;
  // Zero can mean a real zero or a failed conversion, so the text is looked at again. "0.00"
  // passes, as does a lone "." with value 0, but "12x" still holds other characters and is a
  // syntax error.
  if (value == 0.0) {
    size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    size_t points = 0;
    for (; at < text.size(); ++at) {
      if (text[at] == '.') {
        ++points;
      } else if (text[at] != '0') {
        status = formula_status::kSyntax;
        return 0.0;
      }
    }
    if (points > 1) {
      status = formula_status::kSyntax;
      return 0.0;
    }
  }
  status = formula_status::kDone;
  return percent ? value * 0.01 : value;
}

int ParseCellReference(CFormulaAddress current, uint16_t rows, uint8_t columns, std::string_view text,
                       CFormulaReference& ref, bool& percent) {
  constexpr int kValid = 5;
  constexpr int kNotReference = formula_status::kNotReference;
  // The text must be used up completely: an optional '$', one or two letters, an optional '$', one
  // to six digits and an optional final '%'. ref is written only when the reference is valid.
  percent = false;
  if (text.size() > kMaxReferenceLength) return kNotReference;
  std::string lower = LowerCopy(text);
  // Loaded on the first call and kept for all later ones, whichever table they compile for. The
  // word is tested before the text is split, as it has its own status.
  static const std::string deleted = LoadLowerResource(kDeletedReferenceId);
  if (lower == deleted) return formula_status::kInvalidOperand;
  size_t i = 0;
  bool columnAbsolute = i < lower.size() && lower[i] == '$';
  if (columnAbsolute) ++i;
  size_t letters = 0;
  unsigned column = 0;
  while (i < lower.size() && lower[i] >= 'a' && lower[i] <= 'z') {
    if (++letters > 2) return kNotReference;
    // Columns count from 0, with two-letter names following "z". "a" is 0 and "z" is 25; for "ab"
    // the first letter gives 0, then (0 + 1) * 26 + 1 = 27.
    column = letters == 1 ? static_cast<unsigned>(lower[i] - 'a') : (column + 1) * 26 + (lower[i] - 'a');
    ++i;
  }
  if (letters == 0 || column >= columns) return kNotReference;
  bool rowAbsolute = i < lower.size() && lower[i] == '$';
  if (rowAbsolute) ++i;
  size_t digits = 0;
  unsigned number = 0;
  while (i < lower.size() && lower[i] >= '0' && lower[i] <= '9') {
    // Six digits give at most 999999, so number cannot overflow before it is compared with the row
    // count.
    if (++digits > 6) return kNotReference;
    number = number * 10 + static_cast<unsigned>(lower[i] - '0');
    ++i;
  }
  if (digits == 0) return kNotReference;
  if (i < lower.size()) {
    if (lower[i] != '%' || i + 1 != lower.size()) return kNotReference;
    percent = true;
  }
  if (number < 1 || number > rows) return kNotReference;
  // Rows are numbered from 1 in the text and from 0 in the code. "$C12" yields row 11, relative to
  // the current cell, and column 2, absolute. The range test above guarantees that number - 1 does
  // not go below 0.
  ref.row = CFormulaRefPart::Encode(static_cast<uint16_t>(number - 1), current.row, rowAbsolute);
  ref.column = CFormulaRefPart::Encode(static_cast<uint16_t>(column), current.column, columnAbsolute);
  return kValid;
}

int32_t CompileFormula(CFormulaParser& parser, std::string_view text, size_t& pos, CFormulaAddress current,
                       CFormulaCode& out, bool argumentMode) {
  using namespace formula_token;
  // The depth counts the outermost formula as 1, and it is shared through the parser by all nested
  // calls, so it bounds the whole recursion.
  DepthGuard guard(parser.depth);
  if (parser.depth > kMaxCallDepth) return formula_status::kFailed;
  size_t lengthSlot = out.size();
  PutU16(out, 0);
  size_t start = out.size();
  std::vector<uint8_t> operators;
  // Tells whether an operand has just ended. It decides between binary and unary minus, refuses
  // two operands in a row, and must be true at the end.
  bool operandBefore = false;
  // Counts the operators since the last operand or parenthesis, to limit stacked unary operators
  // to two in all. "1+-2" compiles, while "1+--2" does not, because '+' already counts as one.
  int pending = 0;
  auto push = [&](uint8_t op, bool popFirst) {
    if (popFirst) {
      // Waiting operators that bind at least as tightly are written first. In "1-2-3" the first
      // '-' leaves when the second arrives, so the grouping is from the left. In "1+2*3" the '+'
      // waits, which gives 1 2 3 * +.
      while (!operators.empty() && StackPrecedence(operators.back()) >= ArrivingPrecedence(op)) {
        out.push_back(operators.back());
        operators.pop_back();
      }
    }
    operators.push_back(op);
  };
  for (;;) {
    size_t length = 0;
    int functionId = -1;
    int token = ReadFormulaToken(parser, text, pos, length, functionId, argumentMode);
    if (token == kEnd || token == kSeparator) break;
    // This ')' ends the argument list and not a parenthesis of this block. It is left unread, so
    // that SkipArgumentSeparators can take it together with the bracket entry.
    if (token == kClose && !parser.brackets.empty() && parser.brackets.back() == CFormulaParser::kOpenArguments) {
      if (!argumentMode) return formula_status::kSyntax;
      break;
    }
    switch (token) {
      case kOperand: {
        if (operandBefore) return formula_status::kSyntax;
        pending = 0;
        CFormulaReference ref;
        bool percent = false;
        std::string_view operand = text.substr(pos, length);
        int kind = ClassifyFormulaOperand(current, parser.RowCount(), parser.ColumnCount(), operand, ref, percent);
        if (kind == 0) return formula_status::kInvalidOperand;
        if (kind == kOperandNumber) {
          int32_t status = formula_status::kDone;
          double value = ParseFormulaNumber(operand, status);
          if (status != formula_status::kDone) return status;
          out.push_back(formula_op::kNumber);
          PutFormulaDouble(out, value);
        } else {
          out.push_back(formula_op::kCellRef);
          PutFormulaReference(out, ref);
          if (percent) {
            // A reference with '%' is the reference divided by 100.
            push(formula_op::kDivide, true);
            out.push_back(formula_op::kNumber);
            PutFormulaDouble(out, 100.0);
          }
        }
        operandBefore = true;
        break;
      }
      case kFunction: {
        if (operandBefore) return formula_status::kSyntax;
        pending = 0;
        out.push_back(formula_op::kCall);
        out.push_back(static_cast<uint8_t>(functionId));
        pos += length;
        // The argument parser moves pos itself, so the step at the foot of the loop must add
        // nothing.
        length = 0;
        uint16_t max = functionId == static_cast<int>(FormulaFunction::kIf) ? kMaxIfArguments : kMaxArguments;
        int32_t status = ParseFunctionArguments(parser, text, pos, current, out, max);
        if (status == formula_status::kNotReference) return formula_status::kSyntax;
        if (status != formula_status::kDone) return status;
        operandBefore = true;
        break;
      }
      case kOpen:
        if (operandBefore) return formula_status::kSyntax;
        // The parenthesis is recorded twice: in operators as a barrier for precedence, and in
        // brackets so that a later ')' can be told from the end of an argument list.
        push(formula_op::kParen, false);
        parser.brackets.push_back(CFormulaParser::kOpenParen);
        pending = 0;
        break;
      case kClose: {
        // Requiring an operand refuses "()" and "(1+)". operandBefore then stays true, as the
        // closed group acts as one operand.
        if (parser.brackets.empty() || parser.brackets.back() != CFormulaParser::kOpenParen || !operandBefore)
          return formula_status::kSyntax;
        parser.brackets.pop_back();
        pending = 0;
        while (!operators.empty() && operators.back() != formula_op::kParen) {
          out.push_back(operators.back());
          operators.pop_back();
        }
        if (operators.empty()) return formula_status::kSyntax;
        operators.pop_back();
        break;
      }
      default: {
        if (token < formula_op::kAdd || token > formula_op::kOr) return formula_status::kSyntax;
        auto op = static_cast<uint8_t>(token);
        // NOT has no binary form, so after an operand it goes on to the test below and is refused.
        if (operandBefore && op != formula_op::kNot) {
          pending = 1;
          push(op, true);
          operandBefore = false;
          break;
        }
        // Unary position: no operand precedes. A unary operator pops
        // nothing; it binds the operand that follows.
        if (operandBefore || pending >= 2) return formula_status::kSyntax;
        // A unary plus changes nothing, so it leaves no instruction and is not counted in pending.
        if (op == formula_op::kAdd) break;
        if (op == formula_op::kSubtract) {
          op = formula_op::kNegate;
        } else if (op != formula_op::kNot) {
          return formula_status::kSyntax;
        }
        ++pending;
        push(op, false);
        break;
      }
    }
    // Tested after each token, so a long text stops early. out holds the enclosing blocks as well,
    // so the limit covers the whole formula; the 2 allows for the outermost length field.
    if (operators.size() > kMaxFormulaCodeLength || parser.brackets.size() > kMaxFormulaCodeLength ||
        out.size() > kMaxFormulaCodeLength + 2)
      return formula_status::kFailed;
    pos += length;
  }
  // An operand must end the formula: not an operator, nor nothing at all.
  if (!operandBefore) return formula_status::kSyntax;
  while (!operators.empty()) {
    // A parenthesis still waiting here was never closed. This also refuses "SUM((1;2))", where a
    // separator ends the argument inside the parenthesis.
    if (operators.back() == formula_op::kParen) return formula_status::kSyntax;
    out.push_back(operators.back());
    operators.pop_back();
  }
  size_t emitted = out.size() - start;
  if (emitted > kMaxFormulaCodeLength) return formula_status::kFailed;
  EncodeU16(out.data() + lengthSlot, static_cast<uint16_t>(emitted));
  return formula_status::kDone;
}

int32_t CompileFormulaText(const CFormulaTable& table, std::string_view text, CFormulaAddress current,
                           CFormulaCode& out) {
  CFormulaParser parser(table);
  if (!text.empty() && text[0] == '=') text.remove_prefix(1);
  // Compiled into a local block, so that out keeps its former content when the text has an error.
  CFormulaCode code;
  size_t pos = 0;
  int32_t status = CompileFormula(parser, text, pos, current, code, false);
  if (status == formula_status::kDone) out = std::move(code);
  return status;
}

}  // namespace scx
