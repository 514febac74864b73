/*
 * Exercises table formulas from entry to result: text goes in through SetCellFormula, and status,
 * value, state flags, written text and stored bytes are read back through the cell range and its
 * registry. A fixture with one 8 by 6 table supplies short helpers that take cell names such as
 * "B5". A table of formulas with expected outcomes covers the language itself. The later tests
 * follow recalculation, circular references, copying, and rows or columns being inserted or
 * deleted. Many of them depend on the order of their entries, because a later entry must
 * recalculate formulas that are already in place.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "support/ByteStream.h"
#include "table/FormulaCellRange.h"
#include "table/FormulaCompiler.h"
#include "table/FormulaEvaluator.h"
#include "table/FormulaStoredForm.h"
#include "table/FormulaTable.h"

namespace scx {
namespace {

using testing::ByteStream;

// Turns a name into a zero-based address: "B5" gives column 1 and row 4. It reads one capital
// letter followed by the row number, so lower case, "$" and two-letter columns are outside what it
// handles.
CFormulaAddress At(const char* name) {
  CFormulaAddress a;
  a.column = static_cast<uint8_t>(name[0] - 'A');
  a.row = static_cast<uint16_t>(std::atoi(name + 1) - 1);
  return a;
}

class FormulaEngineTest : public ::testing::Test {
 protected:
  // The table has rows 0 to 7 and columns 0 to 5, so F8 is the last cell.
  FormulaEngineTest() : table_(8, 6), range_(table_) {}

  int32_t Enter(const char* cell, const char* text) { return range_.SetCellFormula(At(cell), text); }
  void Number(const char* cell, double value) { range_.SetCellNumber(At(cell), value); }
  // The number a formula in the cell would see, with its status.
  double Seen(const char* cell, int32_t& status) {
    // A cell without data reports kReference and 0, which keeps an empty cell apart from one
    // holding the number 0.
    CCellData* data = range_.Registry().FindCell(At(cell));
    if (!data) {
      status = formula_status::kReference;
      return 0.0;
    }
    // A fresh visit set for the read, so cells visited by an earlier read play no part in this
    // one.
    CFormulaVisitSet visits;
    return data->GetNumber(status, &visits);
  }
  double Value(const char* cell) {
    int32_t status = 0;
    double v = Seen(cell, status);
    // A status other than kDone fails the test under the cell's name, but the number is still
    // returned and the test goes on.
    EXPECT_EQ(status, formula_status::kDone) << cell;
    return v;
  }
  std::string Text(const char* cell) {
    std::string out;
    range_.GetCellFormulaText(At(cell), out);
    return out;
  }
  // Gives 0xFF when the cell has no formula record, a value that matches none of the states the
  // tests expect.
  uint8_t State(const char* cell) {
    CFormulaRecord* record = range_.Registry().FindFormula(At(cell));
    return record ? record->StateFlags() : 0xFF;
  }
  // Dereferences the record unchecked, so the cell must already hold a formula that compiled.
  const CFormulaCode& Code(const char* cell) { return range_.Registry().FindFormula(At(cell))->ByteCode(); }

  // Declared before range_, which is constructed from it; members are initialized in declaration
  // order.
  CFixedFormulaTable table_;
  CFormulaCellRange range_;
};

// One formula with its expected outcome. Status 3 and -1 mean the entry was refused: "=(1+2" has a
// syntax error (3), while "=A9" names a row the table does not have (-1).
struct OracleCase {
  const char* formula;
  int32_t status;
  // Compared only when the status is 1; the other rows carry 0 as a filler.
  double value;
  const char* text;  // null: not checked; the text re-entered gives it again
  // The record's flags after entry: 0x02 for a circular reference, 0x04 for a division by zero,
  // 0x08 for another error, such as AVG over a range with no values.
  uint8_t state;
};

// A1 = 2, A2 empty, A3 = 4; each formula entered in B5.
const OracleCase kOracle[] = {
    {"==1", 3, 0, nullptr, 0},
    {"=1+--2", 3, 0, nullptr, 0},
    {"=A1:A3", 3, 0, nullptr, 0},
    {"=(1+2", 3, 0, nullptr, 0},
    {"=1+2)", 3, 0, nullptr, 0},
    {"=", 3, 0, nullptr, 0},
    {"=A0", -1, 0, nullptr, 0},
    {"=A9", -1, 0, nullptr, 0},
    {"=G1", -1, 0, nullptr, 0},
    {"=ABC1", -1, 0, nullptr, 0},
    {"=A1234567", -1, 0, nullptr, 0},
    {"=REF", -1, 0, nullptr, 0},
    {"=A 1", -1, 0, nullptr, 0},
    {"=5.%", -1, 0, nullptr, 0},
    {"1+2*3", 1, 7, "1+2*3", 0},
    {"=2-3-4", 1, -5, "2-3-4", 0},
    {"=(2-3)-4", 1, -5, "2-3-4", 0},
    {"=2-(3-4)", 1, 3, "2-(3-4)", 0},
    {"=-2*3", 1, -6, "-2*3", 0},
    {"=1+-2", 1, -1, "1+-2", 0},
    {"=--2", 1, 2, "-(-2)", 0},
    {"=7/0", 7, 0, "7/0", 0x04},
    {"=7/-0", 7, 0, "7/-0", 0x04},
    {"=3 #AND# 0", 1, 0, "3#AND#0", 0},
    {"=0 #OR# 0.5", 1, 1, "0#OR#0.5", 0},
    {"=#NOT#1+2", 1, 0, "#NOT#1+2", 0},
    {"=1<2", 1, 1, "1<2", 0},
    {"=2<=1", 1, 0, "2<=1", 0},
    {"=50%", 1, 0.5, "0.5", 0},
    {"=A1%", 1, 0.02, "A1/100", 0},
    {"=2*A1%", 1, 0.04, "2*A1/100", 0},
    {"=$A$1+A$2", 1, 2, "$A$1+A$2", 0},
    {"=B2+0", 1, 0, "B2+0", 0},
    {"=B5", 2, 0, "B5", 0x02},
    {"=SUM(A1..A3)", 1, 6, "@SUM(A1..A3)", 0},
    {"=SUM(A1:A3)", 1, 6, "@SUM(A1..A3)", 0},
    {"=SUM(A1.A3)", 1, 6, "@SUM(A1..A3)", 0},
    {"=sum(a1..a3;b1)", 1, 6, "@SUM(A1..A3;B1)", 0},
    {"=SUM()", 1, 0, "@SUM()", 0},
    {"=SUM(A1;;A3)", 1, 6, "@SUM(A1;A3)", 0},
    {"=COUNT(A1..A3)", 1, 2, "@COUNT(A1..A3)", 0},
    {"=AVG(A1..A3)", 1, 3, "@AVG(A1..A3)", 0},
    {"=MAX(A1..A3)", 1, 4, "@MAX(A1..A3)", 0},
    {"=MIN(A1..A3)", 1, 2, "@MIN(A1..A3)", 0},
    {"=COUNT(A2)", 1, 1, "@COUNT(A2)", 0},
    {"=AVG(A2)", 1, 0, "@AVG(A2)", 0},
    {"=AVG(B1..B3)", 0, 0, "@AVG(B1..B3)", 0x08},
    {"=MAX(B1..B3)", 0, 0, "@MAX(B1..B3)", 0x08},
    {"=MIN(B1..B3)", 0, 0, "@MIN(B1..B3)", 0x08},
    {"=COUNT(1;A2;A1..A3;\"t\")", 1, 5, "@COUNT(1;A2;A1..A3;\"t\")", 0},
    {"=IF(0;1)", 1, 0, "@IF(0;1)", 0},
    {"=IF(A1..A3;1;2)", 1, 1, "@IF(A1..A3;1;2)", 0},
    {"=IF(A2;5;6)", 1, 6, "@IF(A2;5;6)", 0},
    {"=IF(A2..A2;5;6)", 1, 0, "@IF(A2..A2;5;6)", 0},
    {"=IF(1;\"yes\";\"no\")", 10, 0, "@IF(1;\"yes\";\"no\")", 0},
    {"=IF(1;\"yes\";\"no\")+1", 1, 1, "@IF(1;\"yes\";\"no\")+1", 0},
    {"=@SUM((A1);(A3))", 1, 6, "@SUM(A1;A3)", 0},
    {"=SUM(1/0)", 7, 0, "@SUM(1/0)", 0x04},
    // The language exactly: an operand right after an operand, unary
    // position, parentheses and calls.
    {"=1+2(3)", 3, 0, nullptr, 0},
    {"=(1)2", 3, 0, nullptr, 0},
    {"=IF(A1;1;2;3)", 3, 0, nullptr, 0},
    {"=A1(", 3, 0, nullptr, 0},
    {"=SUMX(A1)", -1, 0, nullptr, 0},
    {"=(-2)", 1, -2, "-2", 0},
    {"=+-2", 1, -2, "-2", 0},
    {"=+5", 1, 5, "5", 0},
    {"=(*2)", 3, 0, nullptr, 0},
    {"=1*+*2", 3, 0, nullptr, 0},
    {"=1+#NOT#0", 1, 2, "1+(#NOT#0)", 0},
    {"=1 #NOT# 0", 3, 0, nullptr, 0},
    {"=#XOR#1", 3, 0, nullptr, 0},
    {"=(1+)", 3, 0, nullptr, 0},
    {"=1+()", 3, 0, nullptr, 0},
    {"=SUM()+1", 1, 1, "@SUM()+1", 0},
    {"=SUM(", 3, 0, nullptr, 0},
    {"=SUM(1+2", 3, 0, nullptr, 0},
    {"=SUM(1;*2)", 3, 0, nullptr, 0},
    {"=SUM(#NOT#0;1)", 1, 2, "@SUM(#NOT#0;1)", 0},
    {"=SUM(\"a)", 3, 0, nullptr, 0},
    {"=\"a\"", 3, 0, nullptr, 0},
    {"=1+-(2*3)", 1, -5, "1+-(2*3)", 0},
    {"=1#OR##NOT#(-2)", 1, 1, "1#OR##NOT#(-2)", 0},
    {"=---2", 3, 0, nullptr, 0},
    {"=--(-2)", 1, -2, "-(-(-2))", 0},
    {"=-(1+2)", 1, -3, "-(1+2)", 0},
    {"=--(1+2)", 1, 3, "-(-(1+2))", 0},
    {"=(A1+A3)*2", 1, 12, "(A1+A3)*2", 0},
    {"=#NOT#A1", 1, 0, "#NOT#A1", 0},
    {"=-A1", 1, -2, "-A1", 0},
    {"=1.5", 1, 1.5, "1.5", 0},
};

// Runs the table of cases, then enters the text the engine wrote into a second table. The written
// text is a normal form without the leading "=": "=sum(a1..a3;b1)" comes back as
// "@SUM(A1..A3;B1)", and that must compile to the same status and write itself unchanged.
TEST_F(FormulaEngineTest, FormulasInTheOracleTableGiveTheirValueStatusAndText) {
  for (const OracleCase& c : kOracle) {
    SCOPED_TRACE(c.formula);
    // A new table for each case, so B5 starts empty and a refused formula can be recognized by its
    // missing record.
    CFixedFormulaTable table(8, 6);
    CFormulaCellRange range(table);
    range.SetCellNumber(At("A1"), 2);
    range.SetCellNumber(At("A3"), 4);
    int32_t status = range.SetCellFormula(At("B5"), c.formula);
    EXPECT_EQ(status, c.status);
    CFormulaRecord* record = range.Registry().FindFormula(At("B5"));
    // A refused formula makes no record, so there is nothing further to compare.
    if (c.status == 3 || c.status == -1) {
      EXPECT_EQ(record, nullptr);
      continue;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->StateFlags(), c.state);
    // Other statuses, such as 7 for "=7/0", still leave a record with text and flags, but no
    // number to compare.
    if (c.status == 1) {
      double v = 0;
      ASSERT_NE(record->Value(), nullptr);
      record->Value()->GetNumber(v);
      EXPECT_DOUBLE_EQ(v, c.value);
    }
    std::string text;
    EXPECT_EQ(range.GetCellFormulaText(At("B5"), text), 1);
    if (c.text) { EXPECT_EQ(text, c.text); }
    // The text compiles to the same text and status.
    CFixedFormulaTable table2(8, 6);
    CFormulaCellRange again(table2);
    again.SetCellNumber(At("A1"), 2);
    again.SetCellNumber(At("A3"), 4);
    EXPECT_EQ(again.SetCellFormula(At("B5"), text), c.status);
    std::string text2;
    again.GetCellFormulaText(At("B5"), text2);
    EXPECT_EQ(text2, text);
  }
}

// Compares bits because the sum is one step above the double nearest to 0.3, whose last hex digit
// is 3 instead of 4. A tolerant comparison would hide a change in parsing or in the arithmetic.
TEST_F(FormulaEngineTest, PointOnePlusPointTwoKeepsItsBits) {
  Enter("B5", "=0.1+0.2");
  EXPECT_EQ(std::bit_cast<uint64_t>(Value("B5")), 0x3FD3333333333334u);
}

// A bare name of an empty cell yields a reference as the result, not the number 0. The reference
// keeps the table and zero-based position, so B2 is row 1, column 1.
TEST_F(FormulaEngineTest, AFormulaNamingAnEmptyCellAnswersAReferenceToIt) {
  EXPECT_EQ(Enter("B5", "=B2"), formula_status::kReference);
  const CCellValue* value = range_.Registry().FindFormula(At("B5"))->Value();
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(value->GetKind(), CCellValue::kReferenceKind);
  auto* ref = static_cast<const CCellRefValue*>(value);
  EXPECT_EQ(ref->Row(), 1);
  EXPECT_EQ(ref->Column(), 1);
  EXPECT_EQ(ref->Table(), &table_);
}

// Compilation has to succeed before the cell changes; the old text and value both survive the bad
// entry.
TEST_F(FormulaEngineTest, AFailedCompileLeavesTheCellAsItWas) {
  Enter("B1", "=1+1");
  EXPECT_EQ(Enter("B1", "=1+"), formula_status::kSyntax);
  EXPECT_EQ(Text("B1"), "1+1");
  EXPECT_EQ(Value("B1"), 2);
}

// Row 8 and column 6 are the first positions past the edges. The registry must stay without row
// lists, so not even an empty container may be left behind.
TEST_F(FormulaEngineTest, CellsOutsideTheTableTakeNothing) {
  EXPECT_EQ(range_.SetCellFormula({8, 0}, "=1"), formula_status::kFailed);
  range_.SetCellNumber({0, 6}, 3);
  EXPECT_TRUE(range_.Registry().GetRowLists().empty());
}

// Three ways to grow too big: 8000 additions, 300 nested calls, and a function name of 300
// letters. The first two are refused with kFailed; the long name matches no function and counts as
// an invalid operand.
TEST_F(FormulaEngineTest, LongFormulasEndInAStatusNotAWrappedLength) {
  std::string sum = "=1";
  for (int i = 0; i < 8000; ++i) sum += "+1";
  EXPECT_EQ(Enter("A1", sum.c_str()), formula_status::kFailed);
  std::string nested = "=";
  for (int i = 0; i < 300; ++i) nested += "SUM(";
  nested += "1";
  for (int i = 0; i < 300; ++i) nested += ")";
  EXPECT_EQ(Enter("A2", nested.c_str()), formula_status::kFailed);
  std::string name(300, 'S');
  EXPECT_EQ(Enter("A3", ("=" + name + "(1)").c_str()), formula_status::kInvalidOperand);
  EXPECT_EQ(range_.Registry().FindFormula(At("A1")), nullptr);
}

// Bytes of a stored form, written through an object stream.
std::vector<uint8_t> Stored(const CFormulaCode& code) {
  ByteStream stream;
  WriteStoredByteCode(stream, code);
  return stream.WriteBody();
}

// Returns the reader's verdict; out holds the code read, or whatever the reader leaves there on
// failure.
bool ReadStored(const std::vector<uint8_t>& bytes, CFormulaCode& out) {
  ByteStream stream;
  stream.OpenBody(bytes);
  return ReadStoredByteCode(stream, out);
}

// Fixes the stored layout byte for byte for two formulas, then reads three back. C1 adds a text
// argument and a nested expression to the round trip, and is searched for its text element instead
// of being compared whole.
TEST_F(FormulaEngineTest, StoredByteCodeHasItsExactBytesAndReadsBack) {
  Number("A1", 2);
  Enter("B1", "=A1+1");
  Enter("B5", "=SUM(A1..A3)");
  Enter("C1", "=IF(1;\"yes\";-(A1*2))");
  const std::vector<uint8_t> b1 = {0x11, 0x00, 0x14, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                                   0x00, 0x00, 0x00, 0x15, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0xF0, 0x3F, 0x07, 0x00, 0x00, 0x00, 0x02, 0x00};
  const std::vector<uint8_t> b5 = {0x11, 0x00, 0x17, 0x00, 0x16, 0x00, 0x01, 0x00, 0x1D, 0x00,
                                   0x10, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                   0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00};
  EXPECT_EQ(Stored(Code("B1")), b1);
  EXPECT_EQ(Stored(Code("B5")), b5);
  for (const char* cell : {"B1", "B5", "C1"}) {
    CFormulaCode back;
    ASSERT_TRUE(ReadStored(Stored(Code(cell)), back)) << cell;
    EXPECT_EQ(back, Code(cell)) << cell;
  }
  // A text argument's size is its string field's: bytes + 4.
  std::vector<uint8_t> c1 = Stored(Code("C1"));
  // "yes" has 3 bytes, so the size is 3 + 4 = 7.
  const uint8_t textElement[] = {0x16, 0x00, 0x07, 0x00, 0x05, 0x00, 0x03, 0x00, 'y', 'e', 's'};
  EXPECT_NE(std::search(c1.begin(), c1.end(), std::begin(textElement), std::end(textElement)), c1.end());
}

// Damages a good stored form in one place at a time and expects the reader to refuse it.
TEST_F(FormulaEngineTest, StoredByteCodeThatDisagreesWithItselfReadsAsNone) {
  Enter("B1", "=A1+1");
  std::vector<uint8_t> good = Stored(Code("B1"));
  std::vector<uint8_t> wrongLength = good;
  // The form starts with its length, 0x11 here; one less no longer agrees with the elements that
  // follow.
  wrongLength[0] = 0x10;
  std::vector<uint8_t> unknown = good;
  unknown[2] = 0x63;  // an element code nothing knows, skipped by its size
  std::vector<uint8_t> shortOperator = good;
  shortOperator[28] = 0x01;  // '+' claims a payload
  std::vector<uint8_t> cut(good.begin(), good.end() - 3);
  std::vector<uint8_t> overlong = good;
  // Raises the first element's size far beyond the bytes present.
  overlong[4] = 0xFF;
  for (const auto* bytes : {&wrongLength, &unknown, &cut, &overlong}) {
    // Filled beforehand, so the check for an empty result proves that the reader clears what was
    // there.
    CFormulaCode out = {1, 2, 3};
    EXPECT_FALSE(ReadStored(*bytes, out));
    EXPECT_TRUE(out.empty());
  }
  CFormulaCode out;
  EXPECT_FALSE(ReadStored(shortOperator, out));
  // A record reading such a form keeps no byte code and its error bit.
  CFormulaRecord record(0);
  ByteStream stream;
  stream.OpenBody(wrongLength);
  record.ReadByteCode(stream);
  EXPECT_FALSE(record.HasByteCode());
  EXPECT_EQ(record.StateFlags(), CFormulaRecord::kError);
  // The same record reads a good form after the bad one: the code must be replaced and the error
  // bit must go away.
  stream.OpenBody(good);
  record.ReadByteCode(stream);
  EXPECT_EQ(record.ByteCode(), Code("B1"));
  EXPECT_EQ(record.StateFlags(), 0);
}

// A3 and B3 share a row and C7 has its own, so three formulas make two row lists. Create returns
// an empty range for the table whose third argument is 0.
TEST_F(FormulaEngineTest, RowListsAndCellsAreMadeOnlyWhereFormulasAre) {
  Enter("A3", "=1");
  Enter("B3", "=2");
  Enter("C7", "=3");
  EXPECT_EQ(range_.Registry().GetRowLists().size(), 2u);
  CFixedFormulaTable parallel(4, 4, 0);
  EXPECT_TRUE(CFormulaCellRange::Create(parallel).IsEmpty());
  EXPECT_FALSE(CFormulaCellRange::Create(table_).IsEmpty());
}

// Covers both directions of replacement. The record pointer is compared to show that a number
// entered over a formula changes the value to 7 but keeps the record and its text.
TEST_F(FormulaEngineTest, ANumberOnAFormulaKeepsTheRecordAFormulaReplacesPlainData) {
  Enter("B1", "=1+1");
  CFormulaRecord* record = range_.Registry().FindFormula(At("B1"));
  Number("B1", 7);
  EXPECT_EQ(range_.Registry().FindFormula(At("B1")), record);
  EXPECT_EQ(Text("B1"), "1+1");
  EXPECT_EQ(Value("B1"), 7);

  Number("C1", 3);
  CCellData* plain = range_.Registry().FindCell(At("C1"));
  // A hand-made link from C1 to B1's formula. The formula entered next replaces the plain data and
  // must take the link along, or B1 would drop out of C1's dependents.
  plain->DependencyLinks().push_back({record->CellHandle(), 9, 4});
  Enter("C1", "=5");
  // Looked up again, because the formula has taken the place of the plain data that the earlier
  // pointer named.
  CFormulaRecord* replaced = range_.Registry().FindFormula(At("C1"));
  ASSERT_NE(replaced, nullptr);
  ASSERT_EQ(replaced->DependencyLinks().size(), 1u);
  EXPECT_EQ(replaced->DependencyLinks()[0].dependent, record->CellHandle());
  EXPECT_EQ(replaced->DependencyLinks()[0].value, 9);
}

// B1 goes from 2 to 6 when A1 becomes 5. D2 is entered while C2 and C3 are empty, so the
// dependency has to exist before the cell it names has data: 4 arrives and gives 4 * 2 = 8.
TEST_F(FormulaEngineTest, ChangingACellRecalculatesWhatDependsOnIt) {
  Number("A1", 1);
  Enter("B1", "=A1+1");
  Number("A1", 5);
  EXPECT_EQ(Value("B1"), 6);
  // A formula naming an empty cell sees the number that arrives there.
  Enter("D2", "=SUM(C2..C3)*2");
  Number("C3", 4);
  EXPECT_EQ(Value("D2"), 8);
}

// E1 depends on C1 directly and through D1. With C1 at 5, D1 must be calculated first: 5 + 6 = 11,
// whereas the old D1 of 2 would give 7. Reaching E1 by two paths is not a loop.
TEST_F(FormulaEngineTest, ADiamondIsEvaluatedOnceInOrderNotCalledCircular) {
  Enter("C1", "=1");
  Enter("D1", "=C1+1");
  Enter("E1", "=C1+D1");
  Enter("C1", "=5");
  EXPECT_EQ(Value("D1"), 6);
  EXPECT_EQ(Value("E1"), 11);
  EXPECT_EQ(State("E1"), 0);
}

// C1 passes through a division by zero, a reference to an empty cell, and a number. D1 reports the
// first as a general error, not as a division of its own; it then reads the reference as 0, giving
// 1, and finally gives 3.
TEST_F(FormulaEngineTest, AResultClearsTheStateAnEarlierFailureLeft) {
  Enter("D1", "=C1+1");
  Enter("C1", "=1/0");
  EXPECT_EQ(State("C1"), CFormulaRecord::kDivisionByZero);
  EXPECT_EQ(State("D1"), CFormulaRecord::kError);
  EXPECT_EQ(Enter("C1", "=E8"), formula_status::kReference);
  EXPECT_EQ(State("C1"), 0);
  EXPECT_EQ(Value("D1"), 1);
  EXPECT_EQ(State("D1"), 0);
  Enter("C1", "=2");
  EXPECT_EQ(Value("D1"), 3);
}

TEST_F(FormulaEngineTest, CircularReferencesAreFoundWithoutRecursion) {
  EXPECT_EQ(Enter("B1", "=B1"), formula_status::kCircular);
  EXPECT_EQ(Enter("B2", "=B1+1"), formula_status::kCircular);
  // COUNT takes a single cell as one item without reading its value, so the loop in B1 does not
  // matter to it.
  EXPECT_EQ(Enter("B3", "=COUNT(B1)"), formula_status::kDone);
  double count = 0;
  range_.Registry().FindFormula(At("B3"))->Value()->GetNumber(count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(State("B1"), CFormulaRecord::kCircular);
  // A loop through three cells, closed last.
  Enter("C1", "=C3+1");
  Enter("C2", "=C1+1");
  EXPECT_EQ(Enter("C3", "=C2+1"), formula_status::kCircular);
  EXPECT_EQ(State("C3"), CFormulaRecord::kCircular);
  // Opening it again gives every cell its value.
  Enter("C3", "=1");
  EXPECT_EQ(Value("C1"), 2);
  EXPECT_EQ(Value("C2"), 3);
}

// Fills the 48 cells from A1 to F8, with each after the first adding 1 to the one before. F8 is
// therefore 48, and 100 + 47 = 147 once A1 is 100; a recalculation of the whole table must not
// change that.
TEST_F(FormulaEngineTest, AChainInReadingOrderFollowsItsHead) {
  const char* previous = nullptr;
  std::string names[48];
  for (int i = 0; i < 48; ++i) {
    names[i] = std::string(1, static_cast<char>('A' + i % 6)) + std::to_string(i / 6 + 1);
    std::string formula = previous ? std::string("=") + previous + "+1" : "=1";
    Enter(names[i].c_str(), formula.c_str());
    // The pointer stays valid because names is a fixed array whose filled strings are not changed
    // again.
    previous = names[i].c_str();
  }
  EXPECT_EQ(Value("F8"), 48);
  Enter("A1", "=100");
  EXPECT_EQ(Value("F8"), 147);
  EXPECT_EQ(range_.RecalculateTable(), formula_status::kDone);
  EXPECT_EQ(Value("F8"), 147);
}

// B1 is now known as a dependent of A1 twice, by the stored link and by the index. It must be
// listed once.
TEST_F(FormulaEngineTest, AStoredLinkTheIndexAlsoFindsNamesItsFormulaOnce) {
  Number("A1", 1);
  Enter("B1", "=A1*3");
  CFormulaRecord* b1 = range_.Registry().FindFormula(At("B1"));
  range_.Registry().FindCell(At("A1"))->DependencyLinks().push_back({b1->CellHandle(), 0, 0});
  std::vector<CFormulaRecord*> direct;
  range_.Registry().DirectDependents(At("A1"), direct);
  EXPECT_EQ(direct, std::vector<CFormulaRecord*>{b1});
  Number("A1", 2);
  EXPECT_EQ(Value("B1"), 6);
}

// Relative references move with the copy, absolute ones stay: one row down, A1 becomes A2 and $A$1
// is kept, giving 5 * 2 + 2 = 12.
TEST_F(FormulaEngineTest, ACopiedFormulaNamesTheCellsAtTheSameDistance) {
  Number("A1", 2);
  Number("A2", 5);
  Enter("B1", "=A1*2+$A$1");
  ASSERT_EQ(range_.Registry().CopyCell(At("B1"), range_.Registry(), At("B2")), 1);
  EXPECT_EQ(Text("B2"), "A2*2+$A$1");
  EXPECT_EQ(Value("B2"), 12);
  // Into a smaller table, where what it names lies outside.
  CFixedFormulaTable small(2, 2);
  CFormulaCellRange other(small);
  // Moving from B1 to A1 shifts the relative reference one column left of the table's edge, so it
  // is written as REF. Copying from F8, which has no data, returns 0.
  ASSERT_EQ(range_.Registry().CopyCell(At("B1"), other.Registry(), At("A1")), 1);
  std::string text;
  other.GetCellFormulaText(At("A1"), text);
  EXPECT_EQ(text, "REF*2+$A$1");
  EXPECT_EQ(range_.Registry().CopyCell(At("F8"), other.Registry(), At("A2")), 0);
}

class FormulaEditTest : public FormulaEngineTest {
 protected:
  void SetUp() override {
    Number("A1", 2);
    Number("A3", 4);
    Enter("A5", "=SUM(A1..A3)");
  }
  // Resizes the table before telling the registry, so the adjustment runs against the new
  // dimensions. The caller passes dimensions that match the edit: 8 rows with 2 inserted are 10.
  void Edit(TableEditKind kind, uint16_t first, uint16_t count, uint16_t rows, uint8_t columns) {
    table_.Resize(rows, columns);
    range_.Registry().AdjustForTableEdit(kind, first, count);
  }
};

// The two rows go in before index 2, inside the range. A3 moves to A5 and the formula from A5 to
// A7; the sum stays 2 + 4 = 6.
TEST_F(FormulaEditTest, InsertedRowsMoveTheFormulaAndWidenItsRange) {
  Edit(TableEditKind::kInsertRows, 2, 2, 10, 6);
  EXPECT_EQ(range_.Registry().FindFormula(At("A5")), nullptr);
  EXPECT_EQ(Value("A5"), 4);
  EXPECT_EQ(Text("A7"), "@SUM(A1..A5)");
  EXPECT_EQ(Value("A7"), 6);
}

// The row taken out is the empty A2, so the range shrinks by a row while its sum stays 6.
TEST_F(FormulaEditTest, ADeletedRowNarrowsTheRange) {
  Edit(TableEditKind::kDeleteRows, 1, 1, 7, 6);
  EXPECT_EQ(Text("A4"), "@SUM(A1..A2)");
  EXPECT_EQ(Value("A4"), 6);
}

// Rows 1 to 3 go, and both corners of the range with them. The formula moves from A5 to A2, and
// the one in B6 moves to B3 and still follows it.
TEST_F(FormulaEditTest, DeletingEveryRowOfTheRangeLeavesItNamingNothing) {
  Enter("B6", "=A5+1");
  Edit(TableEditKind::kDeleteRows, 0, 3, 5, 6);
  EXPECT_EQ(Text("A2"), "@SUM(REF..REF)");
  EXPECT_EQ(range_.Registry().FindCell(At("A1")), nullptr);
  // A formula naming the formula left with deleted references gets -1.
  EXPECT_EQ(Enter("C1", "=A2"), formula_status::kInvalidOperand);
  EXPECT_EQ(Text("B3"), "A2+1");
}

// The new column goes in before A, so formulas and the cells they name shift right together and
// the values stay the same.
TEST_F(FormulaEditTest, AnInsertedColumnMovesCellsAndKeepsWhatTheyName) {
  Enter("B1", "=A1*2");
  Edit(TableEditKind::kInsertColumns, 0, 1, 8, 7);
  EXPECT_EQ(Text("C1"), "B1*2");
  EXPECT_EQ(Value("C1"), 4);
  EXPECT_EQ(Text("B5"), "@SUM(B1..B3)");
}

}  // namespace
}  // namespace scx
