#include "text/TextMemory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace scx {
namespace {

struct Descriptor {
  GlobalHandle block = 0;
  std::array<uint8_t, kTextBlockUnits / 8> bitmap{};
  // Units the bitmap shows free: a block with fewer than a region needs is
  // passed without a look at its bitmap.
  uint32_t freeUnits = kTextBlockUnits;
};

std::array<Descriptor, kTextBlockCacheSize>& Cache() {
  static std::array<Descriptor, kTextBlockCacheSize> cache;
  return cache;
}

Descriptor* FindDescriptor(GlobalHandle block) {
  if (!block) return nullptr;
  for (Descriptor& d : Cache())
    if (d.block == block) return &d;
  return nullptr;
}

bool UnitUsed(const Descriptor& d, uint32_t unit) { return (d.bitmap[unit / 8] >> (unit % 8)) & 1; }

void SetUnit(Descriptor& d, uint32_t unit, bool used) {
  uint8_t bit = static_cast<uint8_t>(1u << (unit % 8));
  if (UnitUsed(d, unit) != used) {
    if (used)
      --d.freeUnits;
    else
      ++d.freeUnits;
  }
  if (used)
    d.bitmap[unit / 8] = static_cast<uint8_t>(d.bitmap[unit / 8] | bit);
  else
    d.bitmap[unit / 8] = static_cast<uint8_t>(d.bitmap[unit / 8] & ~bit);
}

uint16_t ReadUseCount(GlobalHandle block) {
  auto* base = static_cast<uint8_t*>(platform::GlobalLock(block));
  if (!base) return 0;
  uint16_t count = static_cast<uint16_t>(base[0] | (base[1] << 8));
  platform::GlobalUnlock(block);
  return count;
}

void WriteUseCount(GlobalHandle block, uint16_t count) {
  auto* base = static_cast<uint8_t*>(platform::GlobalLock(block));
  if (!base) return;
  base[0] = static_cast<uint8_t>(count);
  base[1] = static_cast<uint8_t>(count >> 8);
  platform::GlobalUnlock(block);
}

// Takes the descriptor that names the block, else the first free one, else
// descriptor 0, whose block leaves the cache; marks unit 0 and the region.
void EnterInCache(GlobalHandle block, uint32_t units) {
  Descriptor* d = FindDescriptor(block);
  if (!d) {
    for (Descriptor& candidate : Cache())
      if (!candidate.block) {
        d = &candidate;
        break;
      }
  }
  if (!d) d = &Cache()[0];
  d->block = block;
  d->bitmap.fill(0);
  d->freeUnits = kTextBlockUnits;
  for (uint32_t u = 0; u <= units; ++u) SetUnit(*d, u, true);
}

void LeaveCache(GlobalHandle block) {
  if (Descriptor* d = FindDescriptor(block)) {
    d->block = 0;
    d->bitmap.fill(0);
    d->freeUnits = kTextBlockUnits;
  }
}

uint32_t OwnBlockBytes(uint32_t size) { return std::max(size + kTextUnitBytes, kSharedTextBlockBytes); }

// A new block with one region at unit 1.
GlobalHandle NewBlock(uint32_t size) {
  uint32_t bytes = OwnBlockBytes(size);
  if (bytes > kMaxTextBlockBytes) return 0;
  GlobalHandle block = GlobalAllocOrThrow(kGlobalZeroInit, bytes);
  if (!block) return 0;
  WriteUseCount(block, 1);
  uint32_t units = size / kTextUnitBytes;
  if (units < kOwnTextBlockUnits) EnterInCache(block, units);
  return block;
}

// One region fewer in the block; the block goes with its last region.
void DropUse(GlobalHandle block) {
  uint16_t count = ReadUseCount(block);
  if (count > 0) --count;
  if (count == 0) {
    LeaveCache(block);
    platform::GlobalFree(block);
  } else {
    WriteUseCount(block, count);
  }
}

void CopyBetween(GlobalHandle from, uint32_t fromUnit, GlobalHandle to, uint32_t toUnit, uint32_t bytes) {
  auto* source = static_cast<uint8_t*>(platform::GlobalLock(from));
  auto* target = from == to ? source : static_cast<uint8_t*>(platform::GlobalLock(to));
  if (source && target && bytes)
    std::memmove(target + toUnit * kTextUnitBytes, source + fromUnit * kTextUnitBytes, bytes);
  if (source) platform::GlobalUnlock(from);
  if (from != to && target) platform::GlobalUnlock(to);
}

}  // namespace

void MarkUnits(GlobalHandle block, uint32_t firstUnit, uint32_t count, bool used) {
  Descriptor* d = FindDescriptor(block);
  if (!d) return;
  for (uint32_t u = firstUnit; u < firstUnit + count && u < kTextBlockUnits; ++u) SetUnit(*d, u, used);
}

