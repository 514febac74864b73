/*
 * Answers gets and sets of the application preferences straight from the application defaults,
 * without keeping any copy. A property id is looked up first among the default names, then among
 * the user's texts, and last in a switch for the size, the open mark and the bit of preference
 * 134. The property table lists more ids than that; those not held here answer kNotMine, which
 * leaves them to the rest of the stack. The defaults are borrowed and may be null.
 */
#include "apiobjects/application/AppPrefContext.h"

#include "apiobjects/format/CharacterSetContext.h"
#include "application/PropertyAnswer.h"
#include "document/app/AppDefaults.h"

namespace scx {

namespace {

using Slot = CAppDefaults::NameSlot;

constexpr uint16_t kText = kValueText;
constexpr uint16_t kBool = kTypeBoolean;
constexpr uint16_t kMeasurement = 0x1802;
constexpr uint16_t kEnumA = 0x87d1;
constexpr uint16_t kEnumB = 0x8ba1;
constexpr uint16_t kRW = kAccessReadWrite;
constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kPropUserName = 29;
constexpr uint16_t kPropUserInitials = 51;
// The ids run alongside the preference numbers: 435 is preference 112 and 436 is preference 113.
constexpr uint16_t kPropFirstNameForm = 435;
constexpr uint16_t kPropSecondNameForm = 436;
constexpr uint16_t kPropDefaultSize = 30;
constexpr uint16_t kPropPref134BitClear = 164;
// Read like the other default names but written through a setter of its own, see SetProperty.
constexpr uint16_t kPropDefaultOutlineName = 151;

// Property 164 reads 1 while this bit of preference 134 is clear.
constexpr uint16_t kPref134Bit = 0x0040;

// The children 546, 232 and 53 are listed for hosts; their API objects come
// with their classes.
constexpr uint16_t kChildCharacterSet = 232;
constexpr uint16_t kChildFirst = 546;
constexpr uint16_t kChildSecond = 53;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CAppPrefContext::kApiType,
    CAppPrefContext::kApiType, 0, 21015,
    kChildFirst, 0, 21885,
    kChildCharacterSet, 0, 21259,
    kChildSecond, 0, 21435,
    0};

// The entries without a name id are answered further down the stack.
constexpr uint16_t kPropertyTable[] = {
    CAppPrefContext::kApiType,
    48, kValueShort, kRW, kLocked, 0,
    50, kBool, kRW, kLocked, 0,
    639, kBool, kRW, kLocked, 0,
    298, kBool, kRW, kLocked, 0,
    506, kBool, kRW, kLocked, 0,
    81, kBool, kRW, kLocked, 0,
    659, kBool, kRW, kLocked, 0,
    300, kBool, kRW, kLocked, 0,
    kPropPref134BitClear, kBool, kRW, kLocked, 22540,
    kPropUserName, kText, kRW, kLocked, 21774,
    kPropUserInitials, kText, kRW, kLocked, 21890,
    7, kText, kRW, kLocked, 21891,
    8, kText, kRW, kLocked, 21892,
    107, kText, kRW, kLocked, 0,
    108, kText, kRW, kLocked, 0,
    692, kText, kRW, kLocked, 0,
    23, kText, kRW, kLocked, 21893,
    25, kText, kRW, kLocked, 21894,
    28, kText, kRW, kLocked, 21477,
    kPropDefaultSize, kMeasurement, kRW, kLocked, 21895,
    166, kEnumA, kRW, kLocked, 0,
    233, kEnumA, kRW, kLocked, 0,
    26, kEnumA, kRW, kLocked, 0,
    9, kText, kRW, kLocked, 21899,
    239, kText, kRW, kLocked, 21900,
    339, kText, kRW, kLocked, 21901,
    229, kText, kRW, kLocked, 21902,
    kPropDefaultOutlineName, kText, kRW, kLocked, 21903,
    kPropOpenRan, kValueShort, kRW, kLocked, 21621,
    206, kEnumB, kRW, kLocked, 0,
    323, kBool, kRW, kLocked, 0,
    543, kBool, kRW, kLocked, 0,
    597, kBool, kRW, kLocked, 0,
    485, kBool, kRW, kLocked, 0,
    373, kBool, kRW, kLocked, 0,
    262, kText, kRW, kLocked, 0,
    59, kText, kRW, kLocked, 0,
    567, kText, kRW, kLocked, 0,
    568, kText, kRW, kLocked, 0,
    569, kText, kRW, kLocked, 0,
    570, kText, kRW, kLocked, 0,
    128, kText, kRW, kLocked, 0,
    92, kText, kRW, kLocked, 0,
    95, kText, kRW, kLocked, 0,
    571, kText, kRW, kLocked, 0,
    572, kText, kRW, kLocked, 0,
    573, kText, kRW, kLocked, 0,
    574, kText, kRW, kLocked, 0,
    43, kText, kRW, kLocked, 21922,
    4, kText, kRW, kLocked, 21923,
    491, kText, kRW, kLocked, 21924,
    156, kText, kRW, kLocked, 21925,
    152, kText, kRW, kLocked, 21926,
    153, kText, kRW, kLocked, 21927,
    691, kText, kRW, kLocked, 0,
    577, kText, kRW, kLocked, 21642,
    578, kText, kRW, kLocked, 21641,
    kPropSecondNameForm, kText, kRW, kLocked, 21928,
    kPropFirstNameForm, kText, kRW, kLocked, 21929,
    604, kValueLong, kRW, kLocked, 0,
    738, kValueLong, kAccessRead, kLocked, 0,
    197, kBool, kRW, kLocked, 0,
    237, kBool, kRW, kLocked, 0,
    671, kBool, kRW, kLocked, 0,
    0};
// clang-format on

struct NameProperty {
  uint16_t id;
  Slot slot;
};

// Ties a property id to the slot of the default name it reads and writes. A new row also needs an
// entry in kPropertyTable, from which hosts and the checks of set-all learn that the property
// exists. The rows are searched one by one, so their order does not matter.
constexpr NameProperty kNameProperties[] = {
    {4, Slot::kDefaultTextStyle}, {7, Slot::kDefaultPage},         {8, Slot::kDefaultFrame},
    {9, Slot::kDefaultText},      {23, Slot::kDefaultTable},       {25, Slot::kDefaultCell},
    {28, Slot::kDefaultFont},     {43, Slot::kDefaultColumn},      {151, Slot::kDefaultOutline},
    {152, Slot::kDefaultCellAux}, {153, Slot::kDefaultFrameAux},   {156, Slot::kDefaultTableAux},
    {229, Slot::kSeparator},      {239, Slot::kPrimary},           {339, Slot::kSecondary},
    {491, Slot::kDefaultPageAux}, {577, Slot::kDefaultLeftColumn}, {578, Slot::kDefaultRightColumn},
};

// Null means that the id is no default name and the caller should go on to the next kind of
// property.
const NameProperty* FindNameProperty(uint16_t id) {
  for (const NameProperty& property : kNameProperties) {
    if (property.id == id) return &property;
  }
  return nullptr;
}

// Returns a pointer into the defaults, so a Set through it changes the preference itself. Null
// stands for an id that is none of these four texts.
CTextPrefItem* TextPreference(CAppDefaults& defaults, uint16_t id) {
  switch (id) {
    case kPropUserName:
      return &defaults.UserName();
    case kPropUserInitials:
      return &defaults.UserInitials();
    case kPropFirstNameForm:
      return &defaults.Pref112();
    case kPropSecondNameForm:
      return &defaults.Pref113();
    default:
      return nullptr;
  }
}

}  // namespace

void CAppPrefContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CAppPrefContext", buffer, size); }

const uint16_t* CAppPrefContext::ClassTable() { return kClassTable; }
const uint16_t* CAppPrefContext::PropertyTable() { return kPropertyTable; }

// Asking for type 45 gives this same object, not a new one. The character set child is new and
// starts from the code page the defaults have at that moment. Null is the answer for every other
// type, for a child that needs missing defaults and when memory runs out.
CContext* CAppPrefContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == kChildCharacterSet && defaults_)
    return new (std::nothrow) CCharacterSetContext(defaults_->GetCodePage());
  return childType == kApiType ? this : nullptr;
}

RequestStatus CAppPrefContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  // GetProperty and SetProperty use defaults_ without a test of their own, so this check must stay
  // ahead of both.
  if (!defaults_ || (operation != kOpGetProperty && operation != kOpSetProperty)) return RequestStatus::kNotMine;
  int16_t id = 0;
  // Argument 0 is the operation and argument 1 the property id; a set has its new value in
  // argument 2.
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  const auto property = static_cast<uint16_t>(id);
  return operation == kOpGetProperty ? GetProperty(property, request) : SetProperty(property, request);
}

// The three groups of ids do not overlap, so the order of the lookups affects no answer.
RequestStatus CAppPrefContext::GetProperty(uint16_t id, CRequest& request) {
  if (const NameProperty* name = FindNameProperty(id))
    return AnswerText(request, defaults_->GetDefaultName(name->slot));
  if (CTextPrefItem* item = TextPreference(*defaults_, id)) return AnswerText(request, item->Get());
  switch (id) {
    case kPropDefaultSize:
      return AnswerLong(request, defaults_->GetDefaultSize());
    case kPropOpenRan:
      return AnswerShort(request, static_cast<int16_t>(defaults_->GetOpenMark()));
    case kPropPref134BitClear:
      // The answer is the reverse of the bit: a word of 0x0041 has 0x0040 set and reads 0, while
      // 0x0001 reads 1.
      return AnswerShort(request, (defaults_->Pref134().Get() & kPref134Bit) == 0 ? 1 : 0);
    default:
      return RequestStatus::kNotMine;
  }
}

