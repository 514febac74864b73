/*
 * Converts text between the bytes of a code page and 16-bit units, in both directions. Each public
 * converter first asks whether the page is double-byte: if so, a helper runs the text through
 * iconv, otherwise every element is translated one for one through a lookup map. Both routes keep
 * one contract: a null destination only measures, and a result larger than room answers 0 with
 * nothing written.
 */
#include "platform/WideChar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Iconv.h"
#include "resources/CodePageMaps.h"

namespace scx::platform {
namespace {

// The double-byte pages convert through iconv; the single-byte ones through
// their maps.
size_t DoubleByteToWide(uint16_t codePage, const char* source, size_t count, uint16_t* destination, size_t room) {
  std::vector<uint16_t> units;
  // The whole text goes into a local buffer first, because its length is known only after
  // decoding.
  if (!DecodeText(codePage, source, count, units)) return 0;
  if (!destination) return units.size();
  if (units.size() > room) return 0;
  std::copy(units.begin(), units.end(), destination);
  return units.size();
}

size_t WideToDoubleByte(uint16_t codePage, const uint16_t* source, size_t count, char* destination, size_t room,
                        char defaultChar, bool* usedDefault) {
  std::string bytes;
  bool used = false;
  if (!EncodeText(codePage, source, count, bytes, defaultChar, &used)) return 0;
  if (!destination) return bytes.size();
  if (bytes.size() > room) return 0;
  std::copy(bytes.begin(), bytes.end(), destination);
  // The flag is raised but not lowered here, so the caller clears it beforehand; a measuring call
  // returns earlier and leaves it alone.
  if (used && usedDefault) *usedDefault = true;
  return bytes.size();
}

}  // namespace

size_t MultiByteToWideChar(uint16_t codePage, const char* source, size_t count, uint16_t* destination, size_t room) {
  if (IsDoubleBytePage(codePage)) return DoubleByteToWide(codePage, source, count, destination, room);
  const SingleByteMap* map = FindSingleByteMap(codePage);
  if (!map) return 0;
  if (!destination) return count;
  if (count > room) return 0;
  // Without the cast, byte 0xE9 in a signed char would index at -23 instead of 233.
  for (size_t i = 0; i < count; ++i) destination[i] = map->toWide[static_cast<uint8_t>(source[i])];
  return count;
}

size_t WideCharToMultiByte(uint16_t codePage, const uint16_t* source, size_t count, char* destination, size_t room,
                           char defaultChar, bool* usedDefault) {
  if (IsDoubleBytePage(codePage)) {
    return WideToDoubleByte(codePage, source, count, destination, room, defaultChar, usedDefault);
  }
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
    // The two reverse tables run in parallel: the position of the unit is also the position of its
    // byte.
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
