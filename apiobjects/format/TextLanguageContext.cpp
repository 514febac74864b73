#include "apiobjects/format/TextLanguageContext.h"

#include "application/PropertyAnswer.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

// Stands for the whole value in the override questions.
constexpr uint16_t kWholeValue = 114;

constexpr uint16_t kOpClearOverride = 65;

// IsOverridden's answers.
constexpr int16_t kOverridden = 1;
constexpr int16_t kInherited = 2;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CTextLanguageBaseContext::kApiType,
    CTextLanguageBaseContext::kApiType, 0, 0,
    CTextLanguageContext::kChildApiType, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {
    CTextLanguageBaseContext::kApiType,
    kOpClearOverride, 0, kLocked, 0,
    kOpIsOverridden, 1, kValueShort, kLocked, 0,
    0};

constexpr uint16_t kPropertyTable[] = {
    CTextLanguageBaseContext::kApiType,
    kPropLanguage, kTypeLanguage, kAccessReadWrite, kLocked, 0,
    0};
// clang-format on

}  // namespace

CTextLanguageBaseContext::CTextLanguageBaseContext(const CTextLanguage& resolved, const CTextLanguageOverride* found)
    : resolved_(resolved) {
  if (found) found_ = edited_ = *found;
}

void CTextLanguageBaseContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CTextLanguageBaseContext", buffer, size);
}

const uint16_t* CTextLanguageBaseContext::ClassTable() { return kClassTable; }
const uint16_t* CTextLanguageBaseContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CTextLanguageBaseContext::PropertyTable() { return kPropertyTable; }

CContext* CTextLanguageBaseContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CTextLanguageBaseContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  switch (operation) {
    case kOpGetProperty:
    case kOpSetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      if (static_cast<uint16_t>(id) != kPropLanguage) return RequestStatus::kNotMine;
      if (operation == kOpGetProperty) {
        uint16_t language = resolved_.language;
        edited_.GetValue(language);
        return AnswerShort(request, static_cast<int16_t>(language));
      }
      int32_t value = 0;
      if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
      edited_.SetLanguage(static_cast<uint16_t>(value));
      return RequestStatus::kDone;
    }
    case kOpIsOverridden: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      if (static_cast<uint16_t>(id) != kPropLanguage && static_cast<uint16_t>(id) != kWholeValue) {
        return RequestStatus::kFailed;
      }
      bool overridden = (edited_.mask.setHere | found_.mask.setHere) != 0;
      return AnswerShort(request, overridden ? kOverridden : kInherited);
    }
    case kOpClearOverride:
      edited_.mask.SetBits(CTextLanguageOverride::kLanguage, COverrideMask::kInherit);
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

void CTextLanguageContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CTextLanguageContext", buffer, size);
}

CContext* CTextLanguageContext::CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType,
                                            bool* refused) {
  if (childType == kChildApiType) return this;
  return CTextLanguageBaseContext::CreateChild(stack, request, childType, refused);
}

}  // namespace scx
