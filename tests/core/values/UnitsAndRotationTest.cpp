/*
 * Pins the integer results of the unit conversions and of the rotation factors. Units run at 7200
 * for each step of the resolution's measure, so a device count becomes count * 7200 / resolution,
 * and the fixed forms carry 16 fraction bits. Angles are tenths of a degree; a CRotation turns one
 * into a sine and a cosine factor, which then scale lengths.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/values/Rotation.h"
#include "core/values/Units.h"

namespace scx {
namespace {

TEST(UnitsTest, ConversionsRoundAtHalfTheDivisor) {
  EXPECT_EQ(DeviceToUnits(96, 96), 7200);
  EXPECT_EQ(UnitsToDevice(7200, 300), 300);
  // 7200 / 72 is 100 units, and 100 * 65536 = 6553600.
  EXPECT_EQ(DeviceToFixedUnits(1, 72), 6553600);
  EXPECT_EQ(FixedUnitsToDevice(6553600, 72), 1);
  // At resolution 1 a device step is 7200 units: 3599 lies below half and gives 0, 3600 is exactly
  // half and gives 1.
  EXPECT_EQ(UnitsToDevice(3599, 1), 0);
  EXPECT_EQ(UnitsToDevice(3600, 1), 1);
  // 21 / 2 is 10.5 and must give 10, so MulDiv drops the fraction where the conversions above
  // round.
  EXPECT_EQ(MulDiv(7, 3, 2), 10);
  int32_t source[] = {96, 48, 0};
  int32_t destination[3] = {};
  DeviceToUnitsArray(96, destination, source, 3);
  EXPECT_EQ(destination[0], 7200);
  EXPECT_EQ(destination[1], 3600);
  // Source and destination are the same array, so the conversion must work in place.
  UnitsToDeviceArray(96, destination, destination, 3);
  EXPECT_EQ(destination[0], 96);
  EXPECT_EQ(destination[1], 48);
}

TEST(UnitsTest, SaturatingFormsHoldAtTheLimits) {
  EXPECT_EQ(DeviceToFixedUnitsSaturated(100000000, 1), 0x7FFFFFFF);
  // Compared as unsigned bits, since the lowest 32-bit value is the expected limit.
  EXPECT_EQ(static_cast<uint32_t>(DeviceToFixedUnitsSaturated(-100000000, 1)), 0x80000000u);
  EXPECT_EQ(DeviceToUnitsSaturated(96, 96), 7200);
  EXPECT_EQ(UnitsToDeviceSaturated(0x7FFFFFFF, 72000), 0x7FFFFFFF);
}

TEST(UnitsTest, ZeroResolutionOrDivisorAnswersZero) {
  EXPECT_EQ(DeviceToUnits(96, 0), 0);
  EXPECT_EQ(DeviceToFixedUnits(1, 0), 0);
  EXPECT_EQ(DeviceToFixedUnitsSaturated(1, 0), 0);
  EXPECT_EQ(DeviceToUnitsSaturated(1, 0), 0);
  EXPECT_EQ(UnitsToDevice(7200, 0), 0);
  EXPECT_EQ(FixedUnitsToDevice(7200, 0), 0);
  EXPECT_EQ(MulDiv(5, 6, 0), 0);
}

// Angles wrap by full turns: -900 lands on 2700, and 4500 is 3600 + 900.
TEST(RotationTest, RightAnglesAreExactClasses) {
  using Kind = CRotationFactor::Kind;
  struct Case {
    int32_t angle;
    Kind sine;
    Kind cosine;
  } cases[] = {{0, Kind::kZero, Kind::kOne},         {900, Kind::kOne, Kind::kZero},
               {1800, Kind::kZero, Kind::kMinusOne}, {2700, Kind::kMinusOne, Kind::kZero},
               {-900, Kind::kMinusOne, Kind::kZero}, {4500, Kind::kOne, Kind::kZero}};
  for (const Case& c : cases) {
    CRotation rotation(c.angle);
    EXPECT_EQ(rotation.GetSine().GetKind(), c.sine) << c.angle;
    EXPECT_EQ(rotation.GetCosine().GetKind(), c.cosine) << c.angle;
  }
}

TEST(RotationTest, GeneralAnglesScale) {
  CRotation diagonal(450);
  // 65536 * 0.70711 is about 46340.95, rounded to 46341.
  EXPECT_EQ(diagonal.GetSine().GetValue(), 46341);
  EXPECT_EQ(diagonal.GetCosine().GetValue(), 46341);
  EXPECT_EQ(diagonal.GetSine().GetKind(), CRotationFactor::Kind::kPositive);
  EXPECT_EQ(diagonal.GetSine().ScaleInt(100), 71);
  EXPECT_EQ(diagonal.GetSine().ScaleIntToFixed(2), 92682);
  EXPECT_EQ(diagonal.GetSine().ScaleFixed(65536 * 100), 4634100);

  CRotation obtuse(1200);
  const CRotationFactor& cosine = obtuse.GetCosine();
  EXPECT_EQ(cosine.GetKind(), CRotationFactor::Kind::kNegative);
  EXPECT_EQ(cosine.GetValue(), -32768);
  EXPECT_EQ(cosine.ScaleInt(100), -50);
  EXPECT_EQ(cosine.ScaleInt(-100), 50);
  // 3 * -0.5 is -1.5, which rounds away from zero to -2.
  EXPECT_EQ(cosine.ScaleInt(3), -2);
  EXPECT_EQ(cosine.ScaleIntToFixed(2), -65536);
  EXPECT_EQ(cosine.ScaleFixed(65536 * 10), -65536 * 5);

  CRotationFactor copy;
  cosine.CopyTo(copy);
  EXPECT_EQ(copy.ScaleInt(100), -50);
}

TEST(RotationTest, NegativeAngleRereadsSigned) {
  CRotation down(-900);
  EXPECT_EQ(down.GetSine().ScaleInt(7), -7);
  EXPECT_EQ(down.GetCosine().ScaleInt(7), 0);
  // 65536 - 900 = 64636 = 0xFC7C. FromStoredAngle has to take the word as signed to get -900 back.
  EXPECT_EQ(down.StoredAngle(), 0xFC7C);
  CRotation reread = CRotation::FromStoredAngle(down.StoredAngle());
  EXPECT_EQ(reread.GetAngle(), -900);
  EXPECT_EQ(reread.GetSine().GetKind(), CRotationFactor::Kind::kMinusOne);
}

}  // namespace
}  // namespace scx
