#include "core/object/ObjectId.h"

#include <cstdio>

namespace scx {

std::string ObjectIdText(const CObjectId& id) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%.4x%.8lx", static_cast<unsigned>(id.high), static_cast<unsigned long>(id.low));
  return std::string("\x01") + digits;
}

}  // namespace scx
