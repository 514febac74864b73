// Markers: objects that mark a place in a story.
#ifndef SCX_TEXT_MARKER_H
#define SCX_TEXT_MARKER_H

#include "core/object/ObjRef.h"

namespace scx {

struct CTextChange;

// Least stand-in: only the notifier callbacks exist so far; they answer 0.
class CMarker {
 public:
  // Marks the marker changed.
  static int OnTextChanged(const CObjRef& target, const CTextChange& change);
  // Puts the callbacks into the notifier table; run at start-up.
  static void InstallNotifyCallbacks();
};

}  // namespace scx

#endif
