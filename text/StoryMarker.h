// Story markers: a marked range of a story with a start and an end position.
#ifndef SCX_TEXT_STORYMARKER_H
#define SCX_TEXT_STORYMARKER_H

#include "core/object/ObjRef.h"

namespace scx {

struct CTextChange;

// Least stand-in: only the notifier callbacks exist so far; they answer 0.
class CStoryMarker {
 public:
  // A change at the end position.
  static int OnEndTextChanged(const CObjRef& target, const CTextChange& change);
  // A change at the start position.
  static int OnStartTextChanged(const CObjRef& target, const CTextChange& change);
  // A change that overlaps the range marks the marker changed.
  static int OnRangeTextChanged(const CObjRef& target, const CTextChange& change);
  // Puts the callbacks into the notifier table; run at start-up.
  static void InstallNotifyCallbacks();
};

}  // namespace scx

#endif
