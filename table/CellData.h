// A cell of a table's formula registry: a plain cell holding a value, or a
// formula record that also holds its byte code and error state.
#ifndef SCX_TABLE_CELLDATA_H
#define SCX_TABLE_CELLDATA_H

#include <cstdint>
#include <memory>
#include <vector>

#include "core/object/LinkedObject.h"
#include "core/object/Notifier.h"
#include "core/object/TreeObject.h"
#include "layout/HeapAllocated.h"
#include "platform/HandleTable.h"
#include "table/CellValue.h"
#include "table/FormulaByteCode.h"

namespace scx {

class CCellData;
class CFormulaRefList;
class CFormulaRegistry;
class CFormulaVisitSet;
class CObjectStream;

// A link of a cell's dependency chain as the engine walks it: a formula
// cell that depends on it, by handle, so that a link to a cell that went
// resolves to none. The two values are kept with the link and not
// otherwise used.
struct CDependencyLink {
  platform::Handle32 dependent = platform::kNoHandle;
  uint16_t value = 0;
  uint8_t byteValue = 0;
};

// A stored link of a dependency chain ('Dpdt'); the chain hangs from the
// cell's first link. Chains come only from stored documents.
class CFormulaDependent : public CLinkedObject, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 77;
  static constexpr uint32_t kTag = RecordTag("Dpdt");

  CFormulaDependent(CObjectHandle* dependent, uint16_t value, uint8_t byteValue);
  CFormulaDependent(CObjectStream& stream, CObjectHandle& handle);
  ~CFormulaDependent() override;
  static CPersistentObject* Read(CReadContext& context);
  static CObjRef Create(CObjectHandle* dependent, uint16_t value, uint8_t byteValue);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;

  CObjectHandle* Dependent() const { return dependent_.Handle(); }
  uint16_t Value() const { return value_; }
  uint8_t ByteValue() const { return byteValue_; }
  static CFormulaDependent* Of(CObjectHandle* handle);

 private:
  CObjRef dependent_;
  uint16_t value_ = 0;
  uint8_t byteValue_ = 0;
};

class CCellData : public CTreeObject, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 74;
  static constexpr uint32_t kTag = RecordTag("CLsd");
  // Cell flags.
  static constexpr uint8_t kReferenceValue = 0x01;
  static constexpr uint8_t kHoldsText = 0x02;
  // Value kinds.
  static constexpr uint16_t kKindNumber = 0;
  static constexpr uint16_t kKindError = 1;
  static constexpr uint16_t kKindInvalid = 2;
  static constexpr uint16_t kKindText = 3;
  static constexpr uint16_t kKindCircular = 5;
  static constexpr uint16_t kKindDivisionByZero = 6;
  static constexpr uint16_t kKindReference = 7;

  explicit CCellData(uint8_t column);
  CCellData(CObjectStream& stream, CObjectHandle& handle);
  ~CCellData() override;
  CCellData(const CCellData&) = delete;
  CCellData& operator=(const CCellData&) = delete;
  static CObjRef Create(uint8_t column) { return CreateHeapObject<CCellData>(column); }
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  static CCellData* Of(CObjectHandle* handle);

  uint8_t Column() const { return column_; }
  void SetColumn(uint8_t column) { column_ = column; }
  CFormulaRefList* RowList() const { return rowList_; }
  void SetRowList(CFormulaRefList* rowList) { rowList_ = rowList; }
  uint16_t Row() const;
  CFormulaAddress Address() const { return {Row(), column_}; }
  CFormulaRegistry* Registry() const;
  uint8_t CellFlags() const { return cellFlags_; }
  void SetCellFlags(uint8_t flags) { cellFlags_ = flags; }
  // The handle that visit sets and edit lists name this cell by.
  platform::Handle32 CellHandle() const { return handle_; }
  static CCellData* FromHandle(platform::Handle32 handle);

  virtual bool IsFormula() const { return false; }
  // 1 fine; a formula answers -1 invalid, 0 no byte code, 2 circular.
  virtual int32_t CheckReferences(CFormulaVisitSet* visits);
  virtual bool IsInvalid() const { return false; }
  virtual bool IsDivisionByZero() const { return false; }
  virtual bool IsCircular() const { return false; }
  virtual bool IsInError() const { return false; }

  // The kind, and the value for kinds 0 and 7.
  uint16_t GetValueKind(const CCellValue** value) const;
  // The number the cell offers a formula; with a visit set the cell's own
  // references are checked first.
  double GetNumber(int32_t& status, CFormulaVisitSet* visits);
  void SetNumber(double number);
  void SetValue(const CObjRef& value);
  const CCellValue* Value() const { return CCellValue::Of(value_.Get()); }
  // Takes the links of another cell (one this replaces).
  void TakeOver(CCellData& other);

  std::vector<CDependencyLink>& DependencyLinks() { return links_; }
  const std::vector<CDependencyLink>& DependencyLinks() const { return links_; }
  // The stored chain, read from a file.
  CObjectHandle* FirstDependencyLink() const { return firstLink_.Get(); }
  // Builds the engine's links from the stored chain, once the cells it
  // names are in memory: each link once, in chain order.
  void LoadDependencyLinks();

 protected:
  // New objects this cell holds belong to its document.
  void BindToOwner(CObjectHandle* handle) const;
  // The fields the formula record's record repeats.
  void WriteCellFields(CObjectStream& stream);

 private:
  CPinnedObjRef value_;
  CPinnedObjRef firstLink_;
  std::vector<CDependencyLink> links_;
  CFormulaRefList* rowList_ = nullptr;
  platform::Handle32 handle_;
  uint8_t column_;
  uint8_t cellFlags_ = 0;
};

