#include "layout/LayoutHintBase.h"

#include <unordered_set>
#include <vector>

#include "core/object/Notifier.h"
#include "core/object/ObjectHandle.h"

namespace scx {

CLayoutHintBase::CLayoutHintBase(VersionCopyTag tag, CLayoutHintBase& original)
    : CChainedObject(tag, original), subject_(original.subject_), flags_(original.flags_) {}

void CLayoutHintBase::SetSubject(CObjectHandle* subject) {
  BeforeModify();
  subject_ = subject;
}

void CLayoutHintBase::SetHintFlags(uint8_t flags) {
  BeforeModify();
  flags_ = flags;
}

CLayoutHintBase* CLayoutHintBase::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CLayoutHintBase*>(handle->GetObject()) : nullptr;
}

CObjectHandle* CLayoutHintBase::FindHintForObject(CObjectHandle* chain, const CObjectHandle* object) {
  std::unordered_set<CObjectHandle*> seen;
  // The hints still to visit, the next one on top: no recursion over a tree
  // read from a file.
  std::vector<CObjectHandle*> pending{chain};
  while (!pending.empty()) {
    CObjectHandle* at = pending.back();
    pending.pop_back();
    if (!at || !seen.insert(at).second) continue;
    CLayoutHintBase* hint = Of(at);
    if (!hint) continue;
    if (hint->Subject() == object) return at;
    pending.push_back(hint->NextHandle());
    pending.push_back(hint->GetChildHints());
  }
  return nullptr;
}

int CLayoutHintBase::OnTextChanged(const CObjRef&, const CTextChange&) { return 0; }

void CLayoutHintBase::InstallNotifyCallbacks() { SetNotifyCallback(1, &CLayoutHintBase::OnTextChanged); }

}  // namespace scx
