/*
 * Keeps a column number together with a reference to numbering hints, as a record that is chained
 * with others of its kind. The stream constructor and Write handle the same fields in the same
 * order, so a change to one needs the same change in the other. Copies of a chain go hint by hint
 * through CopyForOwner and CreateNew, and both chain walks stop at kMaxChain steps.
 */
#include "table/ContentHint.h"

#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectOwner.h"
#include "layout/StoreTeardown.h"
#include "text/numbering/NumberingHint.h"

namespace scx {
namespace {

// Chains read from a damaged file may loop: every walk ends.
constexpr size_t kMaxChain = 0x10000;

}  // namespace

CContentHint::CContentHint(CObjectStream& stream, CObjectHandle& handle) : CChainedObject(stream, handle) {
  stream.ReadRef(numbering_);
  // Two skips answer the two end marks that Write puts after the reference; with one fewer the
  // column would be read from the wrong place.
  stream.SkipExtensionBlocks();
  stream.SkipExtensionBlocks();
  uint16_t column = 0;
  stream.ReadU16(column);
  column_ = static_cast<uint8_t>(column);
  stream.SkipExtensionBlocks();
}

CContentHint::~CContentHint() { ReleaseOrForget(*this, numbering_); }

CPersistentObject* CContentHint::Read(CReadContext& context) {
  auto* object = new CContentHint(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

CContentHint* CContentHint::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CContentHint*>(handle->GetObject()) : nullptr;
}

CObjRef CContentHint::CreateNew(CObjectOwner* owner, bool saved, uint8_t column) {
  CObjRef made = CreateHeapObject<CContentHint>();
  CContentHint* hint = Of(made.Handle());
  if (!hint) return CObjRef();
  if (owner) made.Handle()->SetOwner(owner);
  if (!saved) made.Handle()->SetFlag(CObjectHandle::kNeverWritten);
  hint->column_ = column;
  return made;
}

CObjRef CContentHint::CopyForOwner(const CContentHint& source) {
  CObjectHandle* from = source.Handle();
  // A source without a handle counts as saved, and its copy gets no owner.
  const bool saved = !(from && from->HasFlag(CObjectHandle::kNeverWritten));
  CObjRef made = CreateNew(from ? from->Owner() : nullptr, saved, source.column_);
  if (CContentHint* copy = Of(made.Handle())) CNumberingHintList::CopyFrom(copy->numbering_, source.numbering_.Get());
  return made;
}

void CContentHint::CopyChain(CPinnedObjRef& first, CObjectHandle* source) {
  CContentHint* previous = nullptr;
  // Remembers the hints already copied, so a chain A, B, A gives the new chain A, B and then
  // stops.
  std::vector<const CContentHint*> seen;
  CContentHint* at = Of(source);
  for (size_t steps = 0; at && steps < kMaxChain; ++steps) {
    for (const CContentHint* met : seen) {
      if (met == at) return;
    }
    seen.push_back(at);
    CObjRef copy = CopyForOwner(*at);
    CContentHint* made = Of(copy.Handle());
    if (!made) return;
    // The copy is tied to the chain here because the local reference to it ends with this step.
    if (previous) {
      previous->SetNext(made->Handle());
    } else {
      first.Assign(made->Handle());
    }
    previous = made;
    at = Of(at->NextHandle());
  }
}

bool CContentHint::ChainsEqual(CObjectHandle* a, CObjectHandle* b) {
  CContentHint* left = Of(a);
  CContentHint* right = Of(b);
  for (size_t steps = 0; (left || right) && steps < kMaxChain; ++steps) {
    if (!left || !right) return false;
    // From a shared hint on, both chains are the same, so the rest needs no comparing.
    if (left == right) return true;
    if (left->column_ != right->column_ || !CNumberingHintList::Equals(left->numbering_.Get(), right->numbering_.Get()))
      return false;
    left = Of(left->NextHandle());
    right = Of(right->NextHandle());
  }
  // Chains still running at the step limit count as different.
  return !left && !right;
}

uint16_t CContentHint::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CChainedObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(numbering_);
    stream.WriteEndOfBlocks();
    stream.WriteEndOfBlocks();
    stream.WriteU16(column_);
    stream.WriteEndOfBlocks();
  });
}

void CContentHint::CountReferences(CRecountWorkList& work) {
  CChainedObject::CountReferences(work);
  CountPinnedReference(numbering_, work);
}

void CContentHint::SetFirstNumberingHint(CObjectHandle* hint) {
  // Setting the same hint again is no modification, so BeforeModify is skipped; for a real change
  // it runs while the old reference is still in place.
  if (hint == numbering_.Get()) return;
  BeforeModify();
  numbering_.Assign(hint);
}

}  // namespace scx
