// Little-endian fixed-width encodings, and a reader over a byte range that
// checks every length against what is left. Stored formats use these only.
#ifndef SCX_CORE_CONTAINERS_BYTECODING_H
#define SCX_CORE_CONTAINERS_BYTECODING_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace scx {

inline void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// The low byte goes first: 0x1234 is stored as 34 12.
inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The Encode functions overwrite bytes in place, so the caller must provide the room; the Put
// functions grow the vector instead.
inline void EncodeU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void EncodeU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t DecodeU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
inline uint32_t DecodeU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t DecodeU64(const uint8_t* p) {
  return static_cast<uint64_t>(DecodeU32(p)) | (static_cast<uint64_t>(DecodeU32(p + 4)) << 32);
}

// Reads fixed-width fields from a byte range. A read past the end fails,
// leaves the output untouched and marks the reader bad; later reads fail too.
class ByteReader {
 public:
  // A default reader covers no bytes: it is good and at its end, and the first read of a nonzero
  // length fails.
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Ok() const { return ok_; }
  size_t Position() const { return pos_; }
  // A bad reader reports nothing left, so AtEnd() is also true after a failed read; Ok() tells the
  // two cases apart.
  size_t Remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }
  bool AtEnd() const { return Remaining() == 0; }

  bool ReadU8(uint8_t& v) {
    return Take(1, [&](const uint8_t* p) { v = p[0]; });
  }
  bool ReadU16(uint16_t& v) {
    return Take(2, [&](const uint8_t* p) { v = DecodeU16(p); });
  }
  bool ReadU32(uint32_t& v) {
    return Take(4, [&](const uint8_t* p) { v = DecodeU32(p); });
  }
  bool ReadU64(uint64_t& v) {
    return Take(8, [&](const uint8_t* p) { v = DecodeU64(p); });
  }
  bool ReadI16(int16_t& v) {
    // Reading into a local first keeps v untouched when the read fails.
    uint16_t u = 0;
    if (!ReadU16(u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool ReadI32(int32_t& v) {
    uint32_t u = 0;
    if (!ReadU32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool ReadBytes(void* out, size_t n) {
    return Take(n, [&](const uint8_t* p) {
      // For n = 0 the copy is skipped, since either pointer may then be null.
      if (n) std::memcpy(out, p, n);
    });
  }
  // A view of the next n bytes, consumed.
  bool ReadSpan(size_t n, std::span<const uint8_t>& out) {
    // The view points into the reader's range, so it is valid only as long as those bytes are.
    return Take(n, [&](const uint8_t* p) { out = std::span<const uint8_t>(p, n); });
  }
  bool Skip(size_t n) {
    return Take(n, [](const uint8_t*) {});
  }

 private:
  // Every read and skip passes through here. The callback runs only once n bytes are known to be
  // there, which is why it can decode without checks.
  template <typename F>
  bool Take(size_t n, F&& f) {
    // Comparing n with what is left avoids the sum pos_ + n, which could wrap for a huge stored
    // length. With 10 bytes and position 8, n = 2 passes and n = 3 fails.
    if (!ok_ || n > bytes_.size() - pos_) {
      ok_ = false;
      return false;
    }
    f(bytes_.data() + pos_);
    pos_ += n;
    return true;
  }

  // The bytes are not owned; the caller keeps them alive while reading.
  std::span<const uint8_t> bytes_;
  // Never exceeds the range's size, so the subtractions from it cannot wrap.
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace scx

#endif
