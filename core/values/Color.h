// The colour value records embed: three 16-bit components and a kind. Kinds
// 1 to 8 name a colour whose components are implied; 98 to 100 are marks
// that are never expanded (99: an absent border side, 100: a shadow without
// a colour of its own).
#ifndef SCX_CORE_VALUES_COLOR_H
#define SCX_CORE_VALUES_COLOR_H

#include <cstddef>
#include <cstdint>

namespace scx {

class CObjectStream;

class CColor {
 public:
  static constexpr uint16_t kExplicit = 0;
  static constexpr uint16_t kBlack = 1;
  static constexpr uint16_t kWhite = 2;
  static constexpr uint16_t kGrey = 3;
  static constexpr uint16_t kLightGrey = 4;
  static constexpr uint16_t kDarkGrey = 5;
  static constexpr uint16_t kRed = 6;
  static constexpr uint16_t kGreen = 7;
  static constexpr uint16_t kBlue = 8;
  static constexpr uint16_t kRedGreenOnly = 98;
  static constexpr uint16_t kAbsentSide = 99;
  static constexpr uint16_t kShadowDefault = 100;
  static constexpr size_t kStoredSize = 8;

  CColor() = default;
  CColor(uint16_t red, uint16_t green, uint16_t blue, uint16_t kind = kExplicit)
      : red_(red), green_(green), blue_(blue), kind_(kind) {}

  // The kind is the argument's low byte; the components become 0.
  void Init(uint16_t kind);
  uint16_t GetRed() const { return red_; }
  uint16_t GetGreen() const { return green_; }
  uint16_t GetBlue() const { return blue_; }
  uint16_t GetKind() const { return kind_; }
  void SetKind(uint16_t kind) { kind_ = kind; }

  // Kinds 1 to 8 become their components with kind 0.
  void ExpandKind();
  bool Equals(const CColor& other) const;
  // Red in the low byte, from the components' high bytes.
  uint32_t ToColorRef() const;

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

 private:
  uint16_t red_ = 0;
  uint16_t green_ = 0;
  uint16_t blue_ = 0;
  uint16_t kind_ = 0;
};

}  // namespace scx

#endif
