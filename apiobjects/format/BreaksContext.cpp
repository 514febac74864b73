/*
 * Describes a paragraph's breaks to the shared value-object code as eight flags and a name. The
 * flags need no writer of their own, since their rule and bit say what to change; the name brings
 * text readers and a text writer instead. Both descriptor tables come from the shared builders.
 */
#include "apiobjects/format/BreaksContext.h"

namespace scx {

namespace {

using Entry = CBreaksFamily::Property;
using O = CBreaksOverride;
using P = CBreaks;

constexpr uint16_t kTypeClear = 0x80E1;

// Bit is at once the override's mask bit and the flag tested in the resolved value, so both must
// keep the same layout. Ids don't follow bit order: 247 is 0x20 and 246 is 0x40.
template <uint16_t Bit>
constexpr Entry Flag(uint16_t id) {
  return {id, kTypeBoolean, kAccessReadWrite, ValueRule::kTriFlag, Bit, kAskBoth, 0, nullptr, ReadFlag<&P::flags, Bit>};
}

// Shown inverted: 1 while the bit is clear.
constexpr uint16_t kInvertedBit = 0x4;
// Flags of 0x5 give 0 and flags of 0x1 give 1. The entry's inverted rule has to stay paired with
// this reader.
int32_t ReadInverted(const CBreaks& value) { return (value.flags & kInvertedBit) == 0 ? 1 : 0; }

// clang-format off
constexpr Entry kProperties[] = {
    Flag<0x1>(241),
    Flag<0x2>(242),
    {243, kTypeBoolean, kAccessReadWrite, ValueRule::kTriFlagInverted, kInvertedBit, kAskBoth, 0, nullptr,
     ReadInverted},
    Flag<0x8>(244),
    Flag<0x10>(245),
    Flag<0x20>(247),
    Flag<0x40>(246),
    Flag<0x80>(249),
    {240, kTypeText, kAccessReadWrite, ValueRule::kText, O::kName, kAskBoth, 0, nullptr, nullptr, nullptr,
     [](const O& v, std::string& out) { v.GetNameText(out); },
     [](const P& v, std::string& out) { v.GetNameText(out); },
     [](O& v, const char* text) { v.SetName(text); }},
};

constexpr uint16_t kClassTable[] = {CBreaksFamily::kApiType, CBreaksFamily::kApiType, 0, 0, 0};
// clang-format on
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CBreaksFamily::kApiType, kTypeClear, false);
constexpr auto kPropertyTable = MakeValuePropertyTable(CBreaksFamily::kApiType, kProperties);

}  // namespace

std::span<const CBreaksFamily::Property> CBreaksFamily::Properties() { return kProperties; }
const uint16_t* CBreaksFamily::ClassTable() { return kClassTable; }
const uint16_t* CBreaksFamily::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CBreaksFamily::PropertyTable() { return kPropertyTable.data(); }

}  // namespace scx
