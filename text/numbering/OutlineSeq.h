// Outline sequences ('NOSq'): each ties paragraph styles to outline levels
// through its items ('OSIt'), newest first; a paragraph style names its
// sequence by name. The foundry keeps its sequences in a list.
#ifndef SCX_TEXT_OUTLINESEQ_H
#define SCX_TEXT_OUTLINESEQ_H

#include <cstdint>
#include <vector>

#include "core/object/Holders.h"
#include "core/object/NamedTreeObject.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"

namespace scx {

class CFoundry;
class CObjectOwner;
struct CReadContext;

// One item: the paragraph style (not counted; a dying style takes its items
// out of every sequence) and its outline level. A held object that is not a
// paragraph style (a damaged file) counts as no style.
class COutlineSeqItem : public CHold {
 public:
  static constexpr uint16_t kClassId = 162;
  static constexpr uint32_t kTag = RecordTag("OSIt");

  explicit COutlineSeqItem(CObjectHandle* style = nullptr) : CHold(style) {}
  // The hold part, u16 level, extension blocks.
  COutlineSeqItem(CObjectStream& stream, CObjectHandle& handle);
  COutlineSeqItem(VersionCopyTag tag, COutlineSeqItem& original) : CHold(tag, original), level_(original.level_) {}
  static CObjRef Create(CObjectHandle* style);
  static CPersistentObject* Read(CReadContext& context);
  static COutlineSeqItem* Of(CObjectHandle* handle);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;

  CObjectHandle* Style() const;
  uint16_t Level() const { return level_; }
  void SetLevel(uint16_t level);

 private:
  uint16_t level_ = 0;
};

class COutlineSeq : public CNamedTreeObject {
 public:
  static constexpr uint16_t kClassId = 49;
  static constexpr uint32_t kTag = RecordTag("NOSq");

  // No name, an empty items holder, setting 1.
  COutlineSeq();
  // The named tree part, the items holder, u16 setting, extension blocks.
  COutlineSeq(CObjectStream& stream, CObjectHandle& handle);
  COutlineSeq(VersionCopyTag tag, COutlineSeq& original);
  ~COutlineSeq() override;
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  static COutlineSeq* Of(CObjectHandle* handle);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;

  // Binds the sequence's handle and its items holder's to the foundry.
  void SetFoundry(CObjectOwner* foundry);
  void MoveToFoundry(CObjectOwner* foundry) { SetFoundry(foundry); }
  CObjectHandle* ItemsHolder() const { return items_.Get(); }
  uint16_t Setting() const { return setting_; }
  void SetSetting(uint16_t setting);

  // The item after the given one, or the first for none. A walk starts
  // there: a chain read from a file that closes on itself is cut where it
  // closes.
  CObjRef NextItem(const CObjRef& item) const;
  // Every item in chain order, found in one walk: a listing of a long
  // sequence goes over its items once, not once to look for a loop and
  // again to read them. A chain that closes on itself is cut where it
  // closes, as NextItem does.
  std::vector<COutlineSeqItem*> ItemsInOrder() const;
  CObjRef FindItemForStyle(CObjectHandle* style) const;
  CObjRef FindItemAtLevel(uint16_t level) const;
  // A new item for the style at the front, at the level that the style's
  // own numbering sets (0 when it sets none).
  CObjRef AddItemForStyle(CObjectHandle* style);
  void RemoveItem(const CObjRef& item);
  void ReleaseItems();
  // The sequence of the same name in the target: kept as it is unless
  // replace is asked; else a new one whose items name the target's styles
  // of the same names (items without a namesake are left out).
  CObjRef CopyToFoundry(CFoundry& target, bool replace) const;
  bool ReadOk() const { return readOk_; }

 private:
  CRefHolder* Items() const;

  CPinnedObjRef items_;
  uint16_t setting_ = 1;
  bool borrowed_ = false;
  bool readOk_ = true;
};

}  // namespace scx

#endif
