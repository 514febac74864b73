/*
 * Keeps the ends of three chains behind weak holders, so that what an end names can change while
 * the reference to its holder stays. Init makes the holders and has to run before Clear or
 * NextContent can reach any. Release, UnpinAll, ForgetAll and CountReferences cover all eight
 * references, not only the six chain ends.
 */
#include "document/ContentRegistry.h"

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectRefHolders.h"

namespace scx {
namespace {

constexpr int kChainEnds[] = {CContentRegistry::kFirstContent, CContentRegistry::kLastContent,
                              CContentRegistry::kFirstGraphic, CContentRegistry::kLastGraphic,
                              CContentRegistry::kFirstOle,     CContentRegistry::kLastOle};

// Null for an empty reference or an object of another class, so callers must test the result.
CWeakObjectRef* WeakOf(const CPinnedObjRef& ref) {
  return ref.Get() ? dynamic_cast<CWeakObjectRef*>(ref.Get()->GetObject()) : nullptr;
}

}  // namespace

void CContentRegistry::Init(CObjectOwner* foundry) {
  for (int index : kChainEnds) {
    CPinnedObjRef& ref = refs_[static_cast<size_t>(index)];
    CWeakObjectRef::CreateInto(ref);
    if (ref.Get()) ref.Get()->SetOwner(foundry);
  }
}

void CContentRegistry::Clear(bool, bool) {
  for (int index : kChainEnds) {
    if (CWeakObjectRef* end = WeakOf(refs_[static_cast<size_t>(index)])) end->SetHeld(nullptr);
  }
}

void CContentRegistry::Release() {
  for (CPinnedObjRef& ref : refs_) ref.Release();
}

void CContentRegistry::UnpinAll() {
  for (CPinnedObjRef& ref : refs_) {
    // The handle is passed on before Forget, while the reference can still name it.
    ReleasePinnedCopy(ref.Get());
    ref.Forget();
  }
}

void CContentRegistry::ForgetAll() {
  for (CPinnedObjRef& ref : refs_) ref.Forget();
}

void CContentRegistry::CountReferences(CRecountWorkList& work) const {
  for (const CPinnedObjRef& ref : refs_) CountPinnedReference(ref, work);
}

// A current that is not a chained object gives an empty result, as the end of the chain does.
CObjRef CContentRegistry::NextContent(const CObjRef& current) const {
  if (current.IsEmpty()) {
    CWeakObjectRef* first = WeakOf(refs_[kFirstContent]);
    return CObjRef(first ? first->Held() : nullptr);
  }
  CChainedObject* at = CChainedObject::Of(current.Handle());
  return CObjRef(at ? at->NextHandle() : nullptr);
}

}  // namespace scx
