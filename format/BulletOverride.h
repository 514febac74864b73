// The bullet a paragraph style names: a bullet scheme and three on/off
// flags. This is the stored (counted) form: while it holds a scheme it
// adds one to the scheme's use count.
#ifndef SCX_FORMAT_BULLETOVERRIDE_H
#define SCX_FORMAT_BULLETOVERRIDE_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/OverrideMask.h"

namespace scx {

class CFoundry;
class CObjectStream;
class CRecountWorkList;

class CBulletOverride {
 public:
  static constexpr uint16_t kScheme = 0x1;
  static constexpr uint16_t kOnOffFields = 0x1C;

  CBulletOverride() = default;
  CBulletOverride(const CBulletOverride&) = delete;
  CBulletOverride& operator=(const CBulletOverride&) = delete;

  CObjectHandle* Scheme() const { return scheme_.Get(); }
  // Holds the scheme (with resolve, an equal listed scheme in its place),
  // keeping the use counts; a scheme that falls out of use leaves its list
  // unless it is named and not discarded.
  void SetBulletCounted(CObjectHandle* scheme, bool resolve);
  // A new scheme in the foundry whose text is the story, held and set.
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
  CPinnedObjRef scheme_;
};

}  // namespace scx

#endif
