// The style kinds that the foundry API object's primitives take: 0, 35 and
// 39 name text styles, 7, 8, 23, 25, 107, 108 and 676 the layout styles.
#ifndef SCX_APIOBJECTS_APPLICATION_FOUNDRYCONTEXTKINDS_H
#define SCX_APIOBJECTS_APPLICATION_FOUNDRYCONTEXTKINDS_H

#include <cstdint>

#include "document/foundry/Foundry.h"

namespace scx {

constexpr uint16_t kStyleKindParagraph = 35;
constexpr uint16_t kStyleKindCharacter = 39;

inline bool IsTextStyleKind(uint16_t kind) {
  return kind == 0 || kind == kStyleKindParagraph || kind == kStyleKindCharacter;
}

// False for a kind that names no layout style.
inline bool LayoutStyleKindOf(uint16_t kind, CFoundry::LayoutStyleKind* out) {
  using Kind = CFoundry::LayoutStyleKind;
  switch (kind) {
    case 7:
      *out = Kind::kPage;
      return true;
    case 8:
      *out = Kind::kFrame;
      return true;
    case 23:
      *out = Kind::kTable;
      return true;
    case 25:
      *out = Kind::kCell;
      return true;
    case 107:
      *out = Kind::kHeader;
      return true;
    case 108:
      *out = Kind::kFooter;
      return true;
    case 676:
      *out = Kind::kDropCap;
      return true;
    default:
      return false;
  }
}

}  // namespace scx

#endif
