// A use-when condition: on which pages a layout applies. Stored inline in
// the records of the layouts used on pages.
#ifndef SCX_LAYOUT_USEWHEN_H
#define SCX_LAYOUT_USEWHEN_H

#include <cstdint>

namespace scx {

class CObjectStream;

class CUseWhen {
 public:
  static constexpr uint16_t kAlways = 0x01;
  static constexpr uint16_t kEven = 0x02;
  static constexpr uint16_t kOdd = 0x04;
  static constexpr uint16_t kEqual = 0x08;
  static constexpr uint16_t kNotEqual = 0x10;
  static constexpr uint16_t kAtLeast = 0x20;
  static constexpr uint16_t kKindBits = 0x3F;

  // The kind setters replace the six kind bits and keep the rest.
  uint16_t SetKind(uint16_t kind) {
    flags = static_cast<uint16_t>((flags & ~kKindBits) | (kind & kKindBits));
    return flags;
  }
  bool Test(uint16_t page) const;
  bool Equals(const CUseWhen& other) const { return flags == other.flags && value == other.value; }

  // u16 flags, u16 page number, u16 0; the reader skips extension blocks.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

  // A new condition of a layout has no kind.
  uint16_t flags = 0;
  uint16_t value = 0;
};

}  // namespace scx

#endif
