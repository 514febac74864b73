// A differential test: random formulas in 8 x 6 tables, filled in reading
// order and naming earlier cells only, go to the engine and to a model of
// the formula language kept here (its own tokenizer, parser, tree
// evaluator and text writer). Status, value bits, state flags and text
// must agree, and the engine's text entered again must give the same text
// and status.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "table/FormulaCellRange.h"
#include "table/FormulaTable.h"

namespace scx {
namespace {

// The size of the tables and of the model's cell list, which is laid out row by row.
constexpr int kRows = 8;
constexpr int kColumns = 6;
// The position in this list is the function number used by the parser, writer, evaluator and
// generator: 1 is IF and 5 is COUNT.
const char* const kNames[] = {"SUM", "IF", "AVG", "MAX", "MIN", "COUNT"};

// ---- The model ----

struct MRef {
  // Rows and columns count from 0. The absolute flags affect the written text, not the evaluation.
  int row = 0;
  int column = 0;
  bool rowAbsolute = false;
  bool columnAbsolute = false;
};

// Declared ahead because an argument owns a node and a node holds a list of arguments.
struct MNode;
// One argument of a call. The kind decides which fields count: kRange keeps its corners in the
// order typed, so users of a range must sort them first.
struct MArg {
  enum Kind { kRef, kRange, kNumber, kText, kExpression } kind = kNumber;
  MRef first, second;
  double number = 0;
  std::string text;
  std::unique_ptr<MNode> expression;
};

// One node of the formula tree. Negation and #NOT# keep their operand in right and leave left
// null; a call uses function and args instead.
struct MNode {
  enum Kind { kNumber, kRef, kNegate, kNot, kBinary, kCall } kind = kNumber;
  double number = 0;
  MRef ref;
  int op = 0;  // binary operators by their opcode
  std::unique_ptr<MNode> left, right;
  int function = 0;
  std::vector<MArg> args;
};

// What the model remembers of a cell after it is filled. Later formulas read these records instead
// of the engine, so an engine error can't find its way into the expected results.
struct MCell {
  bool present = false;
  bool formula = false;
  uint8_t state = 0;
  bool hasValue = false;
  double value = 0;
  // The formula's result was a reference to an empty cell, which later readers see as status 6,
  // not as a number.
  bool referenceValue = false;
  bool tainted = false;  // a reference check from here finds a cycle
  // The cells the formula mentions, whether or not evaluation reads them; duplicates are possible.
  std::vector<std::pair<int, int>> named;
};

// A higher number binds tighter: * and / 5, + and - 4, comparisons 3, #AND# and #OR# 1. The gap at
// 2 belongs to #NOT#, which NodePrecedence supplies.
int Precedence(int op) {
  if (op == 7 || op == 8) return 4;
  if (op == 9 || op == 10) return 5;
  if (op >= 11 && op <= 16) return 3;
  return 1;
}

// The language, read character by character.
class MParser {
 public:
  explicit MParser(const std::string& text) : s_(text) {}
  // Stays 1 until something fails, then holds 3 for syntax or -1 for an operand that can't be
  // understood.
  int status = 1;

  std::unique_ptr<MNode> Parse() {
    // Skips one leading "=", which is optional. In "==1" the second one is read as an operator
    // without a left side and fails.
    if (!s_.empty() && s_[0] == '=') pos_ = 1;
    auto root = Expression(false, 1, 0);
    if (status != 1) return nullptr;
    Token t = Peek(false);
    // Expression stops at a closing parenthesis without judging it, so the surplus one in "1+2)"
    // is caught here.
    if (t.kind != kEnd) return Fail(3);
    return root;
  }

 private:
  enum TokenKind { kBad, kOperand, kEnd, kClose, kFunction, kOpen, kOp, kNot, kText, kSeparator };
  struct Token {
    TokenKind kind = kBad;
    size_t start = 0;
    size_t length = 0;
    int op = 0;
    int function = -1;
  };

  // Keeps the first failure, since callers further out may fail again while unwinding. The null it
  // returns converts to the node pointer the parsing methods return.
  std::nullptr_t Fail(int s) {
    if (status == 1) status = s;
    return nullptr;
  }

  static std::string Lower(std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  }

