// What every formatting value object shares: three copies of one value
// (the value in effect, the override as the parent found it, the edits),
// the get and set rules over a family's table of properties, and the
// override questions 58, 65 and 62. A family is its table: each entry says
// which field and bits of the override a property id stands for and how a
// set changes them; the parent takes the edited override back on deselect.
#ifndef SCX_APIOBJECTS_FORMAT_VALUECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_VALUECONTEXT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "application/PropertyAnswer.h"
#include "core/object/OverrideMask.h"
#include "routing/Context.h"
#include "routing/ProtocolIds.h"

namespace scx {

constexpr uint16_t kOpResetValue = 62;
constexpr uint16_t kOpClearOverride = 65;

// Type codes of value properties.
constexpr uint16_t kTypeMeasure = 0x1002;
constexpr uint16_t kTypeText = 3;

// IsOverridden's two answers.
constexpr int16_t kValueOverridden = 1;
constexpr int16_t kValueInherited = 2;

// How a set changes a property's field and bits.
enum class ValueRule : uint8_t {
  kField,            // the field takes the value, its bits on
  kFlag,             // a flag in the values word: non-zero on, 0 off
  kTriFlag,          // 1 on, 2 inherit, anything else off
  kTriFlagInverted,  // shown inverted: 1 off, 2 inherit, anything else on
  kText,             // a non-empty text sets the field, an empty one inherits
  kCustom,           // the entry's put does the mask work and may refuse
  kResolvedOnly,     // read only, answered from the value in effect
};

// Which override questions accept a property's id.
enum ValueAsks : uint8_t { kAskNone = 0, kAskIsOverridden = 1, kAskClear = 2, kAskBoth = 3 };

template <class Override, class Plain>
struct CValueProperty {
  uint16_t id;
  uint16_t type;
  uint16_t access;
  ValueRule rule;
  // The property's bits in its mask: a set raises them, set-here decides
  // whether a get reads the edits, 58 tests them and 65 clears them.
  uint16_t bits;
  uint8_t asks;
  // Which of the override's masks (0 the main one; families with items
  // number them from 1).
  uint8_t slot = 0;
  // The field in API form, in the edits and in the value in effect; a flag
  // needs only the resolved reader, which answers 0 or 1.
  int32_t (*get)(const Override&) = nullptr;
  int32_t (*getResolved)(const Plain&) = nullptr;
  // Stores a set value into the edits; false refuses it.
  bool (*put)(Override&, const Plain&, int32_t) = nullptr;
  void (*getText)(const Override&, std::string&) = nullptr;
  void (*getResolvedText)(const Plain&, std::string&) = nullptr;
  void (*putText)(Override&, const char*) = nullptr;
};

// Entry helpers for a field that is one member: read as it stands, or a
// flag bit of a flag word; written cut to the member's width.
template <class T>
struct CMemberOf;
template <class C, class F>
struct CMemberOf<F C::*> {
  using Class = C;
  using Field = F;
};

template <auto Member>
int32_t ReadField(const typename CMemberOf<decltype(Member)>::Class& value) {
  return static_cast<int32_t>(value.*Member);
}

template <auto Member, uint32_t Bit>
int32_t ReadFlag(const typename CMemberOf<decltype(Member)>::Class& value) {
  return (value.*Member & Bit) != 0 ? 1 : 0;
}

template <auto Member, class Plain>
bool WriteField(typename CMemberOf<decltype(Member)>::Class& value, const Plain&, int32_t v) {
  value.*Member = static_cast<typename CMemberOf<decltype(Member)>::Field>(v);
  return true;
}

// Entry helpers for one side of a group of four that shares one bit: a
// side set first takes the other three as they stand in the value in
// effect, so that they keep their values.
template <auto Sides, auto PlainSides, auto Side, uint16_t Bit>
bool WriteSharedSide(typename CMemberOf<decltype(Sides)>::Class& value,
                     const typename CMemberOf<decltype(PlainSides)>::Class& resolved, int32_t v) {
  if (!(value.mask.setHere & Bit)) value.*Sides = resolved.*PlainSides;
  (value.*Sides).*Side = v;
  return true;
}

template <auto Sides, auto Side>
int32_t ReadSide(const typename CMemberOf<decltype(Sides)>::Class& value) {
  return (value.*Sides).*Side;
}

// A property table of the context's form (id, type, access, lock flag, 0)
// made from a family's entries.
template <size_t N, class Entry>
constexpr std::array<uint16_t, 2 + 5 * N> MakeValuePropertyTable(uint16_t apiType, const Entry (&entries)[N]) {
  std::array<uint16_t, 2 + 5 * N> table{};
  size_t at = 0;
  table[at++] = apiType;
  for (const Entry& entry : entries) {
    table[at++] = entry.id;
    table[at++] = entry.type;
    table[at++] = entry.access;
    table[at++] = kBlockedWhenLocked;
    table[at++] = 0;
  }
  table[at] = 0;
  return table;
}

// The primitive table of a value family: 65 (with an argument of that
// enumeration type, or none), 58 and, where the family has it, 62.
constexpr std::array<uint16_t, 16> MakeValuePrimitiveTable(uint16_t apiType, uint16_t clearType, bool reset) {
  std::array<uint16_t, 16> table{};
  size_t at = 0;
  table[at++] = apiType;
  if (reset) {
    for (uint16_t word : {kOpResetValue, uint16_t{0}, kBlockedWhenLocked, uint16_t{0}}) table[at++] = word;
  }
  table[at++] = kOpClearOverride;
  table[at++] = clearType ? 1 : 0;
  if (clearType) table[at++] = clearType;
  table[at++] = kBlockedWhenLocked;
  table[at++] = 0;
  for (uint16_t word : {kOpIsOverridden, uint16_t{1}, kValueShort, kBlockedWhenLocked, uint16_t{0}}) table[at++] = word;
  table[at] = 0;
  return table;
}

// The family defaults a family's traits inherit: one mask, "any set-here
// bit" for the whole value, and clearing every bit.
template <class O, class P>
struct CValueFamilyBase {
  using Override = O;
  using Plain = P;
  using Property = CValueProperty<O, P>;

