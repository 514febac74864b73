// Implode and explode in the compression library's stream format: a two-byte
// header, then literals and copies with fixed Huffman codes, then an end code.
// The codec keeps all its state in a work area that the caller provides, and
// moves data only through the caller's read and write callbacks.
#ifndef SCX_PLATFORM_DCL_H
#define SCX_PLATFORM_DCL_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace scx::platform {

// Work areas for one call of Implode and of Explode.
inline constexpr size_t kImplodeWorkSize = 36312;
inline constexpr size_t kExplodeWorkSize = 12596;

// How literals are sent: as plain bytes (type 0, for arbitrary data) or with
// the fixed literal code (type 1, meant for text).
enum class DclLiterals : uint8_t { kBinary = 0, kAscii = 1 };

// Dictionary sizes the format knows; copies reach back at most this far.
inline constexpr size_t kDclDictionary1K = 1024;
inline constexpr size_t kDclDictionary2K = 2048;
inline constexpr size_t kDclDictionary4K = 4096;

enum class DclResult : int {
  kOk = 0,
  kBadParameter,     // work area too small, or a type or dictionary size the format lacks
  kBadStream,        // bad header, or a copy reaching before the start of the output
  kTruncatedStream,  // the input ended before the end code
  kOutputLimit,      // the output would pass the caller's limit
  kReadFailed,       // the read callback answered more than it was asked for
  kWriteFailed,      // the write callback refused the output
};

// Fills up to `size` bytes at `buffer` from the source and answers how many it
// filled: 0 at the end of the source or on a read error.
using DclReadFn = size_t (*)(uint8_t* buffer, size_t size, void* context);
// Takes `size` bytes of output; answers false when they cannot be written.
using DclWriteFn = bool (*)(const uint8_t* data, size_t size, void* context);

inline constexpr uint64_t kDclNoOutputLimit = std::numeric_limits<uint64_t>::max();

// Compresses everything `read` delivers into one stream given to `write`.
// `work` must hold at least kImplodeWorkSize bytes.
DclResult Implode(DclReadFn read, DclWriteFn write, void* context, std::span<uint8_t> work, DclLiterals literals,
                  size_t dictionarySize);

// Expands one stream from `read` into `write`, in any literal mode and
// dictionary size. Fails rather than write more than `outputLimit` bytes.
// `work` must hold at least kExplodeWorkSize bytes.
DclResult Explode(DclReadFn read, DclWriteFn write, void* context, std::span<uint8_t> work,
                  uint64_t outputLimit = kDclNoOutputLimit);

}  // namespace scx::platform

#endif
