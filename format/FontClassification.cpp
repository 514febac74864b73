/*
 * Fills in all ones whatever the face, the pattern IsPanoseWithoutClassification recognises.
 */
#include "format/FontClassification.h"

namespace scx {

bool GetPanoseForFace(const char*, CPanose& out) {
  out.fill(1);
  return true;
}

}  // namespace scx
