// Story markers: a marked range of a story between a start and an end
// element, the base of the bookmark, DDE, field, click-here and ruby
// markers; and ruby markers, whose range carries ruby text.
#ifndef SCX_TEXT_STORYMARKER_H
#define SCX_TEXT_STORYMARKER_H

#include "core/object/ObjRef.h"
#include "text/Marker.h"

namespace scx {

struct CTextChange;

// Least stand-in: the class answers its API type, and the notifier
// callbacks exist; they answer 0. Its range and record come later.
class CStoryMarker : public CMarker {
 public:
  static constexpr uint16_t kClassId = 45;
  static constexpr uint16_t kApiType = 623;

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t ApiType() const override { return kApiType; }

  // A change at the end position.
  static int OnEndTextChanged(const CObjRef& target, const CTextChange& change);
  // A change at the start position.
  static int OnStartTextChanged(const CObjRef& target, const CTextChange& change);
  // A change that overlaps the range marks the marker changed.
  static int OnRangeTextChanged(const CObjRef& target, const CTextChange& change);
  // Puts the callbacks into the notifier table; run at start-up.
  static void InstallNotifyCallbacks();
};

// Least stand-in of the ruby marker: its API type.
class CRubyMarker : public CStoryMarker {
 public:
  static constexpr uint16_t kClassId = 179;
  static constexpr uint16_t kApiType = 661;

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t ApiType() const override { return kApiType; }
};

}  // namespace scx

#endif
