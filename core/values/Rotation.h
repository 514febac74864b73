// Rotations by an angle in tenths of a degree. Sine and cosine are 16.16
// factors; zero, one and minus one are classes of their own, so that the
// right angles scale exactly.
#ifndef SCX_CORE_VALUES_ROTATION_H
#define SCX_CORE_VALUES_ROTATION_H

#include <cstdint>

namespace scx {

class CObjectStream;

class CRotationFactor {
 public:
  enum class Kind : uint8_t { kZero, kOne, kMinusOne, kPositive, kNegative };

  CRotationFactor() = default;

  // The value times the factor, for a 16.16 value.
  int32_t ScaleFixed(int32_t value) const;
  // The integer times the factor, rounded to an integer.
  int32_t ScaleInt(int16_t value) const;
  // The integer times the factor, as a 16.16 value.
  int32_t ScaleIntToFixed(int16_t value) const;
  void CopyTo(CRotationFactor& other) const { other = *this; }

  Kind GetKind() const { return kind_; }
  // The factor as a signed 16.16 value.
  int32_t GetValue() const;

 private:
  friend void SetRotationFactor(CRotationFactor& factor, double x);

  Kind kind_ = Kind::kZero;
  int32_t factor_ = 0;  // the magnitude for the negative class
};

// x x 65536, rounded half away from zero, picks the class.
void SetRotationFactor(CRotationFactor& factor, double x);

class CRotation {
 public:
  explicit CRotation(int32_t angle = 0);

  int32_t GetAngle() const { return angle_; }
  const CRotationFactor& GetSine() const { return sine_; }
  const CRotationFactor& GetCosine() const { return cosine_; }

  // The stored form is the angle as one 16-bit word, read back signed so
  // that negative angles survive.
  uint16_t StoredAngle() const { return static_cast<uint16_t>(angle_); }
  static CRotation FromStoredAngle(uint16_t word) { return CRotation(static_cast<int16_t>(word)); }
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

 private:
  int32_t angle_;
  CRotationFactor sine_;
  CRotationFactor cosine_;
};

}  // namespace scx

#endif
