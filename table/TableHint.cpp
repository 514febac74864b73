#include "table/TableHint.h"

#include "core/object/Notifier.h"

namespace scx {

int CTableHint::OnTextChanged(const CObjRef&, const CTextChange&) { return 0; }

void CTableHint::InstallNotifyCallbacks() { SetNotifyCallback(7, &CTableHint::OnTextChanged); }

}  // namespace scx
