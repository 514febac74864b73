/*
 * Supplies the table data behind the kinsoku API object: three flag properties and one number,
 * each described by a row for the shared value-context template. The primitive and property tables
 * are built at compile time, so the family's accessors only hand out static storage.
 */
#include "apiobjects/format/KinsokuContext.h"

namespace scx {

namespace {

using Entry = CKinsokuFamily::Property;
using O = CKinsokuOverride;
using P = CKinsoku;

constexpr uint16_t kTypeClear = 0x8631;

// Bit does two jobs: it fills the slot where the value's row has O::kValue, and it is the bit
// ReadFlag tests in the flags. One number must therefore fit both.
template <uint16_t Bit>
constexpr Entry Flag(uint16_t id) {
  return {id, kTypeBoolean, kAccessReadWrite, ValueRule::kFlag, Bit, kAskBoth, 0, nullptr, ReadFlag<&P::flags, Bit>};
}

// A value in effect of 0 reads as 1.
int32_t ReadResolvedValue(const P& value) { return value.value ? value.value : 1; }

// clang-format off
constexpr Entry kProperties[] = {
    Flag<0x1>(423),
    Flag<0x2>(116),
    Flag<0x4>(438),
    {113, kValueShort, kAccessReadWrite, ValueRule::kField, O::kValue, kAskBoth, 0,
     ReadField<&O::value>, ReadResolvedValue, WriteField<&O::value, P>},
};

constexpr uint16_t kClassTable[] = {CKinsokuFamily::kApiType, CKinsokuFamily::kApiType, 0, 0, 0};
// clang-format on
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CKinsokuFamily::kApiType, kTypeClear, false);
constexpr auto kPropertyTable = MakeValuePropertyTable(CKinsokuFamily::kApiType, kProperties);

}  // namespace

std::span<const CKinsokuFamily::Property> CKinsokuFamily::Properties() { return kProperties; }
const uint16_t* CKinsokuFamily::ClassTable() { return kClassTable; }
const uint16_t* CKinsokuFamily::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CKinsokuFamily::PropertyTable() { return kPropertyTable.data(); }

}  // namespace scx