  // Finds the next token without moving pos_; Take moves past it. Semicolons and quoted text are
  // tokens only when args is true, that is, inside a call. A token left at kBad makes the callers
  // fail with 3.
  Token Peek(bool args) {
    size_t i = pos_;
    while (i < s_.size() && s_[i] == ' ') ++i;
    Token t;
    t.start = i;
    size_t count = 0;
    bool letter = false, digit = false;
    // Ends a run of operand characters. A name from the function list, in either case and with an
    // optional "@", becomes a function; other runs are left to Classify.
    auto operand = [&] {
      t.length = count;
      std::string name = Lower(s_.substr(t.start, count));
      if (!name.empty() && name[0] == '@') name.erase(0, 1);
      for (int f = 0; f < 6; ++f) {
        if (count <= 255 && name == Lower(kNames[f])) {
          t.kind = kFunction;
          t.function = f;
          return t;
        }
      }
      t.kind = kOperand;
      return t;
    };
    for (size_t j = i; j < s_.size(); ++j) {
      char c = s_[j];
      if (args && c == ';') {
        if (count) return operand();
        t.kind = kSeparator;
        return t;
      }
      if (c == ':' || (c == '.' && j + 1 < s_.size() && s_[j + 1] == '.')) {
        if (count) return operand();
        return t;
      }
      // A single point ends an operand that already has both a letter and a digit. This splits
      // "A1.A3" into two corners and leaves "1.5" whole.
      if (c == '.' && count && letter && digit) return operand();
      if (c == '"') {
        if (!args) return t;
        if (count) return operand();
        size_t close = s_.find('"', j + 1);
        if (close == std::string::npos) return t;
        t.kind = kText;
        // The length covers both quotes; Argument strips them later.
        t.length = close - j + 1;
        return t;
      }
      if (c == '#') {
        size_t close = s_.find('#', j + 1);
        // An unclosed or unknown word such as "#XOR#" is bad, and this is decided before an
        // operand in front of it is handed out.
        if (close == std::string::npos) return t;
        std::string word = Lower(s_.substr(j + 1, close - j - 1));
        int op = word == "not" ? 17 : word == "and" ? 18 : word == "or" ? 19 : 0;
        if (!op) return t;
        if (count) return operand();
        t.kind = op == 17 ? kNot : kOp;
        t.op = op;
        t.length = close - j + 1;
        return t;
      }
      if (std::string("()*+-/=<>").find(c) != std::string::npos) {
        if (count) return operand();
        t.length = 1;
        // Zero at the end of the text, so the two-character operators can be tested without
        // reading past it.
        char next = j + 1 < s_.size() ? s_[j + 1] : 0;
        switch (c) {
          case '(':
            t.kind = kOpen;
            return t;
          case ')':
            t.kind = kClose;
            return t;
          case '*':
            t.op = 9;
            break;
          case '+':
            t.op = 7;
            break;
          case '-':
            t.op = 8;
            break;
          case '/':
            t.op = 10;
            break;
          case '=':
            t.op = 11;
            break;
          case '<':
            // "<>" is 14, "<=" is 16 and "<" alone is 12.
            t.op = next == '>' ? 14 : next == '=' ? 16 : 12;
            if (t.op != 12) t.length = 2;
            break;
          default:
            t.op = next == '=' ? 15 : 13;
            if (t.op == 15) t.length = 2;
        }
        t.kind = kOp;
        return t;
      }
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '%' || c == '.' || c == '@') {
        ++count;
        if (std::isdigit(static_cast<unsigned char>(c)))
          digit = true;
        else if (std::isalpha(static_cast<unsigned char>(c)))
          letter = true;
        continue;
      }
      // A space inside a run is passed over but not counted, so trailing spaces fall outside the
      // token. For "A 1" the count is 2 and the token is "A" with the space, which is no reference
      // and ends in -1.
      if (c == ' ' && count) continue;
      return t;
    }
    if (count) return operand();
    t.kind = kEnd;
    return t;
  }
  void Take(const Token& t) { pos_ = t.start + t.length; }

  // 21 number, 20 reference, 0 neither; -1 from the reference test kept.
  int Classify(const std::string& text, MRef& ref, bool& percent, int& refResult) {
    percent = false;
    auto numberRun = [](const std::string& t, int& points) {
      points = 0;
      for (char c : t) {
        if (c == '.')
          ++points;
        else if (c < '0' || c > '9')
          return false;
      }
      return true;
    };
    int points = 0;
    // Digits with at most one point are a number, while "1.2.3" is neither number nor reference.
    if (numberRun(text, points)) return points > 1 ? 0 : 21;
    // A percent sign belongs to the literal if a digit stands before it, so "50%" is a number and
    // "5.%" is not.
    if (text.size() >= 2 && text.back() == '%' && text[text.size() - 2] != '.' &&
        numberRun(text.substr(0, text.size() - 1), points) && points <= 1)
      return 21;
    refResult = Reference(text, ref, percent);
    return refResult == 5 ? 20 : 0;
  }
  // Returns 5 for a reference inside the table, -1 for the word REF, and 4 for everything else.
  // The caller must clear percent first, as it is only ever set here.
  int Reference(const std::string& text, MRef& ref, bool& percent) {
    std::string t = Lower(text);
    if (t.size() > 20) return 4;
    if (t == "ref") return -1;
    size_t i = 0;
    ref.columnAbsolute = i < t.size() && t[i] == '$';
    if (ref.columnAbsolute) ++i;
    int letters = 0, column = 0;
    while (i < t.size() && t[i] >= 'a' && t[i] <= 'z') {
      // Letters count in base 26 from "A" as 0, so "AA" is (0 + 1) * 26 + 0 = 26. A third letter
      // is refused.
      column = letters == 0 ? t[i] - 'a' : (column + 1) * 26 + (t[i] - 'a');
      if (++letters > 2) return 4;
      ++i;
    }
    if (!letters || column >= kColumns) return 4;
    ref.rowAbsolute = i < t.size() && t[i] == '$';
    if (ref.rowAbsolute) ++i;
    int digits = 0;
    long number = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
      // Seven digits are refused, which also keeps number within its type.
      if (++digits > 6) return 4;
      number = number * 10 + (t[i] - '0');
      ++i;
    }
    if (!digits) return 4;
    // After the row only a single closing "%" may follow.
    if (i < t.size()) {
      if (t[i] != '%' || i + 1 != t.size()) return 4;
      percent = true;
    }
    // Rows are typed from 1, so A0 and A9 both fall outside the 8 rows.
    if (number < 1 || number > kRows) return 4;
    ref.row = static_cast<int>(number - 1);
    ref.column = column;
    return 5;
  }
  // A lone "." counts as 0. A percent literal is multiplied by 0.01 rather than divided by 100,
  // which can differ in the last bit, and the test compares bits.
  double Number(std::string text) {
    bool percent = text.back() == '%';
    if (percent) text.pop_back();
    double v = text == "." ? 0.0 : std::strtod(text.c_str(), nullptr);
    return percent ? v * 0.01 : v;
  }

