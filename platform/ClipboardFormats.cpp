/*
 * Keeps the names in one list for the whole process, where the name at index i has the number
 * kFirstRegisteredClipboardFormat + i. Names are only appended, so a number keeps its name.
 */
#include "platform/ClipboardFormats.h"

#include <strings.h>

#include <vector>

namespace scx::platform {
namespace {

// The numbers the system hands out stop below 0x10000.
constexpr uint32_t kLastRegisteredClipboardFormat = 0xFFFF;

std::vector<std::string>& Registered() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

uint32_t RegisterClipboardFormat(const std::string& name) {
  if (name.empty()) return 0;
  std::vector<std::string>& names = Registered();
  for (size_t i = 0; i < names.size(); ++i) {
    // The spelling registered first is the one kept.
    if (strcasecmp(names[i].c_str(), name.c_str()) == 0) return kFirstRegisteredClipboardFormat + static_cast<uint32_t>(i);
  }
  // Room for 0x4000 names: the next would get 0x10000.
  if (kFirstRegisteredClipboardFormat + names.size() > kLastRegisteredClipboardFormat) return 0;
  names.push_back(name);
  return kFirstRegisteredClipboardFormat + static_cast<uint32_t>(names.size() - 1);
}

bool GetClipboardFormatName(uint32_t format, std::string* name) {
  const std::vector<std::string>& names = Registered();
  // The lower bound is tested first, as the unsigned subtraction would wrap below it.
  if (format < kFirstRegisteredClipboardFormat || format - kFirstRegisteredClipboardFormat >= names.size()) return false;
  *name = names[format - kFirstRegisteredClipboardFormat];
  return true;
}

}  // namespace scx::platform
