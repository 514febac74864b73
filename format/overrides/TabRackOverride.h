// The tab-rack setting of a paragraph, a style or a layout: one field, the
// reference to a rack's first block, set or inherited as every override
// value is. The reference is pinned, as pieces and property entries store
// it; a reference that names no tab rack reads as none.
#ifndef SCX_FORMAT_TABRACKOVERRIDE_H
#define SCX_FORMAT_TABRACKOVERRIDE_H

#include <cstddef>
#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/OverrideMask.h"

namespace scx {

class CObjectOwner;
class CObjectStream;
class CTabRack;

class CTabRackOverride {
 public:
  static constexpr uint16_t kRack = 0x1;

  CTabRackOverride() = default;
  CTabRackOverride(const CTabRackOverride& other) { CopyLocked(other); }
  CTabRackOverride& operator=(const CTabRackOverride& other) {
    if (this != &other) CopyLocked(other);
    return *this;
  }
  ~CTabRackOverride() = default;

  // The held reference whatever the masks.
  void GetRef(CObjRef& out) const;
  // Holds the rack; bit 0 set and touched.
  void SetRef(CObjectHandle* rack);
  // Masks and reference, the reference pinned.
  void CopyLocked(const CTabRackOverride& other);
  void ReleaseLocked() { rack_.Release(); }
  // Forgets the reference without counting it down (the store is going).
  void ForgetLocked() { rack_.Forget(); }
  // The reference when bit 0 is set; out left alone otherwise.
  void GetValue(CObjRef& out) const;
  CObjectHandle* RackHandle() const { return rack_.Get(); }
  // The rack block, none when the reference names none or another class.
  CTabRack* Rack() const;
  bool IsSet() const { return mask.setHere != 0; }

  void MergeInto(CTabRackOverride& target) const;
  void MergeIntoStored(CTabRackOverride& target) const { MergeInto(target); }
  // Inherits the rack when the base sets one equal to this one's, or when
  // this one holds none; a base naming no rack is never looked into.
  void DropEqual(const CTabRackOverride& base);
  // Equal masks, and the same rack object or two equal racks.
  bool Equals(const CTabRackOverride& other) const;
  // A held rack is replaced by a copy made in the owner, also when it
  // belongs to that owner already.
  void RehomeTabRack(CObjectOwner* owner);
  void RehomeTabRackLocked(CObjectOwner* owner) { RehomeTabRack(owner); }

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  // In the reference form of format 10 and earlier, for inline values.
  size_t GetStoredSize() const;

  COverrideMask mask;

 private:
  CPinnedObjRef rack_;
};

}  // namespace scx

#endif
