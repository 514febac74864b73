/*
 * Copies a resolved font record field by field, cutting each face name to fit its 128-byte array.
 */
#include "format/fonts/FontInfo.h"

#include <cstring>

namespace scx {
namespace {

void CopyFaceName(char (&destination)[CFontInfo::kFaceNameSize], const char (&source)[CFontInfo::kFaceNameSize]) {
  // The scan stops at 127, leaving room for the terminator even when the source fills its array
  // without one. Bytes past the new terminator keep their old content.
  size_t n = 0;
  while (n + 1 < CFontInfo::kFaceNameSize && source[n] != '\0') ++n;
  std::memmove(destination, source, n);
  destination[n] = '\0';
}

}  // namespace

void CopyFontRecord(CFontInfo& destination, const CFontInfo& source) {
  if (&destination == &source) return;
  destination.attributes = source.attributes;
  destination.selectorA = source.selectorA;
  destination.selectorB = source.selectorB;
  destination.size = source.size;
  destination.color = source.color;
  destination.secondColor = source.secondColor;
  destination.fieldB = source.fieldB;
  destination.fieldA = source.fieldA;
  CopyFaceName(destination.faceName, source.faceName);
  CopyFaceName(destination.secondFaceName, source.secondFaceName);
}

}  // namespace scx
