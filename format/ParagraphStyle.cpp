/*
 * Adds paragraph formatting to a text style: alignment, indent, spacing and kinsoku as plain
 * values, and a bullet that is counted. The record's layout depends on whether the stream's format
 * is older than kFirstCompactFormat, and the stream constructor and Write have to agree on it
 * field by field. Changes to the values run BeforeModify ahead of the assignment. Kinsoku can also
 * be resolved along the based-on chain.
 */
#include "format/ParagraphStyle.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/OverrideForm.h"
#include "format/SilverBullet.h"
#include "layout/StoreTeardown.h"

namespace scx {
namespace {

constexpr int kParagraphValues = 7;
constexpr uint16_t kNewKinsokuValue = 1;
// Based-on chains read from a file may loop: walks stop after this many.
constexpr int kMaxChain = 1024;
constexpr uint16_t kOldMarker = 1;
// Old streams with another marker carry eight more references.
constexpr int kOldExtraReferences = 8;

// An inline value of an older stream that this style keeps no piece for:
// one that sets something fails the record.
bool ReadAbsentValue(CObjectStream& stream) {
  COverrideMask mask;
  bool present = false;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  // Asking for one byte more than remains, say 13 when 12 are left, makes the skip fail and so
  // reports the value as unreadable.
  if (present) return stream.ReadBody().Skip(stream.ReadBody().Remaining() + 1);
  return stream.SkipExtensionBlocks();
}

void WriteAbsentValue(CObjectStream& stream) {
  stream.WriteU16(0);
  stream.WriteEndOfBlocks();
}

}  // namespace

// Only the value is filled in, not the mask, so it does not count as a field this style sets.
CParagraphStyle::CParagraphStyle() { kinsoku_.value = kNewKinsokuValue; }

CParagraphStyle::CParagraphStyle(CObjectStream& stream, CObjectHandle& handle) : CTextStyle(stream, handle) {
  if (!PartReadOk()) return;
  bool ok = true;
  bool named = false;
  const bool old = stream.FormatVersion() < kFirstCompactFormat;
  // Both layouts have seven slots here. In an old stream slot 0 is the alignment stored inline and
  // the other six must be absent; in a newer one each slot is a reference. Once a read fails, ok
  // stops the loop and all reads after it.
  for (int i = 0; i < kParagraphValues && ok; ++i) {
    if (old) {
      ok = i == 0 ? alignment_.Read(stream) : ReadAbsentValue(stream);
    } else {
      // The pieces of the pool are not kept yet.
      ok = stream.SkipRef(named);
    }
  }
  ok = ok && kinsoku_.Read(stream) && bullet_.ReadCounted(stream);
  // A kinsoku that sets nothing is stored absent and reads with value 0;
  // the style's own value is the one it was made with, which a root
  // style's resolved kinsoku shows.
  if (!IsPresent(kinsoku_.mask)) kinsoku_.value = kNewKinsokuValue;
  if (ok && old) {
    uint16_t marker = 0;
    ok = stream.ReadU16(marker);
    // With marker 1 this loop does not run and only the reference below is skipped; with another
    // marker eight go here and one below, nine in all.
    for (int i = 0; ok && marker != kOldMarker && i < kOldExtraReferences; ++i) ok = stream.SkipRef(named);
    ok = ok && stream.SkipRef(named);
  }
  if (ok) stream.SkipExtensionBlocks();
}

CParagraphStyle::CParagraphStyle(VersionCopyTag tag, CParagraphStyle& original)
    : CTextStyle(tag, original),
      alignment_(original.alignment_),
      indent_(original.indent_),
      spacing_(original.spacing_),
      kinsoku_(original.kinsoku_) {
  // The copy borrows the bullet without a count of its own, which is why the destructor must
  // forget it instead of releasing it.
  bullet_.Borrow(original.bullet_);
}

CParagraphStyle::~CParagraphStyle() {
  // These cases must come first: a borrowed copy has no count to give back, and it must not remove
  // the outline items that still belong to the original style.
  if (IsBorrowedCopy() || StoreIsGoing(*this)) {
    bullet_.Forget();
    return;
  }
  // No sequence keeps an item naming a style that is gone.
  if (CFoundry* foundry = Foundry()) foundry->RemoveOutlineItemsFor(Handle());
  bullet_.ReleaseCounted();
}

CObjRef CParagraphStyle::Create() {
  CObjRef made;
  // The reference takes over the count the style was created with, so the caller ends up as its
  // one holder.
  made.AttachPointer((new CParagraphStyle)->Handle());
  return made;
}

CPersistentObject* CParagraphStyle::CreateFromStream(CReadContext& context) {
  return CreateFromStreamOf<CParagraphStyle>(context);
}

void CParagraphStyle::Register(CObjectOwner* foundry) {
  if (CObjectHandle* handle = Handle()) handle->SetOwner(foundry);
}

uint16_t CParagraphStyle::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    // The text-style part goes in as bare fields, inside the record this style opens under its own
    // tag.
    CTextStyle::Write(stream, WriteForm::kFields);
    const bool old = stream.FormatVersion() < kFirstCompactFormat;
    for (int i = 0; i < kParagraphValues; ++i) {
      if (!old) {
        // An empty reference still fills its slot, since the reader skips exactly seven before it
        // reads the kinsoku.
        stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
      } else if (i == 0) {
        alignment_.Write(stream);
      } else {
        WriteAbsentValue(stream);
      }
    }
    kinsoku_.Write(stream);
    bullet_.WriteCounted(stream);
    if (old) {
      // This marker tells the reader that a single reference follows, without the eight extra
      // ones.
      stream.WriteU16(kOldMarker);
      stream.WriteRef(BasedOn());
    }
    stream.WriteEndOfBlocks();
  });
}

