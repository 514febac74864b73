// The one object through which cells, tables and API objects reach a
// table's formulas ('CRng'): it compiles and stores formulas, sets
// numbers, reads formula texts back, and keeps the registry's results
// current. A document finds a table's formula range through its
// dependency record list: one 'TRng' link a table.
#ifndef SCX_TABLE_FORMULACELLRANGE_H
#define SCX_TABLE_FORMULACELLRANGE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/object/LinkedObject.h"
#include "layout/HeapAllocated.h"
#include "table/FormulaRegistry.h"

namespace scx {

class CFormulaTable;
class CFoundry;

class CFormulaCellRange : public CPersistentObject, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 67;
  static constexpr uint32_t kTag = RecordTag("CRng");

  // None for a table that takes no formulas.
  static CObjRef Create(const CFormulaTable& table);
  explicit CFormulaCellRange(const CFormulaTable& table);
  CFormulaCellRange(CObjectStream& stream, CObjectHandle& handle);
  ~CFormulaCellRange() override;
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  static CFormulaCellRange* Of(CObjectHandle* handle);

  // A range read from a file is usable once its registry has taken its
  // rows and cells; false when it cannot (no registry or no table).
  bool Attach();
  CFormulaRegistry& Registry() { return *CFormulaRegistry::Of(registry_.Get()); }
  const CFormulaRegistry& Registry() const { return *CFormulaRegistry::Of(registry_.Get()); }

  // Compiles the text for the cell; a failure leaves the cell as it was and
  // answers the compile status, else the evaluation status.
  int32_t SetCellFormula(CFormulaAddress address, std::string_view text);
  void SetCellNumber(CFormulaAddress address, double number);
  // 1 and the formula's text when the cell has a formula with byte code
  // whose reference check passes; otherwise 0 and an empty text.
  uint16_t GetCellFormulaText(CFormulaAddress address, std::string& out) const;
  int32_t RecalculateTable();

 private:
  // The registry, its rows and cells taken from a read; none when it has
  // none or no table.
  CFormulaRegistry* Attached();

  CPinnedObjRef registry_;
  // Counts read from a file are not trusted: while the range stands, its
  // registry does.
  CObjRef registryHold_;
};

// A document's link from a table to its formula range ('TRng'). The table
// is named without a count, so that it can go: it takes its link along.
class CTableRangeLink : public CLinkedObject, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 66;
  static constexpr uint32_t kTag = RecordTag("TRng");

  CTableRangeLink(CObjectHandle* table, CObjectHandle* range);
  CTableRangeLink(CObjectStream& stream, CObjectHandle& handle);
  ~CTableRangeLink() override;
  static CObjRef Create(CObjectHandle* table, CObjectHandle* range);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  static CTableRangeLink* Of(CObjectHandle* handle);

  CObjectHandle* Table() const { return table_; }
  CObjectHandle* Range() const { return range_.Get(); }

 private:
  CObjectHandle* table_ = nullptr;
  CPinnedObjRef range_;
};

// The foundry's list of 'TRng' links, one a table that has formulas.
class CDependencyRecordList {
 public:
  // The table's formula range, made with its registry and link when the
  // table has none; none for a table that takes no formulas.
  static CFormulaCellRange* FindOrCreate(CFoundry& foundry, CObjectHandle* table);
  static CFormulaCellRange* Find(CFoundry& foundry, CObjectHandle* table);
  // When the table goes, its link goes with it.
  static void Remove(CFoundry& foundry, CObjectHandle* table);
};

// Binds the reading creators of the formula records ('TRng', 'CRng',
// 'Fdlr', 'RLst', 'CLsd', 'Frla', 'Dpdt', 'NVal', 'TVal', 'RVal').
void BindFormulaReadingCreators();

}  // namespace scx

#endif
