/*
 * Turns clipboard format names into numbers and back, trying a fixed table first and asking the
 * platform only for the rest.
 */
#include "storage/ClipboardFormats.h"

#include <strings.h>

#include "platform/ClipboardFormats.h"

namespace scx {
namespace {

struct StandardFormat {
  uint32_t number;
  const char* name;
};

constexpr StandardFormat kStandardFormats[] = {
    {1, "CF_TEXT"}, {2, "CF_BITMAP"},  {3, "CF_METAFILEPICT"}, {4, "CF_SYLK"},    {5, "CF_DIF"},
    {6, "CF_TIFF"}, {7, "CF_OEMTEXT"}, {8, "CF_DIB"},          {9, "CF_PALETTE"}, {11, "CF_RIFF"},
};

}  // namespace

uint32_t ClipboardFormatFromName(const std::string& name) {
  if (name.empty()) return 0;
  for (const StandardFormat& format : kStandardFormats) {
    // Case is ignored, so "cf_dib" gives 8 and is not registered as a new format.
    if (strcasecmp(format.name, name.c_str()) == 0) return format.number;
  }
  return platform::RegisterClipboardFormat(name);
}

std::string ClipboardFormatName(uint32_t number) {
  for (const StandardFormat& format : kStandardFormats) {
    if (format.number == number) return format.name;
  }
  std::string name;
  if (!platform::GetClipboardFormatName(number, &name)) return std::string();
  // The limit counts the terminator, so a name of 64 bytes is cut to 63 while one of 63 passes
  // unchanged.
  if (name.size() >= kClipboardFormatNameBuffer) name.resize(kClipboardFormatNameBuffer - 1);
  return name;
}

}  // namespace scx