  // Turns an operand into a node. "A1%" can't be a literal, so it yields the reference and leaves
  // a 100 in percentPending_ for Expression to divide by.
  std::unique_ptr<MNode> Leaf(const Token& t) {
    MRef ref;
    bool percent = false;
    int refResult = 0;
    std::string text = s_.substr(t.start, t.length);
    int kind = Classify(text, ref, percent, refResult);
    if (kind == 0) return Fail(-1);
    auto node = std::make_unique<MNode>();
    if (kind == 21) {
      node->number = Number(text);
      return node;
    }
    node->kind = MNode::kRef;
    node->ref = ref;
    if (!percent) return node;
    auto hundred = std::make_unique<MNode>();
    hundred->number = 100;
    percentPending_ = std::move(hundred);
    return node;
  }

  // Reads signs, then one operand, call or parenthesis. pending counts the operators already
  // waiting, and a sign is refused once there are two: "--2" passes, "---2" fails, and so does
  // "1+--2", where the binary plus counts as one.
  std::unique_ptr<MNode> Unary(bool args, int pending) {
    Token t = Peek(args);
    if (t.kind == kOp && t.op == 7) {
      if (pending >= 2) return Fail(3);
      Take(t);
      // A unary plus leaves no node and doesn't raise the count.
      return Unary(args, pending);
    }
    if ((t.kind == kOp && t.op == 8) || t.kind == kNot) {
      if (pending >= 2) return Fail(3);
      Take(t);
      auto node = std::make_unique<MNode>();
      if (t.kind == kNot) {
        node->kind = MNode::kNot;
        // #NOT# takes in arithmetic and comparisons and stops before #AND# and #OR#, so "#NOT#1+2"
        // is #NOT# of 3, which is 0. A minus takes just the next operand, so "-2*3" is (-2) * 3.
        node->right = Expression(args, 3, pending + 1);
      } else {
        node->kind = MNode::kNegate;
        node->right = Unary(args, pending + 1);
      }
      if (status != 1) return nullptr;
      return node;
    }
    if (t.kind == kOperand) {
      Take(t);
      return Leaf(t);
    }
    if (t.kind == kFunction) {
      Take(t);
      return Call(t.function);
    }
    if (t.kind == kOpen) {
      Take(t);
      // The count of waiting operators starts again at 0 inside parentheses, which is why "--(-2)"
      // is accepted.
      auto inner = Expression(args, 1, 0);
      if (status != 1) return nullptr;
      Token close = Peek(args);
      if (close.kind != kClose) return Fail(3);
      Take(close);
      return inner;
    }
    return Fail(3);
  }

  // Builds a tree by precedence climbing: it takes operators at least as strong as minPrec and
  // leaves weaker ones to the caller. The loop makes the tree so far the left operand of the next
  // operator.
  std::unique_ptr<MNode> Expression(bool args, int minPrec, int pending) {
    auto left = Unary(args, pending);
    if (status != 1) return nullptr;
    for (;;) {
      int op = 0;
      // A waiting percent acts as a division that comes before the next token is looked at.
      if (percentPending_) {
        op = 10;
      } else {
        Token t = Peek(args);
        if (t.kind == kOp) {
          op = t.op;
          // Checked before Take, so an operator that is too weak is still there for the caller to
          // read.
          if (Precedence(op) < minPrec) return left;
          Take(t);
        } else if (t.kind == kEnd || t.kind == kClose || t.kind == kSeparator) {
          return left;
        } else {
          return Fail(3);
        }
      }
      // For "2*A1%" the inner call, with a minimum of 6, returns and leaves the percent waiting.
      // The outer call then applies it to the whole product, giving 2 * 2 / 100 = 0.04 when A1 is
      // 2.
      if (Precedence(op) < minPrec) return left;
      auto node = std::make_unique<MNode>();
      node->kind = MNode::kBinary;
      node->op = op;
      node->left = std::move(left);
      if (percentPending_) {
        node->right = std::move(percentPending_);
      } else {
        // One level above the operator's own, so equal operators group to the left: 2-3-4 is
        // (2-3)-4 = -5. The 1 stands for the operator just taken.
        node->right = Expression(args, Precedence(op) + 1, 1);
        if (status != 1) return nullptr;
      }
      left = std::move(node);
    }
  }

