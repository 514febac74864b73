// A document or division, as far as its foundry asks: its flags, its place
// in the division tree, its data owner and the binding of its handle to a
// foundry. The document record, its stream and its divisions come later.
#ifndef SCX_DOCUMENT_DOCUMENT_H
#define SCX_DOCUMENT_DOCUMENT_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/ObjectOwner.h"
#include "core/object/PropertyCarrier.h"

namespace scx {

class CFoundry;

class CDocument : public CPropertyCarrier, public CDocumentLink {
 public:
  static constexpr uint16_t kClassId = 5;
  // Style removals report no changes while it is clear.
  static constexpr uint32_t kFlagReportChanges = 0x10;
  // The division takes its data from its data owner.
  static constexpr uint32_t kFlagTakesDataFromOwner = 0x800;

  explicit CDocument(uint32_t flags = 0, const CObjRef& parent = NullObjRef());
  ~CDocument() override;
  uint16_t GetClassId() const override { return kClassId; }
  CDocumentLink* AsDocumentLink() override { return this; }

  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  bool HasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }

  // The foundry of this document (each division has its own).
  CFoundry* GetFoundry() const { return foundry_; }
  void SetFoundry(CFoundry* foundry) { foundry_ = foundry; }
  CDocument* GetParentDocument() const;
  // The document that keeps this division's data: up the tree while flag
  // 0x800 is set; this document when it keeps its own.
  CDocument* GetDataOwner();
  // The top of the division tree.
  CDocument* GetRootDocument();
  // Binds this document's handle to the foundry that owns it.
  void SetOwnerFoundry(CObjectOwner* foundry);
  // Moves the document's list holder into the foundry.
  void SetHolderOwner(CObjectOwner* foundry);
  const CPinnedObjRef& ListHolder() const { return listHolder_; }

  const CObjRef& GetParentDocumentRef() override { return parent_; }
  bool TakesDataFromOwner() override { return HasFlag(kFlagTakesDataFromOwner); }
  const CObjRef& GetDataOwnerRef() override;
  bool IsFirstChild() override { return true; }
  void MarkReadComplete() override {}
  bool IsUnloadedInPlace() override { return false; }
  void OnCheckedAccess() override {}

 private:
  uint32_t flags_;
  CObjRef parent_;
  CPinnedObjRef listHolder_;
  CFoundry* foundry_ = nullptr;
};

}  // namespace scx

#endif
