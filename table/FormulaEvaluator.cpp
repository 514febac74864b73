/*
 * Runs compiled formulas on a stack of numbers and walks their references to find circles.
 * EvaluateFormulaRecord hands a record's code to Evaluate, which creates a function object for
 * each call and feeds it the arguments through ForEachNodeValue. Reading another cell calls its
 * GetNumber with the same visit set, so one evaluation can lead into further cells. Separately,
 * CheckFormulaReferences follows the references without computing anything. Problems travel as
 * status codes; a caller looks at the status before it uses a number.
 */
#include "table/FormulaEvaluator.h"

#include <algorithm>
#include <functional>

#include "table/CellData.h"
#include "table/FormulaReferences.h"
#include "table/FormulaRegistry.h"
#include "table/FormulaTable.h"

namespace scx {
namespace {

// What stays the same while one formula runs, passed to each nested expression. Only depth
// differs: a nested expression gets its own context with depth one higher, around the same visit
// set, registry and record.
struct EvalContext {
  CFormulaVisitSet& visits;
  CFormulaRegistry& registry;
  CFormulaRecord& record;
  unsigned depth;
};

CObjRef Evaluate(EvalContext& ctx, int32_t& status, size_t start, size_t end);

CFormulaAddress Resolve(const CFormulaReference& ref, CFormulaAddress base) {
  return {ref.row.ResolveRow(base.row), ref.column.ResolveColumn(base.column)};
}

// One value an argument delivers.
struct NodeValue {
  double number = 0.0;
  // Set for a range cell that is missing or holds text: the functions pass over it without
  // counting it. This differs from a value of 0.
  bool skip = false;
  int32_t status = formula_status::kDone;
  CObjRef text;
};

// A range's rectangle, or false when it does not lie inside the table.
bool RangeBounds(const CFormulaNode& node, CFormulaAddress base, const CFormulaTable& table, CFormulaAddress& first,
                 CFormulaAddress& last) {
  // The corners may come in either order, also because relative parts resolve against the
  // formula's own cell. "B5:A2" becomes first A2 and last B5. Only the larger row and column need
  // comparing with the table's last ones.
  CFormulaAddress a = Resolve(node.first, base);
  CFormulaAddress b = Resolve(node.second, base);
  first = {std::min(a.row, b.row), std::min(a.column, b.column)};
  last = {std::max(a.row, b.row), std::max(a.column, b.column)};
  return last.row <= table.GetLastRow() && last.column <= table.GetLastColumn();
}

// Delivers the node's values in order until the callback answers false.
void ForEachNodeValue(EvalContext& ctx, const CFormulaNode& node, const std::function<bool(NodeValue&)>& take) {
  CFormulaAddress base = ctx.record.Address();
  NodeValue v;
  switch (node.kind) {
    case FormulaArgKind::kCellRef: {
      CCellData* cell = ctx.registry.FindCell(Resolve(node.first, base));
      // A single reference to a missing cell delivers 0 and is counted, unlike an empty place in a
      // range. With 4 in A1 and no cell B1, AVG(A1;B1) is 2 but AVG(A1:B1) is 4.
      if (cell) {
        v.number = cell->GetNumber(v.status, &ctx.visits);
        if (v.status == formula_status::kCellText) v.status = formula_status::kDone;
      }
      take(v);
      return;
    }
    case FormulaArgKind::kRange: {
      CFormulaAddress first, last;
      // A range that leaves the table delivers no value at all and no error; the function then
      // finishes with what its other arguments gave.
      if (!RangeBounds(node, base, ctx.registry.Table(), first, last)) return;
      // The counters are wider than the addresses, so the loop still ends when the last row or
      // column is the largest that its type can hold.
      for (uint32_t row = first.row; row <= last.row; ++row) {
        for (uint32_t column = first.column; column <= last.column; ++column) {
          NodeValue cellValue;
          CCellData* cell = ctx.registry.FindCell({static_cast<uint16_t>(row), static_cast<uint8_t>(column)});
          if (!cell || (cell->CellFlags() & CCellData::kHoldsText)) {
            cellValue.skip = true;
          } else {
            cellValue.number = cell->GetNumber(cellValue.status, &ctx.visits);
          }
          if (!take(cellValue)) return;
        }
      }
      return;
    }
    case FormulaArgKind::kExpression: {
      // Expressions inside arguments call Evaluate recursively, and this bound keeps the call
      // stack limited whatever the byte code holds.
      if (ctx.depth + 1 > kMaxFormulaNesting) {
        v.status = formula_status::kFailed;
        take(v);
        return;
      }
      EvalContext nested{ctx.visits, ctx.registry, ctx.record, ctx.depth + 1};
      CObjRef result = Evaluate(nested, v.status, node.nestedStart, node.nestedEnd);
      // The number is taken only from a finished result; with any other status it stays 0 and the
      // function decides by the status.
      if (const CCellValue* value = CCellValue::Of(result.Handle()); v.status == formula_status::kDone && value)
        value->GetNumber(v.number);
      take(v);
      return;
    }
    case FormulaArgKind::kNumber:
      v.number = node.number;
      take(v);
      return;
    case FormulaArgKind::kText:
      // The text is named by its place in the record's byte code, and the number delivered with it
      // stays 0.
      v.text = CTextValue::Create(&ctx.record, static_cast<uint16_t>(node.textOffset), node.textLength);
      take(v);
      return;
  }
}

// Counts without evaluating, so an error inside a counted argument does not show. An argument that
// is not a range counts as 1 even when its cell is missing. A range counts the cells found in it
// that hold no text.
uint32_t CountValues(EvalContext& ctx, const CFormulaNode& node) {
  if (node.kind != FormulaArgKind::kRange) return 1;
  CFormulaAddress first, last;
  if (!RangeBounds(node, ctx.record.Address(), ctx.registry.Table(), first, last)) return 0;
  uint32_t count = 0;
  ctx.registry.ForEachCellIn(first, last, [&](const CCellData& cell) {
    if (!(cell.CellFlags() & CCellData::kHoldsText)) ++count;
  });
  return count;
}

// An accumulator for one call. Evaluate passes the arguments in order to Accumulate, stops at the
// first status other than kDone, and calls Finish only when all were taken. Result is meaningful
// after a successful Finish.
class CFormulaFunction {
 public:
  virtual ~CFormulaFunction() = default;
  virtual int32_t Accumulate(EvalContext& ctx, const CFormulaNode& node) = 0;
  virtual int32_t Finish() { return formula_status::kDone; }
  CObjRef& ResultValue() { return resultValue_; }
  double Result() const { return result_; }

