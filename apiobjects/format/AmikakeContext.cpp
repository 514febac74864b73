/*
 * Describes a text's shading to the shared value-object code through two properties. The kind can
 * be read and written, and passes through the same filter in both directions. The other is a
 * read-only flag with no override bit and no override reader, so it is worked out from the
 * resolved value alone.
 */
#include "apiobjects/format/AmikakeContext.h"

namespace scx {

namespace {

using Entry = CAmikakeFamily::Property;

constexpr uint16_t kTypeClear = 0x8AB1;
// The child over the fill, which the background objects serve.
constexpr uint16_t kChildFill = 81;

// Kinds 1 and 2 pass; anything else is no shading.
uint16_t ShadingKind(int32_t value) { return value == 1 || value == 2 ? static_cast<uint16_t>(value) : 0; }

// clang-format off
constexpr Entry kProperties[] = {
    {141, kValueShort, kAccessReadWrite, ValueRule::kField, CAmikakeOverride::kKind, kAskBoth, 0,
     [](const CAmikakeOverride& v) -> int32_t { return ShadingKind(v.kind); },
     [](const CAmikake& v) -> int32_t { return ShadingKind(v.kind); },
     [](CAmikakeOverride& v, const CAmikake&, int32_t value) {
       // A write of 3 stores 0 and still reports success, so a kind out of range turns the shading
       // off instead of failing the request.
       v.kind = ShadingKind(value);
       return true;
     }},
    {189, kTypeBoolean, kAccessRead, ValueRule::kResolvedOnly, 0, kAskNone, 0, nullptr,
     [](const CAmikake& v) -> int32_t { return v.HasShading() ? 1 : 0; }},
};

constexpr uint16_t kClassTable[] = {
    CAmikakeFamily::kApiType,
    CAmikakeFamily::kApiType, 0, 0,
    kChildFill, 0, 0,
    0};
// clang-format on
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CAmikakeFamily::kApiType, kTypeClear, false);
// Built from kProperties, so a property added there needs no second entry here.
constexpr auto kPropertyTable = MakeValuePropertyTable(CAmikakeFamily::kApiType, kProperties);

}  // namespace

std::span<const CAmikakeFamily::Property> CAmikakeFamily::Properties() { return kProperties; }
const uint16_t* CAmikakeFamily::ClassTable() { return kClassTable; }
const uint16_t* CAmikakeFamily::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CAmikakeFamily::PropertyTable() { return kPropertyTable.data(); }

}  // namespace scx
