#include "layout/LayoutHintBase.h"

#include "core/object/Notifier.h"

namespace scx {

int CLayoutHintBase::OnTextChanged(const CObjRef&, const CTextChange&) { return 0; }

void CLayoutHintBase::InstallNotifyCallbacks() { SetNotifyCallback(1, &CLayoutHintBase::OnTextChanged); }

}  // namespace scx
