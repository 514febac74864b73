/*
 * Describes a paragraph's spacing to the shared value object as a table of properties. The
 * templates turn an item index and a pair of member pointers into plain functions that read the
 * edits, read the value in effect and write the edits. A table entry carries these functions with
 * its mask bit and mask slot.
 */
#include "apiobjects/format/SpacingContext.h"

namespace scx {

namespace {

using Entry = CSpacingFamily::Property;
using O = CSpacingOverride;
using P = CSpacing;
using ItemO = CSpacingItemOverride;
using ItemP = CSpacingItem;

constexpr uint16_t kTypeKind = 0x8C01;
constexpr uint16_t kTypeClear = 0x8BF1;

// One field of item I, in the edits and in effect.
template <int I, auto OField, auto PField>
int32_t ReadItem(const O& value) {
  return static_cast<int32_t>(value.items[I].*OField);
}
// The readers and the writer take both member pointers though each uses one, so that Item can name
// all three with the same arguments.
template <int I, auto OField, auto PField>
int32_t ReadResolvedItem(const P& value) {
  return static_cast<int32_t>(value.items[I].*PField);
}
template <int I, auto OField, auto PField>
bool WriteItem(O& value, const P&, int32_t v) {
  // The cast goes to the type of the member itself, so one template serves the kind, the amount
  // and the factor.
  value.items[I].*OField = static_cast<typename CMemberOf<decltype(OField)>::Field>(v);
  return true;
}

template <int I, auto OField, auto PField>
constexpr Entry Item(uint16_t id, uint16_t type, uint16_t bit) {
  return {id,
          type,
          kAccessReadWrite,
          ValueRule::kField,
          bit,
          kAskBoth,
          static_cast<uint8_t>(I + 1),
          ReadItem<I, OField, PField>,
          ReadResolvedItem<I, OField, PField>,
          WriteItem<I, OField, PField>};
}

template <int I>
constexpr Entry Kind(uint16_t id) {
  return Item<I, &ItemO::kind, &ItemP::kind>(id, kTypeKind, ItemO::kKind);
}
template <int I>
constexpr Entry Amount(uint16_t id) {
  return Item<I, &ItemO::amount, &ItemP::amount>(id, kTypeMeasure, ItemO::kAmount);
}
template <int I>
constexpr Entry Factor(uint16_t id) {
  return Item<I, &ItemO::factor, &ItemP::factor>(id, kTypeMeasure, ItemO::kFactor);
}

// clang-format off
constexpr Entry kProperties[] = {
    Kind<0>(141), Amount<0>(164), Factor<0>(151),
    Kind<1>(728), Amount<1>(730), Factor<1>(729),
    Kind<2>(416), Amount<2>(418), Factor<2>(417),
    Kind<3>(419), Amount<3>(421), Factor<3>(420),
    {177, kTypeBoolean, kAccessReadWrite, ValueRule::kFlag, O::kFlag, kAskBoth, 0, nullptr,
     ReadFlag<&P::flags, P::kFlag>},
};

constexpr uint16_t kClassTable[] = {CSpacingFamily::kApiType, CSpacingFamily::kApiType, 0, 0, 0};
// clang-format on
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CSpacingFamily::kApiType, kTypeClear, false);
constexpr auto kPropertyTable = MakeValuePropertyTable(CSpacingFamily::kApiType, kProperties);

}  // namespace

std::span<const CSpacingFamily::Property> CSpacingFamily::Properties() { return kProperties; }
const uint16_t* CSpacingFamily::ClassTable() { return kClassTable; }
const uint16_t* CSpacingFamily::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CSpacingFamily::PropertyTable() { return kPropertyTable.data(); }

}  // namespace scx
