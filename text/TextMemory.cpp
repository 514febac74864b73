#include "text/TextMemory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace scx {
namespace {

constexpr uint32_t kBitmapWordUnits = 64;
constexpr uint32_t kBitmapWords = kTextBlockUnits / kBitmapWordUnits;
constexpr uint64_t kAllUnitsUsed = ~uint64_t{0};

struct Descriptor {
  GlobalHandle block = 0;
  // Bit k of word w stands for unit 64w + k, so a search passes 64 units a
  // step.
  std::array<uint64_t, kBitmapWords> bitmap{};
  // Units the bitmap shows free: a block with fewer than a region needs is
  // passed without a look at its bitmap.
  uint32_t freeUnits = kTextBlockUnits;
  // Every word before this one is all taken, so a search starts here.
  uint32_t firstOpenWord = 0;
};

std::array<Descriptor, kTextBlockCacheSize>& Cache() {
  static std::array<Descriptor, kTextBlockCacheSize> cache;
  return cache;
}

// The blocks of the slots, side by side: a search for a block that is not
// cached, as most blocks of a long document are not, reads these few words
// instead of a word of every slot.
std::array<GlobalHandle, kTextBlockCacheSize>& CachedBlocks() {
  static std::array<GlobalHandle, kTextBlockCacheSize> blocks{};
  return blocks;
}

void SetSlotBlock(Descriptor& d, GlobalHandle block) {
  d.block = block;
  CachedBlocks()[static_cast<size_t>(&d - Cache().data())] = block;
}

Descriptor* FindDescriptor(GlobalHandle block) {
  if (!block) return nullptr;
  // Paragraphs placed one after another share a block: the slot found last
  // is asked first.
  static Descriptor* last = nullptr;
  if (last && last->block == block) return last;
  const std::array<GlobalHandle, kTextBlockCacheSize>& blocks = CachedBlocks();
  for (size_t slot = 0; slot < blocks.size(); ++slot) {
    if (blocks[slot] == block) {
      last = &Cache()[slot];
      return last;
    }
  }
  return nullptr;
}

bool UnitUsed(const Descriptor& d, uint32_t unit) {
  return (d.bitmap[unit / kBitmapWordUnits] >> (unit % kBitmapWordUnits)) & 1;
}

// Marks units [first, end) of the block, a word at a time.
void SetUnits(Descriptor& d, uint32_t first, uint32_t end, bool used) {
  while (first < end) {
    const uint32_t word = first / kBitmapWordUnits;
    const uint32_t low = first % kBitmapWordUnits;
    const uint32_t high = std::min(end - word * kBitmapWordUnits, kBitmapWordUnits);
    const uint64_t mask =
        (high == kBitmapWordUnits ? kAllUnitsUsed : (uint64_t{1} << high) - 1) & (kAllUnitsUsed << low);
    uint64_t& bits = d.bitmap[word];
    const auto changed = static_cast<uint32_t>(std::popcount((used ? ~bits : bits) & mask));
    if (used) {
      bits |= mask;
      d.freeUnits -= changed;
    } else {
      bits &= ~mask;
      d.freeUnits += changed;
    }
    if (!used) d.firstOpenWord = std::min(d.firstOpenWord, word);
    first = word * kBitmapWordUnits + high;
  }
  while (d.firstOpenWord < kBitmapWords && d.bitmap[d.firstOpenWord] == kAllUnitsUsed) ++d.firstOpenWord;
}

// The lowest start of a run of that many free units in the block, or -1.
// A run may cross words but never the end of the block.
int FirstFreeRun(const Descriptor& d, uint32_t units) {
  uint32_t run = 0;
  for (uint32_t word = d.firstOpenWord; word < kBitmapWords; ++word) {
    const uint64_t bits = d.bitmap[word];
    const uint32_t base = word * kBitmapWordUnits;
    if (bits == kAllUnitsUsed) {
      run = 0;
      continue;
    }
    const uint64_t free = ~bits;
    uint32_t bit = 0;
    while (bit < kBitmapWordUnits) {
      const uint64_t ahead = free >> bit;
      if (ahead == 0) {
        run = 0;
        break;
      }
      const auto taken = static_cast<uint32_t>(std::countr_zero(ahead));
      if (taken) run = 0;
      bit += taken;
      // The shift brings in zeros, so the count stops at the word's end.
      const auto length = static_cast<uint32_t>(std::countr_one(free >> bit));
      if (run + length >= units) return static_cast<int>(base + bit - run);
      run += length;
      bit += length;
    }
  }
  return -1;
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
  SetSlotBlock(*d, block);
  d->bitmap.fill(0);
  d->freeUnits = kTextBlockUnits;
  d->firstOpenWord = 0;
  SetUnits(*d, 0, units + 1, true);
}

void LeaveCache(GlobalHandle block) {
  if (Descriptor* d = FindDescriptor(block)) {
    SetSlotBlock(*d, 0);
    d->bitmap.fill(0);
    d->freeUnits = kTextBlockUnits;
    d->firstOpenWord = 0;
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
  if (!d || firstUnit >= kTextBlockUnits) return;
  SetUnits(*d, firstUnit, firstUnit + std::min(count, kTextBlockUnits - firstUnit), used);
}

bool FindFreeUnits(uint32_t units, GlobalHandle& block, uint16_t& startUnit) {
  if (units == 0 || units >= kOwnTextBlockUnits) return false;
  for (const Descriptor& d : Cache()) {
    if (!d.block || d.freeUnits < units) continue;
    const int start = FirstFreeRun(d, units);
    if (start >= 0) {
      block = d.block;
      startUnit = static_cast<uint16_t>(start);
      return true;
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
