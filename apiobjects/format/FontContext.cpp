/*
 * Serves a host's font requests from three records: resolved_ holds the full values, edited_
 * collects what the host sets, and found_ is an optional override the creator passed in. A set
 * that succeeds changes edited_, merges it into found_ and then lays it over resolved_; a clear
 * changes edited_ alone. Colours and the override view are child objects whose results come back
 * through AbsorbChild. The override object shares the code for setting but reads from an override,
 * with markers for unset fields. The metrics object looks up a face in the font table.
 */
#include "apiobjects/format/FontContext.h"

#include <cstring>
#include <string>

#include "apiobjects/format/ColorContext.h"
#include "application/PropertyAnswer.h"
#include "document/foundry/Foundry.h"
#include "format/fonts/FontTable.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;
constexpr uint16_t kTypeText = 3;
constexpr uint16_t kTypeFontMeasure = 0x1802;
constexpr uint16_t kTypeByteA = 0x8161;
constexpr uint16_t kTypeClear = 0x8421;

constexpr uint16_t kWholeValue = 114;
constexpr uint16_t kChildMetrics = CFontMetricsContext::kApiType;
constexpr uint16_t kChildColor = CColorContext::kApiType;
constexpr uint16_t kChildSecondColor = CColorContext2::kApiType;
constexpr uint16_t kChildOverride = CFontOverrideContext::kApiType;

enum FontProperty : uint16_t {
  kFaceName = 29,
  kFaceNameInUse = 356,
  kSecondFaceName = 240,
  kMeasure = 30,
  kFlag31 = 31,
  kFlag32 = 32,
  kFlag44 = 44,
  kFlag172 = 172,
  kFlag179 = 179,
  kFlag180 = 180,
  kByteA = 167,
  kByteA2 = 412,
  kByteA3 = 413,
  kByteB2 = 33,
  kByteB3 = 168,
  kByteB4 = 170,
  kByteB5 = 171,
  kValueW = 174,
  kValueV = 178,
  kIsPlain = 98,
  kPitchAndFamily = 141,
};

// The values a set of W and V gives special meanings.
constexpr int32_t kWInherit = -100;
// Stored as 0, the same as a plain 0, but still as a set value; kWInherit is the one that removes
// the setting.
constexpr int32_t kWZero = -200;
// One above the largest 16-bit number, so it cannot clash with a value to be stored, which runs
// from 0 to 65535.
constexpr int32_t kVInherit = 0x10000;
// What the override object answers for an unset field.
constexpr int16_t kUnsetFlag = 2;
// ShownByteA gives 1 to 4, so 7 cannot be taken for a real value. A set with 7 makes the field
// inherited, so the answer can be written back as it is.
constexpr int16_t kUnsetByteA = 7;

// Selector bytes and the sub-record bits a font uses.
constexpr uint8_t kByteABit = CFontOverride::kUnderlineKind;
constexpr uint8_t kByteBBit = CFontOverride::kSelectorB;
constexpr uint8_t kSubMeasure = CFontOverride::kSize;
constexpr uint8_t kSubFirstColor = CFontOverride::kFirstColor;
constexpr uint8_t kSubV = CFontOverride::kSizeField;
constexpr uint8_t kSubW = CFontOverride::kFieldB;
constexpr uint8_t kSubFace = CFontOverride::kFaceName;
constexpr uint8_t kSubSecondColor = CFontOverride::kSecondColor;
constexpr uint8_t kSubSecondFace = CFontOverride::kSecondFaceName;
// The two bits of properties 179 and 180, 0x100 and 0x200, which are set, cleared and tested
// together.
constexpr uint16_t kPair = 0x300;

constexpr uint16_t kKindAutomatic = 99;

// The single flags, by property: their attribute bit.
uint16_t FlagBit(uint16_t id) {
  // The result 0 means that the id is no flag. Callers use it to sort ids, so a flag added here
  // needs a nonzero bit.
  switch (id) {
    case kFlag31:
      return 0x1;
    case kFlag32:
      return 0x2;
    case kFlag44:
      return 0x4;
    case kFlag172:
      return 0x400;
    case kFlag179:
      return 0x100;
    case kFlag180:
      return 0x200;
    default:
      return 0;
  }
}

// The value of byte B a boolean byte property tests or sets.
uint8_t ByteBValue(uint16_t id) {
  // These four booleans are values of one selector, so at most one of them is on: turning 168 on
  // stores 3, and 33 then answers 0. The result 0 means that the id is not one of them.
  switch (id) {
    case kByteB2:
      return 2;
    case kByteB3:
      return 3;
    case kByteB4:
      return 4;
    case kByteB5:
      return 5;
    default:
      return 0;
  }
}

