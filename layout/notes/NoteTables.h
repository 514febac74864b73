// The tables that show the texts of notes: a footnote table ('FnTb', one
// column, a row per note), its table layout ('EnLy' for endnotes, 'FnLy'
// for footnotes) with its rows ('FnRL') and the super table layout around
// it ('ESTL', 'FSTL').
#ifndef SCX_LAYOUT_NOTETABLES_H
#define SCX_LAYOUT_NOTETABLES_H

#include <cstdint>
#include <vector>

#include "core/strings/AtomString.h"
#include "layout/StoreTeardown.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/TableStyleLayouts.h"
#include "table/Table.h"
#include "table/TableLayout.h"

namespace scx {

// Until the table model keeps rows and cells, the footnote table keeps
// the story each of its rows shows, in memory; its records come with it.
class CFootnoteTable : public CTable {
 public:
  static constexpr uint16_t kClassId = 58;
  // A table holds at most this many rows.
  static constexpr uint16_t kMaxRows = 8192;
  static CObjRef Create() { return CreateHeapObject<CFootnoteTable>(); }
  ~CFootnoteTable() override;
  uint16_t GetClassId() const override { return kClassId; }
  bool IsFootnoteTable() const override { return true; }
  void CountReferences(CRecountWorkList& work) override;

  // The kind name of the notes the table shows, by which the notes find it.
  int32_t GetStyleName() const override { return styleName_.GetAtom(); }
  void SetStyleName(const char* text);
  void SetStyleNameAtom(int32_t atom);

  uint16_t ColumnCount() const { return columns_; }
  // One column at index 0; the table never has more.
  void InsertFirstColumn();
  uint16_t RowCount() const { return static_cast<uint16_t>(rows_.size()); }
  // An empty row at the index (at most the row count); false when the
  // table is full.
  bool InsertRow(uint16_t at);
  void DeleteRow(uint16_t at);
  // The story the cell of the row shows; none past the last row.
  CObjectHandle* CellStory(uint16_t row) const;
  // The row shows the story for the note (named, not counted).
  void SetCellStory(uint16_t row, CObjectHandle* story, const CObjectHandle* note);
  // The row of the note; the row count when it has none.
  uint16_t RowOf(const CObjectHandle* note) const;
  bool IsRowOf(uint16_t row, const CObjectHandle* note) const {
    return note && row < rows_.size() && rows_[row].note == note;
  }

  static CFootnoteTable* Of(CObjectHandle* handle);

 private:
  CAtomString styleName_;
  uint16_t columns_ = 0;
  struct Row {
    CPinnedObjRef story;
    const CObjectHandle* note = nullptr;
  };
  std::vector<Row> rows_;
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
