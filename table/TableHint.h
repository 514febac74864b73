// Table hints ('THnt'): what a table keeps of an earlier composition from
// some row on: the first row, hints for the contents of cells, and the
// numbering state per column. An attached hint is registered with its
// table, so that row edits move its first row.
#ifndef SCX_TABLE_TABLEHINT_H
#define SCX_TABLE_TABLEHINT_H

#include <cstdint>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "layout/HeapAllocated.h"
#include "layout/LayoutHintBase.h"

namespace scx {

struct CTextChange;
class CTable;

class CTableHint : public CLayoutHintBase, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = kTableHintClassId;
  static constexpr uint32_t kTag = RecordTag("THnt");

  CTableHint() = default;
  CTableHint(CObjectStream& stream, CObjectHandle& handle);
  ~CTableHint() override;
  static CPersistentObject* Read(CReadContext& context);
  static CObjRef Create(CObjectOwner* owner, CObjectHandle* table, uint16_t firstRow);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  CObjectHandle* GetChildHints() const override { return childHints_.Get(); }
  // A detached copy over the same table and first row.
  CObjRef Clone() override;

  uint16_t FirstRow() const { return firstRow_; }
  void SetFirstRow(uint16_t row);
  uint16_t FirstRowContinued() const { return firstRowContinued_; }
  CObjectHandle* Table() const;
  // The table has gone, and its lists with it: no table, nothing to
  // detach, no count change.
  void ForgetTable() {
    table_ = nullptr;
    attached_ = nullptr;
  }
  CObjectHandle* FirstContentHint() const { return contentHints_.Get(); }
  void SetContentHints(CObjectHandle* first);
  // The content hint of the column; none.
  CObjectHandle* GetContentHintFor(uint8_t column) const;

  // Registers with the table's stored notifier list, or its unsaved one
  // for a hint that is never written; detaching undoes it.
  void Attach() override;
  void Detach() override;
  bool IsAttached() const { return attached_ != nullptr; }

  // A change in text the hint follows, or a row edit of its table.
  static int OnTextChanged(const CObjRef& target, const CTextChange& change);
  // Puts the callbacks into the notifier table; run at start-up.
  static void InstallNotifyCallbacks();
  static constexpr uint16_t kTableChangeCallback = 7;

  static CTableHint* Of(CObjectHandle* handle);

 private:
  uint16_t firstRow_ = 0;
  CPinnedObjRef childHints_;
  uint16_t firstRowContinued_ = 0;
  CObjectHandle* table_ = nullptr;
  CPinnedObjRef contentHints_;
  // The table whose list holds the notifier, while attached.
  CObjectHandle* attached_ = nullptr;
  bool attachedUnsaved_ = false;
};

}  // namespace scx

#endif