// The same scheme for the other selector. kByteA itself gives 0 here because it carries the whole
// value and is handled apart; its value 4 has no boolean of its own.
uint8_t ByteAValue(uint16_t id) { return id == kByteA2 ? 2 : id == kByteA3 ? 3 : 0; }

// Stored 0 and 1 both show as 1, as does a value above 4.
uint8_t ShownByteA(uint8_t value) { return value >= 2 && value <= 4 ? value : 1; }

// The fields of the font part, set or made inherited (cleared, touched).
void SetSubField(CFontOverride& font, uint8_t bit, bool set) {
  // The part is changed in a local variable and takes effect when SetFontPart stores it at the
  // end.
  CFontPart part = font.FontPart();
  // Raised for a clear as well as a set: touched without set marks a field that was made
  // inherited, as opposed to one that was not handled at all.
  part.touched |= bit;
  if (set) {
    part.set |= bit;
  } else {
    part.set &= static_cast<uint8_t>(~bit);
    switch (bit) {
      case kSubMeasure:
        part.size = 0;
        break;
      case kSubV:
        part.fieldA = 0;
        break;
      case kSubW:
        part.fieldB = 0;
        break;
      case kSubFirstColor:
        // An inherited colour is kept as automatic. MakeColorChild relies on this when it shows an
        // override's own colour and reports its state from the kind alone.
        part.color.SetKind(kKindAutomatic);
        break;
      case kSubSecondColor:
        part.secondColor.SetKind(kKindAutomatic);
        break;
      // The two face name bits have no value to reset here; InheritFace empties the name before it
      // calls this.
      default:
        break;
    }
  }
  font.SetFontPart(part);
}

void SetW(CFontOverride& font, uint16_t value) {
  CFontPart part = font.FontPart();
  // Storing 0 is meaningful here: with the bit set it is a chosen 0, while SetSubField leaves a 0
  // without the bit for an inherited field.
  part.fieldB = value;
  part.set |= kSubW;
  part.touched |= kSubW;
  font.SetFontPart(part);
}

void SetColor(CFontOverride& font, uint8_t bit, const CColor& color) {
  if (bit == kSubFirstColor)
    font.SetFirstColor(color);
  else
    font.SetSecondColor(color);
}

void InheritFace(CFontOverride& font, bool second) {
  // SetFaceNames takes both names at once, so the name that is to stay is passed back unchanged.
  // Clearing the bit afterwards is what makes the emptied name inherited rather than set to
  // nothing.
  CAtomString none;
  if (second)
    font.SetFaceNames(font.FaceName(), none);
  else
    font.SetFaceNames(none, font.SecondFaceName());
  SetSubField(font, second ? kSubSecondFace : kSubFace, false);
}

void SetSecondFace(CFontOverride& font, const char* text) {
  CAtomString name;
  name.SetText(text);
  // The first name is handed back as it was, because the call replaces the pair.
  font.SetFaceNames(font.FaceName(), name);
  SetSubField(font, kSubSecondFace, true);
}

// The byte fields, set to a value or made inherited (0).
void SetByte(CFontOverride& font, uint8_t bit, uint8_t value, bool set) {
  CFontAttributePart part = font.AttributePart();
  // As in SetSubField, touched is raised whether the selector is set or made inherited.
  part.selectorTouched |= bit;
  if (set)
    part.selectorSet |= bit;
  else
    part.selectorSet &= static_cast<uint8_t>(~bit);
  // With set false the value argument is ignored and 0 is stored, so an inherited selector keeps
  // no old value.
  const uint8_t stored = set ? value : 0;
  if (bit == kByteABit)
    part.selectorA = stored;
  else
    part.selectorB = stored;
  font.SetAttributePart(part);
}

// 1 on, 2 inherit, anything else off.
AttributeState FlagState(int32_t value) {
  if (value == 1) return AttributeState::kOn;
  return value == 2 ? AttributeState::kInherit : AttributeState::kOff;
}

bool SetsAnything(const CFontOverride& font) {
  // The set bits are tested, not the values: a font whose one edit turns a flag off still sets
  // something.
  return font.AttributeSet() != 0 || font.AttributePart().selectorSet != 0 || font.FontPart().set != 0;
}

// The atom is tested first, so a name without one gives an empty string and its text is not asked
// for.
std::string AtomText(const CAtomString& name) { return name.GetAtom() == kNoAtom ? std::string() : name.GetText(); }

