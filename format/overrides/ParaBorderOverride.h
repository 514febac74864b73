// The border of a paragraph: a line set, a shadow, the spacing between the
// lines and the text, and five values of the layout side, as an override
// value and its plain twin.
#ifndef SCX_FORMAT_PARABORDEROVERRIDE_H
#define SCX_FORMAT_PARABORDEROVERRIDE_H

#include <cstddef>
#include <cstdint>

#include "core/object/OverrideMask.h"
#include "core/values/BorderSides.h"
#include "core/values/ShadowValue.h"
#include "layout/FourSides.h"

namespace scx {

class CObjectStream;
class CParaBorderOverride;

class CParaBorder {
 public:
  static constexpr int kValueCount = 5;

  CParaBorder() { Init(); }
  void Init();
  void Clear();
  void SetFromOverride(const CParaBorderOverride& value);
  // A side carries a line, or the shadow is offset.
  bool HasBorder() const;

  CBorderSides lines;
  CShadowValue shadow;
  CFourSides spacing;
  int32_t values[kValueCount];
};

class CParaBorderOverride {
 public:
  static constexpr int kValueCount = CParaBorder::kValueCount;
  static constexpr uint16_t kLines = 0x1;
  static constexpr uint16_t kShadow = 0x2;
  static constexpr uint16_t kSpacing = 0x4;
  // Values 1 to 5 are bits 3 to 7.
  static constexpr uint16_t ValueBit(int index) { return static_cast<uint16_t>(0x8 << index); }
  static constexpr uint16_t kFields = 0xFF;
  // The first three values are stored in 16 bits.
  static constexpr int kNarrowValues = 3;

  CParaBorderOverride() { Init(); }
  void Init();
  // Masks cleared; no line on any side; values 0.
  void ClearAll();
  void SetLines(const CBorderSides& value);
  void SetShadow(const CShadowValue& value);
  void SetSpacing(const CFourSides& value);
  void SetValue(int index, int32_t value);

  void ApplyTo(CParaBorder& plain) const;
  void MergeInto(CParaBorderOverride& target) const;
  void DropEqual(const CParaBorderOverride& base);
  bool Equals(const CParaBorderOverride& other) const;

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t GetStoredSize(uint16_t format) const;

  COverrideMask mask;
  CBorderSides lines;
  CShadowValue shadow;
  CFourSides spacing;
  int32_t values[kValueCount];
};

}  // namespace scx

#endif
