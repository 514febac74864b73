// The four-sided border value: per side a colour, a line style and a width,
// which sides are present, and which sides the value sets when it is applied
// to another. Side bits: 1 left, 2 right, 4 top, 8 bottom. Widths are 16.16
// points.
#ifndef SCX_CORE_VALUES_BORDERSIDES_H
#define SCX_CORE_VALUES_BORDERSIDES_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/values/Color.h"

namespace scx {

class CObjectStream;

inline constexpr uint16_t kSideLeft = 1;
inline constexpr uint16_t kSideRight = 2;
inline constexpr uint16_t kSideTop = 4;
inline constexpr uint16_t kSideBottom = 8;
inline constexpr uint16_t kAllSides = 15;

inline constexpr uint16_t kFirstBorderLineStyle = 20;
inline constexpr uint16_t kLastBorderLineStyle = 50;

// The mask limited to the four side bits.
uint16_t NormalizeSideMask(uint16_t mask);
// The code when it lies in 20 to 50, else 0; the narrow form refuses 36 and 37.
uint16_t CheckBorderLineStyle(uint16_t code);
uint16_t CheckBorderLineStyleNarrow(uint16_t code);
// The width a line style draws with whatever width is asked, 0 for none.
int32_t FixedLineStyleWidth(uint16_t style);
// The line style's weight in points.
int32_t LineStyleWeight(uint16_t style);
// Empties the process-wide line-style definitions (at terminate). None are
// kept in this system, so styled widths fall back to 0.
void FreeLineStyleDefinitions();

class CBorderSides {
 public:
  // Widths left, top, right, bottom, as four-side records keep them.
  using FourSides = std::array<int32_t, 4>;

  // All sides absent, with the absent-side colour.
  CBorderSides();

  uint16_t GetPresenceMask() const { return presence_; }
  void SetPresenceMask(uint16_t mask) { presence_ = NormalizeSideMask(mask); }
  uint16_t GetSetMask() const { return setMask_; }
  void SetSetMask(uint16_t mask) { setMask_ = mask; }
  int32_t GetCommonWidth() const { return commonWidth_; }
  void SetCommonWidth(int32_t width) { commonWidth_ = width; }

  uint16_t GetStyle(uint16_t side) const;
  // The left colour for any value but a single other side.
  const CColor& GetColor(uint16_t side) const;
  // Sides with a fixed-width style take that width too.
  void SetStyle(uint16_t style, uint16_t mask);
  // Only sides whose style has no fixed width.
  void SetWidth(int32_t width, uint16_t mask);
  void SetColor(const CColor& color, uint16_t mask);
  // The side's width plus the common width.
  int32_t GetWidth(uint16_t side) const;
  int32_t GetStyledWidth(uint16_t side) const;
  // 0 for an absent side.
  int32_t GetEffectiveWidth(uint16_t side) const;
  // The width of each present side into its place; absent sides are left.
  void GetWidths(FourSides& widths) const;
  // Absent-side colour, style 0, width 0; the presence mask stays.
  void ClearSides(uint16_t mask);
  void CopySide(const CBorderSides& other, uint16_t mask, uint16_t otherSide);
  bool SideEquals(uint16_t side, const CBorderSides& other, uint16_t otherSide) const;
  bool Equals(const CBorderSides& other) const;
  // Applies the sides this value sets to the target.
  void CopySetSidesTo(CBorderSides& target) const;

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t StoredSize(uint16_t format) const;

 private:
  // Index of a single side bit: left 0, right 1, top 2, bottom 3; other
  // values index the left side.
  static size_t Index(uint16_t side);
  bool Present(size_t index) const { return presence_ & (1u << index); }

  std::array<CColor, 4> colors_;
  uint16_t presence_ = 0;
  uint16_t setMask_ = 0;
  std::array<uint16_t, 4> styles_{};
  int32_t commonWidth_ = 0;
  std::array<int32_t, 4> widths_{};
};

}  // namespace scx

#endif
