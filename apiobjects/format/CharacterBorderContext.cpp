/*
 * Describes a character border to the shared value object as a table of rows, each with a
 * property's id, type, mask bit and access functions, and adds the object for the border's lines.
 * A reader pair in a row covers the override and the resolved value. The lines travel another way:
 * CreateChild gives them out as a child object and AbsorbChild stores what comes back in the
 * edits.
 */
#include "apiobjects/format/CharacterBorderContext.h"

#include <new>

#include "apiobjects/format/BorderContext.h"

namespace scx {

namespace {

using Entry = CCharacterBorderFamily::Property;
using O = CCharacterBorderOverride;
using P = CCharacterBorder;

constexpr uint16_t kTypeClear = 0x86E1;
constexpr uint16_t kChildLines = CCharacterBorderContext::kChildLines;

// The four distances share one bit.
template <int32_t CFourSides::*Side>
constexpr Entry Distance(uint16_t id) {
  // Because one mask bit covers all four sides, setting the left distance marks right, top and
  // bottom as set too, and the bit cannot tell which side was written.
  return {id,
          kTypeMeasure,
          kAccessReadWrite,
          ValueRule::kField,
          O::kDistances,
          kAskIsOverridden,
          0,
          ReadSide<&O::distances, Side>,
          ReadSide<&P::distances, Side>,
          WriteSharedSide<&O::distances, &P::distances, Side, O::kDistances>};
}

// clang-format off
constexpr Entry kProperties[] = {
    {175, kTypeMeasure, kAccessReadWrite, ValueRule::kField, O::kFirstExtra, kAskBoth, 0,
     ReadField<&O::firstExtra>, ReadField<&P::firstExtra>, WriteField<&O::firstExtra, P>},
    {176, kTypeMeasure, kAccessReadWrite, ValueRule::kField, O::kSecondExtra, kAskBoth, 0,
     ReadField<&O::secondExtra>, ReadField<&P::secondExtra>, WriteField<&O::secondExtra, P>},
    Distance<&CFourSides::left>(14),
    Distance<&CFourSides::right>(16),
    Distance<&CFourSides::top>(15),
    Distance<&CFourSides::bottom>(17),
    {189, kTypeBoolean, kAccessRead, ValueRule::kResolvedOnly, 0, kAskNone, 0, nullptr,
     [](const P& v) -> int32_t { return v.HasBorder() ? 1 : 0; }},
};

constexpr uint16_t kClassTable[] = {
    CCharacterBorderFamily::kApiType,
    CCharacterBorderFamily::kApiType, 0, 0,
    kChildLines, 0, 0,
    0};
// clang-format on
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CCharacterBorderFamily::kApiType, kTypeClear, false);
constexpr auto kPropertyTable = MakeValuePropertyTable(CCharacterBorderFamily::kApiType, kProperties);

}  // namespace

std::span<const CCharacterBorderFamily::Property> CCharacterBorderFamily::Properties() { return kProperties; }
const uint16_t* CCharacterBorderFamily::ClassTable() { return kClassTable; }
const uint16_t* CCharacterBorderFamily::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CCharacterBorderFamily::PropertyTable() { return kPropertyTable.data(); }

CContext* CCharacterBorderContext::CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType,
                                               bool* refused) {
  if (childType != kChildLines) return CValueContext::CreateChild(stack, request, childType, refused);
  // The edits win once their lines bit is set, so a second select shows the lines handed back last
  // and not the resolved ones.
  const bool own = (edited_.mask.setHere & O::kLines) != 0;
  return new (std::nothrow) CBorderContext(own ? edited_.lines : resolved_.lines, 0);
}

bool CCharacterBorderContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // A child that is this object or no border object gives null here; the edits then stay as they
  // were and the method still returns true.
  auto* lines = child != this ? dynamic_cast<CBorderBaseContext*>(child) : nullptr;
  if (lines && childType == kChildLines) {
    edited_.lines = lines->GetBorder();
    // CreateChild tests this bit before it picks edited_.lines, so lines stored without it would
    // not show on the next select.
    edited_.mask.SetBits(O::kLines, COverrideMask::kOn);
  }
  return true;
}

}  // namespace scx
