// Conversions between device units and the engine's fine unit (7200 to the
// inch, 100 to the point), plain and in 16.16 fixed point. Products are taken
// in 64 bits and rounded by adding half the divisor before dividing. A zero
// resolution or divisor answers 0.
#ifndef SCX_CORE_VALUES_UNITS_H
#define SCX_CORE_VALUES_UNITS_H

#include <cstddef>
#include <cstdint>

namespace scx {

inline constexpr int32_t kFineUnitsPerInch = 7200;
inline constexpr int64_t kFixedFineUnitsPerInch = 471859200;  // 7200 x 65536

int32_t DeviceToFixedUnits(int32_t count, int32_t resolution);
int32_t FixedUnitsToDevice(int32_t value, int32_t resolution);
int32_t UnitsToDevice(int32_t units, int32_t resolution);
int32_t DeviceToUnits(int32_t count, int32_t resolution);

// The same, with a quotient beyond 32 bits held at 0x7FFFFFFF, or 0x80000000
// when the dividend is negative.
int32_t DeviceToFixedUnitsSaturated(int32_t count, int32_t resolution);
int32_t FixedUnitsToDeviceSaturated(int32_t value, int32_t resolution);
int32_t UnitsToDeviceSaturated(int32_t units, int32_t resolution);
int32_t DeviceToUnitsSaturated(int32_t count, int32_t resolution);
int32_t MulDivSaturate(int64_t dividend, int64_t divisor);

// a x b / c, truncated.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

void DeviceToUnitsArray(int32_t resolution, int32_t* destination, const int32_t* source, size_t count);
void UnitsToDeviceArray(int32_t resolution, int32_t* destination, const int32_t* source, size_t count);

// value x (the factor's low 16 bits) / 65536: the middle 32 bits of the
// 48-bit product.
int32_t FixedToFraction16(int32_t value, int32_t factor);

}  // namespace scx

#endif
