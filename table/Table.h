// The content of a table ('Tabl'): what a table layout shows. Rows,
// columns and cells are layouts; the table holds the layout that shows it
// and the cell style new cells take. Only what the foundry sets stands so
// far: the counts, lookups and stored record come with the table model.
#ifndef SCX_TABLE_TABLE_H
#define SCX_TABLE_TABLE_H

#include <cstdint>

#include "layout/Content.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CFoundry;

class CTable : public CContent, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 17;
  static CObjRef Create() { return CreateHeapObject<CTable>(); }

  CTable() = default;
  ~CTable() override;
  uint16_t GetClassId() const override { return kClassId; }
  void CountReferences(CRecountWorkList& work) override;
  int HoldsText() const override { return 1; }
  virtual bool IsFootnoteTable() const { return false; }

  // The table layout that shows this table. Not counted: the layout holds
  // the table, and lets go of this reference when it stops showing it.
  CObjectHandle* GetLayout() const { return layout_; }
  void SetLayout(CObjectHandle* layout);
  void ForgetLayout(CObjectHandle* layout) {
    if (layout == layout_) layout_ = nullptr;
  }
  // The cell style new cells take.
  CObjectHandle* GetCellStyle() const { return cellStyle_.Get(); }
  void SetCellStyle(CObjectHandle* style);

  // The table's text as a new story of the target foundry: the text of
  // each cell in the order the table layout lists rows and cells, a cell
  // a paragraph at least. None when no story can be made.
  CObjRef ConvertToStory(CFoundry& target);

  static CTable* Of(CObjectHandle* handle);

 private:
  CObjectHandle* layout_ = nullptr;
  CPinnedObjRef cellStyle_;
};

}  // namespace scx

#endif
