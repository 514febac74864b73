// Unpacks arbitrary blocks as packed bitmaps: a block is either replaced by
// one of exactly the unpacked size or left as it was.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/containers/ByteCoding.h"
#include "core/values/PackedBitmap.h"
#include "platform/GlobalMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scx;
  GlobalHandle block = platform::GlobalAlloc(platform::kGmemMoveable, size ? size : 1);
  if (!block) return 0;
  std::memcpy(platform::GlobalLock(block), data, size);
  platform::GlobalUnlock(block);
  GlobalHandle original = block;
  size_t outSize = 0;
  bool ok = DecodePackedBitmap(&block, &outSize);
  if (block != original) {
    if (!ok || outSize != platform::GlobalSize(block)) std::abort();
    const auto* out = static_cast<const uint8_t*>(platform::GlobalLock(block));
    if (DecodeU32(out + kBitmapCompressionOffset) != 0) std::abort();
    platform::GlobalUnlock(block);
  } else if (size && std::memcmp(platform::GlobalLock(block), data, size) != 0) {
    std::abort();
  } else {
    platform::GlobalUnlock(block);
  }
  platform::GlobalFree(block);
  return 0;
}
