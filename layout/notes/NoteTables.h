// The tables that show the texts of notes: a footnote table ('FnTb', one
// column, a row per note), its table layout ('EnLy' for endnotes, 'FnLy'
// for footnotes) with its rows ('FnRL') and the super table layout around
// it ('ESTL', 'FSTL').
#ifndef SCX_LAYOUT_NOTETABLES_H
#define SCX_LAYOUT_NOTETABLES_H

#include <cstdint>

#include "layout/tables/RowLayouts.h"
#include "layout/tables/TableStyleLayouts.h"
#include "table/Table.h"
#include "table/TableLayout.h"

namespace scx {

class CFootnoteTable : public CTable {
 public:
  static constexpr uint16_t kClassId = 58;
  static CObjRef Create() { return CreateHeapObject<CFootnoteTable>(); }
  uint16_t GetClassId() const override { return kClassId; }
  bool IsFootnoteTable() const override { return true; }
};

class CEndnoteLayout : public CTableLayout {
 public:
  static constexpr uint16_t kClassId = 138;
  static CObjRef Create() { return CreateHeapObject<CEndnoteLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Endnote"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CFootnoteLayout : public CEndnoteLayout {
 public:
  static constexpr uint16_t kClassId = 65;
  static CObjRef Create() { return CreateHeapObject<CFootnoteLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Footnote"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CFootnoteRowLayout : public CRowLayout {
 public:
  static constexpr uint16_t kClassId = 59;
  static CObjRef Create(uint16_t index, int32_t height) {
    CObjRef made = CreateHeapObject<CFootnoteRowLayout>();
    if (auto* row = dynamic_cast<CFootnoteRowLayout*>(CBaseLayout::Of(made.Handle())))
      row->SetRow(index, height, false, false);
    return made;
  }
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(Index(), OwnHeight()); }
};

class CEndnoteSuperTableLayout : public CSuperTableLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 113;
  static CObjRef Create() { return CreateHeapObject<CEndnoteSuperTableLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

class CFootnoteSuperTableLayout : public CEndnoteSuperTableLayout {
 public:
  static constexpr uint16_t kClassId = 111;
  static CObjRef Create() { return CreateHeapObject<CFootnoteSuperTableLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }
  // Footnote containers stay behind when a division's layouts are copied.
  uint16_t CanCopyWithDivision() const override { return 0; }
};

}  // namespace scx

#endif