// clang-format off
#define SCX_FONT_PROPERTIES                                                                      \
    kFaceName, kTypeText, kAccessReadWrite, kLocked, 0,                                          \
    kFaceNameInUse, kTypeText, kAccessReadWrite, kLocked, 0,                                     \
    kSecondFaceName, kTypeText, kAccessReadWrite, kLocked, 0,                                    \
    kMeasure, kTypeFontMeasure, kAccessReadWrite, kLocked, 0,                                    \
    kFlag31, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                         \
    kFlag32, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                         \
    kFlag44, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                         \
    kFlag172, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                        \
    kFlag179, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                        \
    kFlag180, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                        \
    kByteA, kTypeByteA, kAccessReadWrite, kLocked, 0,                                            \
    kByteA2, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                         \
    kByteA3, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                         \
    kByteB2, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                         \
    kByteB3, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                         \
    kByteB4, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                         \
    kByteB5, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                         \
    kValueW, kValueShort, kAccessReadWrite, kLocked, 0,                                          \
    kValueV, kValueLong, kAccessReadWrite, kLocked, 0,                                           \
    kIsPlain, kTypeBoolean, kAccessReadWrite, kLocked, 0,                                        \
    kPitchAndFamily, kValueShort, kAccessReadWrite, kLocked, 0,                                  \
    12, kTypeFontMeasure, kAccessRead, kLocked, 0,                                               \
    11, kTypeFontMeasure, kAccessRead, kLocked, 0,                                               \
    36, kTypeFontMeasure, kAccessRead, kLocked, 0,                                               \
    58, kTypeFontMeasure, kAccessRead, kLocked, 0,                                               \
    45, kTypeFontMeasure, kAccessRead, kLocked, 0,                                               \
    27, kTypeBoolean, kAccessRead, kLocked, 0,                                                   \
    359, kTypeText, kAccessRead, kLocked, 0,                                                     \
    722, kTypeText, kAccessRead, kLocked, 0,                                                     \
    0

// The rows are shared by the four font objects, so a primitive added here reaches all of them. The
// two constants it names are declared below it, which works because a macro's names are looked up
// where it is expanded.
#define SCX_FONT_PRIMITIVES                                                                      \
    kOpResetValueFont, 0, kLocked, 0,                                                            \
    kOpClearOverrideFont, 1, kTypeClear, kLocked, 0,                                             \
    kOpIsOverridden, 1, kValueShort, kLocked, 0,                                                 \
    0

constexpr uint16_t kOpResetValueFont = 62;
constexpr uint16_t kOpClearOverrideFont = 65;

constexpr uint16_t kBaseClassTable[] = {
    CFontBaseContext::kApiType,
    CFontBaseContext::kApiType, 0, 0,
    kChildMetrics, 0, 0,
    kChildColor, 0, 0,
    kChildSecondColor, 0, 0,
    kChildOverride, 0, 0,
    0};
constexpr uint16_t kBasePrimitiveTable[] = {CFontBaseContext::kApiType, SCX_FONT_PRIMITIVES};
constexpr uint16_t kBasePropertyTable[] = {CFontBaseContext::kApiType, SCX_FONT_PROPERTIES};

constexpr uint16_t kClassTable[] = {
    CFontContext::kApiType,
    CFontContext::kApiType, 0, 0,
    CFontBaseContext::kApiType, 0, 0,
    kChildMetrics, 0, 0,
    kChildColor, 0, 0,
    kChildSecondColor, 0, 0,
    kChildOverride, 0, 0,
    0};
constexpr uint16_t kPrimitiveTable[] = {CFontContext::kApiType, SCX_FONT_PRIMITIVES};
constexpr uint16_t kPropertyTable[] = {CFontContext::kApiType, SCX_FONT_PROPERTIES};

constexpr uint16_t kClassTable2[] = {
    CFontContext2::kApiType,
    CFontContext2::kApiType, 0, 0,
    CFontBaseContext::kApiType, 0, 0,
    kChildMetrics, 0, 0,
    kChildColor, 0, 0,
    kChildSecondColor, 0, 0,
    kChildOverride, 0, 0,
    0};
constexpr uint16_t kPrimitiveTable2[] = {CFontContext2::kApiType, SCX_FONT_PRIMITIVES};
constexpr uint16_t kPropertyTable2[] = {CFontContext2::kApiType, SCX_FONT_PROPERTIES};

// The head is the same type as kChildOverride, so asking an override object for the override gives
// that object back instead of one nested in it. That is also why the child rows below leave the
// type out.
constexpr uint16_t kOverrideClassTable[] = {
    CFontOverrideContext::kApiType,
    CFontOverrideContext::kApiType, 0, 0,
    CFontBaseContext::kApiType, 0, 0,
    kChildMetrics, 0, 0,
    kChildColor, 0, 0,
    kChildSecondColor, 0, 0,
    0};
constexpr uint16_t kOverridePrimitiveTable[] = {CFontOverrideContext::kApiType, SCX_FONT_PRIMITIVES};
constexpr uint16_t kOverridePropertyTable[] = {CFontOverrideContext::kApiType, SCX_FONT_PROPERTIES};

