// The bullet of a paragraph or paragraph style: a bullet scheme and three
// on/off flags, and its resolved twin. The value has two forms that share
// the class: a transient one (API objects, appliers, working copies) holds
// the scheme by a plain count; the counted one, where bullets are stored,
// also adds one to the scheme's use count while it holds it. The counted
// operations carry "Counted" in their names; the owner of a counted value
// lets go with ReleaseCounted (or Forget when the store goes).
#ifndef SCX_FORMAT_BULLETOVERRIDE_H
#define SCX_FORMAT_BULLETOVERRIDE_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/OverrideMask.h"

namespace scx {

class CBulletOverride;
class CFoundry;
class CObjectStream;
class CRecountWorkList;

class CBullet {
 public:
  // Flag word bits: the override's flags 2, 3 and 4.
  static constexpr uint16_t kFlag1 = 0x2;
  static constexpr uint16_t kFlag2 = 0x4;
  static constexpr uint16_t kFlag3 = 0x8;
  static constexpr uint16_t kFlags = kFlag1 | kFlag2 | kFlag3;

  // The scheme (borrowed) and the three flags, whatever the masks.
  void SetFromOverride(const CBulletOverride& value);

  uint16_t flags = 0;
  // Borrowed: no count held.
  CObjectHandle* scheme = nullptr;
};

class CBulletOverride {
 public:
  static constexpr uint16_t kScheme = 0x1;
  static constexpr uint16_t kFlag1 = 0x4;
  static constexpr uint16_t kFlag2 = 0x8;
  static constexpr uint16_t kFlag3 = 0x10;
  static constexpr uint16_t kOnOffFields = kFlag1 | kFlag2 | kFlag3;
  static constexpr uint16_t kFields = kScheme | kOnOffFields;

  CBulletOverride() = default;
  // Transient copies: the masks, then the other's scheme unresolved.
  CBulletOverride(const CBulletOverride& other);
  CBulletOverride& operator=(const CBulletOverride& other);
  ~CBulletOverride() = default;

  // The held scheme; none when the reference names no bullet scheme (a
  // damaged file may name another object).
  CObjectHandle* Scheme() const;

  // Transient form. Holds the scheme, with resolve an equal listed one in
  // its place (none for a scheme without text); the scheme let go leaves
  // its list when nothing uses it, unless it is named and not discarded.
  // Setting the scheme already held changes nothing. Masks are left alone.
  void SetBullet(CObjectHandle* scheme, bool resolve);
  // A new scheme in the foundry whose text is the story; bit 0 set on.
  void SetBulletCopy(CFoundry& foundry, const CObjRef& story);
  // A copy of the source scheme in the foundry with the story as its text;
  // bit 0 set on.
  void SetBulletWithStory(CFoundry& foundry, CObjectHandle* source, const CObjRef& story);
  // The plain value's scheme unresolved and its three flags, all set.
  void SetFromBullet(const CBullet& plain);
  void MergeInto(CBulletOverride& target) const;
  // Inherits the scheme when the base sets one and this one holds none or
  // an equal one; the flags as every on/off field.
  void DropEqual(const CBulletOverride& base);
  void GetValues(CBullet& plain) const;

  // Counted form: as the transient operations, keeping use counts.
  void SetBulletCounted(CObjectHandle* scheme, bool resolve);
  void SetBulletCopyCounted(CFoundry& foundry, const CObjRef& story);
  // The other's masks and scheme, counted.
  void AssignCounted(const CBulletOverride& other);
  void ReleaseCounted();
  // A version copy's: the scheme without a count.
  void Borrow(const CBulletOverride& other);
  // Lets go of the scheme without counting down (teardown, borrowed).
  void Forget() { scheme_.Forget(); }
  void CountReferences(CRecountWorkList& work) const;

  // u16 present; when present the mask block and the scheme; u16 0.
  void WriteCounted(CObjectStream& stream) const;
  bool ReadCounted(CObjectStream& stream);

  COverrideMask mask;

 private:
  void Set(CObjectHandle* scheme, bool resolve, bool counted);

  CPinnedObjRef scheme_;
};

}  // namespace scx

#endif
