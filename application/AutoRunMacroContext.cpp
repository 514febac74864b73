/*
 * Answers get and set requests for three texts and three switches that make up a document's
 * auto-run macro settings. Handle reads the property id from argument 1, resolves the record's
 * handle anew and lets NameOf and SwitchOf decide between them whether the id stands for a text or
 * a switch. The property table declares the same six ids with their value types, so an id added to
 * one place needs adding to the other. Nothing is kept between requests but the handle.
 */
#include "application/AutoRunMacroContext.h"

#include "document/app/AutoRunMacroSettings.h"
#include "document/app/UIDocData.h"

namespace scx {

namespace {

constexpr uint16_t kPropFirstMacro = 119;
constexpr uint16_t kPropSecondMacro = 120;
constexpr uint16_t kPropThirdMacro = 32861;
constexpr uint16_t kPropFirstSwitch = 54;
constexpr uint16_t kPropSecondSwitch = 55;
constexpr uint16_t kPropThirdSwitch = 32860;

constexpr uint16_t kClassTable[] = {CAutoRunMacroContext::kApiType, CAutoRunMacroContext::kApiType, 0, 0, 0};
// clang-format off
constexpr uint16_t kPropertyTable[] = {
    CAutoRunMacroContext::kApiType,
    kPropFirstMacro, kValueText, kAccessReadWrite, 0, 0,
    kPropSecondMacro, kValueText, kAccessReadWrite, 0, 0,
    kPropThirdMacro, kValueText, kAccessReadWrite, 0, 0,
    kPropFirstSwitch, kTypeBoolean, kAccessReadWrite, 0, 0,
    kPropSecondSwitch, kTypeBoolean, kAccessReadWrite, 0, 0,
    kPropThirdSwitch, kTypeBoolean, kAccessReadWrite, 0, 0,
    0};
// clang-format on

CAtomString* NameOf(CAutoRunMacroSettings& settings, uint16_t property) {
  // Null means that the id is none of the three texts, and Handle then relies on SwitchOf. The
  // pointer leads into the settings themselves, so writing through it changes the document's
  // record.
  switch (property) {
    case kPropFirstMacro:
      return &settings.FirstName();
    case kPropSecondMacro:
      return &settings.SecondName();
    case kPropThirdMacro:
      return &settings.ThirdName();
    default:
      return nullptr;
  }
}

uint16_t SwitchOf(uint16_t property) {
  // 0 stands for no switch, so the three flag constants have to stay nonzero.
  switch (property) {
    case kPropFirstSwitch:
      return CAutoRunMacroSettings::kFirstSwitch;
    case kPropSecondSwitch:
      return CAutoRunMacroSettings::kSecondSwitch;
    case kPropThirdSwitch:
      return CAutoRunMacroSettings::kThirdSwitch;
    default:
      return 0;
  }
}

}  // namespace

void CAutoRunMacroContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CAutoRunMacroContext", buffer, size);
}

CAutoRunMacroSettings* CAutoRunMacroContext::Settings() const {
  auto* record =
      platform::HandleTable::Instance().ResolveAs<CUIDocData>(record_, platform::HandleKind::kDocumentRecord);
  return record ? &record->AutoRunMacros() : nullptr;
}

const uint16_t* CAutoRunMacroContext::ClassTable() { return kClassTable; }
const uint16_t* CAutoRunMacroContext::PropertyTable() { return kPropertyTable; }

CContext* CAutoRunMacroContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // Asked for its own type, the object offers itself instead of making a second one.
  return childType == kApiType ? this : nullptr;
}

RequestStatus CAutoRunMacroContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t raw = 0;
  if (!request.GetArgShort(1, &raw)) return RequestStatus::kFailed;
  CAutoRunMacroSettings* settings = Settings();
  if (!settings) return RequestStatus::kFailed;
  // The id travels as a signed short: 32861 arrives as -32675, and the cast turns it back into the
  // value of kPropThirdMacro.
  auto property = static_cast<uint16_t>(raw);
  CAtomString* name = NameOf(*settings, property);
  uint16_t flag = SwitchOf(property);
  // Tested after the record has resolved, so once the record is gone even an unknown id fails
  // instead of being passed on.
  if (!name && !flag) return RequestStatus::kNotMine;
  if (operation == kOpGetProperty) {
    // Both kinds of answer begin with the short 1, which makes the value itself the second result.
    request.AddResultShort(1);
    if (name) {
      request.AddResultString(name->GetText());
    } else {
      request.AddResultShort(settings->HasSwitch(flag) ? 1 : 0);
    }
    return RequestStatus::kDone;
  }
  if (name) {
    const char* text = nullptr;
    if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
    name->SetText(text);
    return RequestStatus::kDone;
  }
  int16_t on = 0;
  if (!request.GetArgShort(2, &on)) return RequestStatus::kFailed;
  // A nonzero short of either sign turns the switch on, while a get answers only 1 or 0.
  settings->SetSwitch(flag, on != 0);
  return RequestStatus::kDone;
}

}  // namespace scx
