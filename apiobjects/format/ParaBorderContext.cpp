/*
 * Describes a paragraph's border to the generic value object and adds its two child objects, lines
 * and shadow. Property rows tie each value to an override bit and to its readers and writer. A
 * child starts from the edited part if the edits set it and from the resolved part otherwise; when
 * it is absorbed, its value goes into the edits and the matching mask bit is turned on.
 */
#include "apiobjects/format/ParaBorderContext.h"

#include <new>

#include "apiobjects/format/BorderContext.h"
#include "apiobjects/format/ColorContext.h"
#include "apiobjects/format/ShadowContext.h"

namespace scx {

namespace {

using Entry = CParaBorderFamily::Property;
using O = CParaBorderOverride;
using P = CParaBorder;

constexpr uint16_t kTypeClear = 0x86E1;
constexpr uint16_t kTypeKind = 0x8941;

// The border's values: three kinds, then two measures.
constexpr int kFirstMeasure = 3;
constexpr int kSecondMeasure = 4;

// The four distances share one bit.
template <int32_t CFourSides::*Side>
constexpr Entry Distance(uint16_t id) {
  // Because the bit is shared, setting the left distance alone marks all four as overridden. The
  // writer is therefore given the resolved spacing as well as the override's own.
  return {id,
          kTypeMeasure,
          kAccessReadWrite,
          ValueRule::kField,
          O::kSpacing,
          kAskIsOverridden,
          0,
          ReadSide<&O::spacing, Side>,
          ReadSide<&P::spacing, Side>,
          WriteSharedSide<&O::spacing, &P::spacing, Side, O::kSpacing>};
}

// The kinds are kept 0 to 3 and shown 1 to 4.
int32_t KindToApi(int32_t stored) { return stored >= 1 && stored <= 3 ? stored + 1 : 1; }
template <int I>
int32_t ReadKind(const O& value) {
  // Stored 2 is shown as 3; stored 0, or a value outside 0 to 3, is shown as 1.
  return KindToApi(value.values[I]);
}
template <int I>
int32_t ReadResolvedKind(const P& value) {
  return KindToApi(value.values[I]);
}
template <int I>
bool PutKind(O& value, const P&, int32_t api) {
  // Takes the host's 3 back to a stored 2. Host 1 and anything outside 1 to 4, such as 0 or 9, are
  // stored as 0, and the result is true in each case, so a bad kind is not refused.
  value.values[I] = api >= 2 && api <= 4 ? api - 1 : 0;
  return true;
}
template <int I>
constexpr Entry Kind(uint16_t id) {
  // Unlike the distances, each kind has a bit of its own, so overriding one leaves the others
  // inherited.
  return {id, kTypeKind, kAccessReadWrite, ValueRule::kField, O::ValueBit(I), kAskBoth, 0,
          ReadKind<I>, ReadResolvedKind<I>, PutKind<I>};
}

template <int I>
int32_t ReadValue(const O& value) {
  return value.values[I];
}
template <int I>
int32_t ReadResolvedValue(const P& value) {
  return value.values[I];
}
template <int I>
bool PutValue(O& value, const P&, int32_t v) {
  // Stored as given, with no mapping and no range check, in contrast to the kinds that share this
  // array.
  value.values[I] = v;
  return true;
}
template <int I>
constexpr Entry Measure(uint16_t id) {
  return {id, kTypeMeasure, kAccessReadWrite, ValueRule::kField, O::ValueBit(I), kAskBoth, 0,
          ReadValue<I>, ReadResolvedValue<I>, PutValue<I>};
}

// clang-format off
constexpr Entry kProperties[] = {
    Distance<&CFourSides::left>(14),
    Distance<&CFourSides::top>(15),
    Distance<&CFourSides::right>(16),
    Distance<&CFourSides::bottom>(17),
    Measure<kFirstMeasure>(175),
    Measure<kSecondMeasure>(176),
    Kind<0>(416),
    Kind<1>(419),
    Kind<2>(472),
    {189, kTypeBoolean, kAccessRead, ValueRule::kResolvedOnly, 0, kAskNone, 0, nullptr,
     [](const P& v) -> int32_t { return v.HasBorder() ? 1 : 0; }},
};

constexpr uint16_t kClassTable[] = {
    CParaBorderFamily::kApiType,
    CParaBorderFamily::kApiType, 0, 0,
    CParaBorderContext::kChildLines, 0, 0,
    CParaBorderContext::kChildShadow, 0, 0,
    0};
// clang-format on
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CParaBorderFamily::kApiType, kTypeClear, false);
constexpr auto kPropertyTable = MakeValuePropertyTable(CParaBorderFamily::kApiType, kProperties);

}  // namespace

std::span<const CParaBorderFamily::Property> CParaBorderFamily::Properties() { return kProperties; }
const uint16_t* CParaBorderFamily::ClassTable() { return kClassTable; }
const uint16_t* CParaBorderFamily::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CParaBorderFamily::PropertyTable() { return kPropertyTable.data(); }

CContext* CParaBorderContext::CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) {
  // The bits of what the edits themselves set; they choose between the edited and the resolved
  // part for both children.
  const uint16_t set = edited_.mask.setHere;
  switch (childType) {
    case kChildLines: {
      // The lines' colour objects tell whether the edits set the lines.
      const bool own = (set & O::kLines) != 0;
      return new (std::nothrow) CBorderContext(own ? edited_.lines : resolved_.lines,
                                               own ? CBaseColorContext::kSetHere : CBaseColorContext::kInherited);
    }
    case kChildShadow:
      return new (std::nothrow) CShadowContext((set & O::kShadow) ? edited_.shadow : resolved_.shadow);
    default:
      // Classes other than the two children, the object's own included, are left to the generic
      // value object.
      return CValueContext::CreateChild(stack, request, childType, refused);
  }
}

bool CParaBorderContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  if (child == this) return true;
  // The class number is tested along with the child's type, so a border object selected as some
  // other class does not overwrite the lines.
  if (auto* lines = dynamic_cast<CBorderBaseContext*>(child); lines && childType == kChildLines) {
    edited_.lines = lines->GetBorder();
    // Nothing compares the child's border with the earlier one, so even an unchanged child turns
    // the bit on, and lines that were inherited become the edits' own. The shadow below works the
    // same way.
    edited_.mask.SetBits(O::kLines, COverrideMask::kOn);
  }
  if (auto* shadow = dynamic_cast<CShadowContext*>(child); shadow && childType == kChildShadow) {
    edited_.shadow = shadow->GetShadow();
    edited_.mask.SetBits(O::kShadow, COverrideMask::kOn);
  }
  return true;
}

}  // namespace scx
