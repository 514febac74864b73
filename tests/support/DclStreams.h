// Byte streams for the codec's read and write callbacks, shared by its tests,
// benchmark and fuzz target: a source handing out at most `chunk` bytes a
// call, and a sink that can be told to refuse its Nth write. An independent
// decoder reads and writes the same streams when it is built in.
#ifndef SCX_TESTS_SUPPORT_DCLSTREAMS_H
#define SCX_TESTS_SUPPORT_DCLSTREAMS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace scx::testing {

struct DclStreams {
  std::span<const uint8_t> in;
  size_t pos = 0;
  size_t chunk = SIZE_MAX;
  std::vector<uint8_t> out;
  int writesBeforeFailure = -1;

  // Reads `input` from its start again onto an empty `out`, keeping out's capacity.
  void Restart(std::span<const uint8_t> input) {
    in = input;
    pos = 0;
    out.clear();
  }
};

size_t ReadDclStreams(uint8_t* buffer, size_t size, void* context);
bool WriteDclStreams(const uint8_t* data, size_t size, void* context);

// Explodes what is left of `in` onto `out` with the independent decoder;
// false when it fails or is not built in.
bool DynamiteExplode(DclStreams& streams);

}  // namespace scx::testing

#endif
