// The computed content of a formula cell: a number, a text taken from the
// formula's byte code, or a reference to another cell.
#ifndef SCX_TABLE_CELLVALUE_H
#define SCX_TABLE_CELLVALUE_H

#include <cstdint>
#include <memory>
#include <string>

namespace scx {

class CFormulaRecord;
class CFormulaTable;

class CCellValue {
 public:
  // Kinds, as the evaluator reports them.
  static constexpr uint16_t kReferenceKind = 7;
  static constexpr uint16_t kTextKind = 8;
  static constexpr uint16_t kNumberKind = 9;

  virtual ~CCellValue();
  virtual uint16_t GetKind() const = 0;
  // 1 and the number where the value has one.
  virtual uint16_t GetNumber(double& out) const = 0;
  virtual uint16_t GetStoredNumber(double& out) const = 0;
  virtual void SetNumber(double) {}
  // The value for another cell; none where the kind is not copied.
  virtual std::unique_ptr<CCellValue> CopyForCell(CFormulaRecord* target) const = 0;
};

class CNumberValue : public CCellValue {
 public:
  explicit CNumberValue(double number = 0.0) : number_(number) {}
  uint16_t GetKind() const override { return kNumberKind; }
  uint16_t GetNumber(double& out) const override;
  uint16_t GetStoredNumber(double& out) const override { return GetNumber(out); }
  void SetNumber(double number) override { number_ = number; }
  std::unique_ptr<CCellValue> CopyForCell(CFormulaRecord* target) const override;

 private:
  double number_;
};

// A text literal of a formula, named by its place in the formula's byte code.
class CTextValue : public CCellValue {
 public:
  CTextValue(const CFormulaRecord* record, uint16_t offset, uint16_t length)
      : record_(record), offset_(offset), length_(length) {}
  uint16_t GetKind() const override { return kTextKind; }
  uint16_t GetNumber(double& out) const override;
  uint16_t GetStoredNumber(double& out) const override;
  std::unique_ptr<CCellValue> CopyForCell(CFormulaRecord* target) const override;
  // The text; empty when it would reach past the byte code.
  std::string Text() const;
  uint16_t Offset() const { return offset_; }
  uint16_t Length() const { return length_; }

 private:
  const CFormulaRecord* record_;
  uint16_t offset_;
  uint16_t length_;
};

class CCellRefValue : public CCellValue {
 public:
  CCellRefValue(const CFormulaTable* table, uint16_t row, uint8_t column) : table_(table), row_(row), column_(column) {}
  uint16_t GetKind() const override { return kReferenceKind; }
  uint16_t GetNumber(double& out) const override;
  uint16_t GetStoredNumber(double& out) const override { return GetNumber(out); }
  std::unique_ptr<CCellValue> CopyForCell(CFormulaRecord*) const override { return nullptr; }
  const CFormulaTable* Table() const { return table_; }
  uint16_t Row() const { return row_; }
  uint8_t Column() const { return column_; }

 private:
  const CFormulaTable* table_;
  uint16_t row_;
  uint8_t column_;
};

}  // namespace scx

#endif
