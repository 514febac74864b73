// Numbering hints ('NHnt'): cached paragraph numbers for one paragraph, six
// entries each naming a paragraph and its number, chained in the layout
// hints that keep them.
#ifndef SCX_TEXT_NUMBERINGHINT_H
#define SCX_TEXT_NUMBERINGHINT_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/object/ChainedObject.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"

namespace scx {

class CObjectManager;
class CParagraph;
struct CReadContext;

// A paragraph named without a count: it may be gone by the time it is
// asked for. The id is looked up again in the manager it was named in, so
// that a freed handle is never touched; another class reads as none.
class CBorrowedParagraph {
 public:
  void Set(CObjectHandle* handle, CObjectManager* manager = nullptr);
  // The paragraph's handle while it is there, else none.
  CObjectHandle* Handle() const;
  CParagraph* Get() const;

 private:
  CObjectHandle* handle_ = nullptr;
  CObjectManager* manager_ = nullptr;
  CObjectId id_{};
};

class CNumberingHintEntry {
 public:
  // No paragraph, key 0.
  void Init();
  // Key, paragraph reference, u16 0.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  // The reference in the form of format 10 and earlier, plus 4.
  size_t GetStoredSize() const;

  CObjectHandle* Paragraph() const { return paragraph_.Handle(); }
  void SetParagraph(CObjectHandle* paragraph) { paragraph_.Set(paragraph); }
  // The paragraph's outline level and scheme level; 0xFFFF and 0 without a
  // paragraph.
  void GetLevelValues(uint16_t& level, uint16_t& schemeLevel) const;
  // The scheme of the paragraph's bullet in effect, or none.
  CObjectHandle* GetSilverBullet() const;
  bool Equals(const CNumberingHintEntry& other) const;

  uint16_t key = 0;

 private:
  CBorrowedParagraph paragraph_;
};

class CNumberingHint : public CChainedObject {
 public:
  static constexpr uint16_t kClassId = 78;
  static constexpr uint32_t kTag = RecordTag("NHnt");
  static constexpr size_t kEntryCount = 6;

  CNumberingHint() = default;
  // The chained part, the paragraph, u16 count and the entries (the first
  // six kept), extension blocks.
  CNumberingHint(CObjectStream& stream, CObjectHandle& handle);
  CNumberingHint(VersionCopyTag tag, CNumberingHint& original);
  // A new hint bound to the owner; the creation count is the answer's.
  static CObjRef Create(CObjectOwner* owner);
  static CPersistentObject* Read(CReadContext& context);
  static CNumberingHint* Of(CObjectHandle* handle);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;

  CObjectHandle* Paragraph() const { return paragraph_.Handle(); }
  void SetParagraph(CObjectHandle* paragraph);
  const CNumberingHintEntry& Entry(size_t i) const { return entries_[i]; }
  void SetEntry(size_t i, CObjectHandle* paragraph, uint16_t number);
  bool ReadOk() const { return readOk_; }

  // The number of the first entry, in this hint and the hints chained
  // after it, whose paragraph stands at the level and scheme level and is
  // numbered by the scheme; whether there is one (number 0 when not).
  bool FindNumber(CObjectHandle* scheme, uint16_t level, uint16_t schemeLevel, uint16_t& number) const;
  // The same in this hint alone: whether one is found, and its index.
  bool FindEntry(CObjectHandle* scheme, uint16_t level, uint16_t schemeLevel, size_t& index) const;
  // The target takes the paragraph and the entries, and the unsaved mark.
  void CopyInto(CNumberingHint& target) const;

 private:
  CBorrowedParagraph paragraph_;
  std::array<CNumberingHintEntry, kEntryCount> entries_{};
  bool readOk_ = true;
};

// A chain of numbering hints named by its first reference.
class CNumberingHintList {
 public:
  // Both empty, or hint by hint the same paragraph and equal entries,
  // ending together.
  static bool Equals(CObjectHandle* a, CObjectHandle* b);
  // New hints, copies of the other chain's in its order, in front of this
  // chain's first.
  static void CopyFrom(CPinnedObjRef& first, CObjectHandle* other);
};

}  // namespace scx

#endif