constexpr uint16_t kMetricsClassTable[] = {kChildMetrics, kChildMetrics, 0, 0, 0};
constexpr uint16_t kMetricsPrimitiveTable[] = {kChildMetrics, 0};
constexpr uint16_t kMetricsPropertyTable[] = {
    kChildMetrics,
    29, kTypeText, kAccessRead, kLocked, 0,
    141, kValueShort, kAccessRead, kLocked, 0,
    221, kValueShort, kAccessRead, kLocked, 0,
    32, kTypeBoolean, kAccessRead, kLocked, 0,
    217, kTypeBoolean, kAccessRead, kLocked, 0,
    96, kTypeBoolean, kAccessRead, kLocked, 0,
    172, kTypeBoolean, kAccessRead, kLocked, 0,
    216, kTypeBoolean, kAccessRead, kLocked, 0,
    27, kTypeBoolean, kAccessRead, kLocked, 0,
    311, kTypeBoolean, kAccessRead, kLocked, 0,
    0};
#undef SCX_FONT_PROPERTIES
#undef SCX_FONT_PRIMITIVES
// clang-format on

}  // namespace

// The base that an override is laid over when there is no better one. Both selectors start at 1,
// the value a set stores when it turns one of their booleans off.
CFontInfo DefaultFontInfo() {
  CFontInfo info;
  info.selectorA = 1;
  info.selectorB = 1;
  info.color = CColor(0, 0, 0, CColor::kBlack);
  info.secondColor = CColor(0, 0, 0, CColor::kShadowDefault);
  return info;
}

CFontBaseContext::CFontBaseContext(const CFontInfo& resolved, const CFontOverride* found, const CFontOverride* edited)
    : resolved_(resolved), hasFound_(found != nullptr) {
  // A null pointer leaves the record as it was constructed; for found_ hasFound_ remembers the
  // difference, and the other methods test it before they use the record.
  if (found) found_ = *found;
  if (edited) edited_ = *edited;
}

void CFontBaseContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFontBaseContext", buffer, size); }

const uint16_t* CFontBaseContext::ClassTable() { return kBaseClassTable; }
const uint16_t* CFontBaseContext::PrimitiveTable() { return kBasePrimitiveTable; }
const uint16_t* CFontBaseContext::PropertyTable() { return kBasePropertyTable; }

CFontTable* CFontBaseContext::FontTable() {
  // A table given to this object comes before the document's. The result can be null when there is
  // no foundry, so callers have to test it.
  if (fontTable_) return fontTable_;
  CFoundry* foundry = GetDocumentCore();
  return foundry ? foundry->FontTable() : nullptr;
}

CContext* CFontBaseContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // The family's type, or the member's own (its class table's head).
  if (childType == kApiType || childType == ClassTable()[0]) return this;
  // The types handled below make new objects without throwing, so null can mean a failed
  // allocation as well as a type not known here.
  switch (childType) {
    case kChildMetrics:
      return new (std::nothrow) CFontMetricsContext(resolved_, FontTable());
    case kChildColor:
    case kChildSecondColor:
      return MakeColorChild(childType);
    case kChildOverride: {
      // The override child starts from the defaults with found_ laid over them, not from
      // resolved_, and receives both overrides to work on.
      CFontInfo start = DefaultFontInfo();
      if (hasFound_) found_.GetFontInfo(start);
      auto* made = new (std::nothrow) CFontOverrideContext(start, hasFound_ ? &found_ : nullptr, &edited_);
      // Passes on the table set on this object, not the one FontTable would find; when it is null
      // the child looks for the document's table itself.
      if (made) made->SetFontTable(fontTable_);
      return made;
    }
    default:
      return nullptr;
  }
}

const CFontOverride& CFontBaseContext::ColorSource(bool& fromOverride) const {
  // Tells MakeColorChild to look through the edits, then the resolved value, instead of showing
  // the edits' colour as it stands.
  fromOverride = false;
  return edited_;
}

CContext* CFontBaseContext::MakeColorChild(uint16_t childType) {
  const bool second = childType == kChildSecondColor;
  bool fromOverride = false;
  const CFontOverride& source = ColorSource(fromOverride);
  CColor color;
  uint16_t word = CBaseColorContext::kInherited;
  if (fromOverride) {
    // The override object shows its own colour, set or automatic.
    color = second ? source.SecondColor() : source.FirstColor();
    // Automatic stands for inherited in an override, so it leaves the state at kInherited.
    if (color.GetKind() != kKindAutomatic) word = CBaseColorContext::kSetHere;
  } else if (second ? edited_.IsSecondColorSet() : edited_.IsFirstColorSet()) {
    // The host's own edit comes first, so a colour it has just handed back is the one it sees on
    // the next select.
    color = second ? edited_.SecondColor() : edited_.FirstColor();
    word = CBaseColorContext::kSetHere;
  } else {
    // The colour comes from resolved_, while found_ decides just the state. If found_ sets the
    // first colour and the edits do not, the child shows the resolved colour and answers 1, set
    // here.
    color = second ? resolved_.secondColor : resolved_.color;
    if (hasFound_ && (second ? found_.IsSecondColorSet() : found_.IsFirstColorSet()))
      word = CBaseColorContext::kSetHere;
  }
  if (second) return new (std::nothrow) CColorContext2(color, word);
  return new (std::nothrow) CColorContext(color, word);
}

