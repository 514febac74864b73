#include "platform/WideChar.h"

#include <algorithm>

#include "resources/CodePageMaps.h"

namespace scx::platform {

// Only the single-byte pages are known here so far; the double-byte pages
// come with their own tables.

size_t MultiByteToWideChar(uint16_t codePage, const char* source, size_t count, uint16_t* destination,
                           size_t room) {
  const SingleByteMap* map = FindSingleByteMap(codePage);
  if (!map) return 0;
  if (!destination) return count;
  if (count > room) return 0;
  for (size_t i = 0; i < count; ++i) destination[i] = map->toWide[static_cast<uint8_t>(source[i])];
  return count;
}

size_t WideCharToMultiByte(uint16_t codePage, const uint16_t* source, size_t count, char* destination,
                           size_t room, char defaultChar, bool* usedDefault) {
  const SingleByteMap* map = FindSingleByteMap(codePage);
  if (!map) return 0;
  if (!destination) return count;
  if (count > room) return 0;
  for (size_t i = 0; i < count; ++i) {
    uint16_t unit = source[i];
    if (unit < 0x80) {
      destination[i] = static_cast<char>(unit);
      continue;
    }
    auto it = std::lower_bound(map->fromWideUnits.begin(), map->fromWideUnits.end(), unit);
    if (it != map->fromWideUnits.end() && *it == unit) {
      destination[i] = static_cast<char>(map->fromWideBytes[it - map->fromWideUnits.begin()]);
    } else {
      destination[i] = defaultChar;
      if (usedDefault) *usedDefault = true;
    }
  }
  return count;
}

}  // namespace scx::platform