  // Entered with pos_ just behind the function name, and returns with it behind the closing
  // parenthesis. Argument and this loop share pos_ directly, without going through Take.
  std::unique_ptr<MNode> Call(int function) {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    if (pos_ >= s_.size() || s_[pos_] != '(') return Fail(3);
    ++pos_;
    auto node = std::make_unique<MNode>();
    node->kind = MNode::kCall;
    node->function = function;
    // IF takes at most three arguments; for the other functions the limit is 65535.
    size_t max = function == 1 ? 3 : 65535;
    for (;;) {
      MArg arg;
      bool none = false;
      if (!Argument(arg, none)) return nullptr;
      // Argument met the closing parenthesis where an argument could start, as in "SUM()".
      if (none) {
        ++pos_;
        return node;
      }
      node->args.push_back(std::move(arg));
      bool separator = false;
      // A run of semicolons and spaces counts as one separator, so "SUM(A1;;A3)" has two
      // arguments, and a separator just before the closing parenthesis adds none.
      while (pos_ < s_.size() && (s_[pos_] == ';' || s_[pos_] == ' ')) {
        separator = separator || s_[pos_] == ';';
        ++pos_;
      }
      if (pos_ < s_.size() && s_[pos_] == ')') {
        ++pos_;
        return node;
      }
      // Two arguments need a separator between them. In "IF(A1;1;2;3)" three are stored when the
      // fourth begins, which is a syntax error.
      if (!separator || node->args.size() == max) return Fail(3);
    }
  }

  // Tries the short forms first: a number, reference, range or text standing by itself. Whatever
  // breaks out of the switch is read again from the start as a full expression. The result is
  // false when status has been set.
  bool Argument(MArg& arg, bool& none) {
    Token t = Peek(true);
    size_t start = pos_;
    switch (t.kind) {
      case kOperand: {
        MRef ref;
        bool percent = false;
        int refResult = 0;
        std::string text = s_.substr(t.start, t.length);
        int kind = Classify(text, ref, percent, refResult);
        size_t after = t.start + t.length;
        char next = after < s_.size() ? s_[after] : 0;
        if (kind == 21) {
          if (!next) return Fail(3), false;
          if (next == ')' || next == ';') {
            arg.number = Number(text);
            pos_ = after;
            return true;
          }
          break;
        }
        // At the start of an argument an unusable operand is a syntax error, so "SUM(A9)" gives 3
        // where "A9" outside a call gives -1.
        if (kind != 20) return Fail(3), false;
        if (percent) break;
        if (!next) return Fail(3), false;
        if (next == ')' || next == ';') {
          arg.kind = MArg::kRef;
          arg.first = ref;
          pos_ = after;
          return true;
        }
        if (next != ':' && next != '.') break;
        // The second corner starts behind the run of points, colons and semicolons, and must
        // itself be followed by one of those or a closing parenthesis.
        size_t corner = after;
        while (corner < s_.size() && (s_[corner] == ':' || s_[corner] == '.' || s_[corner] == ';')) ++corner;
        size_t end = corner;
        while (end < s_.size() && std::string(":.;)").find(s_[end]) == std::string::npos) ++end;
        if (end == corner || end >= s_.size()) return Fail(3), false;
        MRef second;
        bool secondPercent = false;
        int r = Reference(s_.substr(corner, end - corner), second, secondPercent);
        // REF as the second corner keeps its own status of -1; other bad corners are syntax
        // errors.
        if (r != 5) return Fail(r == -1 ? -1 : 3), false;
        if (secondPercent) return Fail(3), false;
        arg.kind = MArg::kRange;
        arg.first = ref;
        arg.second = second;
        pos_ = end;
        return true;
      }
      case kFunction:
      case kOpen:
      case kNot:
        break;
      case kOp:
        // A sign can begin an expression, while an operator such as the one in "SUM(*2)" can't.
        if (t.op == 7 || t.op == 8) break;
        return Fail(3), false;
      case kText:
        arg.kind = MArg::kText;
        arg.text = s_.substr(t.start + 1, t.length - 2);
        pos_ = t.start + t.length;
        return true;
      case kClose:
        // Leaves pos_ on the parenthesis, which Call then steps over.
        pos_ = t.start;
        none = true;
        return true;
      default:
        return Fail(3), false;
    }
    pos_ = start;
    auto expression = Expression(true, 1, 0);
    if (status != 1) return false;
    // An expression that comes down to a single reference is kept as a plain reference, so
    // "SUM((A1);(A3))" is written as "@SUM(A1;A3)".
    if (expression->kind == MNode::kRef) {
      arg.kind = MArg::kRef;
      arg.first = expression->ref;
      return true;
    }
    arg.kind = MArg::kExpression;
    arg.expression = std::move(expression);
    return true;
  }

  std::string s_;
  size_t pos_ = 0;
  // The 100 from a reference with a percent sign, held between Leaf and the Expression that
  // divides by it; null at other times.
  std::unique_ptr<MNode> percentPending_;
};

// ---- Text ----