bool CFontBaseContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // CreateChild returns this object for its own type and the family's, so it can come back as its
  // own child; there is nothing to copy then.
  if (child == this) return true;
  if (childType == kChildColor || childType == kChildSecondColor) {
    auto* color = dynamic_cast<CBaseColorContext*>(child);
    if (!color) return true;
    const uint8_t bit = childType == kChildColor ? kSubFirstColor : kSubSecondColor;
    const bool automatic = color->GetColor().GetKind() == kKindAutomatic;
    // The colour goes to both overrides because this path does not pass the merge at the end of
    // SetFontProperty.
    for (CFontOverride* font : {&edited_, hasFound_ ? &found_ : nullptr}) {
      if (!font) continue;
      // An automatic colour removes the override, the reverse of how MakeColorChild shows an
      // inherited one.
      if (automatic)
        SetSubField(*font, bit, false);
      else
        SetColor(*font, bit, color->GetColor());
    }
  } else if (childType == kChildOverride) {
    auto* font = dynamic_cast<CFontOverrideContext*>(child);
    if (!font) return true;
    // The edits are replaced, not merged: the child was started with these edits, so what it
    // returns already includes them, and fields it cleared must stay cleared.
    edited_ = font->EditedOverride();
    // The child has a found override when this object had one to give it; without the test an
    // empty record could overwrite found_.
    if (font->HasFoundOverride()) found_ = font->FoundOverride();
  }
  return true;
}

