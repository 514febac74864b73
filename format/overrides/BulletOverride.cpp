/*
 * Holds a paragraph's bullet as a reference to a scheme plus three flags that live wholly in the
 * mask. SetBullet and SetBulletCounted, and the operations built on them, change the scheme
 * through Set, which can swap in an equal listed scheme, drops the old one from its list when
 * unused, and in the counted form moves one use from the old scheme to the new. A counted value
 * must therefore be changed and released by the counted operations, or the use count no longer
 * matches its holders.
 */
#include "format/overrides/BulletOverride.h"

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "document/foundry/Foundry.h"
#include "format/BulletSchemeList.h"
#include "format/overrides/OverrideForm.h"
#include "format/SilverBullet.h"

namespace scx {
namespace {

// The list is reached through the scheme's owner. Without a scheme, or with an owner that is no
// foundry, the result is null and callers skip merging or removal.
CBulletSchemeList* ListOf(CObjectHandle* scheme) {
  auto* foundry = scheme ? dynamic_cast<CFoundry*>(scheme->Owner()) : nullptr;
  return foundry ? &foundry->BulletSchemes() : nullptr;
}

// The override's flags 2, 3, 4 sit at the plain value's bits 1, 2, 3.
constexpr uint16_t ToPlain(uint16_t bits) { return static_cast<uint16_t>((bits >> 1) & CBullet::kFlags); }
// Plain 0x0A becomes 0x14. The other way, 0x15 becomes 0x0A, as the shift pushes the scheme bit
// out.
constexpr uint16_t FromPlain(uint16_t bits) {
  return static_cast<uint16_t>((bits & CBullet::kFlags) << 1);
}

}  // namespace

void CBullet::SetFromOverride(const CBulletOverride& value) {
  scheme = value.Scheme();
  flags = ToPlain(value.mask.values);
}

CBulletOverride::CBulletOverride(const CBulletOverride& other) : mask(other.mask) { SetBullet(other.Scheme(), false); }

CBulletOverride& CBulletOverride::operator=(const CBulletOverride& other) {
  if (&other == this) return *this;
  mask = other.mask;
  SetBullet(other.Scheme(), false);
  return *this;
}

CObjectHandle* CBulletOverride::Scheme() const { return CSilverBullet::Of(scheme_.Get()) ? scheme_.Get() : nullptr; }

void CBulletOverride::Set(CObjectHandle* handle, bool resolve, bool counted) {
  CSilverBullet* held = CSilverBullet::Of(scheme_.Get());
  // This returns before resolving, so a scheme already held is not exchanged for an equal one,
  // even with resolve.
  if (held && handle == scheme_.Get()) return;
  CObjRef wanted(CSilverBullet::Of(handle) ? handle : nullptr);
  if (!wanted.IsEmpty() && resolve) {
    if (CBulletSchemeList* list = ListOf(handle)) wanted = list->MergeDuplicateSilverBullet(wanted);
  }
  // Resolving may lead back to the held scheme. Going on would drop its use, perhaps take it off
  // its list at zero, and then hold it again.
  if (held && wanted.Handle() == scheme_.Get()) return;
  if (held) {
    CObjRef keep(scheme_.Get());
    if (counted) held->DropUse();
    // Tested after DropUse, so this value's own use does not keep the scheme listed. With a count
    // of 1, a counted change brings it to 0 and an unnamed scheme goes; a transient change still
    // sees 1 and leaves it.
    if (held->UseCount() == 0 && (!held->HasName() || (held->Flags() & CSilverBullet::kDiscarded))) {
      if (CBulletSchemeList* list = ListOf(keep.Handle())) list->RemoveSilverBullet(keep);
    }
  }
  scheme_.Assign(wanted.Handle());
  if (CSilverBullet* now = CSilverBullet::Of(wanted.Handle()); now && counted) now->AddUse();
}

void CBulletOverride::SetBullet(CObjectHandle* handle, bool resolve) { Set(handle, resolve, false); }

void CBulletOverride::SetBulletCounted(CObjectHandle* handle, bool resolve) { Set(handle, resolve, true); }

void CBulletOverride::SetBulletCopy(CFoundry& foundry, const CObjRef& story) {
  CObjRef scheme = foundry.BulletSchemes().AddSilverBullet(foundry, story);
  SetBullet(scheme.Handle(), true);
  mask.SetBits(kScheme, COverrideMask::kOn);
}

void CBulletOverride::SetBulletWithStory(CFoundry& foundry, CObjectHandle* source, const CObjRef& story) {
  CSilverBullet* from = CSilverBullet::Of(source);
  // A source that is no bullet scheme leaves both the value and the mask as they were.
  if (!from) return;
  CObjRef copy = from->CopyToDocument(foundry, false);
  if (CSilverBullet* made = CSilverBullet::Of(copy.Handle())) made->SetStory(story);
  SetBullet(copy.Handle(), true);
  mask.SetBits(kScheme, COverrideMask::kOn);
}

void CBulletOverride::SetFromBullet(const CBullet& plain) {
  SetBullet(plain.scheme, false);
  mask.SetBits(kScheme, COverrideMask::kOn);
  // Plain flags 0x0A turn 0x14 on and 0x08 off, so no flag is left inherited.
  const uint16_t on = FromPlain(plain.flags);
  mask.SetBits(on, COverrideMask::kOn);
  mask.SetBits(static_cast<uint16_t>(kOnOffFields & ~on), COverrideMask::kOff);
}

void CBulletOverride::MergeInto(CBulletOverride& target) const {
  // The target takes the scheme without a use, so this merge suits transient targets.
  if (MergeMaskBits(mask, target.mask, kFields, kOnOffFields) & kScheme) target.SetBullet(Scheme(), false);
}

void CBulletOverride::DropEqual(const CBulletOverride& base) {
  DropEqualOnOffBits(mask, base.mask, kOnOffFields);
  if (!(base.mask.setHere & kScheme)) return;
  CSilverBullet* mine = CSilverBullet::Of(Scheme());
  CSilverBullet* theirs = CSilverBullet::Of(base.Scheme());
  // Just the mask bit changes; the reference stays held, but GetValues no longer looks at it.
  if (!mine || (theirs && (mine == theirs || mine->Equals(*theirs)))) mask.SetBits(kScheme, COverrideMask::kInherit);
}

void CBulletOverride::GetValues(CBullet& plain) const {
  if (mask.setHere & kScheme) plain.scheme = Scheme();
  const uint16_t set = ToPlain(mask.setHere);
  // Plain flags 0x0E with the override's 0x04 set off give 0x0C; unset flags pass through.
  plain.flags = static_cast<uint16_t>((plain.flags & ~set) | (ToPlain(mask.values) & set));
}

void CBulletOverride::SetBulletCopyCounted(CFoundry& foundry, const CObjRef& story) {
  CObjRef scheme = foundry.BulletSchemes().AddSilverBullet(foundry, story);
  SetBulletCounted(scheme.Handle(), true);
  mask.SetBits(kScheme, COverrideMask::kOn);
}

void CBulletOverride::AssignCounted(const CBulletOverride& other) {
  if (&other == this) return;
  mask = other.mask;
  SetBulletCounted(other.Scheme(), false);
}

void CBulletOverride::ReleaseCounted() {
  if (Scheme()) SetBulletCounted(nullptr, false);
  scheme_.Assign(nullptr);
}

// No use is added, so the borrower must let go with Forget; ReleaseCounted would drop a use it
// never took.
void CBulletOverride::Borrow(const CBulletOverride& other) {
  mask = other.mask;
  scheme_.SetStored(other.scheme_.Get());
}

void CBulletOverride::CountReferences(CRecountWorkList& work) const { CountPinnedReference(scheme_, work); }

void CBulletOverride::WriteCounted(CObjectStream& stream) const {
  // Going through Scheme writes no reference when the held one names something other than a bullet
  // scheme.
  if (WriteOverrideHead(stream, mask)) stream.WriteRef(Scheme());
  stream.WriteEndOfBlocks();
}

bool CBulletOverride::ReadCounted(CObjectStream& stream) {
  bool present = false;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  // The stored use count already counts this value.
  if (present && !stream.ReadRef(scheme_)) return false;
  return stream.SkipExtensionBlocks();
}

}  // namespace scx
