#include "apiobjects/document/info/DocOptionsContext.h"

#include "application/PropertyAnswer.h"
#include "application/UIDocContext.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/Document.h"
#include "document/info/DocOptions.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kPropFlag1 = 132;
constexpr uint16_t kPropFlag2 = 133;
constexpr uint16_t kPropFlag4 = 226;
constexpr uint16_t kPropFlag10 = 147;
constexpr uint16_t kPropFlag20 = 556;
constexpr uint16_t kPropPromptsHidden = 549;
constexpr uint16_t kPropFieldOption = 329;
constexpr uint16_t kPropFirstValue = 94;
constexpr uint16_t kPropSecondValue = 103;
constexpr uint16_t kPropThirdValue = 517;

constexpr uint16_t kPromptsHiddenFlag = 0x40;

// The four texts in stored order; the first two answer only when not empty.
constexpr uint16_t kTextProperties[] = {236, 401, 39, 238};
constexpr size_t kTextsAnsweredWhenSet = 2;

struct FlagProperty {
  uint16_t id;
  uint16_t flag;
};
constexpr FlagProperty kFlagProperties[] = {
    {kPropFlag1, 0x1}, {kPropFlag2, 0x2}, {kPropFlag4, CDocOptions::kFlag4}, {kPropFlag10, 0x10}, {kPropFlag20, 0x20},
};

// clang-format off
constexpr uint16_t kClassTable[] = {
    CDocOptionsContext::kApiType,
    CDocOptionsContext::kApiType, 0, 0,
    0};

constexpr uint16_t kPropertyTable[] = {
    CDocOptionsContext::kApiType,
    kPropFlag1, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropFlag2, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropFlag10, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropFlag20, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropPromptsHidden, kValueShort, kAccessReadWrite, kLocked, 0,
    kPropFlag4, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropFieldOption, kValueShort, kAccessReadWrite, kLocked, 0,
    236, kValueText, kAccessReadWrite, kLocked, 0,
    401, kValueText, kAccessReadWrite, kLocked, 0,
    39, kValueText, kAccessReadWrite, kLocked, 0,
    238, kValueText, kAccessReadWrite, kLocked, 0,
    kPropFirstValue, kValueShort, kAccessReadWrite, kLocked, 0,
    kPropSecondValue, kValueShort, kAccessReadWrite, kLocked, 0,
    kPropThirdValue, kValueShort, kAccessReadWrite, kLocked, 0,
    0};
// clang-format on

const FlagProperty* FindFlag(uint16_t id) {
  for (const FlagProperty& entry : kFlagProperties) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

int TextIndex(uint16_t id) {
  for (size_t i = 0; i < std::size(kTextProperties); ++i) {
    if (kTextProperties[i] == id) return static_cast<int>(i);
  }
  return -1;
}

// The index of a value property, or -1.
int ValueIndex(uint16_t id) {
  switch (id) {
    case kPropFirstValue:
      return 0;
    case kPropSecondValue:
      return 1;
    case kPropThirdValue:
      return 2;
    default:
      return -1;
  }
}

bool HasFieldOption(CDocument& document) {
  CDivOpts* divOpts = document.GetDivOpts();
  return divOpts && (divOpts->GetValue() & CDocOptions::kFieldOption) != 0;
}

// A set value arrives as 16 or 32 bits.
bool ReadNumber(CRequest& request, int32_t* out) {
  int16_t shortValue = 0;
  if (request.GetArgShort(2, &shortValue)) {
    *out = shortValue;
    return true;
  }
  return request.GetArgLong(2, out);
}

}  // namespace

uint16_t CDocOptionsContext::ShownValue(uint16_t stored) {
  return stored <= 2 ? static_cast<uint16_t>(stored + 1) : stored;
}

uint16_t CDocOptionsContext::StoredValue(uint16_t shown) {
  return shown >= 1 && shown <= 3 ? static_cast<uint16_t>(shown - 1) : shown;
}

void CDocOptionsContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CDocOptionsContext", buffer, size); }

const uint16_t* CDocOptionsContext::ClassTable() { return kClassTable; }
const uint16_t* CDocOptionsContext::PropertyTable() { return kPropertyTable; }

CContext* CDocOptionsContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CDocOptionsContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  CDocument* document = CDocument::FromRef(document_);
  CDocOptions* options = document ? document->GetDocOptions() : nullptr;
  if (!options) return RequestStatus::kFailed;
  auto property = static_cast<uint16_t>(id);
  return operation == kOpGetProperty ? GetProperty(*options, property, request)
                                     : SetProperty(*options, property, request);
}

RequestStatus CDocOptionsContext::GetProperty(CDocOptions& options, uint16_t property, CRequest& request) {
  if (const FlagProperty* flag = FindFlag(property)) return AnswerShort(request, options.HasFlag(flag->flag) ? 1 : 0);
  if (int index = TextIndex(property); index >= 0) {
    const char* text = options.GetText(static_cast<size_t>(index));
    if (static_cast<size_t>(index) < kTextsAnsweredWhenSet && !*text) return RequestStatus::kFailed;
    return AnswerText(request, text);
  }
  if (int index = ValueIndex(property); index >= 0) {
    uint16_t value = options.GetValue(static_cast<size_t>(index));
    return AnswerShort(request, static_cast<int16_t>(property == kPropThirdValue ? value : ShownValue(value)));
  }
  switch (property) {
    case kPropPromptsHidden:
      return AnswerShort(request, options.HasFlag(kPromptsHiddenFlag) ? 1 : 0);
    case kPropFieldOption:
      return AnswerShort(request, HasFieldOption(*CDocument::FromRef(document_)) ? 1 : 0);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocOptionsContext::SetProperty(CDocOptions& options, uint16_t property, CRequest& request) {
  // A frozen user-interface record keeps the document's settings as they are.
  if (CUIDocContext::IsCurrentRecordFrozen()) return RequestStatus::kDone;
  if (int index = TextIndex(property); index >= 0) {
    const char* text = nullptr;
    if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
    options.SetText(static_cast<size_t>(index), text);
    return RequestStatus::kDone;
  }
  int32_t value = 0;
  if (!ReadNumber(request, &value)) return RequestStatus::kFailed;
  if (const FlagProperty* flag = FindFlag(property)) {
    options.SetFlag(flag->flag, value != 0);
    return RequestStatus::kDone;
  }
  if (int index = ValueIndex(property); index >= 0) {
    auto number = static_cast<uint16_t>(value);
    options.SetValue(static_cast<size_t>(index), property == kPropThirdValue ? number : StoredValue(number));
    return RequestStatus::kDone;
  }
  CDocument* document = CDocument::FromRef(document_);
  switch (property) {
    case kPropPromptsHidden:
      options.SetFlag(kPromptsHiddenFlag, value != 0);
      document->SetPromptsHidden(value != 0);
      return RequestStatus::kDone;
    case kPropFieldOption:
      document->SetFieldOption(value != 0);
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
