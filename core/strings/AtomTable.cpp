#include "core/strings/AtomTable.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/containers/SizedBlock.h"
#include "core/strings/DynString.h"
#include "platform/Heap.h"

namespace scx {
namespace {

constexpr uint16_t kArrayStep = 8;
constexpr uint16_t kFirstPoolCapacity = 32;
constexpr uint16_t kPoolStep = 32;
// Each bucket's counts and offsets are 16-bit.
constexpr size_t kBucketLimit = 0xFFFF;
constexpr uint16_t kNoSlot = 0xFFFF;
// A use count that reached the top stays there: the entry is then kept for
// good instead of wrapping to "free" while it is still in use.
constexpr uint16_t kPinnedUses = 0xFFFF;

struct Slot {
  uint16_t uses;
  uint16_t descriptor;
};

struct Descriptor {
  uint16_t inUse;
  uint16_t blockSize;
  uint16_t length;
  uint16_t offset;
  uint16_t slot;
};

struct Bucket {
  Slot* slots = nullptr;
  Descriptor* descriptors = nullptr;
  uint8_t* pool = nullptr;
  // Beside each descriptor, a hash of its bytes (stale for free ones): the
  // scan runs over these four bytes a descriptor and looks at a descriptor
  // and its text only where they match, so that a bucket of many texts of
  // one length costs neither a comparison of every text nor a cache line
  // of descriptors for every few texts.
  uint32_t* keys = nullptr;
  // Every descriptor and every slot below these is in use, so the searches
  // for the first free one start here.
  uint16_t firstFreeDescriptor = 0;
  uint16_t firstFreeSlot = 0;
  uint16_t slotCount = 0;
  uint16_t descriptorCount = 0;
  uint16_t poolCapacity = 0;
  uint16_t poolUsed = 0;
};

Bucket* g_buckets[kAtomBucketCount] = {};
// Bumped at every new entry, so a failed search knows when to look again.
uint32_t g_entriesAdded = 0;

// Over all the bytes, zero bytes included (unlike the bucket's hash).
uint32_t KeyOf(const uint8_t* bytes, uint16_t length) {
  uint32_t key = 2166136261u;
  for (uint16_t i = 0; i < length; ++i) key = (key ^ bytes[i]) * 16777619u;
  return key;
}

uint16_t HashBytes(const uint8_t* bytes, size_t length) {
  uint16_t h = 0;
  for (size_t i = 0; i < length && bytes[i] != 0; ++i) { h = static_cast<uint16_t>((h >> 3) + (h << 5) + bytes[i]); }
  return h % kAtomBucketCount;
}

void FreeBucket(Bucket* bucket) {
  FreeSizedBlock(bucket->slots);
  FreeSizedBlock(bucket->descriptors);
  FreeSizedBlock(bucket->pool);
  FreeSizedBlock(bucket->keys);
  bucket->~Bucket();
  platform::HeapFree(bucket);
}

Bucket* NewBucket() {
  void* memory = platform::HeapAllocate(sizeof(Bucket));
  if (!memory) return nullptr;
  auto* bucket = new (memory) Bucket;
  bucket->slots = static_cast<Slot*>(AllocSizedBlock(kArrayStep * sizeof(Slot)));
  bucket->descriptors = static_cast<Descriptor*>(AllocSizedBlock(kArrayStep * sizeof(Descriptor)));
  bucket->pool = static_cast<uint8_t*>(AllocSizedBlock(kFirstPoolCapacity));
  bucket->keys = static_cast<uint32_t*>(AllocSizedBlock(kArrayStep * sizeof(uint32_t)));
  if (!bucket->slots || !bucket->descriptors || !bucket->pool || !bucket->keys) {
    FreeBucket(bucket);
    return nullptr;
  }
  std::memset(bucket->slots, 0, kArrayStep * sizeof(Slot));
  std::memset(bucket->descriptors, 0, kArrayStep * sizeof(Descriptor));
  std::memset(bucket->keys, 0, kArrayStep * sizeof(uint32_t));
  bucket->slotCount = kArrayStep;
  bucket->descriptorCount = kArrayStep;
  bucket->poolCapacity = kFirstPoolCapacity;
  return bucket;
}

// Grows an array of count elements by kArrayStep zeroed ones; false past the limit or without memory.
template <typename T>
bool GrowArray(T*& array, uint16_t& count) {
  size_t grown = size_t{count} + kArrayStep;
  if (grown > kBucketLimit) return false;
  auto* bigger = static_cast<T*>(ReallocSizedBlock(array, static_cast<uint32_t>(grown * sizeof(T))));
  if (!bigger) return false;
  std::memset(bigger + count, 0, kArrayStep * sizeof(T));
  array = bigger;
  count = static_cast<uint16_t>(grown);
  return true;
}

// The descriptor in use holding these bytes, in index order; none when absent.
const Descriptor* FindInBucket(const Bucket& bucket, const uint8_t* bytes, uint16_t length, uint32_t key) {
  for (uint16_t i = 0; i < bucket.descriptorCount; ++i) {
    if (bucket.keys[i] != key) continue;
    const Descriptor& d = bucket.descriptors[i];
    if (d.inUse && d.length == length && std::memcmp(bucket.pool + d.offset, bytes, length) == 0) return &d;
  }
  return nullptr;
}

// The descriptor array and its keys grown by kArrayStep; false (the bucket
// unchanged but for spare room in the keys) when memory fails.
bool GrowDescriptors(Bucket& bucket) {
  uint16_t keyCount = bucket.descriptorCount;
  return GrowArray(bucket.keys, keyCount) && GrowArray(bucket.descriptors, bucket.descriptorCount);
}

int FindDescriptorToUse(Bucket& bucket, uint16_t length) {
  uint16_t i = bucket.firstFreeDescriptor;
  while (i < bucket.descriptorCount && bucket.descriptors[i].inUse) ++i;
  bucket.firstFreeDescriptor = i;
  for (; i < bucket.descriptorCount; ++i) {
    const Descriptor& d = bucket.descriptors[i];
    if (!d.inUse && (d.blockSize == 0 || d.blockSize >= length)) return i;
  }
  return -1;
}

// Packs the blocks in use to the front of the pool in descriptor order and
// moves the descriptors in use to the front of the array. Blocks are copied
// from a snapshot of the pool, so a block placed out of order (a reused
// zero-length entry) cannot overwrite one not yet moved.
void CompactBucket(Bucket& bucket) {
  uint8_t* snapshot = nullptr;
  if (bucket.poolUsed) {
    snapshot = static_cast<uint8_t*>(AllocSizedBlock(bucket.poolUsed));
    if (!snapshot) return;
    std::memcpy(snapshot, bucket.pool, bucket.poolUsed);
  }
  uint16_t end = 0;
  for (uint16_t i = 0; i < bucket.descriptorCount; ++i) {
    Descriptor& d = bucket.descriptors[i];
    if (!d.inUse) {
      d.blockSize = 0;
      d.length = 0;
      d.offset = end;
    } else if (i == 0 || d.offset != end) {
      if (d.length) std::memcpy(bucket.pool + end, snapshot + d.offset, d.length);
      d.offset = end;
      d.blockSize = d.length;
    }
    end = static_cast<uint16_t>(d.offset + d.blockSize);
  }
  bucket.poolUsed = end;
  FreeSizedBlock(snapshot);

  uint16_t next = 0;
  for (uint16_t i = 0; i < bucket.descriptorCount; ++i) {
    if (!bucket.descriptors[i].inUse) continue;
    if (i != next) {
      bucket.descriptors[next] = bucket.descriptors[i];
      bucket.keys[next] = bucket.keys[i];
      bucket.slots[bucket.descriptors[next].slot].descriptor = next;
      bucket.descriptors[i] = Descriptor{0, 0, 0, bucket.descriptors[i].offset, kNoSlot};
    }
    ++next;
  }
  bucket.firstFreeDescriptor = next;
}

int32_t Handle(uint16_t bucket, uint16_t slot) { return static_cast<int32_t>(uint32_t{bucket} << 16 | slot); }

int32_t InternInBucket(uint16_t index, const uint8_t* bytes, uint16_t length) {
  Bucket*& bucket = g_buckets[index];
  if (!bucket && !(bucket = NewBucket())) return kNoAtom;
  Bucket& b = *bucket;

  const uint32_t key = KeyOf(bytes, length);
  if (const Descriptor* d = FindInBucket(b, bytes, length, key)) {
    Slot& slot = b.slots[d->slot];
    if (slot.uses != kPinnedUses) ++slot.uses;
    return Handle(index, d->slot);
  }

  // Bytes from this bucket's own pool (a text just handed out, perhaps just
  // released) would not survive the pool's growth.
  std::vector<uint8_t> copy;
  if (length && bytes >= b.pool && bytes < b.pool + b.poolCapacity) {
    copy.assign(bytes, bytes + length);
    bytes = copy.data();
  }

  int chosen = FindDescriptorToUse(b, length);
  if (chosen < 0) {
    CompactBucket(b);
    chosen = FindDescriptorToUse(b, length);
  }
  if (chosen < 0) {
    uint16_t firstNew = b.descriptorCount;
    if (!GrowDescriptors(b)) return kNoAtom;
    for (uint16_t i = firstNew; i < b.descriptorCount; ++i) b.descriptors[i].slot = kNoSlot;
    chosen = firstNew;
  }

  if (b.descriptors[chosen].blockSize == 0 && b.poolCapacity - b.poolUsed <= length) {
    size_t grown = size_t{b.poolCapacity} + std::max<size_t>(length, kPoolStep);
    if (grown > kBucketLimit) return kNoAtom;
    auto* pool = static_cast<uint8_t*>(ReallocSizedBlock(b.pool, static_cast<uint32_t>(grown)));
    if (!pool) return kNoAtom;
    b.pool = pool;
    b.poolCapacity = static_cast<uint16_t>(grown);
  }

  uint16_t slotIndex = b.firstFreeSlot;
  while (slotIndex < b.slotCount && b.slots[slotIndex].uses != 0) ++slotIndex;
  b.firstFreeSlot = slotIndex;
  if (slotIndex == b.slotCount && !GrowArray(b.slots, b.slotCount)) return kNoAtom;

  Descriptor& d = b.descriptors[chosen];
  b.slots[slotIndex] = Slot{1, static_cast<uint16_t>(chosen)};
  if (d.blockSize == 0) {
    d.blockSize = length;
    d.offset = b.poolUsed;
  }
  d.inUse = 1;
  d.length = length;
  d.slot = slotIndex;
  b.keys[chosen] = key;
  if (length) std::memcpy(b.pool + d.offset, bytes, length);
  if (d.offset == b.poolUsed) b.poolUsed = static_cast<uint16_t>(b.poolUsed + length);
  ++g_entriesAdded;
  return Handle(index, slotIndex);
}

// The bucket and slot of a handle whose slot is in use, or null.
Bucket* Resolve(int32_t atom, Slot** slotOut) {
  if (atom == kNoAtom) return nullptr;
  uint32_t handle = static_cast<uint32_t>(atom);
  uint32_t index = handle >> 16;
  uint16_t slot = static_cast<uint16_t>(handle);
  if (index >= kAtomBucketCount || !g_buckets[index]) return nullptr;
  Bucket* bucket = g_buckets[index];
  if (slot >= bucket->slotCount || bucket->slots[slot].uses == 0) return nullptr;
  if (bucket->slots[slot].descriptor >= bucket->descriptorCount) return nullptr;
  *slotOut = &bucket->slots[slot];
  return bucket;
}

const Descriptor* ResolveDescriptor(int32_t atom, const Bucket** bucketOut) {
  Slot* slot = nullptr;
  Bucket* bucket = Resolve(atom, &slot);
  if (!bucket) return nullptr;
  *bucketOut = bucket;
  return &bucket->descriptors[slot->descriptor];
}

bool BucketPresent(int32_t atom) {
  if (atom == kNoAtom) return false;
  uint32_t index = static_cast<uint32_t>(atom) >> 16;
  return index < kAtomBucketCount && g_buckets[index];
}

constexpr char kEmptyText[1] = {0};

}  // namespace

bool InitAtomTable() {
  FreeAtomTable();
  InternAtom("");
  return true;
}

void FreeAtomTable() {
  for (Bucket*& bucket : g_buckets) {
    if (bucket) FreeBucket(bucket);
    bucket = nullptr;
  }
}

uint16_t HashAtomText(const char* text) {
  return HashBytes(reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(-1));
}

int32_t InternAtom(const char* text) {
  if (!text) return kNoAtom;
  return InternAtomWithLength(text, std::strlen(text) + 1);
}

int32_t InternAtomWithLength(const void* bytes, size_t length) {
  if (!bytes || length > kBucketLimit) return kNoAtom;
  const auto* p = static_cast<const uint8_t*>(bytes);
  return InternInBucket(HashBytes(p, length), p, static_cast<uint16_t>(length));
}

int32_t FindAtom(const char* text) {
  if (!text) return kNoAtom;
  size_t length = std::strlen(text) + 1;
  if (length > kBucketLimit) return kNoAtom;
  uint16_t index = HashAtomText(text);
  const Bucket* bucket = g_buckets[index];
  if (!bucket) return kNoAtom;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const auto length16 = static_cast<uint16_t>(length);
  const Descriptor* d = FindInBucket(*bucket, bytes, length16, KeyOf(bytes, length16));
  return d ? Handle(index, d->slot) : kNoAtom;
}

bool NameAtomIs(int32_t name, const char* text, int32_t& known) {
  if (name == kNoAtom) return false;
  if (known == kNoAtom) known = FindAtom(text);
  return known != kNoAtom && known == name;
}

CAtomMatch::CAtomMatch(const char* text) : text_(text), atom_(FindAtom(text)), added_(g_entriesAdded) {}

bool CAtomMatch::Is(int32_t name) {
  if (name == kNoAtom || !text_) return false;
  if (atom_ == kNoAtom && added_ != g_entriesAdded) {
    atom_ = FindAtom(text_);
    added_ = g_entriesAdded;
  }
  return atom_ != kNoAtom && atom_ == name;
}

int32_t AddRefAtom(int32_t atom) {
  Slot* slot = nullptr;
  if (Resolve(atom, &slot) && slot->uses != kPinnedUses) ++slot->uses;
  return atom;
}

bool ReleaseAtom(int32_t atom) {
  Slot* slot = nullptr;
  Bucket* bucket = Resolve(atom, &slot);
  if (!bucket) return false;
  if (slot->uses == kPinnedUses) return true;
  if (--slot->uses == 0) {
    Descriptor& d = bucket->descriptors[slot->descriptor];
    d.inUse = 0;
    d.slot = kNoSlot;
    bucket->firstFreeDescriptor = std::min(bucket->firstFreeDescriptor, slot->descriptor);
    bucket->firstFreeSlot = std::min(bucket->firstFreeSlot, static_cast<uint16_t>(slot - bucket->slots));
  }
  return true;
}

const char* GetAtomText(int32_t atom) {
  const Bucket* bucket = nullptr;
  const Descriptor* d = ResolveDescriptor(atom, &bucket);
  if (!d || d->length == 0) return kEmptyText;
  return reinterpret_cast<const char*>(bucket->pool + d->offset);
}

uint16_t GetAtomLength(int32_t atom) {
  const Bucket* bucket = nullptr;
  const Descriptor* d = ResolveDescriptor(atom, &bucket);
  return d ? d->length : 0;
}

bool CopyAtomText(int32_t atom, char* buffer, size_t size) {
  const Bucket* bucket = nullptr;
  const Descriptor* d = ResolveDescriptor(atom, &bucket);
  if (!d) {
    if (BucketPresent(atom) && size) buffer[0] = 0;
    return false;
  }
  if (size == 0) return true;
  if (d->length <= size) {
    std::memcpy(buffer, bucket->pool + d->offset, d->length);
  } else {
    // Cut short, the copy stays a terminated text.
    std::memcpy(buffer, bucket->pool + d->offset, size - 1);
    buffer[size - 1] = 0;
  }
  return true;
}

bool GetAtomTextInto(int32_t atom, CDynString& out) {
  const Bucket* bucket = nullptr;
  const Descriptor* d = ResolveDescriptor(atom, &bucket);
  if (!d) return false;
  if (d->length > 1) out.AppendBytes(bucket->pool + d->offset, d->length - 1u);
  return true;
}

}  // namespace scx