std::string Fixed(double v) {
  // The largest double has 309 digits before the point, so with a sign, the point and 15 decimals
  // it still fits.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.15f", v);
  std::string t = buffer;
  while (!t.empty() && t.back() == '0') t.pop_back();
  // With the zeros gone, a whole number such as 7 would otherwise end in a point.
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

std::string Name(const MRef& r) {
  std::string t;
  if (r.columnAbsolute) t += '$';
  t += static_cast<char>('A' + r.column);
  if (r.rowAbsolute) t += '$';
  return t + std::to_string(r.row + 1);
}

std::string Write(const MNode& n);

// Numbers, references and calls get a value above that of the operators, so they are not put in
// parentheses.
int NodePrecedence(const MNode& n) {
  if (n.kind == MNode::kBinary) return Precedence(n.op);
  if (n.kind == MNode::kNot) return 2;
  return 0x7fff;
}

// Writes a chain of minus signs with parentheses between them, so that two don't stand side by
// side: two signs before 2 give "-(-2)". An operator below the chain gets a pair of its own, as in
// "-(1+2)".
std::string Signed(const MNode& n) {
  int count = 0;
  const MNode* inner = &n;
  while (inner->kind == MNode::kNegate) {
    ++count;
    inner = inner->right.get();
  }
  if (!count) return Write(n);
  bool op = inner->kind == MNode::kBinary || inner->kind == MNode::kNot;
  std::string t;
  for (int i = 0; i < count; ++i) t += (op || i + 1 < count) ? "-(" : "-";
  t += Write(*inner);
  // Closes what the loop opened: one pair fewer than the signs when the innermost operand stands
  // bare.
  t.append(op ? count : count - 1, ')');
  return t;
}

std::string Operand(const MNode& operand, int parentPrec, bool right, bool parentNot) {
  std::string t;
  if (operand.kind == MNode::kNegate) {
    t = Signed(operand);
  } else {
    int p = NodePrecedence(operand);
    // An equal operator needs parentheses on the right only: (2-3)-4 is written "2-3-4", but
    // 2-(3-4) keeps them.
    bool wrap = p < parentPrec || (right && p == parentPrec);
    t = wrap ? "(" + Write(operand) + ")" : Write(operand);
  }
  // Behind #NOT# a text that starts with a minus is wrapped, giving "#NOT#(-2)".
  if (parentNot && t[0] == '-') t = "(" + t + ")";
  return t;
}

std::string Write(const MNode& n) {
  static const char* const kOps[] = {"+", "-", "*", "/", "=", "<", ">", "<>", ">=", "<="};
  switch (n.kind) {
    case MNode::kNumber:
      return Fixed(n.number);
    case MNode::kRef:
      return Name(n.ref);
    case MNode::kNegate:
      return Signed(n);
    case MNode::kNot:
      return "#NOT#" + Operand(*n.right, 2, true, true);
    case MNode::kBinary: {
      // The arithmetic and comparison opcodes run from 7 to 16 in the order of kOps.
      std::string op = n.op <= 16 ? kOps[n.op - 7] : n.op == 18 ? "#AND#" : "#OR#";
      return Operand(*n.left, Precedence(n.op), false, false) + op + Operand(*n.right, Precedence(n.op), true, false);
    }
    case MNode::kCall: {
      std::string t = std::string("@") + kNames[n.function] + "(";
      for (size_t i = 0; i < n.args.size(); ++i) {
        const MArg& a = n.args[i];
        if (i) t += ';';
        switch (a.kind) {
          case MArg::kRef:
            t += Name(a.first);
            break;
          case MArg::kRange:
            t += Name(a.first) + ".." + Name(a.second);
            break;
          case MArg::kNumber:
            t += Fixed(a.number);
            break;
          case MArg::kText:
            t += "\"" + a.text + "\"";
            break;
          case MArg::kExpression:
            t += Signed(*a.expression);
            break;
        }
      }
      return t + ")";
    }
  }
  return {};
}

// ---- Evaluation ----

struct MResult {
  // 1 is a number, 6 a reference and 10 a text; 0, 2 and 7 are failures, with 2 for a loop and 7
  // for a division by zero.
  int status = 1;
  double value = 0;
  bool reference = false;  // the result names a cell
  bool text = false;
};

// Walks the tree for the formula at one position. Statuses travel as return values and numbers
// through the reference parameter, while kind_ says on the side whether the latest result is a
// number (9), a reference (7) or a text (8).
class MEvaluator {
 public:
  MEvaluator(std::vector<MCell>& cells, int row, int column) : cells_(cells), row_(row), column_(column) {}

  MCell& At(int r, int c) { return cells_[static_cast<size_t>(r * kColumns + c)]; }
  // What a formula sees of a cell that has data.
  int Seen(int r, int c, double& v) {
    v = 0;
    MCell& cell = At(r, c);
    if (cell.formula) {
      // The cell's own record is not filled in yet while its formula runs, so a self-reference is
      // recognized by position.
      if (r == row_ && c == column_) return 2;
      // Tested before the error flags, so a loop is passed on as 2 and not as the general error 0.
      if (cell.tainted) return 2;
      if (cell.state & 0x0E) return 0;
      if (cell.referenceValue) return 6;
      v = cell.hasValue ? cell.value : 0;
    } else {
      v = cell.value;
    }
    return 1;
  }

  // Sets kind_ back to number first, and turns what it holds after a successful run into the final
  // status.
  MResult Run(const MNode& root) {
    MResult r;
    kind_ = 9;
    double v = 0;
    r.status = Eval(root, v);
    if (r.status != 1) return r;
    if (kind_ == 7) {
      r.status = 6;
      r.reference = true;
      return r;
    }
    if (kind_ == 8) {
      r.status = 10;
      r.text = true;
      return r;
    }
    r.value = v;
    return r;
  }

 private:
  int Eval(const MNode& n, double& v) {
    switch (n.kind) {
      case MNode::kNumber:
        v = n.number;
        return 1;
      case MNode::kRef: {
        // An empty cell reads as 0 but marks the result as a reference: "B2" alone ends as 6,
        // while "B2+0" is the number 0.
        if (!At(n.ref.row, n.ref.column).present) {
          v = 0;
          kind_ = 7;
          return 1;
        }
        int s = Seen(n.ref.row, n.ref.column, v);
        if (s == 6) {
          kind_ = 7;
          return 1;
        }
        return s;
      }
      case MNode::kNegate:
      case MNode::kNot: {
        int s = Eval(*n.right, v);
        if (s != 1) return s;
        v = n.kind == MNode::kNegate ? -v : (v == 0.0 ? 1.0 : 0.0);
        // The result of an operator is a number, whatever kind its operand was.
        kind_ = 9;
        return 1;
      }
      case MNode::kBinary: {
        double l = 0, r = 0;
        // The left side is evaluated first, and its failure is the one reported when both fail.
        // #AND# and #OR# evaluate both sides too.
        int s = Eval(*n.left, l);
        if (s != 1) return s;
        s = Eval(*n.right, r);
        if (s != 1) return s;
        kind_ = 9;
        switch (n.op) {
          case 7:
            v = l + r;
            break;
          case 8:
            v = l - r;
            break;
          case 9:
            v = l * r;
            break;
          case 10:
            // Also true for -0, so "7/-0" is a division by zero and not an infinity.
            if (r == 0.0) return 7;
            v = l / r;
            break;
          case 11:
            v = l == r;
            break;
          case 12:
            v = l < r;
            break;
          case 13:
            v = l > r;
            break;
          case 14:
            v = l != r;
            break;
          case 15:
            v = l >= r;
            break;
          case 16:
            v = l <= r;
            break;
          case 18:
            v = l != 0.0 && r != 0.0;
            break;
          default:
            v = l != 0.0 || r != 0.0;
            break;
        }
        return 1;
      }
      case MNode::kCall:
        return Call(n, v);
    }
    return 3;
  }

  // One value handed to a function. skip marks an empty cell within a range, which adds nothing,
  // not even a 0.
  struct Delivered {
    double v;
    bool skip;
    int status;
    bool text;
  };
  // Lists an argument's values in reading order. An empty cell named singly delivers 0, but inside
  // a range it is skipped, so AVG(A2) is 0 while AVG over an empty range has no value.
  std::vector<Delivered> Values(const MArg& a) {
    std::vector<Delivered> out;
    switch (a.kind) {
      case MArg::kRef: {
        double v = 0;
        int s = 1;
        if (At(a.first.row, a.first.column).present) s = Seen(a.first.row, a.first.column, v);
        out.push_back({v, false, s == 9 ? 1 : s, false});
        break;
      }
      case MArg::kRange:
        for (int r = std::min(a.first.row, a.second.row); r <= std::max(a.first.row, a.second.row); ++r) {
          for (int c = std::min(a.first.column, a.second.column); c <= std::max(a.first.column, a.second.column); ++c) {
            double v = 0;
            if (!At(r, c).present) {
              out.push_back({0, true, 1, false});
              continue;
            }
            int s = Seen(r, c, v);
            out.push_back({v, false, s, false});
          }
        }
        break;
      case MArg::kNumber:
        out.push_back({a.number, false, 1, false});
        break;
      case MArg::kText:
        out.push_back({0, false, 1, true});
        break;
      case MArg::kExpression: {
        // The argument gets its own kind, which becomes status 6 or 10 for the function to judge.
        // The outer kind is restored afterwards, so a text or reference in an argument doesn't
        // mark the call's result.
        int saved = kind_;
        kind_ = 9;
        double v = 0;
        int s = Eval(*a.expression, v);
        if (s == 1 && kind_ == 7) s = 6;
        if (s == 1 && kind_ == 8) s = 10;
        if (s != 1) v = 0;
        kind_ = saved;
        out.push_back({v, false, s, false});
        break;
      }
    }
    return out;
  }

  // Applies a function to its arguments in order, and returns the first status it can't accept.
  // SUM lets 6 pass as 0; IF, AVG, MAX and MIN return it.
  int Call(const MNode& n, double& result) {
    result = 0;
    int branch = 0, count = 0;
    bool taken = false, text = false;
    for (size_t i = 0; i < n.args.size(); ++i) {
      const MArg& a = n.args[i];
      // COUNT takes a non-range argument as one item without evaluating it, and in a range counts
      // the cells that have data. With A1 and A3 filled, COUNT(1;A2;A1..A3;"t") is 1 + 1 + 2 + 1 =
      // 5.
      if (n.function == 5) {
        if (a.kind != MArg::kRange) {
          result += 1;
          continue;
        }
        for (int r = std::min(a.first.row, a.second.row); r <= std::max(a.first.row, a.second.row); ++r)
          for (int c = std::min(a.first.column, a.second.column); c <= std::max(a.first.column, a.second.column); ++c)
            if (At(r, c).present) result += 1;
        continue;
      }
      // The branch not chosen isn't evaluated, so its errors don't show. If the condition was an
      // empty range, branch is still 0, both are passed over and the result is 0.
      if (n.function == 1 && i != 0 && static_cast<int>(i) != branch) continue;
      for (const Delivered& d : Values(a)) {
        if (d.skip) continue;
        switch (n.function) {
          case 0:
            if (d.status != 1 && d.status != 6 && d.status != 9) return d.status;
            result += d.v;
            break;
          case 1:
            if (d.status != 1) return d.status;
            if (i == 0) {
              // A range as the condition sets this once per value, so its last filled cell
              // decides.
              branch = d.v != 0.0 ? 1 : 2;
            } else {
              result = d.v;
              text = text || d.text;
            }
            break;
          case 2:
            if (d.status != 1) return d.status;
            // The first value is assigned instead of being added to 0, which keeps the sign of a
            // -0.
            result = count == 0 ? d.v : result + d.v;
            ++count;
            break;
          default:
            if (d.status != 1) return d.status;
            if (!taken || (n.function == 3 ? d.v > result : d.v < result)) result = d.v;
            taken = true;
        }
      }
    }
    if (n.function == 2) {
      // Without a value there is no average, and the status is 0 instead of a division by zero.
      if (!count) return 0;
      result /= count;
    }
    if ((n.function == 3 || n.function == 4) && !taken) return 0;
    if (text) kind_ = 8;
    return 1;
  }

  std::vector<MCell>& cells_;
  int row_;
  int column_;
  int kind_ = 9;
};

// Gathers the cells a formula mentions, including branches IF doesn't take and cells COUNT doesn't
// read. The search for loops is based on mention, not on use.
void CollectNamed(const MNode& n, std::vector<std::pair<int, int>>& out) {
  if (n.kind == MNode::kRef) out.push_back({n.ref.row, n.ref.column});
  if (n.left) CollectNamed(*n.left, out);
  if (n.right) CollectNamed(*n.right, out);
  for (const MArg& a : n.args) {
    if (a.kind == MArg::kRef) out.push_back({a.first.row, a.first.column});
    if (a.kind == MArg::kExpression) CollectNamed(*a.expression, out);
    if (a.kind == MArg::kRange) {
      for (int r = std::min(a.first.row, a.second.row); r <= std::max(a.first.row, a.second.row); ++r)
        for (int c = std::min(a.first.column, a.second.column); c <= std::max(a.first.column, a.second.column); ++c)
          out.push_back({r, c});
    }
  }
}

// ---- Random formulas ----

class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}
  // n must be above 0. The remainder is taken directly from the engine's output, which the
  // standard fixes for a given seed.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }

  // Writes a formula for the cell at index, naming earlier cells. About one in ten then gets an
  // ending meant to go wrong: its own cell, REF, a dangling plus, an unclosed parenthesis, a stray
  // range, or a row outside the table.
  std::string Formula(int index) {
    index_ = index;
    std::string text = (Chance(90) ? "=" : "") + Expr(0);
    if (Chance(10)) {
      switch (Pick(6)) {
        case 0:
          text += "+" + Cell(index_ / kColumns, index_ % kColumns);
          break;
        case 1:
          text += "+REF";
          break;
        case 2:
          text += "+";
          break;
        case 3:
          text = "=(" + text.substr(text[0] == '=' ? 1 : 0);
          break;
        case 4:
          text += ":A1";
          break;
        default:
          // Gives row 0, or a row from 9 to 11.
          text += "+A" + std::to_string(Chance(50) ? 0 : kRows + 1 + Pick(3));
          break;
      }
    }
    return text;
  }

 private:
  std::string Space() { return Chance(15) ? " " : ""; }
  std::string Cell(int row, int column) {
    std::string t;
    if (Chance(20)) t += '$';
    t += static_cast<char>((Chance(20) ? 'a' : 'A') + column);
    if (Chance(20)) t += '$';
    return t + std::to_string(row + 1);
  }
  std::string Earlier() {
    // The first cell has nothing before it, so a number stands in.
    if (index_ == 0) return Number();
    int j = Pick(index_);
    return Cell(j / kColumns, j % kColumns);
  }
  std::string Number() {
    std::string t = std::to_string(Pick(Chance(50) ? 10 : 1000000));
    if (Chance(30)) t += "." + std::to_string(Pick(1000000));
    if (Chance(10)) t += "%";
    return t.size() > 12 ? t.substr(0, 12) : t;
  }
  // The second corner is an earlier cell and the first is neither below it nor to its right, so
  // the whole rectangle lies before the current cell. The first cell names itself instead, which
  // is a loop.
  std::string Range() {
    int last = Pick(std::max(index_, 1));
    int r2 = last / kColumns, c2 = last % kColumns;
    if (index_ == 0) return "A1..A1";
    int r1 = Pick(r2 + 1), c1 = Pick(c2 + 1);
    std::string a = Cell(r1, c1), b = Cell(r2, c2);
    if (Chance(30)) std::swap(a, b);
    const char* spell[] = {"..", ":", "."};
    return a + spell[Pick(3)] + b;
  }
  std::string Argument(int depth, int function) {
    int k = Pick(10);
    if (function == 1 && Chance(25)) return "\"t" + std::to_string(Pick(10)) + "\"";
    if (k < 3) return Range();
    if (k < 5) return Earlier();
    if (k < 7) return Number();
    return Expr(depth + 1);
  }
  std::string Primary(int depth) {
    // Beyond depth 2 the choice is limited to numbers and references, which ends the recursion.
    int k = Pick(depth > 2 ? 6 : 10);
    if (k < 3) return Number();
    if (k < 6) return Earlier() + (Chance(5) ? "%" : "");
    if (k < 8) return "(" + Space() + Expr(depth + 1) + Space() + ")";
    int f = Pick(6);
    int n = f == 1 ? 2 + Pick(2) : Pick(4);
    std::string t = (Chance(20) ? "@" : "") + std::string(Chance(20) ? "sum" : kNames[f]);
    // The lower-case spelling replaces the chosen function, so the arguments are made for SUM.
    if (t.find("sum") != std::string::npos) f = 0;
    t += "(";
    for (int i = 0; i < n; ++i) t += (i ? ";" : "") + Argument(depth, f);
    return t + ")";
  }
  std::string Unary(int depth) {
    std::string t;
    if (Chance(15)) t += "-";
    if (Chance(5)) t += "+";
    if (Chance(5)) t += "#NOT#";
    return t + Primary(depth);
  }
  std::string Expr(int depth) {
    static const char* const kOps[] = {"+", "-", "*", "/", "=", "<", ">", "<>", ">=", "<=", "#AND#", "#or#"};
    std::string t = Unary(depth);
    // Up to two operators, and none beyond depth 2.
    int n = depth > 2 ? 0 : Pick(3);
    for (int i = 0; i < n; ++i) t += Space() + kOps[Pick(12)] + Space() + Unary(depth);
    return t;
  }
  std::mt19937 rng_;
  int index_ = 0;
};

