// A marker that answers a start position in its story, standing in for the
// markers that span text until they come, so that text order can be tested
// and measured.
#ifndef SCX_TESTS_SUPPORT_STARTMARKER_H
#define SCX_TESTS_SUPPORT_STARTMARKER_H

#include <cstdint>

#include "text/markers/Marker.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx::testing {

class CStartMarker : public CMarker {
 public:
  // A marker starting that many characters into the story.
  static CObjRef Create(CStory& story, uint16_t chars) {
    auto* marker = new CStartMarker;
    CObjRef made;
    made.AttachPointer(marker->Handle());
    marker->start.SetToStoryStart(story, nullptr);
    marker->start.MoveByChars(nullptr, chars, 0);
    return made;
  }
  const CTextPosition* StartPosition() const override { return &start; }
  CTextPosition start;
};

}  // namespace scx::testing

#endif
