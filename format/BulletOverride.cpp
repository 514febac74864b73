/*
 * Holds a bullet scheme and keeps the scheme's use count in step with the values that hold it.
 * SetBulletCounted lets go of the old scheme and takes up the new one; copying, releasing and
 * setting from a story build on it. Borrow and ReadCounted set the reference without touching the
 * count.
 */
#include "format/BulletOverride.h"

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "document/foundry/Foundry.h"
#include "format/BulletSchemeList.h"
#include "format/OverrideForm.h"
#include "format/SilverBullet.h"

namespace scx {
namespace {

CBulletSchemeList* ListOf(CObjectHandle* scheme) {
  auto* foundry = scheme ? dynamic_cast<CFoundry*>(scheme->Owner()) : nullptr;
  return foundry ? &foundry->BulletSchemes() : nullptr;
}

}  // namespace

void CBulletOverride::SetBulletCounted(CObjectHandle* handle, bool resolve) {
  CObjRef wanted(handle);
  if (CSilverBullet::Of(handle) && resolve) {
    if (CBulletSchemeList* list = ListOf(handle)) wanted = list->MergeDuplicateSilverBullet(wanted);
  }
  // With two uses of an unnamed scheme, the first release takes the count from 2 to 1 and it stays
  // listed; the second takes it to 0 and it leaves the list.
  if (CSilverBullet* old = CSilverBullet::Of(scheme_.Get())) {
    CObjRef keep(scheme_.Get());
    old->DropUse();
    if (old->UseCount() == 0 && (!old->HasName() || (old->Flags() & CSilverBullet::kDiscarded))) {
      if (CBulletSchemeList* list = ListOf(keep.Handle())) list->RemoveSilverBullet(keep);
    }
  }
  scheme_.Assign(wanted.Handle());
  if (CSilverBullet* now = CSilverBullet::Of(wanted.Handle())) now->AddUse();
}

void CBulletOverride::SetBulletCopyCounted(CFoundry& foundry, const CObjRef& story) {
  CObjRef scheme = foundry.BulletSchemes().AddSilverBullet(foundry, story);
  // Resolving may swap the new scheme for an equal listed one, or for none if the story has no
  // text; the bit is set either way.
  SetBulletCounted(scheme.Handle(), true);
  mask.SetBits(kScheme, COverrideMask::kOn);
}

void CBulletOverride::AssignCounted(const CBulletOverride& other) {
  // Otherwise an unnamed scheme used only here would drop to 0 and leave its list before being
  // taken up again.
  if (&other == this) return;
  mask = other.mask;
  SetBulletCounted(other.scheme_.Get(), false);
}

void CBulletOverride::ReleaseCounted() {
  if (scheme_.Get()) SetBulletCounted(nullptr, false);
  scheme_.Assign(nullptr);
}

void CBulletOverride::Borrow(const CBulletOverride& other) {
  mask = other.mask;
  scheme_.SetStored(other.scheme_.Get());
}

void CBulletOverride::CountReferences(CRecountWorkList& work) const { CountPinnedReference(scheme_, work); }

void CBulletOverride::WriteCounted(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) stream.WriteRef(scheme_);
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