 protected:
  double result_ = 0.0;
  CObjRef resultValue_;
};

class CSumFunction : public CFormulaFunction {
 public:
  int32_t Accumulate(EvalContext& ctx, const CFormulaNode& node) override {
    int32_t answer = formula_status::kDone;
    ForEachNodeValue(ctx, node, [&](NodeValue& v) {
      if (v.skip) return true;
      // A sum also takes values whose status says reference or cell text, adding the number
      // delivered with them. The other functions here that read values stop at such a status.
      if (v.status == formula_status::kDone || v.status == formula_status::kReference ||
          v.status == formula_status::kCellText) {
        result_ += v.number;
        return true;
      }
      answer = v.status;
      return false;
    });
    return answer;
  }
};

class CIfFunction : public CFormulaFunction {
 public:
  int32_t Accumulate(EvalContext& ctx, const CFormulaNode& node) override {
    int32_t answer = formula_status::kDone;
    // The position decides the role: argument 0 is the condition, 1 the value for true and 2 the
    // value for false. The other branch is not evaluated, so an error in it stays unseen.
    uint16_t index = index_++;
    if (index == 0) {
      ForEachNodeValue(ctx, node, [&](NodeValue& v) {
        if (v.skip) return true;
        if (v.status != formula_status::kDone) {
          answer = v.status;
          return false;
        }
        // With A1 = 0, IF(A1;10;20) sets branch_ to 2, and the argument with index 2 gives 20. If
        // the condition delivers no value, branch_ stays 0, no later argument matches and the
        // result is 0. The same holds when the chosen argument was not written.
        branch_ = v.number != 0.0 ? 1 : 2;
        return true;
      });
    } else if (index == branch_) {
      ForEachNodeValue(ctx, node, [&](NodeValue& v) {
        if (v.skip) return true;
        if (v.status != formula_status::kDone) {
          answer = v.status;
          return false;
        }
        result_ = v.number;
        if (!v.text.IsEmpty()) resultValue_ = std::move(v.text);
        return true;
      });
    }
    return answer;
  }

 private:
  uint16_t index_ = 0;
  uint16_t branch_ = 0;
};

// AVG, MAX and MIN take only numbers; each keeps its first value.
class CAverageFunction : public CFormulaFunction {
 public:
  int32_t Accumulate(EvalContext& ctx, const CFormulaNode& node) override {
    int32_t answer = formula_status::kDone;
    ForEachNodeValue(ctx, node, [&](NodeValue& v) {
      if (v.skip) return true;
      if (v.status != formula_status::kDone) {
        answer = v.status;
        return false;
      }
      result_ = count_ == 0 ? v.number : result_ + v.number;
      ++count_;
      return true;
    });
    return answer;
  }
  int32_t Finish() override {
    // Without a single value there is no average, and the division below would be by zero.
    if (count_ == 0) return formula_status::kFailed;
    result_ /= count_;
    return formula_status::kDone;
  }