// Each branch reads its argument before it touches the defaults, so a request with a missing or
// unsuitable value fails and changes nothing.
RequestStatus CAppPrefContext::SetProperty(uint16_t id, CRequest& request) {
  const NameProperty* name = FindNameProperty(id);
  // At most one of name and item is set, which lets the branches below tell a default name from a
  // user's text by item alone.
  CTextPrefItem* item = name ? nullptr : TextPreference(*defaults_, id);
  if (name || item) {
    const char* text = nullptr;
    if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
    if (item) {
      item->Set(text);
    } else if (id == kPropDefaultOutlineName) {
      // Must be tested before the general case, since 151 has a slot as well and would otherwise
      // go to SetDefaultName.
      defaults_->SetDefaultOutlineName(text);
    } else {
      // name cannot be null here: the outer test demands one of the two, and item has been ruled
      // out.
      defaults_->SetDefaultName(name->slot, text);
    }
    return RequestStatus::kDone;
  }
  int32_t value = 0;
  switch (id) {
    case kPropDefaultSize:
      if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
      defaults_->SetDefaultSize(value);
      return RequestStatus::kDone;
    case kPropOpenRan:
      if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
      // The mark is a 16-bit word, so only the low half of the value is kept: 65537 is stored as
      // 1.
      defaults_->SetOpenMark(static_cast<uint16_t>(value));
      return RequestStatus::kDone;
    case kPropPref134BitClear:
      if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
      // Any value but 0 counts as yes, and yes means a clear bit, in line with what GetProperty
      // answers.
      if (value != 0) {
        // The argument is the complement of the bit, 0xffbf, whereas SetBits below takes the bit
        // itself. The cast cuts the complement, which is computed as an int, back to 16 bits.
        defaults_->Pref134().ClearBits(static_cast<uint16_t>(~kPref134Bit));
      } else {
        defaults_->Pref134().SetBits(kPref134Bit);
      }
      return RequestStatus::kDone;
    default:
      // Reached by ids that the table lists without a name id as well as by unknown ones.
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
