// Byte <-> 16-bit maps of the single-byte Windows code pages, the data behind
// the platform's stand-in for the system's own converters.
#ifndef SCX_RESOURCES_CODEPAGEMAPS_H
#define SCX_RESOURCES_CODEPAGEMAPS_H

#include <cstdint>
#include <span>

namespace scx {

struct SingleByteMap {
  std::span<const uint16_t, 256> toWide;
  // The 16-bit forms of bytes 0x80 to 0xFF in ascending order, and their bytes.
  std::span<const uint16_t, 128> fromWideUnits;
  std::span<const uint8_t, 128> fromWideBytes;
};

// The map of a single-byte page (1250 to 1258, 874), or null.
const SingleByteMap* FindSingleByteMap(uint16_t codePage);

}  // namespace scx

#endif