// Index 13 is row 2, column 1, which is cell B3.
CFormulaAddress Address(int index) {
  return {static_cast<uint16_t>(index / kColumns), static_cast<uint8_t>(index % kColumns)};
}

// Fills one table after another until 100000 cells are done, plain numbers included. For a formula
// the model parses and evaluates, the engine compiles, and the two are compared step by step. The
// model's record is completed before the next cell, which may name this one.
TEST(FormulaOracleTest, RandomFormulasAgreeWithTheModel) {
  Generator gen(59);
  constexpr int kFormulas = 100000;
  int checked = 0;
  int valued = 0;
  while (checked < kFormulas) {
    CFixedFormulaTable table(kRows, kColumns);
    CFormulaCellRange range(table);
    std::vector<MCell> cells(kRows * kColumns);
    for (int index = 0; index < kRows * kColumns && checked < kFormulas; ++index, ++checked) {
      CFormulaAddress at = Address(index);
      MCell& cell = cells[static_cast<size_t>(index)];
      // About one cell in seven gets a plain number from -20 to 79.
      if (gen.Chance(15)) {
        double v = gen.Pick(100) - 20;
        range.SetCellNumber(at, v);
        cell.present = true;
        cell.value = v;
        continue;
      }
      std::string text = gen.Formula(index);
      SCOPED_TRACE(text + " in cell " + std::to_string(index));
      MParser parser(text);
      std::unique_ptr<MNode> root = parser.Parse();
      int32_t status = range.SetCellFormula(at, text);
      // A refused formula leaves the cell empty on both sides, so the model's record stays as it
      // was.
      if (parser.status != 1) {
        ASSERT_EQ(status, parser.status);
        continue;
      }
      // Set before evaluation, because a cell that isn't present reads as empty, and a formula
      // naming itself would then give 6 instead of 2.
      cell.present = true;
      cell.formula = true;
      MEvaluator evaluator(cells, at.row, at.column);
      MResult expected = evaluator.Run(*root);
      ASSERT_EQ(status, expected.status);
      // Translates the status into the flags the record must show; a reference or a text result
      // leaves them at 0.
      uint8_t state = 0;
      if (expected.status == 0) state = 0x08;
      if (expected.status == 2) state = 0x02;
      if (expected.status == 7) state = 0x04;
      CFormulaRecord* record = range.Registry().FindFormula(at);
      ASSERT_NE(record, nullptr);
      ASSERT_EQ(record->StateFlags(), state);
      cell.state = state;
      cell.referenceValue = expected.reference;
      cell.hasValue = expected.status == 1 || expected.status == 6 || expected.status == 10;
      cell.value = expected.status == 1 ? expected.value : 0;
      if (expected.status == 1) {
        double v = 0;
        ASSERT_NE(record->Value(), nullptr);
        record->Value()->GetNumber(v);
        // Bits tell 0 from -0, which an ordinary comparison would treat as equal.
        ASSERT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(expected.value));
        ++valued;
      }
      CollectNamed(*root, cell.named);
      // A formula that names itself or a tainted cell is tainted as well. One pass is enough,
      // because the cells named come earlier and are already settled.
      for (auto [r, c] : cell.named) {
        const MCell& other = cells[static_cast<size_t>(r * kColumns + c)];
        if ((r == at.row && c == at.column) || (other.formula && other.tainted)) cell.tainted = true;
      }
      std::string written;
      ASSERT_EQ(range.GetCellFormulaText(at, written), 1);
      ASSERT_EQ(written, Write(*root));
      // The text entered again.
      ASSERT_EQ(range.SetCellFormula(at, written), status);
      std::string again;
      range.GetCellFormulaText(at, again);
      ASSERT_EQ(again, written);
      // A percent literal is written as a decimal with 15 places, which may not read back to the
      // same double, so the bits are compared only for formulas without a percent sign.
      if (expected.status == 1 && text.find('%') == std::string::npos) {
        double v = 0;
        range.Registry().FindFormula(at)->Value()->GetNumber(v);
        ASSERT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(expected.value));
      }
      // Puts the first spelling back, so later formulas read the value that the model has recorded
      // for this cell.
      if (text.find('%') != std::string::npos) range.SetCellFormula(at, text);
    }
  }
  // Guards against a run in which nearly everything is refused and the value comparison is hardly
  // reached.
  EXPECT_GT(valued, kFormulas / 10);
}

}  // namespace
}  // namespace scx
