#include "apiobjects/document/info/DocInfoFieldContext.h"

#include "apiobjects/document/info/DocInfoFieldManagerContext.h"
#include "application/PropertyAnswer.h"
#include "document/info/DocInfoField.h"
#include "document/info/DocInfoFieldList.h"

namespace scx {

namespace {

constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropValue = 106;
constexpr uint16_t kPropKind = 512;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CDocInfoFieldContext::kApiType,
    CDocInfoFieldContext::kApiType, 0, 22500,
    0};

constexpr uint16_t kPropertyTable[] = {
    CDocInfoFieldContext::kApiType,
    kPropName, kValueText, kAccessReadWrite, kBlockedWhenLocked, 21051,
    kPropValue, kValueText, kAccessReadWrite, kBlockedWhenLocked, 21454,
    kPropKind, kValueShort, kAccessReadWrite, kBlockedWhenLocked, 21455,
    0};
// clang-format on

}  // namespace

CDocInfoFieldContext::CDocInfoFieldContext(const CObjRef& document, const char* name) : document_(document) {
  if (CDocInfoFieldList* list = List()) field_ = name && *name ? list->FindByName(name) : list->First();
}

CDocInfoField* CDocInfoFieldContext::Field() const {
  CDocInfoFieldList* list = field_ ? List() : nullptr;
  return list && list->Holds(field_) ? field_ : nullptr;
}

CDocInfoFieldList* CDocInfoFieldContext::List() const { return CDocInfoFieldManagerContext::FieldListOf(document_); }

void CDocInfoFieldContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CDocInfoFieldContext", buffer, size);
}

const uint16_t* CDocInfoFieldContext::ClassTable() { return kClassTable; }
const uint16_t* CDocInfoFieldContext::PropertyTable() { return kPropertyTable; }

CContext* CDocInfoFieldContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CDocInfoFieldContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  switch (operation) {
    case kOpGetProperty:
      return GetProperty(request);
    case kOpSetProperty:
      return SetProperty(request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocInfoFieldContext::GetProperty(CRequest& request) {
  int16_t id = 0;
  CDocInfoField* field = Field();
  if (!request.GetArgShort(1, &id) || !field) return RequestStatus::kFailed;
  switch (id) {
    case kPropName:
      return AnswerText(request, field->GetName());
    case kPropValue:
      return AnswerText(request, field->GetValue());
    case kPropKind:
      return AnswerShort(request, static_cast<int16_t>(field->GetKind()));
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocInfoFieldContext::SetProperty(CRequest& request) {
  int16_t id = 0;
  CDocInfoField* field = Field();
  if (!request.GetArgShort(1, &id) || !field) return RequestStatus::kFailed;
  CDocInfoFieldList* list = List();
  const char* text = nullptr;
  int16_t kind = 0;
  // The list is versioned: its old state is kept before a field changes.
  switch (id) {
    case kPropName:
      if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
      list->BeforeModify();
      field->SetName(text);
      return RequestStatus::kDone;
    case kPropValue:
      if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
      list->BeforeModify();
      field->SetValue(text);
      return RequestStatus::kDone;
    case kPropKind:
      if (!request.GetArgShort(2, &kind)) return RequestStatus::kFailed;
      list->BeforeModify();
      field->SetKind(static_cast<uint16_t>(kind));
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