bool FindFreeUnits(uint32_t units, GlobalHandle& block, uint16_t& startUnit) {
  if (units == 0 || units >= kOwnTextBlockUnits) return false;
  for (Descriptor& d : Cache()) {
    if (!d.block || d.freeUnits < units) continue;
    uint32_t run = 0;
    uint32_t byte = 0;
    while (byte < d.bitmap.size()) {
      // Whole groups of 32 taken units are passed at once.
      if (byte % 4 == 0 && byte + 4 <= d.bitmap.size() && d.bitmap[byte] == 0xFF && d.bitmap[byte + 1] == 0xFF &&
          d.bitmap[byte + 2] == 0xFF && d.bitmap[byte + 3] == 0xFF) {
        run = 0;
        byte += 4;
        continue;
      }
      if (d.bitmap[byte] == 0xFF) {
        run = 0;
        ++byte;
        continue;
      }
      for (uint32_t bit = 0; bit < 8; ++bit) {
        if ((d.bitmap[byte] >> bit) & 1) {
          run = 0;
          continue;
        }
        if (++run == units) {
          block = d.block;
          startUnit = static_cast<uint16_t>(byte * 8 + bit + 1 - units);
          return true;
        }
      }
      ++byte;
    }
  }
  return false;
}

uint16_t AllocateTextRegion(GlobalHandle& block, uint16_t& startUnit, uint32_t size, bool mayShare) {
  uint32_t units = size / kTextUnitBytes;
  GlobalHandle found = 0;
  uint16_t start = 0;
  if (mayShare && FindFreeUnits(units, found, start)) {
    WriteUseCount(found, static_cast<uint16_t>(ReadUseCount(found) + 1));
    MarkUnits(found, start, units, true);
    block = found;
    startUnit = start;
    return 1;
  }
  found = NewBlock(size);
  if (!found) return 0;
  block = found;
  startUnit = 1;
  return 1;
}

uint16_t ResizeTextRegion(GlobalHandle& block, uint16_t& startUnit, uint32_t oldSize, uint32_t newSize) {
  uint32_t o = oldSize / kTextUnitBytes;
  uint32_t n = newSize / kTextUnitBytes;
  uint32_t p = startUnit;
  if (o == n) return 1;
  Descriptor* d = FindDescriptor(block);
  if (d) {
    if (n < o) {
      MarkUnits(block, p + n, o - n, false);
      return 1;
    }
    if (p + n <= kTextBlockUnits) {
      bool free = true;
      for (uint32_t u = p + o; u < p + n && free; ++u) free = !UnitUsed(*d, u);
      if (free) {
        MarkUnits(block, p + o, n - o, true);
        return 1;
      }
    }
  }
  uint32_t keep = std::min(oldSize, newSize);
  GlobalHandle found = 0;
  uint16_t start = 0;
  if (FindFreeUnits(n, found, start)) {
    MarkUnits(block, p, o, false);
    MarkUnits(found, start, n, true);
    CopyBetween(block, p, found, start, keep);
    if (found != block) {
      DropUse(block);
      WriteUseCount(found, static_cast<uint16_t>(ReadUseCount(found) + 1));
    }
    block = found;
    startUnit = start;
    return 1;
  }
  if (ReadUseCount(block) == 1) {
    // The only user: the block itself grows or shrinks, the region at unit 1.
    // The block is resized before anything moves, so a failure leaves the
    // text where it was; a shrink that would cut the region moves it first
    // and puts it back when the resize fails.
    uint32_t bytes = OwnBlockBytes(newSize);
    if (bytes > kMaxTextBlockBytes) return 0;
    size_t current = platform::GlobalSize(block);
    bool moveFirst = bytes < p * kTextUnitBytes + oldSize;
    if (moveFirst && p != 1) CopyBetween(block, p, block, 1, oldSize);
    if (bytes != current && !GlobalReAllocOrThrow(block, bytes)) {
      if (moveFirst && p != 1) CopyBetween(block, 1, block, p, oldSize);
      return 0;
    }
    if (!moveFirst && p != 1) CopyBetween(block, p, block, 1, oldSize);
    if (newSize > oldSize) {
      // Bytes past the kept text read as zero.
      auto* base = static_cast<uint8_t*>(platform::GlobalLock(block));
      if (base) {
        std::memset(base + kTextUnitBytes + oldSize, 0, newSize - oldSize);
        platform::GlobalUnlock(block);
      }
    }
    startUnit = 1;
    if (n < kOwnTextBlockUnits)
      EnterInCache(block, n);
    else
      LeaveCache(block);
    return 1;
  }
  found = NewBlock(newSize);
  if (!found) return 0;
  MarkUnits(block, p, o, false);
  CopyBetween(block, p, found, 1, keep);
  DropUse(block);
  block = found;
  startUnit = 1;
  return 1;
}

void FreeTextRegion(GlobalHandle block, uint16_t startUnit, uint32_t size) {
  if (!block) return;
  MarkUnits(block, startUnit, size / kTextUnitBytes, false);
  DropUse(block);
}

int TextBlockCache::SlotOf(GlobalHandle block) {
  Descriptor* d = FindDescriptor(block);
  return d ? static_cast<int>(d - Cache().data()) : -1;
}

GlobalHandle TextBlockCache::BlockAt(size_t slot) { return slot < kTextBlockCacheSize ? Cache()[slot].block : 0; }

size_t TextBlockCache::BlocksCached() {
  size_t n = 0;
  for (const Descriptor& d : Cache()) n += d.block != 0;
  return n;
}

bool TextBlockCache::IsUnitUsed(GlobalHandle block, uint32_t unit) {
  Descriptor* d = FindDescriptor(block);
  return d && unit < kTextBlockUnits && UnitUsed(*d, unit);
}

uint16_t TextBlockCache::UseCount(GlobalHandle block) { return block ? ReadUseCount(block) : 0; }

}  // namespace scx
