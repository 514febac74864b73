#include "text/Marker.h"

#include "core/object/Notifier.h"

namespace scx {

int CMarker::OnTextChanged(const CObjRef&, const CTextChange&) { return 0; }

void CMarker::InstallNotifyCallbacks() { SetNotifyCallback(5, &CMarker::OnTextChanged); }

}  // namespace scx
