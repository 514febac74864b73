// Paragraph text lives in regions of shared global memory blocks. A block is
// cut into 8-byte units; unit 0 holds the count of paragraphs whose region
// lies in the block. A process-wide cache of 32 descriptors keeps an
// occupancy bitmap per block, and only cached blocks take new regions, so a
// document of many short paragraphs needs few blocks.
#ifndef SCX_TEXT_TEXTMEMORY_H
#define SCX_TEXT_TEXTMEMORY_H

#include <cstddef>
#include <cstdint>

#include "core/runtime/GlobalMemory.h"

namespace scx {

constexpr uint32_t kTextUnitBytes = 8;
constexpr uint32_t kSharedTextBlockBytes = 32768;
constexpr uint32_t kTextBlockUnits = kSharedTextBlockBytes / kTextUnitBytes;
// Regions of this many units or more always get a block of their own.
constexpr uint32_t kOwnTextBlockUnits = 4094;
constexpr uint32_t kMaxTextBlockBytes = 65288;
constexpr size_t kTextBlockCacheSize = 32;

// The bytes a region of that many used bytes occupies: a multiple of 8, at
// least 8.
constexpr uint32_t TextRegionSize(uint32_t usedBytes) {
  return usedBytes == 0 ? kTextUnitBytes : (usedBytes + kTextUnitBytes - 1) / kTextUnitBytes * kTextUnitBytes;
}

// Sizes are byte counts, multiples of 8. Each answers 1, or 0 with nothing
// changed.
uint16_t AllocateTextRegion(GlobalHandle& block, uint16_t& startUnit, uint32_t size, bool mayShare);
uint16_t ResizeTextRegion(GlobalHandle& block, uint16_t& startUnit, uint32_t oldSize, uint32_t newSize);
void FreeTextRegion(GlobalHandle block, uint16_t startUnit, uint32_t size);
// First fit over the cached blocks; a run never spans two blocks.
bool FindFreeUnits(uint32_t units, GlobalHandle& block, uint16_t& startUnit);
// Does nothing for a block that is not cached.
void MarkUnits(GlobalHandle block, uint32_t firstUnit, uint32_t count, bool used);

// What the cache holds now, for checks and tests.
class TextBlockCache {
 public:
  // The descriptor that names the block, or -1.
  static int SlotOf(GlobalHandle block);
  // The block a descriptor names; 0 when it is free.
  static GlobalHandle BlockAt(size_t slot);
  static size_t BlocksCached();
  static bool IsUnitUsed(GlobalHandle block, uint32_t unit);
  // The number of regions in the block (its header word).
  static uint16_t UseCount(GlobalHandle block);
};

}  // namespace scx

#endif
