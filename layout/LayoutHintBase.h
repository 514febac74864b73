// Stored layout hints: a hint follows a tracked text position.
#ifndef SCX_LAYOUT_LAYOUTHINTBASE_H
#define SCX_LAYOUT_LAYOUTHINTBASE_H

#include "core/object/ObjRef.h"

namespace scx {

struct CTextChange;

// Least stand-in: only the notifier callbacks exist so far; they answer 0.
class CLayoutHintBase {
 public:
  // Handles a text change at the hint's tracked position.
  static int OnTextChanged(const CObjRef& target, const CTextChange& change);
  // Puts the callbacks into the notifier table; run at start-up.
  static void InstallNotifyCallbacks();
};

}  // namespace scx

#endif
