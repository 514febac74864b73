/*
 * Answers every code page and variant with null, so callers must cope without a converter.
 */
#include "core/CharsetConverter.h"

namespace scx {

CCharsetConverter* GetCharsetConverter(uint16_t, uint16_t) { return nullptr; }

}  // namespace scx
