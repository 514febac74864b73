// The plain resolved form of a font's settings that callers read, and the
// copy that the font API objects make of it.
#ifndef SCX_FORMAT_FONTINFO_H
#define SCX_FORMAT_FONTINFO_H

#include <cstddef>
#include <cstdint>

#include "core/values/Color.h"

namespace scx {

struct CFontInfo {
  static constexpr size_t kFaceNameSize = 128;

  uint16_t attributes = 0;
  uint8_t selectorA = 0;
  uint8_t selectorB = 0;
  int32_t size = 0;
  CColor color;
  CColor secondColor;
  uint16_t fieldB = 0;
  uint16_t fieldA = 0;
  char faceName[kFaceNameSize] = {};
  char secondFaceName[kFaceNameSize] = {};
};

// Every field copied; each face name up to its terminator, at most 127
// bytes, and always terminated.
void CopyFontRecord(CFontInfo& destination, const CFontInfo& source);

}  // namespace scx

#endif