RequestStatus CFontBaseContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  switch (operation) {
    case kOpGetProperty:
    case kOpSetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      const auto property = static_cast<uint16_t>(id);
      // Arguments keep their places for both operations: the id is 1, and a set reads its value
      // from 2.
      return operation == kOpGetProperty ? ReadFontProperty(property, request) : SetFontProperty(property, request);
    }
    case kOpIsOverridden:
      return IsOverridden(request);
    case kOpClearOverrideFont:
      return ClearOverride(request);
    case kOpResetValueFont:
      ResetValue();
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFontBaseContext::ReadFontProperty(uint16_t id, CRequest& request) {
  // The three helpers give 0 for ids that are not theirs, so a request falls through them to the
  // switch.
  if (const uint16_t bit = FlagBit(id)) return AnswerShort(request, (resolved_.attributes & bit) ? 1 : 0);
  if (const uint8_t b = ByteBValue(id)) return AnswerShort(request, resolved_.selectorB == b ? 1 : 0);
  if (const uint8_t a = ByteAValue(id)) return AnswerShort(request, resolved_.selectorA == a ? 1 : 0);
  switch (id) {
    case kFaceName:
      return AnswerText(request, resolved_.faceName);
    case kSecondFaceName:
      return AnswerText(request, resolved_.secondFaceName);
    case kFaceNameInUse: {
      char inUse[CFontInfo::kFaceNameSize] = {};
      CFontTable* table = FontTable();
      // Without a table, without a face name or when the table finds no face, the resolved name is
      // answered instead, so this property does not fail.
      if (table && resolved_.faceName[0] && table->GetFaceInUse(resolved_.faceName, inUse))
        return AnswerText(request, inUse);
      return AnswerText(request, resolved_.faceName);
    }
    case kMeasure:
      return AnswerLong(request, resolved_.size);
    case kByteA:
      return AnswerShort(request, ShownByteA(resolved_.selectorA));
    case kValueW:
      return AnswerShort(request, static_cast<int16_t>(resolved_.fieldB));
    case kValueV:
      return AnswerLong(request, resolved_.fieldA);
    case kIsPlain:
      // The condition covers both tests before the choice is made: the answer is 1 when neither
      // the edits nor a found override sets anything.
      return AnswerShort(request, SetsAnything(edited_) || (hasFound_ && SetsAnything(found_)) ? 0 : 1);
    case kPitchAndFamily: {
      CFontTable* table = FontTable();
      // Unlike the name in use there is no value to fall back on, so a missing table makes the
      // request fail.
      if (!table) return RequestStatus::kFailed;
      return AnswerShort(request, table->GetPitchAndFamily(resolved_.faceName));
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFontBaseContext::SetFontProperty(uint16_t id, CRequest& request) {
  if (id == kFaceName || id == kFaceNameInUse || id == kSecondFaceName) {
    const char* text = nullptr;
    if (!request.GetArgString(2, &text) || !text) return RequestStatus::kFailed;
    // An empty name is how a host makes the face inherited; it does not store an empty face.
    if (!*text) {
      InheritFace(edited_, id == kSecondFaceName);
    } else if (id == kSecondFaceName) {
      SetSecondFace(edited_, text);
    } else if (id == kFaceName) {
      edited_.SetFaceName(text);
    } else {
      // The overrides keep the whole name; the table's name is cut to fit.
      char stored[CFontInfo::kFaceNameSize] = {};
      CFontTable* table = FontTable();
      if (table) table->ResolveFaceName(text, stored);
      // A name the table keeps cut stays whole here.
      const size_t kept = std::strlen(stored);
      // A name that fills the buffer and matches the start of the text is taken as cut. With a
      // buffer of 32, a name of 40 characters is stored as its first 31, and the edits then get
      // all 40. A name of exactly 31 passes the test too, with the same result either way.
      const bool cut = kept == CFontInfo::kFaceNameSize - 1 && std::strncmp(stored, text, kept) == 0;
      // Without a table the host's text is used as it stands; otherwise a name the table changed,
      // and did not just cut, replaces it.
      edited_.SetFaceName(table && !cut ? stored : text);
    }
  } else {
    int32_t value = 0;
    // The value is read before the id is looked at, so an unknown id with an unreadable value
    // gives kFailed and not kNotMine.
    if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
    switch (id) {
      case kMeasure:
        // A measure of 0 means inherit, and the override object answers 0 for an unset measure, so
        // the two agree.
        if (value)
          edited_.SetSize(value);
        else
          SetSubField(edited_, kSubMeasure, false);
        break;
      case kFlag31:
      case kFlag32:
      case kFlag44:
      case kFlag172:
        edited_.SetAttribute(FlagBit(id), FlagState(value));
        break;
      case kFlag179:
      case kFlag180: {
        // The two exclude each other.
        const uint16_t bit = FlagBit(id);
        // Turning 179 on sets 0x100 and then switches off 0x300 & ~0x100 = 0x200, the bit of 180.
        // Both bits end up set in the override, one on and one off.
        if (value == 1) {
          edited_.SetAttribute(bit, AttributeState::kOn);
          edited_.SetAttribute(kPair & ~bit, AttributeState::kOff);
        } else {
          // Off and inherit apply to the pair: setting 179 to 0 also switches 180 off, and setting
          // it to 2 makes both inherited.
          edited_.SetAttribute(kPair, value == 2 ? AttributeState::kInherit : AttributeState::kOff);
        }
        break;
      }
      case kByteA:
        // A value outside 2 to 4 other than 7 is stored as 1, so 9 becomes 1 and is not rejected.
        if (value == kUnsetByteA)
          SetByte(edited_, kByteABit, 0, false);
        else
          SetByte(edited_, kByteABit, value >= 2 && value <= 4 ? static_cast<uint8_t>(value) : 1, true);
        break;
      case kByteA2:
      case kByteA3:
      case kByteB2:
      case kByteB3:
      case kByteB4:
      case kByteB5: {
        const bool byteA = id == kByteA2 || id == kByteA3;
        const uint8_t bit = byteA ? kByteABit : kByteBBit;
        // As with the flags, 2 is inherit and 1 is on. Another value stores 1 for the whole
        // selector, whichever boolean was on: setting 168 to 0 while the selector holds 2 also
        // turns 33 off.
        if (value == 2)
          SetByte(edited_, bit, 0, false);
        else
          SetByte(edited_, bit, value == 1 ? (byteA ? ByteAValue(id) : ByteBValue(id)) : 1, true);
        break;
      }
      case kValueW:
        // Other negative numbers go through 16 bits and back: -5 is stored as 65531 and read again
        // as -5.
        if (value == kWInherit)
          SetSubField(edited_, kSubW, false);
        else
          SetW(edited_, value == kWZero ? 0 : static_cast<uint16_t>(value));
        break;
      case kValueV:
        // The marker has to be caught before the cast, which would turn 0x10000 into 0, a value
        // that counts as set.
        if (value == kVInherit)
          edited_.ClearSizeField();
        else
          edited_.SetSizeField(static_cast<uint16_t>(value));
        break;
      case kIsPlain:
        // A plain font is one without settings, so a nonzero value clears the edits; 0 changes
        // none of them.
        if (value) edited_.ClearAll();
        break;
      case kPitchAndFamily: {
        CFontTable* table = FontTable();
        if (!table) return RequestStatus::kFailed;
        // This goes to the font table under the resolved face name and leaves the edits alone,
        // which is why it cannot work without a table.
        table->FillGenericPanose(resolved_.faceName, static_cast<uint8_t>(value));
        break;
      }
      default:
        return RequestStatus::kNotMine;
    }
  }
  // Each set that succeeds passes here, whereas the early returns above skip it. A new property
  // should leave its case with a break so that the found override and the resolved values follow
  // the edits.
  if (hasFound_) edited_.MergeInto(found_);
  edited_.GetFontInfo(resolved_);
  return RequestStatus::kDone;
}

RequestStatus CFontBaseContext::IsOverridden(CRequest& request) const {
  int16_t arg = 0;
  if (!request.GetArgShort(1, &arg)) return RequestStatus::kFailed;
  const auto id = static_cast<uint16_t>(arg);
  auto sets = [&](const CFontOverride& font) -> bool {
    // Either bit of the pair counts for both properties: with 179 turned on, 180 was set to off
    // and is overridden too.
    if (const uint16_t bit = FlagBit(id)) return (font.AttributeSet() & (bit & kPair ? kPair : bit)) != 0;
    if (ByteBValue(id)) return (font.AttributePart().selectorSet & kByteBBit) != 0;
    const uint8_t sub = font.FontPart().set;
    switch (id) {
      case kFaceName:
      case kFaceNameInUse:
        return (sub & kSubFace) != 0;
      case kSecondFaceName:
        return (sub & kSubSecondFace) != 0;
      case kMeasure:
        return (sub & kSubMeasure) != 0;
      case kByteA:
      case kByteA2:
      case kByteA3:
        return (font.AttributePart().selectorSet & kByteABit) != 0;
      case kValueW:
        return (sub & kSubW) != 0;
      case kValueV:
        return (sub & kSubV) != 0;
      case kIsPlain:
        return SetsAnything(font);
      default:
        return false;
    }
  };
  const bool known = FlagBit(id) || ByteBValue(id) || id == kFaceName || id == kFaceNameInUse ||
                     id == kSecondFaceName || id == kMeasure || id == kByteA || id == kByteA2 || id == kByteA3 ||
                     id == kValueW || id == kValueV || id == kIsPlain;
  // Tells an id that is served but not set, which answers 2, from one this object does not serve.
  // A property added to the lambda must be added to this list as well.
  if (!known) return RequestStatus::kNotMine;
  // A setting in either record counts, so a value found on the object is reported as overridden
  // even before the host edits it.
  const bool overridden = sets(edited_) || (hasFound_ && sets(found_));
  return AnswerShort(request, overridden ? 1 : 2);
}

RequestStatus CFontBaseContext::ClearOverride(CRequest& request) {
  // The id is optional: without an argument the whole value, 114, is cleared. An argument that is
  // present but cannot be read fails instead of clearing everything.
  int16_t arg = static_cast<int16_t>(kWholeValue);
  if (request.GetArgCount() > 1 && !request.GetArgShort(1, &arg)) return RequestStatus::kFailed;
  const auto id = static_cast<uint16_t>(arg);
  if (const uint16_t bit = FlagBit(id)) {
    // The pair is made inherited as one, as it was set; clearing 179 alone would leave the off
    // state that was written for 180.
    edited_.SetAttribute(bit & kPair ? kPair : bit, AttributeState::kInherit);
    return RequestStatus::kDone;
  }
  if (ByteBValue(id)) {
    // The four booleans share the selector, so clearing one of them clears it for the other three.
    SetByte(edited_, kByteBBit, 0, false);
    return RequestStatus::kDone;
  }
  switch (id) {
    case kFaceName:
    case kFaceNameInUse:
      InheritFace(edited_, false);
      break;
    case kSecondFaceName:
      InheritFace(edited_, true);
      break;
    case kMeasure:
      SetSubField(edited_, kSubMeasure, false);
      break;
    case kByteA:
    case kByteA2:
    case kByteA3:
      SetByte(edited_, kByteABit, 0, false);
      break;
    case kValueW:
      SetSubField(edited_, kSubW, false);
      break;
    case kValueV:
      edited_.ClearSizeField();
      break;
    case kWholeValue:
      edited_.ClearAll();
      break;
    default:
      return RequestStatus::kNotMine;
  }
  return RequestStatus::kDone;
}

void CFontBaseContext::ResetValue() {
  // All the records go back together. Edits left in place would be laid over the defaults again by
  // the next set.
  edited_.Init();
  resolved_ = DefaultFontInfo();
  if (hasFound_) found_.Init();
}

void CFontContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFontContext", buffer, size); }
const uint16_t* CFontContext::ClassTable() { return kClassTable; }
const uint16_t* CFontContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CFontContext::PropertyTable() { return kPropertyTable; }

void CFontContext2::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFontContext2", buffer, size); }
const uint16_t* CFontContext2::ClassTable() { return kClassTable2; }
const uint16_t* CFontContext2::PrimitiveTable() { return kPrimitiveTable2; }
const uint16_t* CFontContext2::PropertyTable() { return kPropertyTable2; }

void CFontOverrideContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CFontOverrideContext", buffer, size);
}
const uint16_t* CFontOverrideContext::ClassTable() { return kOverrideClassTable; }
const uint16_t* CFontOverrideContext::PrimitiveTable() { return kOverridePrimitiveTable; }
const uint16_t* CFontOverrideContext::PropertyTable() { return kOverridePropertyTable; }

CContext* CFontOverrideContext::CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType,
                                            bool* refused) {
  // The constant here is the override object's own type; the base's method, called next, tests for
  // the family's type and makes the other children.
  if (childType == kApiType) return this;
  return CFontBaseContext::CreateChild(stack, request, childType, refused);
}

const CFontOverride& CFontOverrideContext::ColorSource(bool& fromOverride) const {
  // Makes MakeColorChild show this override's colour even when it is unset, as automatic, instead
  // of falling back to the resolved one.
  fromOverride = true;
  return Read();
}

RequestStatus CFontOverrideContext::ReadFontProperty(uint16_t id, CRequest& request) {
  const CFontOverride& font = Read();
  const CFontAttributePart bytes = font.AttributePart();
  const CFontPart part = font.FontPart();
  if (const uint16_t bit = FlagBit(id)) {
    // Three answers are possible: 2 for a flag the override leaves alone, else 1 or 0 for on or
    // off. A set takes the same three numbers.
    if (!(font.AttributeSet() & bit)) return AnswerShort(request, kUnsetFlag);
    return AnswerShort(request, (font.AttributeValue() & bit) ? 1 : 0);
  }
  if (const uint8_t b = ByteBValue(id)) {
    // The set bit is tested before the value, since the 0 kept in an inherited selector would
    // otherwise read as a plain off.
    if (!(bytes.selectorSet & kByteBBit)) return AnswerShort(request, kUnsetFlag);
    return AnswerShort(request, bytes.selectorB == b ? 1 : 0);
  }
  if (const uint8_t a = ByteAValue(id)) {
    if (!(bytes.selectorSet & kByteABit)) return AnswerShort(request, kUnsetFlag);
    return AnswerShort(request, bytes.selectorA == a ? 1 : 0);
  }
  switch (id) {
    case kFaceName:
    case kFaceNameInUse:
      // The string made by AtomText lives until the end of this statement, so its pointer must be
      // used within the call and not kept. The name in use is answered from the override too,
      // without asking the font table.
      return AnswerText(request, (part.set & kSubFace) ? AtomText(font.FaceName()).c_str() : "");
    case kSecondFaceName:
      return AnswerText(request, (part.set & kSubSecondFace) ? AtomText(font.SecondFaceName()).c_str() : "");
    case kMeasure:
      return AnswerLong(request, (part.set & kSubMeasure) ? part.size : 0);
    case kByteA:
      if (!(bytes.selectorSet & kByteABit)) return AnswerShort(request, kUnsetByteA);
      return AnswerShort(request, ShownByteA(bytes.selectorA));
    case kValueW:
      // Unset answers -100, the number that a set takes as inherit.
      return AnswerShort(request, (part.set & kSubW) ? static_cast<int16_t>(part.fieldB) : kWInherit);
    case kValueV:
      return AnswerLong(request, (part.set & kSubV) ? part.fieldA : kUnsetFlag);
    case kPitchAndFamily:
      // Stops the id here, so that the base does not answer for the resolved face when an override
      // was asked about.
      return RequestStatus::kNotMine;
    default:
      // kIsPlain gets its answer from the base, which tests the set bits and not the resolved
      // values; unknown ids end there as kNotMine.
      return CFontBaseContext::ReadFontProperty(id, request);
  }
}

void CFontMetricsContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CFontMetricsContext", buffer, size);
}
const uint16_t* CFontMetricsContext::ClassTable() { return kMetricsClassTable; }
const uint16_t* CFontMetricsContext::PrimitiveTable() { return kMetricsPrimitiveTable; }
const uint16_t* CFontMetricsContext::PropertyTable() { return kMetricsPropertyTable; }

CContext* CFontMetricsContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CFontMetricsContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  int16_t id = 0;
  // A set, an unreadable id and a property other than 141 all give kNotMine; kFailed is kept for a
  // missing table.
  if (operation != kOpGetProperty || !request.GetArgShort(1, &id) || id != kPitchAndFamily)
    return RequestStatus::kNotMine;
  CFoundry* foundry = GetDocumentCore();
  // The table given to the object comes first, then the document's. The foundry is tested in
  // between because there may be none.
  CFontTable* table = table_ ? table_ : foundry ? foundry->FontTable() : nullptr;
  if (!table) return RequestStatus::kFailed;
  return AnswerShort(request, table->GetPitchAndFamily(font_.faceName));
}

}  // namespace scx
