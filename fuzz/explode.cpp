// Explodes arbitrary bytes under an output cap, read in odd-sized pieces, and
// checks that the same bytes survive an implode and explode unchanged.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Dcl.h"
#include "support/DclStreams.h"

namespace {

using namespace scx::platform;

constexpr uint64_t kOutputCap = 1 << 20;

using scx::testing::DclStreams;
using scx::testing::ReadDclStreams;
using scx::testing::WriteDclStreams;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> implodeWork(kImplodeWorkSize), explodeWork(kExplodeWorkSize);
  size_t chunk = size ? 1 + data[size - 1] % 97 : 1;

  DclStreams in{{data, size}, 0, chunk, {}, -1};
  Explode(ReadDclStreams, WriteDclStreams, &in, explodeWork, kOutputCap);
  if (in.out.size() > kOutputCap) std::abort();

  // Round trip in a mode picked from the first byte.
  uint8_t pick = size ? data[0] : 0;
  DclLiterals literals = (pick & 1) ? DclLiterals::kAscii : DclLiterals::kBinary;
  size_t dictionary = kDclDictionary1K << ((pick >> 1) % 3);
  DclStreams source{{data, size}, 0, chunk, {}, -1};
  if (Implode(ReadDclStreams, WriteDclStreams, &source, implodeWork, literals, dictionary) != DclResult::kOk)
    std::abort();
  DclStreams packed{source.out, 0, chunk, {}, -1};
  if (Explode(ReadDclStreams, WriteDclStreams, &packed, explodeWork) != DclResult::kOk) std::abort();
  if (packed.out.size() != size || (size && std::memcmp(packed.out.data(), data, size) != 0)) std::abort();
  return 0;
}