 private:
  uint32_t count_ = 0;
};

class CExtremeFunction : public CFormulaFunction {
 public:
  explicit CExtremeFunction(bool max) : max_(max) {}
  int32_t Accumulate(EvalContext& ctx, const CFormulaNode& node) override {
    int32_t answer = formula_status::kDone;
    ForEachNodeValue(ctx, node, [&](NodeValue& v) {
      if (v.skip) return true;
      if (v.status != formula_status::kDone) {
        answer = v.status;
        return false;
      }
      // The first value is taken whatever it is. Comparing it with the initial 0 would make MAX of
      // -5 and -3 come out as 0 instead of -3.
      if (!taken_ || (max_ ? v.number > result_ : v.number < result_)) result_ = v.number;
      taken_ = true;
      return true;
    });
    return answer;
  }
  int32_t Finish() override { return taken_ ? formula_status::kDone : formula_status::kFailed; }

 private:
  bool max_;
  bool taken_ = false;
};

class CCountFunction : public CFormulaFunction {
 public:
  int32_t Accumulate(EvalContext& ctx, const CFormulaNode& node) override {
    result_ += CountValues(ctx, node);
    return formula_status::kDone;
  }
};

// A new object for each call, so counts and branches of nested or repeated calls do not mix. The
// ids are the ones the compiler writes after kCall.
std::unique_ptr<CFormulaFunction> CreateFormulaFunction(uint8_t id) {
  switch (static_cast<FormulaFunction>(id)) {
    case FormulaFunction::kSum:
      return std::make_unique<CSumFunction>();
    case FormulaFunction::kIf:
      return std::make_unique<CIfFunction>();
    case FormulaFunction::kAvg:
      return std::make_unique<CAverageFunction>();
    case FormulaFunction::kMax:
      return std::make_unique<CExtremeFunction>(true);
    case FormulaFunction::kMin:
      return std::make_unique<CExtremeFunction>(false);
    case FormulaFunction::kCount:
      return std::make_unique<CCountFunction>();
  }
  return nullptr;
}

// Comparisons and logical operators give 1 or 0 as a number, and any value other than 0 counts as
// true. The caller has already ruled out a zero divisor. The default branch is OR.
double Compute(uint8_t op, double l, double r) {
  switch (op) {
    case formula_op::kAdd:
      return l + r;
    case formula_op::kSubtract:
      return l - r;
    case formula_op::kMultiply:
      return l * r;
    case formula_op::kDivide:
      return l / r;
    case formula_op::kEqual:
      return l == r;
    case formula_op::kLess:
      return l < r;
    case formula_op::kGreater:
      return l > r;
    case formula_op::kNotEqual:
      return l != r;
    case formula_op::kGreaterEqual:
      return l >= r;
    case formula_op::kLessEqual:
      return l <= r;
    case formula_op::kAnd:
      return l != 0.0 && r != 0.0;
    default:
      return l != 0.0 || r != 0.0;
  }
}

// For "=2*(3+4)" the code is 2 3 4 + *: the stack grows to 2, 3, 4, then becomes 2, 7 and then 14.
// Beside the numbers, kind follows what the latest step produced, because the final result may be
// a reference or a text instead of a number.
CObjRef Evaluate(EvalContext& ctx, int32_t& status, size_t start, size_t end) {
  std::vector<double> stack;
  uint16_t kind = CCellValue::kNumberKind;
  CFormulaAddress remembered;
  CObjRef text;
  const CFormulaCode& code = ctx.record.ByteCode();
  // The end is limited to the stored bytes, so a wrong length cannot lead the cursor past them.
  CByteCodeCursor cursor(code.data(), start, std::min(end, code.size()));
  auto fail = [&](int32_t s) {
    status = s;
    return CObjRef();
  };
  while (!cursor.AtEnd()) {
    CFormulaInstruction in;
    if (!ReadFormulaInstruction(cursor, in)) return fail(formula_status::kSyntax);
    switch (in.op) {
      case formula_op::kCall: {
        std::unique_ptr<CFormulaFunction> function = CreateFormulaFunction(in.functionId);
        int32_t answer = formula_status::kDone;
        uint16_t read = 0;
        for (; read < in.argumentCount; ++read) {
          CFormulaNode node;
          // Argument nodes follow the call in the same code, so the shared cursor stands behind
          // the call once all are read. A node that cannot be read leaves read below the count,
          // which becomes kFailed.
          if (!ReadFormulaNode(cursor, node)) break;
          answer = function->Accumulate(ctx, node);
          if (answer != formula_status::kDone) break;
        }
        if (answer == formula_status::kDone)
          answer = read < in.argumentCount ? formula_status::kFailed : function->Finish();
        // The mark is written after each call, so a call that ends in another way also clears it.
        ctx.record.SetInvalidMark(answer == formula_status::kInvalidOperand);
        if (const CCellValue* value = CCellValue::Of(function->ResultValue().Handle())) {
          // The kind is taken from the value before the value moves into text. The call still
          // pushes its number, so the stack stays balanced and a following operator finds an
          // operand.
          kind = value->GetKind();
          text = std::move(function->ResultValue());
        }
        if (answer != formula_status::kDone) return fail(answer);
        stack.push_back(function->Result());
        break;
      }
      case formula_op::kNegate:
        if (stack.empty()) return fail(formula_status::kSyntax);
        stack.back() = -stack.back();
        // The outcome of an operator is a plain number, so a reference or text noted earlier no
        // longer decides the result. "=A1" with no cell A1 gives a reference, but "=-A1" gives a
        // number.
        kind = CCellValue::kNumberKind;
        break;
      case formula_op::kNot:
        if (stack.empty()) return fail(formula_status::kSyntax);
        stack.back() = stack.back() == 0.0 ? 1.0 : 0.0;
        kind = CCellValue::kNumberKind;
        break;
      case formula_op::kCellRef: {
        CFormulaAddress at = Resolve(in.ref, ctx.record.Address());
        double value = 0.0;
        int32_t answer = GetCellValueForFormula(ctx.visits, ctx.registry, at, value);
        // The address is kept in case this reference is the whole formula. Its value is pushed as
        // well, for formulas that go on computing with it.
        if (answer == formula_status::kReference) {
          remembered = at;
          kind = CCellValue::kReferenceKind;
        } else if (answer != formula_status::kDone && answer != formula_status::kCellText) {
          ctx.record.SetInvalidMark(answer == formula_status::kInvalidOperand);
          return fail(answer);
        }
        stack.push_back(value);
        break;
      }
      case formula_op::kNumber:
        stack.push_back(in.number);
        break;
      default: {
        // Binary operators; one without two values is passed over.
        if (stack.size() < 2) break;
        double r = stack.back();
        stack.pop_back();
        double l = stack.back();
        // The right operand is on top because it was written last. The test comes before Compute,
        // so division by zero ends as a status and not as an infinite number.
        if (in.op == formula_op::kDivide && r == 0.0) return fail(formula_status::kDivisionByZero);
        stack.back() = Compute(in.op, l, r);
        kind = CCellValue::kNumberKind;
        break;
      }
    }
  }
  if (stack.empty()) return fail(formula_status::kSyntax);
  if (kind == CCellValue::kReferenceKind) {
    status = formula_status::kReference;
    return CCellRefValue::Create(&ctx.registry.Table(), remembered.row, remembered.column);
  }
  if (kind == CCellValue::kTextKind && !text.IsEmpty()) {
    status = formula_status::kTextResult;
    return text;
  }
  status = formula_status::kDone;
  return CNumberValue::Create(stack.back());
}

// The cells a reference check descends into: every cell named, and every
// formula inside a named range. False when an argument could not be read.
bool CheckTargets(const CFormulaRegistry& registry, const CFormulaRecord& record,
                  std::vector<CFormulaAddress>& targets) {
  CReferencedCells named;
  const CFormulaCode& code = record.ByteCode();
  // Starts at 2 to pass over the block's length field; positions in the record's code count from
  // the start of that field.
  if (!CollectReferencedCells(code, 2, FormulaCodeEnd(code), record.Address(), named)) return false;
  targets = std::move(named.cells);
  // Plain cells in a range have no references to follow, so only its formulas are added. This
  // keeps large ranges of numbers cheap to check.
  for (auto& [first, last] : named.ranges) {
    registry.ForEachCellIn(first, last, [&](const CCellData& cell) {
      if (cell.IsFormula()) targets.push_back(cell.Address());
    });
  }
  return true;
}

}  // namespace

// Answers 2 when the cell is already entered and 1 when it was added now. A place emptied by
// Remove is used again before the list grows.
int CFormulaVisitSet::Add(const CCellData& record) {
  if (Contains(record)) return 2;
  auto free = std::find(entries_.begin(), entries_.end(), platform::kNoHandle);
  if (free != entries_.end()) {
    *free = record.CellHandle();
  } else {
    entries_.push_back(record.CellHandle());
  }
  return 1;
}

bool CFormulaVisitSet::Contains(const CCellData& record) const {
  return std::find(entries_.begin(), entries_.end(), record.CellHandle()) != entries_.end();
}

void CFormulaVisitSet::Remove(const CCellData& record) {
  auto it = std::find(entries_.begin(), entries_.end(), record.CellHandle());
  // The place is emptied and not erased, so the other entries keep their positions.
  if (it != entries_.end()) *it = platform::kNoHandle;
}

CObjRef EvaluateFormula(CFormulaVisitSet& visits, CFormulaRegistry& registry, CFormulaRecord& record, int32_t& status,
                        size_t start, size_t end) {
  EvalContext ctx{visits, registry, record, 0};
  return Evaluate(ctx, status, start, end);
}

CObjRef EvaluateFormulaRecord(CFormulaVisitSet& visits, CFormulaRegistry& registry, CFormulaRecord& record,
                              int32_t& status) {
  // A record marked invalid is not run; its result is the number 1 with status kDone. This test
  // comes first, so it holds even for a record without byte code.
  if (record.IsInvalid()) {
    status = formula_status::kDone;
    return CNumberValue::Create(1.0);
  }
  if (!record.HasByteCode()) {
    status = formula_status::kFailed;
    return CObjRef();
  }
  return EvaluateFormula(visits, registry, record, status, 2, FormulaCodeEnd(record.ByteCode()));
}

int32_t GetCellValueForFormula(CFormulaVisitSet& visits, CFormulaRegistry& registry, CFormulaAddress address,
                               double& out) {
  out = 0.0;
  CCellData* cell = registry.FindCell(address);
  // A missing cell is not an error: it reads as 0, and the status lets a formula that is just this
  // reference return the reference itself.
  if (!cell) return formula_status::kReference;
  int32_t status = formula_status::kDone;
  out = cell->GetNumber(status, &visits);
  return status;
}

int CheckReferencedCell(CFormulaVisitSet& visits, CFormulaRegistry& registry, CFormulaAddress address) {
  struct Frame {
    const CFormulaRecord* record;
    std::vector<CFormulaAddress> targets;
    size_t next = 0;
  };
  // The path is kept in a vector and not in recursive calls, so a long chain of formulas does not
  // use up the call stack. visits holds the cells on the current path, and meeting one of them
  // again means a circle.
  std::vector<Frame> frames;
  // 0 nothing to see, 1 circular, 2 broken, -1 descended into the cell.
  auto visit = [&](CFormulaAddress at) -> int {
    CFormulaRecord* record = registry.FindFormula(at);
    if (!record) return 0;
    if (visits.Contains(*record)) return 1;
    if (!record->HasByteCode()) return 2;
    // A record known to be clean ends the descent here, which saves walking its references again.
    // The circle test stands before it, so a cell on the path is still reported.
    if (record->KnownClean()) return 0;
    Frame frame{record, {}, 0};
    if (!CheckTargets(registry, *record, frame.targets)) return 2;
    visits.Add(*record);
    frames.push_back(std::move(frame));
    return -1;
  };
  int first = visit(address);
  if (first >= 0) return first;
  while (!frames.empty()) {
    Frame& top = frames.back();
    if (top.next == top.targets.size()) {
      // Once all its targets are done, the cell leaves the path. If B1 and C1 both refer to D1, D1
      // is therefore met twice without being taken for a circle.
      visits.Remove(*top.record);
      frames.pop_back();
      continue;
    }
    // next moves on before visit runs, because visit may add a frame and so move the vector's
    // contents, after which top must not be used. The address is passed by value for the same
    // reason.
    int answer = visit(top.targets[top.next++]);
    if (answer > 0) return answer;
  }
  return 0;
}

int CheckFormulaReferences(CFormulaVisitSet& visits, CFormulaRegistry& registry, const CFormulaRecord& record, size_t,
                           size_t) {
  // The record is not entered in visits here. A formula that refers to itself is still found: the
  // descent enters its cell once as a target and meets it again from there.
  if (record.KnownClean()) return 0;
  std::vector<CFormulaAddress> targets;
  if (!CheckTargets(registry, record, targets)) return 2;
  for (CFormulaAddress at : targets) {
    int answer = CheckReferencedCell(visits, registry, at);
    if (answer != 0) return answer;
  }
  return 0;
}

}  // namespace scx