  // 0: the family has no whole-value id.
  static constexpr uint16_t kWholeValue = 0;
  // What 58 and 65 answer for an id the family does not know.
  static constexpr RequestStatus kUnknownAsked = RequestStatus::kFailed;
  static constexpr RequestStatus kUnknownCleared = RequestStatus::kNotMine;
  // 65 clears the whole value whatever its argument.
  static constexpr bool kClearIgnoresId = false;
  static constexpr bool kHasReset = false;
  // An id inside the family's range that is no property: not mine to
  // every request (0: none).
  static constexpr uint16_t kNoProperty = 0;

  static COverrideMask& Mask(O& value, uint8_t) { return value.mask; }
  static const COverrideMask& Mask(const O& value, uint8_t slot) { return Mask(const_cast<O&>(value), slot); }
  static bool AnySet(const O& value) { return value.mask.setHere != 0; }
  static void ClearAll(O& value) { value.mask.SetBits(0xFFFF, COverrideMask::kInherit); }
  static void Reset(O&, O&) {}
  // Ids 58 answers outside the table, from the edits alone: -1 when the
  // family has no such id, else 0 or 1.
  static int AskEditsOnly(const O&, uint16_t) { return -1; }
};

// The generic value object. Family gives Override, Plain, kApiType,
// Properties() and the choices of CValueFamilyBase.
template <class Family>
class CValueContext : public CTransientContext {
 public:
  using Override = typename Family::Override;
  using Plain = typename Family::Plain;
  using Property = CValueProperty<Override, Plain>;

  // The value in effect and, when the parent found one, its override; the
  // edits start as a copy of it, or empty.
  explicit CValueContext(const Plain& resolved, const Override* found = nullptr) : resolved_(resolved) {
    if (found) found_ = edited_ = *found;
  }

  void GetDebugName(char* buffer, size_t size) override { CopyDebugName(Family::kName, buffer, size); }
  const uint16_t* ClassTable() override { return Family::ClassTable(); }
  const uint16_t* PrimitiveTable() override { return Family::PrimitiveTable(); }
  const uint16_t* PropertyTable() override { return Family::PropertyTable(); }
  CContext* CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) override {
    return childType == Family::kApiType ? this : nullptr;
  }

  RequestStatus Handle(uint16_t operation, CCommandStack&, CRequest& request) override {
    switch (operation) {
      case kOpGetProperty:
      case kOpSetProperty: {
        int16_t id = 0;
        if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
        const Property* property = Find(static_cast<uint16_t>(id));
        if (!property) return RequestStatus::kNotMine;
        return operation == kOpGetProperty ? Get(*property, request) : Set(*property, request);
      }
      case kOpIsOverridden:
        return IsOverridden(request);
      case kOpClearOverride:
        return ClearOverride(request);
      case kOpResetValue:
        if (!Family::kHasReset) return RequestStatus::kNotMine;
        Family::Reset(found_, edited_);
        return RequestStatus::kDone;
      default:
        return RequestStatus::kNotMine;
    }
  }

  // What the parent takes back.
  const Override* GetEditedValue() const { return &edited_; }
  const Override& FoundValue() const { return found_; }
  const Plain& ResolvedValue() const { return resolved_; }

 protected:
  static const Property* Find(uint16_t id) {
    for (const Property& property : Family::Properties()) {
      if (property.id == id) return &property;
    }
    return nullptr;
  }

  bool ReadsEdits(const Property& property) const {
    return (Family::Mask(edited_, property.slot).setHere & property.bits) != 0;
  }