int CParagraphStyle::SaveVersionCopy() {
  new CParagraphStyle(VersionCopyTag{}, *this);
  return 1;
}

void CParagraphStyle::CountReferences(CRecountWorkList& work) {
  CTextStyle::CountReferences(work);
  bullet_.CountReferences(work);
}

CObjRef CParagraphStyle::NewOfKindIn(CFoundry& foundry) const { return foundry.NewParagraphStyle(false); }

void CParagraphStyle::CopyFrom(const CTextStyle& source) {
  CTextStyle::CopyFrom(source);
  auto* paragraph = dynamic_cast<const CParagraphStyle*>(&source);
  // A source that is not a paragraph style has given its text settings by now and has nothing more
  // to copy. Copying a style onto itself stops here too.
  if (!paragraph || paragraph == this) return;
  BeforeModify();
  alignment_ = paragraph->alignment_;
  indent_ = paragraph->indent_;
  spacing_ = paragraph->spacing_;
  kinsoku_ = paragraph->kinsoku_;
  CopyBulletFrom(paragraph->bullet_);
  MarkChanged(true);
}

void CParagraphStyle::CopyBulletFrom(const CBulletOverride& source) {
  CSilverBullet* scheme = CSilverBullet::Of(source.Scheme());
  CFoundry* here = Foundry();
  // A scheme of another document stands for its counterpart here.
  if (scheme && here && scheme->Handle()->Owner() != here) {
    CObjRef counterpart = scheme->GetCounterpartIn(*here, false);
    // Only the counterpart's handle is passed on below, so the mask has to be copied separately.
    bullet_.mask = source.mask;
    bullet_.SetBulletCounted(counterpart.Handle(), false);
    return;
  }
  bullet_.AssignCounted(source);
}

// The style is marked changed even when the value is equal, but BeforeModify runs only for a real
// difference, and before the assignment, while the old value is still in place.
void CParagraphStyle::SetKinsoku(const CKinsokuOverride& value) {
  MarkChanged(true);
  if (kinsoku_.Equals(value)) return;
  BeforeModify();
  kinsoku_ = value;
}

void CParagraphStyle::GetKinsoku(CKinsoku& out, bool inherit) const {
  const CParagraphStyle* chain[kMaxChain];
  int depth = 0;
  // Collects the styles from this one up to the root. The walk ends at a style based on nothing,
  // at a base that is not a paragraph style, or at kMaxChain; without inherit it holds this style
  // alone. As depth is then at least 1, the root lookup below is always valid.
  for (const CParagraphStyle* at = this; at && depth < kMaxChain;
       at = inherit ? dynamic_cast<const CParagraphStyle*>(at->BasedOnStyle()) : nullptr)
    chain[depth++] = at;
  // The root takes its value whole; each style below lays its set fields over.
  out.SetFromOverride(chain[depth - 1]->kinsoku_);
  // Goes from the root's child down to this style, so the nearest setting wins. With three styles
  // depth is 3: chain[2] was taken whole above, then chain[1] and chain[0] are laid over it.
  for (int i = depth - 2; i >= 0; --i) {
    if (chain[i]->kinsoku_.mask.setHere) chain[i]->kinsoku_.GetValues(out);
  }
}

bool CParagraphStyle::GetOutlineSequenceName(std::string& name) const {
  CFoundry* foundry = Foundry();
  // The lookup goes by the style's name, not its handle, and a style without a foundry answers
  // false.
  return foundry && foundry->FindOutlineSeqOfItem(GetName().c_str(), name);
}

void CParagraphStyle::SetBulletCopy(CFoundry& foundry, const CObjRef& story) {
  BeforeModify();
  bullet_.SetBulletCopyCounted(foundry, story);
  MarkChanged(true);
}

void CParagraphStyle::ClearBullet() {
  BeforeModify();
  bullet_.ReleaseCounted();
  bullet_.mask.Clear();
}

// This setter and the indent and spacing setters keep to the order of SetKinsoku: mark, compare,
// run the hook, assign.
void CParagraphStyle::SetAlignment(const CAlignmentOverride& value) {
  MarkChanged(true);
  if (alignment_.Equals(value)) return;
  BeforeModify();
  alignment_ = value;
}

void CParagraphStyle::SetIndent(const CIndentOverride& value) {
  MarkChanged(true);
  if (indent_.Equals(value)) return;
  BeforeModify();
  indent_ = value;
}

void CParagraphStyle::SetSpacing(const CSpacingOverride& value) {
  MarkChanged(true);
  if (spacing_.Equals(value)) return;
  BeforeModify();
  spacing_ = value;
}

}  // namespace scx
