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

  // Bits 6 to 8: the option choice, 1 when none is set.
  static constexpr uint16_t kOptionBits = 0x1C0;

  // The kind setters replace the six kind bits, keeping the option choice
  // and the higher bits, and answer the flags.
  uint16_t SetKind(uint16_t kind) {
    flags = static_cast<uint16_t>((flags & ~kKindBits) | (kind & kKindBits));
    return flags;
  }
  uint16_t SetAlways() { return SetKind(kAlways); }
  uint16_t SetEqual() { return SetKind(kEqual); }
  uint16_t SetEqual(uint16_t page) { return SetKindWithPage(kEqual, page); }
  uint16_t SetNotEqual() { return SetKind(kNotEqual); }
  uint16_t SetNotEqual(uint16_t page) { return SetKindWithPage(kNotEqual, page); }
  uint16_t SetAtLeast() { return SetKind(kAtLeast); }
  uint16_t SetAtLeast(uint16_t page) { return SetKindWithPage(kAtLeast, page); }
  uint16_t SetEven() { return SetKind(kEven); }
  uint16_t SetOdd() { return SetKind(kOdd); }
  bool Test(uint16_t page) const;
  bool Equals(const CUseWhen& other) const { return flags == other.flags && value == other.value; }

  // u16 flags, u16 page number, u16 0; the reader skips extension blocks.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

  // A new condition of a layout has no kind.
  uint16_t flags = 0;
  uint16_t value = 0;

 private:
  uint16_t SetKindWithPage(uint16_t kind, uint16_t page) {
    value = page;
    return SetKind(kind);
  }
};

}  // namespace scx

#endif
