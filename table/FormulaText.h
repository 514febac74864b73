// The text of a formula, built back from its byte code: a tree of text
// values, one per operand, operator and call, written out with no more
// parentheses and signs than the formula needs to compile the same again.
#ifndef SCX_TABLE_FORMULATEXT_H
#define SCX_TABLE_FORMULATEXT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "table/FormulaByteCode.h"

namespace scx {

class CFormulaRecord;
class CFormulaTable;

class CFormulaValue {
 public:
  static constexpr uint16_t kAtomPrecedence = 0x7fff;
  virtual ~CFormulaValue();
  virtual void WriteText(std::string& out) const = 0;
  virtual uint16_t GetPrecedence() const { return kAtomPrecedence; }
  virtual bool IsOperator() const { return false; }
  // How often the value is negated.
  uint8_t negations = 0;
};

class CNumberTextValue : public CFormulaValue {
 public:
  explicit CNumberTextValue(double number) : number_(number) {}
  void WriteText(std::string& out) const override;

 private:
  double number_;
};

class CCellRefTextValue : public CFormulaValue {
 public:
  CCellRefTextValue(uint16_t row, uint8_t column, bool rowAbsolute, bool columnAbsolute, bool invalid)
      : row_(row), column_(column), rowAbsolute_(rowAbsolute), columnAbsolute_(columnAbsolute), invalid_(invalid) {}
  void WriteText(std::string& out) const override;

 private:
  uint16_t row_;
  uint8_t column_;
  bool rowAbsolute_;
  bool columnAbsolute_;
  bool invalid_;
};

class CRangeTextValue : public CFormulaValue {
 public:
  CRangeTextValue(std::unique_ptr<CCellRefTextValue> first, std::unique_ptr<CCellRefTextValue> second)
      : first_(std::move(first)), second_(std::move(second)) {}
  void WriteText(std::string& out) const override;

 private:
  std::unique_ptr<CCellRefTextValue> first_;
  std::unique_ptr<CCellRefTextValue> second_;
};

class COperatorTextValue : public CFormulaValue {
 public:
  COperatorTextValue(uint8_t op, std::unique_ptr<CFormulaValue> left, std::unique_ptr<CFormulaValue> right)
      : op_(op), left_(std::move(left)), right_(std::move(right)) {}
  void WriteText(std::string& out) const override;
  uint16_t GetPrecedence() const override;
  bool IsOperator() const override { return true; }

 private:
  void WriteOperand(const CFormulaValue& operand, bool right, std::string& out) const;
  uint8_t op_;
  std::unique_ptr<CFormulaValue> left_;
  std::unique_ptr<CFormulaValue> right_;
};

class CFunctionTextValue : public CFormulaValue {
 public:
  explicit CFunctionTextValue(uint8_t id) : id_(id) {}
  void WriteText(std::string& out) const override;
  std::vector<std::unique_ptr<CFormulaValue>>& Arguments() { return arguments_; }

 private:
  uint8_t id_;
  std::vector<std::unique_ptr<CFormulaValue>> arguments_;
};

class CTextTextValue : public CFormulaValue {
 public:
  explicit CTextTextValue(std::string text) : text_(std::move(text)) {}
  void WriteText(std::string& out) const override;

 private:
  std::string text_;
};

// Writes a value with its signs: n negations are n signs, each after the
// first opening a parenthesis; a negated operator is parenthesised too.
void WriteSignedText(const CFormulaValue& value, std::string& out);

// The root value of the instructions from start to end, or none.
std::unique_ptr<CFormulaValue> BuildFormulaText(const CFormulaCode& code, size_t start, size_t end,
                                                CFormulaAddress formulaCell, const CFormulaTable& table);
// The formula's text without a leading '='; empty when none can be built.
std::string WriteFormulaText(const CFormulaCode& code, CFormulaAddress formulaCell, const CFormulaTable& table);

}  // namespace scx

#endif