class CFormulaRecord : public CCellData {
 public:
  // State flags.
  static constexpr uint8_t kInvalidMark = 0x01;
  static constexpr uint8_t kCircular = 0x02;
  static constexpr uint8_t kDivisionByZero = 0x04;
  static constexpr uint8_t kError = 0x08;  // or byte code that could not be read

  static constexpr uint16_t kClassId = 82;
  static constexpr uint32_t kTag = RecordTag("Frla");

  explicit CFormulaRecord(uint8_t column) : CCellData(column), notifiers_(this) {}
  CFormulaRecord(CObjectStream& stream, CObjectHandle& handle);
  static CObjRef Create(uint8_t column) { return CreateHeapObject<CFormulaRecord>(column); }
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;

  bool IsFormula() const override { return true; }
  int32_t CheckReferences(CFormulaVisitSet* visits) override;
  bool IsInvalid() const override;
  bool IsDivisionByZero() const override { return state_ & kDivisionByZero; }
  bool IsCircular() const override { return state_ & kCircular; }
  bool IsInError() const override { return state_ & kError; }

  const CFormulaCode& ByteCode() const { return code_; }
  bool HasByteCode() const { return !code_.empty(); }
  void SetByteCode(CFormulaCode code);
  // The byte code in its stored form, as a formula record's reader and
  // writer keep it. A form that cannot be read leaves the record without
  // byte code and with its error bit.
  void WriteByteCode(CObjectStream& stream) const;
  void ReadByteCode(CObjectStream& stream);
  uint8_t StateFlags() const { return state_; }
  void SetStateFlags(uint8_t flags) { state_ = flags; }
  // Records an evaluation's status in the state flags.
  void SetStatusFlags(int32_t status);
  void SetInvalidMark(bool on);

  // Whether a reference check from here is known to find nothing: every
  // formula this one names, directly or not, has byte code and none
  // leads back. Set only by a recalculation that has just evaluated every
  // formula this one names; anything that may change the answer clears it.
  bool KnownClean() const { return knownClean_; }
  void SetKnownClean(bool clean) { knownClean_ = clean; }

  // Scratch of the recalculation in progress: which one marked the record,
  // how many of the formulas it names are still to be evaluated, and
  // whether it has been.
  struct RecalcScratch {
    uint32_t stamp = 0;
    uint32_t waiting = 0;
    uint32_t index = 0;
    bool done = false;
  };
  RecalcScratch scratch;

 private:
  CFormulaCode code_;
  CNotifyList notifiers_;
  uint8_t state_ = 0;
  bool knownClean_ = false;
};

}  // namespace scx

#endif
