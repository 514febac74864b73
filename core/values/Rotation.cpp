/*
 * Holds the sine and cosine of an angle in tenths of a degree and multiplies lengths by them. Each
 * factor has a class: 0, 1 and -1 scale without rounding, and other factors keep a positive
 * magnitude with 16 fraction bits while the class carries the sign. SetRotationFactor picks class
 * and magnitude together, and the scaling methods depend on the two agreeing.
 */
#include "core/values/Rotation.h"

#include <cmath>
#include <numbers>

#include "core/object/ObjectStream.h"
#include "core/values/Units.h"

namespace scx {
namespace {

constexpr int32_t kFixedOne = 65536;
constexpr int64_t kHalf = 0x8000;

}  // namespace

int32_t CRotationFactor::GetValue() const {
  switch (kind_) {
    case Kind::kZero:
      return 0;
    case Kind::kOne:
      return kFixedOne;
    case Kind::kMinusOne:
      return -kFixedOne;
    case Kind::kPositive:
      return factor_;
    case Kind::kNegative:
      return -factor_;
  }
  return 0;
}

int32_t CRotationFactor::ScaleFixed(int32_t value) const {
  switch (kind_) {
    case Kind::kZero:
      return 0;
    case Kind::kOne:
      return value;
    case Kind::kMinusOne:
      // Negated in 64 bits, because the negative of the lowest 32-bit value does not fit in 32.
      return static_cast<int32_t>(-static_cast<int64_t>(value));
    case Kind::kPositive:
      return FixedToFraction16(value, factor_);
    case Kind::kNegative:
      return -FixedToFraction16(value, factor_);
  }
  return 0;
}

int32_t CRotationFactor::ScaleInt(int16_t value) const {
  int64_t product = static_cast<int64_t>(factor_) * value;
  switch (kind_) {
    case Kind::kZero:
      return 0;
    case Kind::kOne:
      return value;
    case Kind::kMinusOne:
      return -value;
    case Kind::kPositive:
      // Adding a half before the shift rounds to nearest, with halves going up: 0.5 times 5 is
      // 163840, plus 32768 is 196608, which shifts to 3, while -5 gives -2.
      return static_cast<int32_t>((product + kHalf) >> 16);
    // Rounds the magnitude as the positive class does, so -0.5 x 100 is -50.
    case Kind::kNegative:
      return static_cast<int32_t>(-((product + kHalf) >> 16));
  }
  return 0;
}

// An integer times a factor with 16 fraction bits is already fixed point, so no shift is needed:
// 32768 * 3 = 98304, which is 1.5.
int32_t CRotationFactor::ScaleIntToFixed(int16_t value) const {
  int64_t product = static_cast<int64_t>(factor_) * value;
  switch (kind_) {
    case Kind::kZero:
      return 0;
    case Kind::kOne:
      return value * kFixedOne;
    case Kind::kMinusOne:
      return value * -kFixedOne;
    case Kind::kPositive:
      return static_cast<int32_t>(product);
    case Kind::kNegative:
      return static_cast<int32_t>(-product);
  }
  return 0;
}

void SetRotationFactor(CRotationFactor& factor, double x) {
  double scaled = std::round(x * kFixedOne);
  // The limits are symmetric so that the magnitude -c below still fits in 32 bits. Infinities and
  // NaN become 0.
  int64_t c =
      std::isfinite(scaled) ? static_cast<int64_t>(std::fmax(std::fmin(scaled, 2147483647.0), -2147483647.0)) : 0;
  factor.factor_ = 0;
  // The class is chosen from the rounded value, so a cosine that misses 0 by a tiny floating-point
  // error still counts as zero.
  if (c == 0) {
    factor.kind_ = CRotationFactor::Kind::kZero;
  } else if (c == kFixedOne) {
    factor.kind_ = CRotationFactor::Kind::kOne;
  } else if (c == -kFixedOne) {
    factor.kind_ = CRotationFactor::Kind::kMinusOne;
  } else if (c > 0) {
    factor.kind_ = CRotationFactor::Kind::kPositive;
    factor.factor_ = static_cast<int32_t>(c);
  } else {
    factor.kind_ = CRotationFactor::Kind::kNegative;
    factor.factor_ = static_cast<int32_t>(-c);
  }
}

CRotation::CRotation(int32_t angle) : angle_(angle) {
  // The quarter turns get exact factors without calling sin or cos. The angle is not reduced
  // first, so 3600 or -900 takes the default branch, where rounding to 1/65536 absorbs the error.
  switch (angle) {
    case 0:
      SetRotationFactor(sine_, 0);
      SetRotationFactor(cosine_, 1);
      break;
    case 900:
      SetRotationFactor(sine_, 1);
      SetRotationFactor(cosine_, 0);
      break;
    case 1800:
      SetRotationFactor(sine_, 0);
      SetRotationFactor(cosine_, -1);
      break;
    case 2700:
      SetRotationFactor(sine_, -1);
      SetRotationFactor(cosine_, 0);
      break;
    default: {
      double radians = angle * std::numbers::pi / 1800.0;
      SetRotationFactor(sine_, std::sin(radians));
      SetRotationFactor(cosine_, std::cos(radians));
    }
  }
}

void CRotation::Write(CObjectStream& stream) const { stream.WriteU16(StoredAngle()); }

bool CRotation::Read(CObjectStream& stream) {
  uint16_t word = 0;
  if (!stream.ReadU16(word)) return false;
  *this = FromStoredAngle(word);
  return true;
}

}  // namespace scx
