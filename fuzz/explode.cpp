// Explodes arbitrary bytes under an output cap, read in odd-sized pieces, and
// checks that the same bytes survive an implode and explode unchanged.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Dcl.h"

namespace {

using namespace scx::platform;

constexpr uint64_t kOutputCap = 1 << 20;

struct Streams {
  const uint8_t* data;
  size_t size;
  size_t pos;
  size_t chunk;
  std::vector<uint8_t> out;
};

size_t Read(uint8_t* buffer, size_t size, void* context) {
  auto& s = *static_cast<Streams*>(context);
  size_t n = std::min({size, s.chunk, s.size - s.pos});
  if (n) std::memcpy(buffer, s.data + s.pos, n);
  s.pos += n;
  return n;
}

bool Write(const uint8_t* data, size_t size, void* context) {
  auto& s = *static_cast<Streams*>(context);
  s.out.insert(s.out.end(), data, data + size);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> implodeWork(kImplodeWorkSize), explodeWork(kExplodeWorkSize);
  size_t chunk = size ? 1 + data[size - 1] % 97 : 1;

  Streams in{data, size, 0, chunk, {}};
  Explode(Read, Write, &in, explodeWork, kOutputCap);
  if (in.out.size() > kOutputCap) std::abort();

  // Round trip in a mode picked from the first byte.
  uint8_t pick = size ? data[0] : 0;
  DclLiterals literals = (pick & 1) ? DclLiterals::kAscii : DclLiterals::kBinary;
  size_t dictionary = kDclDictionary1K << ((pick >> 1) % 3);
  Streams source{data, size, 0, chunk, {}};
  if (Implode(Read, Write, &source, implodeWork, literals, dictionary) != DclResult::kOk) std::abort();
  Streams packed{source.out.data(), source.out.size(), 0, chunk, {}};
  if (Explode(Read, Write, &packed, explodeWork) != DclResult::kOk) std::abort();
  if (packed.out.size() != size || (size && std::memcmp(packed.out.data(), data, size) != 0)) std::abort();
  return 0;
}
