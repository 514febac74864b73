/*
 * Describes a paragraph's alignment to the shared value-object code as one table of three
 * properties: a kind, a length and a number. Each entry ties an API id to its override bit, to
 * readers for the override and the resolved value, and to a writer for the override. The property
 * descriptor table is built from that same table, so ids and types are stated once.
 */
#include "apiobjects/format/AlignmentContext.h"

namespace scx {

namespace {

using Entry = CAlignmentFamily::Property;

constexpr uint16_t kTypeKind = 0x8041;
constexpr uint16_t kTypeClear = 0x8031;

// clang-format off
constexpr Entry kProperties[] = {
    {146, kTypeKind, kAccessReadWrite, ValueRule::kField, CAlignmentOverride::kKind, kAskIsOverridden, 0,
     [](const CAlignmentOverride& v) -> int32_t { return AlignmentToApi(v.kind); },
     [](const CAlignment& v) -> int32_t { return AlignmentToApi(v.kind); },
     [](CAlignmentOverride& v, const CAlignment&, int32_t value) {
       // Must stay the inverse of the AlignmentToApi calls in the two readers above. The cast
       // keeps the low 16 bits, so 65537 arrives as 1.
       v.kind = AlignmentFromApi(static_cast<uint16_t>(value));
       return true;
     }},
    {103, kTypeMeasure, kAccessReadWrite, ValueRule::kField, CAlignmentOverride::kLength, kAskIsOverridden, 0,
     ReadField<&CAlignmentOverride::length>, ReadField<&CAlignment::length>,
     WriteField<&CAlignmentOverride::length, CAlignment>},
    {39, kValueShort, kAccessReadWrite, ValueRule::kField, CAlignmentOverride::kNumber, kAskIsOverridden, 0,
     ReadField<&CAlignmentOverride::number>, ReadField<&CAlignment::number>,
     WriteField<&CAlignmentOverride::number, CAlignment>},
};

constexpr uint16_t kClassTable[] = {CAlignmentFamily::kApiType, CAlignmentFamily::kApiType, 0, 0, 0};
// clang-format on
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CAlignmentFamily::kApiType, kTypeClear, false);
constexpr auto kPropertyTable = MakeValuePropertyTable(CAlignmentFamily::kApiType, kProperties);

}  // namespace

std::span<const CAlignmentFamily::Property> CAlignmentFamily::Properties() { return kProperties; }
const uint16_t* CAlignmentFamily::ClassTable() { return kClassTable; }
const uint16_t* CAlignmentFamily::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CAlignmentFamily::PropertyTable() { return kPropertyTable.data(); }

}  // namespace scx
