// Device-independent bitmaps that graphics filters hand over in one global
// block: the 40-byte information header, the colour table, then the rows,
// which may be run-length packed (compression 0x8000 to 0x8003).
#ifndef SCX_CORE_VALUES_PACKEDBITMAP_H
#define SCX_CORE_VALUES_PACKEDBITMAP_H

#include <cstddef>
#include <cstdint>

#include "core/runtime/GlobalMemory.h"

namespace scx {

inline constexpr uint32_t kBitmapInfoHeaderSize = 40;
inline constexpr uint32_t kPackedBytesFirst = 0x8000;
inline constexpr uint32_t kPackedBytesLast = 0x8002;
inline constexpr uint32_t kPacked24Bit = 0x8003;
// Larger unpacked images are refused rather than allocated.
inline constexpr uint64_t kMaxUnpackedBitmapSize = uint64_t{1} << 30;

// Offsets of the header fields the unpacking reads and writes.
inline constexpr size_t kBitmapWidthOffset = 4;
inline constexpr size_t kBitmapHeightOffset = 8;
inline constexpr size_t kBitmapBitCountOffset = 14;
inline constexpr size_t kBitmapCompressionOffset = 16;
inline constexpr size_t kBitmapImageSizeOffset = 20;

// The bytes of one unpacked row: the width in bits rounded up to bytes, then
// to a multiple of 4.
uint64_t UnpackedRowLength(uint32_t width, uint16_t bitCount);

// A packed block becomes a new unpacked one (compression 0, image size the
// unpacked size); the old block is freed and *block and *size name the new.
// Other compressions leave the block as it is and answer true. A bad header
// (size not 40, width or height not above 0, bits per pixel not 1, 4, 8, 16
// or 24, an unpacked size past the limit) or rows cut short leave the block
// as it is and answer false.
bool DecodePackedBitmap(GlobalHandle* block, size_t* size);

}  // namespace scx

#endif
