#include "apiobjects/document/info/DocInfoFieldManagerContext.h"

#include <new>

#include "apiobjects/document/info/DocInfoFieldContext.h"
#include "application/PropertyAnswer.h"
#include "document/divisions/Document.h"
#include "document/info/DocInfo.h"
#include "document/info/DocInfoFieldList.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kOpAddField = 7;
constexpr uint16_t kOpRemoveField = 8;
constexpr uint16_t kOpListNames = 32;
constexpr uint16_t kPropFieldCount = 151;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CDocInfoFieldManagerContext::kApiType,
    CDocInfoFieldManagerContext::kApiType, 0, 22501,
    CDocInfoFieldContext::kApiType, 1, kValueText, 21457,
    0};

constexpr uint16_t kPrimitiveTable[] = {
    CDocInfoFieldManagerContext::kApiType,
    kOpAddField, 3, kValueText, kValueText, kValueShort, kLocked, 19646,
    kOpRemoveField, 1, kValueText, kLocked, 19647,
    kOpListNames, 1, kValueShort, 0, 19519,
    0};

constexpr uint16_t kPropertyTable[] = {
    CDocInfoFieldManagerContext::kApiType,
    kPropFieldCount, kValueShort, kAccessRead, kLocked, 21458,
    0};
// clang-format on

}  // namespace

CDocInfoFieldList* CDocInfoFieldManagerContext::FieldListOf(const CObjRef& document) {
  CDocument* owner = CDocument::FromRef(document);
  CDocInfo* info = owner ? owner->GetDocInfo() : nullptr;
  return info ? info->GetFieldList() : nullptr;
}

void CDocInfoFieldManagerContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CDocInfoFieldManagerContext", buffer, size);
}

const uint16_t* CDocInfoFieldManagerContext::ClassTable() { return kClassTable; }
const uint16_t* CDocInfoFieldManagerContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CDocInfoFieldManagerContext::PropertyTable() { return kPropertyTable; }

CContext* CDocInfoFieldManagerContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  if (childType != CDocInfoFieldContext::kApiType) return nullptr;
  const char* name = nullptr;
  CDocInfoFieldList* list = FieldListOf(document_);
  if (!request.GetArgString(2, &name) || !list || !list->FindByName(name)) return nullptr;
  return new (std::nothrow) CDocInfoFieldContext(document_, name);
}

RequestStatus CDocInfoFieldManagerContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CDocInfoFieldList* list = FieldListOf(document_);
  if (!list) return RequestStatus::kFailed;
  switch (operation) {
    case kOpAddField: {
      const char* name = nullptr;
      const char* value = nullptr;
      int16_t kind = 0;
      if (!request.GetArgString(1, &name) || !request.GetArgString(2, &value) || !request.GetArgShort(3, &kind)) {
        return RequestStatus::kFailed;
      }
      return list->AddField(name, value, static_cast<uint16_t>(kind)) ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpRemoveField: {
      const char* name = nullptr;
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      return list->RemoveField(name) ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpListNames: {
      int16_t type = 0;
      if (!request.GetArgShort(1, &type)) return RequestStatus::kFailed;
      if (type != CDocInfoFieldContext::kApiType) return RequestStatus::kNotMine;
      for (CDocInfoField* field = list->First(); field; field = field->NextField()) {
        if (!request.AddResultString(field->GetName())) return RequestStatus::kFailed;
      }
      return RequestStatus::kDone;
    }
    case kOpGetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      if (id != kPropFieldCount) return RequestStatus::kNotMine;
      return AnswerShort(request, static_cast<int16_t>(list->Count()));
    }
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
