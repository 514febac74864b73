/*
 * Converts lengths by multiplying in 64 bits, adding half the divisor and dividing. The plain
 * conversions finish in Truncated, the saturated ones in MulDivSaturate, and the two families
 * differ only when the quotient does not fit 32 bits.
 */
#include "core/values/Units.h"

#include <limits>

namespace scx {
namespace {

constexpr int64_t kHalfFixedInch = kFixedFineUnitsPerInch / 2;
constexpr int64_t kHalfInch = kFineUnitsPerInch / 2;

int32_t Truncated(int64_t dividend, int64_t divisor) {
  if (divisor == 0) return 0;
  // The cast does no range check; a quotient that may pass 32 bits needs the saturated form.
  return static_cast<int32_t>(dividend / divisor);
}

}  // namespace

// One million device units at resolution 1 give 7,200,000,000 fine units, which is held at
// 2,147,483,647.
int32_t MulDivSaturate(int64_t dividend, int64_t divisor) {
  if (divisor == 0) return 0;
  int64_t quotient = dividend / divisor;
  if (quotient > std::numeric_limits<int32_t>::max() || quotient < std::numeric_limits<int32_t>::min())
    return dividend < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(quotient);
}

int32_t DeviceToFixedUnits(int32_t count, int32_t resolution) {
  // The constant is int64_t, so count widens without a cast; kFineUnitsPerInch is 32-bit, and
  // DeviceToUnits has to cast.
  return Truncated(count * kFixedFineUnitsPerInch + resolution / 2, resolution);
}

int32_t FixedUnitsToDevice(int32_t value, int32_t resolution) {
  if (resolution == 0) return 0;
  return Truncated(static_cast<int64_t>(value) * resolution + kHalfFixedInch, kFixedFineUnitsPerInch);
}

int32_t UnitsToDevice(int32_t units, int32_t resolution) {
  // The divisor is a constant here, so Truncated's zero test would not see a zero resolution.
  if (resolution == 0) return 0;
  // 120 units at 96: 11520 + 3600 = 15120, and 15120 / 7200 gives 2 for an exact 1.6.
  return Truncated(static_cast<int64_t>(units) * resolution + kHalfInch, kFineUnitsPerInch);
}

int32_t DeviceToUnits(int32_t count, int32_t resolution) {
  return Truncated(static_cast<int64_t>(count) * kFineUnitsPerInch + resolution / 2, resolution);
}

int32_t DeviceToFixedUnitsSaturated(int32_t count, int32_t resolution) {
  return MulDivSaturate(count * kFixedFineUnitsPerInch + resolution / 2, resolution);
}

int32_t FixedUnitsToDeviceSaturated(int32_t value, int32_t resolution) {
  if (resolution == 0) return 0;
  return MulDivSaturate(static_cast<int64_t>(value) * resolution + kHalfFixedInch, kFixedFineUnitsPerInch);
}

int32_t UnitsToDeviceSaturated(int32_t units, int32_t resolution) {
  if (resolution == 0) return 0;
  return MulDivSaturate(static_cast<int64_t>(units) * resolution + kHalfInch, kFineUnitsPerInch);
}

int32_t DeviceToUnitsSaturated(int32_t count, int32_t resolution) {
  return MulDivSaturate(static_cast<int64_t>(count) * kFineUnitsPerInch + resolution / 2, resolution);
}

// No half is added here: 7 x 1 / 2 gives 3.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) { return Truncated(static_cast<int64_t>(a) * b, c); }

// Each element is read before its own slot is written, so destination may be the same array as
// source.
void DeviceToUnitsArray(int32_t resolution, int32_t* destination, const int32_t* source, size_t count) {
  for (size_t i = 0; i < count; ++i) destination[i] = DeviceToUnits(source[i], resolution);
}

void UnitsToDeviceArray(int32_t resolution, int32_t* destination, const int32_t* source, size_t count) {
  for (size_t i = 0; i < count; ++i) destination[i] = UnitsToDevice(source[i], resolution);
}

int32_t FixedToFraction16(int32_t value, int32_t factor) {
  // The mask drops the factor's whole part and sign: 0x18000 acts as 0x8000, one half, and 0x10000
  // gives 0.
  int64_t product = static_cast<int64_t>(value) * (static_cast<uint32_t>(factor) & 0xFFFFu);
  return static_cast<int32_t>(product >> 16);
}

}  // namespace scx
