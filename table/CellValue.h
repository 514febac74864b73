// The computed content of a formula cell: a number ('NVal'), a text taken
// from the formula's byte code ('TVal'), or a reference to another cell
// ('RVal'). Values are persistent objects held by their cell data.
#ifndef SCX_TABLE_CELLVALUE_H
#define SCX_TABLE_CELLVALUE_H

#include <cstdint>
#include <string>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "core/object/PersistentObject.h"
#include "layout/HeapAllocated.h"

namespace scx {

// The reading creator of a formula class: its objects come from the
// platform heap, whose allocations answer none when memory runs out.
template <typename T>
CPersistentObject* ReadHeapObject(CReadContext& context) {
  T* object = new T(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

class CFormulaRecord;
class CFormulaTable;

class CCellValue : public CPersistentObject, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  // Kinds, as the evaluator reports them.
  static constexpr uint16_t kReferenceKind = 7;
  static constexpr uint16_t kTextKind = 8;
  static constexpr uint16_t kNumberKind = 9;

  CCellValue() = default;
  CCellValue(CObjectStream& stream, CObjectHandle& handle);
  ~CCellValue() override;
  virtual uint16_t GetKind() const = 0;
  // 1 and the number where the value has one.
  virtual uint16_t GetNumber(double& out) const = 0;
  virtual uint16_t GetStoredNumber(double& out) const = 0;
  virtual void SetNumber(double) {}
  // The value for another cell; none where the kind is not copied.
  virtual CObjRef CopyForCell(CFormulaRecord* target) const = 0;

  static CCellValue* Of(CObjectHandle* handle);
};

class CNumberValue : public CCellValue {
 public:
  static constexpr uint16_t kClassId = 123;
  static constexpr uint32_t kTag = RecordTag("NVal");
  static CObjRef Create(double number = 0.0) { return CreateHeapObject<CNumberValue>(number); }
  explicit CNumberValue(double number = 0.0) : number_(number) {}
  CNumberValue(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;

  uint16_t GetKind() const override { return kNumberKind; }
  uint16_t GetNumber(double& out) const override;
  uint16_t GetStoredNumber(double& out) const override { return GetNumber(out); }
  void SetNumber(double number) override;
  CObjRef CopyForCell(CFormulaRecord* target) const override;

 private:
  double number_;
};

// A text literal of a formula, named by its place in the formula's byte
// code. The formula record is named without a count: it holds this value.
class CTextValue : public CCellValue {
 public:
  static constexpr uint16_t kClassId = 124;
  static constexpr uint32_t kTag = RecordTag("TVal");
  static CObjRef Create(const CFormulaRecord* record, uint16_t offset, uint16_t length) {
    return CreateHeapObject<CTextValue>(record, offset, length);
  }
  CTextValue(const CFormulaRecord* record, uint16_t offset, uint16_t length);
  CTextValue(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;

  uint16_t GetKind() const override { return kTextKind; }
  uint16_t GetNumber(double& out) const override;
  uint16_t GetStoredNumber(double& out) const override;
  CObjRef CopyForCell(CFormulaRecord* target) const override;
  // The text; empty when it would reach past the byte code.
  std::string Text() const;
  uint16_t Offset() const { return offset_; }
  uint16_t Length() const { return length_; }
  const CFormulaRecord* Record() const;

 private:
  CObjectHandle* record_ = nullptr;
  uint16_t offset_ = 0;
  uint16_t length_ = 0;
};

// A reference to a cell of a table. The table is named without a count.
class CCellRefValue : public CCellValue {
 public:
  static constexpr uint16_t kClassId = 125;
  static constexpr uint32_t kTag = RecordTag("RVal");
  static CObjRef Create(const CFormulaTable* table, uint16_t row, uint8_t column) {
    return CreateHeapObject<CCellRefValue>(table, row, column);
  }
  CCellRefValue(const CFormulaTable* table, uint16_t row, uint8_t column) : table_(table), row_(row), column_(column) {}
  CCellRefValue(CObjectStream& stream, CObjectHandle& handle);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;

  uint16_t GetKind() const override { return kReferenceKind; }
  uint16_t GetNumber(double& out) const override;
  uint16_t GetStoredNumber(double& out) const override { return GetNumber(out); }
  CObjRef CopyForCell(CFormulaRecord*) const override { return CObjRef(); }
  // The table; none for a value read from a file until its cell data
  // names the table it belongs to.
  const CFormulaTable* Table() const { return table_; }
  void SetTable(const CFormulaTable* table) { table_ = table; }
  CObjectHandle* StoredTable() const { return storedTable_; }
  uint16_t Row() const { return row_; }
  uint8_t Column() const { return column_; }

 private:
  const CFormulaTable* table_ = nullptr;
  CObjectHandle* storedTable_ = nullptr;
  uint16_t row_ = 0;
  uint8_t column_ = 0;
};

// The handle a table is stored under: none for a table that is not a
// persistent object (a table of a fixed size).
CObjectHandle* FormulaTableHandle(const CFormulaTable* table);

}  // namespace scx

#endif