  RequestStatus Get(const Property& property, CRequest& request) const {
    const COverrideMask& mask = Family::Mask(edited_, property.slot);
    const bool edited = property.rule != ValueRule::kResolvedOnly && ReadsEdits(property);
    switch (property.rule) {
      case ValueRule::kText: {
        std::string text;
        if (edited)
          property.getText(edited_, text);
        else
          property.getResolvedText(resolved_, text);
        return AnswerText(request, text.c_str());
      }
      case ValueRule::kFlag:
      case ValueRule::kTriFlag:
        return Answer(request, property,
                      edited ? ((mask.values & property.bits) != 0) : property.getResolved(resolved_));
      case ValueRule::kTriFlagInverted:
        return Answer(request, property,
                      edited ? ((mask.values & property.bits) == 0) : property.getResolved(resolved_));
      default:
        return Answer(request, property, edited ? property.get(edited_) : property.getResolved(resolved_));
    }
  }

  RequestStatus Set(const Property& property, CRequest& request) {
    COverrideMask& mask = Family::Mask(edited_, property.slot);
    if (property.rule == ValueRule::kResolvedOnly) return RequestStatus::kNotMine;
    if (property.rule == ValueRule::kText) {
      const char* text = nullptr;
      if (!request.GetArgString(2, &text) || !text) return RequestStatus::kFailed;
      if (*text)
        property.putText(edited_, text);
      else
        mask.SetBits(property.bits, COverrideMask::kInherit);
      return RequestStatus::kDone;
    }
    int32_t value = 0;
    if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
    switch (property.rule) {
      case ValueRule::kField:
        if (property.put && !property.put(edited_, resolved_, value)) return RequestStatus::kFailed;
        mask.SetBits(property.bits, COverrideMask::kOn);
        break;
      case ValueRule::kFlag:
        mask.SetBits(property.bits, value ? COverrideMask::kOn : COverrideMask::kOff);
        break;
      case ValueRule::kTriFlag:
        mask.SetBits(property.bits, TriMode(value, COverrideMask::kOn, COverrideMask::kOff));
        break;
      case ValueRule::kTriFlagInverted:
        mask.SetBits(property.bits, TriMode(value, COverrideMask::kOff, COverrideMask::kOn));
        break;
      default:
        if (!property.put(edited_, resolved_, value)) return RequestStatus::kFailed;
        break;
    }
    return RequestStatus::kDone;
  }

  RequestStatus IsOverridden(CRequest& request) const {
    int16_t id = 0;
    if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
    if (Family::kNoProperty && static_cast<uint16_t>(id) == Family::kNoProperty) return RequestStatus::kNotMine;
    bool overridden = false;
    if (int edits = Family::AskEditsOnly(edited_, static_cast<uint16_t>(id)); edits >= 0) {
      overridden = edits != 0;
    } else if (Family::kWholeValue && static_cast<uint16_t>(id) == Family::kWholeValue) {
      overridden = Family::AnySet(edited_) || Family::AnySet(found_);
    } else {
      const Property* property = Find(static_cast<uint16_t>(id));
      if (!property || !(property->asks & kAskIsOverridden)) return Family::kUnknownAsked;
      overridden = ((Family::Mask(edited_, property->slot).setHere | Family::Mask(found_, property->slot).setHere) &
                    property->bits) != 0;
    }
    return AnswerShort(request, overridden ? kValueOverridden : kValueInherited);
  }

  RequestStatus ClearOverride(CRequest& request) {
    int16_t id = static_cast<int16_t>(Family::kWholeValue);
    // An absent id stands for the whole value; one of another type fails.
    if (request.GetArgCount() > 1 && !request.GetArgShort(1, &id)) return RequestStatus::kFailed;
    if (Family::kClearIgnoresId || (Family::kWholeValue && static_cast<uint16_t>(id) == Family::kWholeValue)) {
      Family::ClearAll(edited_);
      return RequestStatus::kDone;
    }
    const Property* property = Find(static_cast<uint16_t>(id));
    if (!property || !(property->asks & kAskClear)) return Family::kUnknownCleared;
    Family::Mask(edited_, property->slot).SetBits(property->bits, COverrideMask::kInherit);
    return RequestStatus::kDone;
  }

  static uint16_t TriMode(int32_t value, uint16_t one, uint16_t other) {
    if (value == 1) return one;
    return value == 2 ? uint16_t{COverrideMask::kInherit} : other;
  }

  // Measures and 32-bit properties answer 32 bits, the others 16.
  static RequestStatus Answer(CRequest& request, const Property& property, int32_t value) {
    if (property.type == kTypeMeasure || property.type == kValueLong) return AnswerLong(request, value);
    return AnswerShort(request, static_cast<int16_t>(value));
  }

  Plain resolved_;
  Override found_;
  Override edited_;
};

}  // namespace scx

#endif
