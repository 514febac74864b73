// What the text store asks of the layouts that its elements anchor: the
// anchor kind, and whether the layout is a ruby frame. The layout model
// fills in the rest.
#ifndef SCX_LAYOUT_BASELAYOUT_H
#define SCX_LAYOUT_BASELAYOUT_H

#include <cstdint>

#include "core/object/TreeObject.h"

namespace scx {

class CBaseLayout : public CTreeObject {
 public:
  using CTreeObject::CTreeObject;
  // For a layout anchored in text: its anchor kind (2, 3, 4 and 6 matter).
  virtual uint16_t AnchorKind() const { return 0; }
  virtual bool IsRubyLayout() const { return false; }
};

}  // namespace scx

#endif
