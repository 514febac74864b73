/*
 * Fills slots 3, 4 and 6 of the notifier table with three callbacks, each of which answers 0 and
 * leaves the object and the change it is given untouched.
 */
#include "text/StoryMarker.h"

#include "core/object/Notifier.h"

namespace scx {

int CStoryMarker::OnEndTextChanged(const CObjRef&, const CTextChange&) { return 0; }

int CStoryMarker::OnStartTextChanged(const CObjRef&, const CTextChange&) { return 0; }

int CStoryMarker::OnRangeTextChanged(const CObjRef&, const CTextChange&) { return 0; }

void CStoryMarker::InstallNotifyCallbacks() {
  SetNotifyCallback(3, &CStoryMarker::OnEndTextChanged);
  SetNotifyCallback(4, &CStoryMarker::OnStartTextChanged);
  SetNotifyCallback(6, &CStoryMarker::OnRangeTextChanged);
}

}  // namespace scx
