/*
 * Describes a paragraph's numbering to the generic value object as data, with no request handling
 * of its own. Each property row names the override bit it belongs to and the functions that read
 * and write it; the two flags have a reader for the resolved value but neither a reader for the
 * override nor a writer.
 */
#include "apiobjects/format/NumberingContext.h"

namespace scx {

namespace {

using Entry = CNumberingFamily::Property;
using O = CNumberingOverride;
using P = CNumbering;

constexpr uint16_t kTypeFlag576 = 0x81E1;
constexpr uint16_t kTypeClear = 0x8881;

// clang-format off
constexpr Entry kProperties[] = {
    {113, kValueShort, kAccessReadWrite, ValueRule::kField, O::kLevel, kAskBoth, 0,
     ReadField<&O::level>, ReadField<&P::level>, WriteField<&O::level, P>},
    {103, kValueShort, kAccessReadWrite, ValueRule::kField, O::kSchemeLevel, kAskBoth, 0,
     ReadField<&O::schemeLevel>, ReadField<&P::schemeLevel>, WriteField<&O::schemeLevel, P>},
    {97, kValueShort, kAccessReadWrite, ValueRule::kFlag, O::kFirstNumbering, kAskBoth, 0, nullptr,
     ReadFlag<&P::flags, P::kFirstNumbering>},
    {576, kTypeFlag576, kAccessReadWrite, ValueRule::kFlag, O::kAutomaticLevel, kAskBoth, 0, nullptr,
     ReadFlag<&P::flags, P::kAutomaticLevel>},
};

constexpr uint16_t kClassTable[] = {CNumberingFamily::kApiType, CNumberingFamily::kApiType, 0, 0, 0};
// clang-format on
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CNumberingFamily::kApiType, kTypeClear, false);
// Made from the same rows that Properties() returns, so a property added or retyped there changes
// here too and the two cannot drift apart.
constexpr auto kPropertyTable = MakeValuePropertyTable(CNumberingFamily::kApiType, kProperties);

}  // namespace

std::span<const CNumberingFamily::Property> CNumberingFamily::Properties() { return kProperties; }
const uint16_t* CNumberingFamily::ClassTable() { return kClassTable; }
const uint16_t* CNumberingFamily::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CNumberingFamily::PropertyTable() { return kPropertyTable.data(); }

}  // namespace scx
