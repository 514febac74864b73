/*
 * Expands run-length packed rows into a new global block and puts it in place of the packed one.
 * DecodePackedBitmap lets other compressions through, ReadLayout checks the header and works out
 * the sizes, and UnpackRows fills the new block. One RowUnpacker serves the whole image and its
 * input position carries over from row to row, so the rows must be unpacked in order. The old
 * block is freed only after the last row has succeeded.
 */
#include "core/values/PackedBitmap.h"

#include <cstring>

#include "core/containers/ByteCoding.h"

namespace scx {
namespace {

uint32_t ColorTableEntries(uint16_t bitCount) {
  switch (bitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

bool IsKnownBitCount(uint16_t bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24;
}

struct PackedLayout {
  uint32_t compression = 0;
  uint32_t headerBytes = 0;  // header and colour table
  uint32_t rowLength = 0;
  uint32_t height = 0;
  uint64_t unpackedSize = 0;
};

// False for a header the unpacking cannot trust.
bool ReadLayout(const uint8_t* data, size_t size, PackedLayout& layout) {
  if (size < kBitmapInfoHeaderSize || DecodeU32(data) != kBitmapInfoHeaderSize) return false;
  int32_t width = static_cast<int32_t>(DecodeU32(data + kBitmapWidthOffset));
  int32_t height = static_cast<int32_t>(DecodeU32(data + kBitmapHeightOffset));
  uint16_t bitCount = DecodeU16(data + kBitmapBitCountOffset);
  if (width <= 0 || height <= 0 || !IsKnownBitCount(bitCount)) return false;
  uint64_t rowLength = UnpackedRowLength(static_cast<uint32_t>(width), bitCount);
  uint64_t headerBytes = kBitmapInfoHeaderSize + uint64_t{4} * ColorTableEntries(bitCount);
  if (headerBytes > size) return false;
  // The 64-bit product cannot overflow, even for the largest positive 32-bit width and height at
  // 24 bits per pixel.
  uint64_t unpacked = rowLength * static_cast<uint64_t>(height);
  if (unpacked > kMaxUnpackedBitmapSize) return false;
  layout.compression = DecodeU32(data + kBitmapCompressionOffset);
  // A run fills at most 255 bytes or pixels: data too short to fill the rows
  // is refused before the unpacked block is allocated.
  bool pixels = layout.compression == kPacked24Bit;
  uint64_t units = pixels ? rowLength / 3 : rowLength;
  // Two bytes per run is a lower bound. A byte row of 600 needs at least 3 runs, so 6 bytes; a
  // 24-bit row of 100 bytes holds 33 pixels and 1 odd byte, so 2 + 1 = 3.
  uint64_t leastRow = 2 * ((units + 254) / 255) + (pixels ? rowLength % 3 : 0);
  // The subtraction cannot wrap, because headerBytes was checked against size above.
  if (leastRow * static_cast<uint64_t>(height) > size - headerBytes) return false;
  // The size limit and a height of at least 1 keep these values within 32 bits.
  layout.headerBytes = static_cast<uint32_t>(headerBytes);
  layout.rowLength = static_cast<uint32_t>(rowLength);
  layout.height = static_cast<uint32_t>(height);
  layout.unpackedSize = unpacked;
  return true;
}

// Reads the packed rows; runs that would pass the row's end stop at it.
class RowUnpacker {
 public:
  RowUnpacker(const uint8_t* in, size_t size) : in_(in), end_(in + size) {}

  // Each entry starts with two bytes. A count above 0 repeats the second byte, so 05 AA gives five
  // bytes of AA; a count of 0 makes the second byte the length of a literal run that follows.
  bool BytesRow(uint8_t* row, uint32_t length) {
    uint32_t filled = 0;
    while (filled < length) {
      // An entry of two zeros fills nothing but still uses up input, so the loop ends even on a
      // long run of them.
      if (end_ - in_ < 2) return false;
      uint8_t count = in_[0];
      uint8_t value = in_[1];
      in_ += 2;
      uint32_t room = length - filled;
      if (count != 0) {
        uint32_t n = count < room ? count : room;
        std::memset(row + filled, value, n);
        filled += n;
      } else {
        if (static_cast<size_t>(end_ - in_) < value) return false;
        uint32_t n = value < room ? value : room;
        std::memcpy(row + filled, in_, n);
        // The input moves past the whole literal even when only part of it fitted, so that the
        // next entry is read from its start.
        in_ += value;
        filled += n;
      }
    }
    return true;
  }

  // The same scheme with 3-byte pixels as units. The length includes the row's padding: 3 pixels
  // take 9 bytes, padded to 12, and are unpacked as 4 units. Bytes that do not make up a whole
  // unit follow unpacked.
  bool PixelsRow(uint8_t* row, uint32_t length) {
    uint32_t pixels = length / 3;
    uint32_t done = 0;
    while (done < pixels) {
      if (end_ - in_ < 2) return false;
      uint8_t count = in_[0];
      uint32_t room = pixels - done;
      if (count != 0) {
        // A repeat entry is the count and one pixel, 4 bytes in all, so the check for 2 above is
        // not enough.
        if (end_ - in_ < 4) return false;
        const uint8_t* pixel = in_ + 1;
        uint32_t n = count < room ? count : room;
        uint8_t* out = row + 3 * done;
        for (uint32_t i = 0; i < n; ++i, out += 3) std::memcpy(out, pixel, 3);
        in_ += 4;
        done += n;
      } else {
        uint32_t literal = in_[1];
        in_ += 2;
        if (static_cast<size_t>(end_ - in_) < 3 * static_cast<size_t>(literal)) return false;
        uint32_t n = literal < room ? literal : room;
        std::memcpy(row + 3 * done, in_, 3 * static_cast<size_t>(n));
        in_ += 3 * static_cast<size_t>(literal);
        done += n;
      }
    }
    uint32_t tail = length % 3;
    if (static_cast<size_t>(end_ - in_) < tail) return false;
    std::memcpy(row + 3 * pixels, in_, tail);
    in_ += tail;
    return true;
  }

 private:
  const uint8_t* in_;
  const uint8_t* end_;
};

bool UnpackRows(const uint8_t* data, size_t size, const PackedLayout& layout, uint8_t* out) {
  std::memcpy(out, data, layout.headerBytes);
  EncodeU32(out + kBitmapCompressionOffset, 0);
  EncodeU32(out + kBitmapImageSizeOffset, static_cast<uint32_t>(layout.unpackedSize));
  RowUnpacker unpacker(data + layout.headerBytes, size - layout.headerBytes);
  uint8_t* row = out + layout.headerBytes;
  for (uint32_t y = 0; y < layout.height; ++y, row += layout.rowLength) {
    bool ok = layout.compression == kPacked24Bit ? unpacker.PixelsRow(row, layout.rowLength)
                                                 : unpacker.BytesRow(row, layout.rowLength);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

uint64_t UnpackedRowLength(uint32_t width, uint16_t bitCount) {
  // A width of 10 at 1 bit per pixel needs 2 bytes, which the next step rounds up to 4.
  uint64_t bytes = (static_cast<uint64_t>(width) * bitCount + 7) / 8;
  return (bytes + 3) & ~uint64_t{3};
}

bool DecodePackedBitmap(GlobalHandle* block, size_t* size) {
  size_t inSize = platform::GlobalSize(*block);
  const auto* data = static_cast<const uint8_t*>(platform::GlobalLock(*block));
  if (!data) return false;
  // A block shorter than the header must not have its compression field read; it falls through to
  // the common failure exit.
  bool ok = inSize >= kBitmapInfoHeaderSize;
  uint32_t compression = ok ? DecodeU32(data + kBitmapCompressionOffset) : 0;
  if (ok && (compression < kPackedBytesFirst || compression > kPacked24Bit)) {
    platform::GlobalUnlock(*block);
    *size = inSize;
    return true;
  }
  PackedLayout layout;
  ok = ok && ReadLayout(data, inSize, layout);
  GlobalHandle unpacked = 0;
  if (ok) {
    size_t total = layout.headerBytes + static_cast<size_t>(layout.unpackedSize);
    unpacked = GlobalAllocBlock(0, total);
    auto* out = unpacked ? static_cast<uint8_t*>(platform::GlobalLock(unpacked)) : nullptr;
    ok = out && UnpackRows(data, inSize, layout, out);
    if (out) platform::GlobalUnlock(unpacked);
    if (ok) *size = total;
  }
  // Both blocks are unlocked by this point, before either of them is freed below.
  platform::GlobalUnlock(*block);
  if (!ok) {
    if (unpacked) platform::GlobalFree(unpacked);
    return false;
  }
  platform::GlobalFree(*block);
  *block = unpacked;
  return true;
}

}  // namespace scx
