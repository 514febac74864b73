// A table hint's numbering state for one column ('CnHt'): the first of a
// chain of numbering hints and the column it belongs to. A table hint keeps
// a chain of them, one per column that has such state.
#ifndef SCX_TABLE_CONTENTHINT_H
#define SCX_TABLE_CONTENTHINT_H

#include <cstdint>

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectStream.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CObjectOwner;

class CContentHint : public CChainedObject, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 134;
  static constexpr uint32_t kTag = RecordTag("CnHt");

  CContentHint() = default;
  CContentHint(CObjectStream& stream, CObjectHandle& handle);
  ~CContentHint() override;
  static CPersistentObject* Read(CReadContext& context);
  // A new hint in the owner's document; an unsaved one is never written.
  static CObjRef CreateNew(CObjectOwner* owner, bool saved, uint8_t column);
  // A copy in the source's document with its column, saved state and a
  // copy of its numbering hints.
  static CObjRef CopyForOwner(const CContentHint& source);
  // Copies every hint of the chain in order into a new chain headed by
  // first; stops at the first copy that fails.
  static void CopyChain(CPinnedObjRef& first, CObjectHandle* source);
  // Both empty, or hint by hint equal columns and numbering hints, ending
  // together. Each hint is compared once.
  static bool ChainsEqual(CObjectHandle* a, CObjectHandle* b);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;

  uint8_t Column() const { return column_; }
  CObjectHandle* FirstNumberingHint() const { return numbering_.Get(); }
  void SetFirstNumberingHint(CObjectHandle* hint);

  static CContentHint* Of(CObjectHandle* handle);

 private:
  CPinnedObjRef numbering_;
  uint8_t column_ = 0;
};

}  // namespace scx

#endif
