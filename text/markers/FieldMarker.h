// Field markers: a story marker whose range holds a field's code and its
// result.
#ifndef SCX_TEXT_FIELDMARKER_H
#define SCX_TEXT_FIELDMARKER_H

#include "text/markers/StoryMarker.h"

namespace scx {

// Least stand-in: the class answers its API type; its field and record
// come later.
class CFieldMarker : public CStoryMarker {
 public:
  static constexpr uint16_t kClassId = 87;
  static constexpr uint16_t kApiType = 540;

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t ApiType() const override { return kApiType; }
};

}  // namespace scx

#endif
