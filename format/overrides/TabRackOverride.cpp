/*
 * Stores one overridable reference to a tab rack, with a mask bit telling whether it is set or
 * inherited. Mask and reference are separate: inheriting changes only the mask, and the old rack
 * stays held until it is replaced or released. Racks are compared by contents, not only by
 * identity. RehomeTabRack exchanges the held rack for a copy made in a given owner.
 */
#include "format/overrides/TabRackOverride.h"

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "format/overrides/OverrideForm.h"
#include "format/TabRack.h"

namespace scx {
namespace {

constexpr size_t kStoredSizeUnset = 4;
// Present word, mask block and end, besides the reference.
constexpr size_t kStoredFrame = 12;
// Inline values are sized in the reference form of this format.
constexpr uint16_t kOldRefFormat = kFirstCompactFormat - 1;

}  // namespace

void CTabRackOverride::GetRef(CObjRef& out) const { out.Assign(rack_.Get()); }

void CTabRackOverride::SetRef(CObjectHandle* rack) {
  rack_.Assign(rack);
  mask.SetBits(kRack, COverrideMask::kOn);
}

void CTabRackOverride::CopyLocked(const CTabRackOverride& other) {
  mask = other.mask;
  rack_.Assign(other.rack_.Get());
}

void CTabRackOverride::GetValue(CObjRef& out) const {
  if (mask.setHere & kRack) out.Assign(rack_.Get());
}

CTabRack* CTabRackOverride::Rack() const { return CTabRack::Of(rack_.Get()); }

// When the field becomes inherited the target's old reference stays in place; GetValue then passes
// it over, while GetRef still answers it.
void CTabRackOverride::MergeInto(CTabRackOverride& target) const {
  if (!(mask.touched & kRack)) return;
  if (mask.setHere & kRack)
    target.SetRef(rack_.Get());
  else
    target.mask.SetBits(kRack, COverrideMask::kInherit);
}

void CTabRackOverride::DropEqual(const CTabRackOverride& base) {
  if (!(base.mask.setHere & kRack)) return;
  CTabRack* mine = Rack();
  CTabRack* theirs = base.Rack();
  if (!mine || (theirs && mine->Equals(*theirs))) mask.SetBits(kRack, COverrideMask::kInherit);
}

bool CTabRackOverride::Equals(const CTabRackOverride& other) const {
  if (!mask.Equals(other.mask)) return false;
  // Also settles the case of no reference on either side, and of one shared object that is not a
  // tab rack, which the comparison below would call unequal.
  if (rack_.Get() == other.rack_.Get()) return true;
  CTabRack* mine = Rack();
  CTabRack* theirs = other.Rack();
  return mine && theirs && mine->Equals(*theirs);
}

void CTabRackOverride::RehomeTabRack(CObjectOwner* owner) {
  CTabRack* rack = Rack();
  if (!rack) return;
  // The local reference holds the copy until rack_ has taken it over. The mask does not change.
  CObjRef copy = rack->CopyToDocument(owner);
  rack_.Assign(copy.Handle());
}

void CTabRackOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) stream.WriteRef(rack_);
  stream.WriteEndOfBlocks();
}

bool CTabRackOverride::Read(CObjectStream& stream) {
  bool present = false;
  // The head read clears only the mask, so the old rack is let go here and an absent value ends up
  // holding none.
  rack_.Release();
  if (!ReadOverrideHead(stream, mask, present)) return false;
  if (present && !stream.ReadRef(rack_)) return false;
  return stream.SkipExtensionBlocks();
}

size_t CTabRackOverride::GetStoredSize() const {
  return IsPresent(mask) ? kStoredFrame + CObjectHandle::RefStreamSize(rack_.Get(), kOldRefFormat, nullptr) : kStoredSizeUnset;
}

}  // namespace scx
