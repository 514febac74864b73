// A bullet scheme ('SBul'): the named, shared text that stands in front of
// bulleted or numbered paragraphs, held as a small story of characters and
// paragraph numbers, with a flag byte per level, the count of stored bullet
// values that name it and the name of a paragraph style tied to it.
#ifndef SCX_FORMAT_SILVERBULLET_H
#define SCX_FORMAT_SILVERBULLET_H

#include <array>
#include <cstdint>

#include "core/object/NamedTreeObject.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "core/strings/AtomString.h"

namespace scx {

class CFoundry;
struct CReadContext;

class CSilverBullet : public CNamedTreeObject {
 public:
  static constexpr uint16_t kClassId = 127;
  static constexpr uint32_t kTag = RecordTag("SBul");
  // Changed since the document was set up (not stored).
  static constexpr uint16_t kChanged = 0x1;
  // To be removed once nothing uses it.
  static constexpr uint16_t kDiscarded = 0x2;
  static constexpr size_t kLevelCount = 10;
  // Level byte bits.
  static constexpr uint8_t kCountByOutlineLevel = 0x1;
  // The bullet text's content flag.
  static constexpr uint16_t kBulletTextFlag = 0x40;

  CSilverBullet() = default;
  // Named tree part, u16 flags, bullet text, u16 level count and the level
  // bytes, u32 use count, linked style name, extension blocks.
  CSilverBullet(CObjectStream& stream, CObjectHandle& handle);
  CSilverBullet(VersionCopyTag tag, CSilverBullet& original);
  ~CSilverBullet() override;
  // A new scheme whose bullet text is the story (none for the null
  // reference); the creation count is the caller's.
  static CObjRef Create(const CObjRef& story);
  static CPersistentObject* Read(CReadContext& context);
  static CSilverBullet* Of(CObjectHandle* handle);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;

  // The bullet text; none when the reference names no story (a damaged
  // file may name another object).
  CObjectHandle* Story() const;
  void SetStory(const CObjRef& story);
  void ClearStory() { SetStory(CObjRef()); }
  uint16_t Flags() const { return flags_; }
  uint8_t Level(size_t level) const { return level < kLevelCount ? levels_[level] : 0; }
  void SetLevelBits(size_t level, uint8_t bits);
  void ClearLevelBits(size_t level, uint8_t bits);
  uint32_t UseCount() const { return useCount_; }
  // Before-modify hook, then the count moves by one (never below 0).
  void AddUse();
  void DropUse();
  int32_t LinkedStyleAtom() const { return linkedStyle_.GetAtom(); }
  void SetLinkedStyleName(const char* name);
  // The paragraph style the linked name names in the scheme's foundry.
  CObjRef GetLinkedStyle() const;
  // The highest (from 0) and lowest (from 10) level among the paragraph
  // numbers of the bullet text.
  uint16_t GetHighestLevel() const;
  uint16_t GetLowestLevel() const;

  // Same name (or both unnamed), equal texts, linked style and levels.
  bool Equals(CSilverBullet& other);
  // A named scheme matches on the name alone; an unnamed one on its
  // linked style, levels and text.
  bool Matches(CSilverBullet& other);
  // Takes over the source's definition; with text the source's bullet
  // text is copied into the target foundry. The use count stays, as it
  // counts the users of this scheme.
  void CopyFrom(const CSilverBullet& source, CFoundry& target, bool withText);
  CObjRef CopyToDocument(CFoundry& foundry, bool withText) const;
  // The scheme standing for this one in the foundry: the matching one
  // (refreshed with copyContents) or a copy; an unnamed copy gives way to
  // an equal scheme already listed.
  CObjRef GetCounterpartIn(CFoundry& foundry, bool copyContents) const;
  void MarkChanged();
  // Marks the scheme and takes it out of its list at once when unused.
  void Discard();
  bool ReadOk() const { return readOk_; }

 private:
  uint16_t flags_ = 0;
  CPinnedObjRef story_;
  std::array<uint8_t, kLevelCount> levels_{};
  uint32_t useCount_ = 0;
  CAtomString linkedStyle_;
  bool borrowed_ = false;
  bool readOk_ = true;
};

}  // namespace scx

#endif
