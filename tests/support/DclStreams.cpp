/*
 * Lets a codec's callbacks read from and write to memory, with short reads and refused writes on
 * request, and runs libdynamite over the same streams when it is compiled in. Both callbacks reach
 * one DclStreams through the context pointer, so the read position and the output carry over
 * between calls.
 */
#include "support/DclStreams.h"

#include <algorithm>
#include <cstring>

#ifdef SCX_HAVE_DYNAMITE
extern "C" {
#include <libdynamite.h>
}
#endif

namespace scx::testing {

size_t ReadDclStreams(uint8_t* buffer, size_t size, void* context) {
  auto& s = *static_cast<DclStreams*>(context);
  size_t n = std::min({size, s.chunk, s.in.size() - s.pos});
  if (n) std::memcpy(buffer, s.in.data() + s.pos, n);
  s.pos += n;
  return n;
}

bool WriteDclStreams(const uint8_t* data, size_t size, void* context) {
  auto& s = *static_cast<DclStreams*>(context);
  // A count of 2 lets two writes through and refuses the third; a negative count sets no limit.
  if (s.writesBeforeFailure == 0) return false;
  if (s.writesBeforeFailure > 0) --s.writesBeforeFailure;
  s.out.insert(s.out.end(), data, data + size);
  return true;
}

#ifdef SCX_HAVE_DYNAMITE
namespace {

size_t DynamiteRead(void* buffer, size_t size, void* cookie) {
  return ReadDclStreams(static_cast<uint8_t*>(buffer), size, cookie);
}

size_t DynamiteWrite(void* buffer, size_t size, void* cookie) {
  WriteDclStreams(static_cast<const uint8_t*>(buffer), size, cookie);
  return size;
}

}  // namespace
#endif

bool DynamiteExplode(DclStreams& streams) {
#ifdef SCX_HAVE_DYNAMITE
  return dynamite_explode(DynamiteRead, DynamiteWrite, &streams) == DYNAMITE_SUCCESS;
#else
  (void)streams;
  return false;
#endif
}

}  // namespace scx::testing
