/*
 * Ties the text attributes to the shared value context by data alone. One list of entries links
 * each property id to its override bit, its readers and its writer, and the descriptor tables are
 * built from that list at compile time. There are two sets, one headed 461 and one headed 463, so
 * an entry added to the list reaches both. The object itself adds only the step from a found
 * override to resolved attributes, and the answer to either type number.
 */
#include "apiobjects/format/TextAttributeContext.h"

namespace scx {

namespace {

using Entry = CTextAttributeFamily::Property;
using O = CTextAttributeOverride;
using P = CTextAttributes;

constexpr uint16_t kTypeClear = 0x80A1;

// A flag: its override bit, and the resolved word's bit (packed without
// the gap of the value's bit).
template <uint16_t Bit, uint16_t Resolved>
constexpr Entry Flag(uint16_t id) {
  // Both bits are needed because they part after 0x8: id 501 is 0x20 in the override but 0x10 in
  // the resolved word. Reading 0x20 there would answer with the flag of 502.
  return {
      id, kTypeBoolean, kAccessReadWrite, ValueRule::kFlag, Bit, kAskBoth, 0, nullptr, ReadFlag<&P::flags, Resolved>};
}

// clang-format off
constexpr Entry kProperties[] = {
    Flag<0x1, 0x1>(444),
    Flag<0x2, 0x2>(131),
    Flag<0x4, 0x4>(129),
    Flag<0x8, 0x8>(470),
    {113, kValueShort, kAccessReadWrite, ValueRule::kField, O::kNumber, kAskBoth, 0,
     ReadField<&O::number>, ReadField<&P::number>, WriteField<&O::number, P>},
    Flag<0x20, 0x10>(501),
    Flag<0x40, 0x20>(502),
    Flag<0x80, 0x40>(94),
    Flag<0x100, 0x80>(238),
    Flag<0x200, 0x100>(287),
    {161, kTypeMeasure, kAccessReadWrite, ValueRule::kField, O::kLength, kAskBoth, 0,
     ReadField<&O::length>, ReadField<&P::length>, WriteField<&O::length, P>},
};

constexpr uint16_t kBaseClassTable[] = {
    CTextAttributeFamily::kApiType,
    CTextAttributeFamily::kApiType, 0, 0,
    0};
// Unlike the base table, this one also lists 461, in step with CreateChild, which accepts both
// numbers.
constexpr uint16_t kClassTable[] = {
    CTextAttributeContext::kApiType,
    CTextAttributeContext::kApiType, 0, 0,
    CTextAttributeFamily::kApiType, 0, 0,
    0};
// clang-format on
constexpr auto kBasePrimitiveTable = MakeValuePrimitiveTable(CTextAttributeFamily::kApiType, kTypeClear, true);
constexpr auto kBasePropertyTable = MakeValuePropertyTable(CTextAttributeFamily::kApiType, kProperties);
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CTextAttributeContext::kApiType, kTypeClear, true);
constexpr auto kPropertyTable = MakeValuePropertyTable(CTextAttributeContext::kApiType, kProperties);

// Starts from default-constructed attributes, so the result depends on nothing but the override
// given.
CTextAttributes ResolvedFrom(const CTextAttributeOverride& value) {
  CTextAttributes plain;
  value.GetValues(plain);
  return plain;
}

}  // namespace

std::span<const CTextAttributeFamily::Property> CTextAttributeFamily::Properties() { return kProperties; }
const uint16_t* CTextAttributeFamily::ClassTable() { return kBaseClassTable; }
const uint16_t* CTextAttributeFamily::PrimitiveTable() { return kBasePrimitiveTable.data(); }
const uint16_t* CTextAttributeFamily::PropertyTable() { return kBasePropertyTable.data(); }

CTextAttributeBaseContext::CTextAttributeBaseContext(const CTextAttributeOverride& found)
    : CValueContext(ResolvedFrom(found), &found) {}

void CTextAttributeContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CTextAttributeContext", buffer, size);
}

const uint16_t* CTextAttributeContext::ClassTable() { return kClassTable; }
const uint16_t* CTextAttributeContext::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CTextAttributeContext::PropertyTable() { return kPropertyTable.data(); }

// Selecting 463 or 461 stays on this same object, so edits made under either number gather in one
// place. Any other type has no child here.
CContext* CTextAttributeContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType || childType == CTextAttributeFamily::kApiType ? this : nullptr;
}

}  // namespace scx
