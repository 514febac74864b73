#include "apiobjects/document/info/DocInfoContext.h"

#include <new>

#include "apiobjects/document/info/DocInfoFieldManagerContext.h"
#include "application/PropertyAnswer.h"
#include "application/UIDocContext.h"
#include "core/strings/DynString.h"
#include "document/app/Application.h"
#include "document/divisions/Document.h"
#include "document/info/DocInfo.h"
#include "document/info/DocInfoFieldList.h"
#include "routing/EngineRequests.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kOpRefreshCounts = 49;
constexpr uint16_t kOpAddAuthor = 162;
constexpr uint16_t kOpSetAuthor = 189;
constexpr uint16_t kOpDescribe = 32;
constexpr uint16_t kOpIsItemOn = 201;
constexpr uint16_t kOpSetItem = 202;
constexpr uint16_t kOpSetAllItems = 249;
constexpr uint16_t kOpResetForNewDocument = 137;

constexpr int16_t kDescribeAuthors = 610;

constexpr uint16_t kTypeCountKind = 0x83a1;
constexpr uint16_t kTypeItem = 0x82d1;

constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropDescription = 162;
constexpr uint16_t kPropSecondText = 197;
constexpr uint16_t kPropAuthor = 523;
constexpr uint16_t kPropCreationTime = 198;
constexpr uint16_t kPropRevisionTime = 211;
constexpr uint16_t kPropEditMinutes = 213;
constexpr uint16_t kPropCreationDate = 200;
constexpr uint16_t kPropCreationTimeText = 214;
constexpr uint16_t kPropRevisionDate = 201;
constexpr uint16_t kPropRevisionTimeText = 212;
constexpr uint16_t kPropListEntries = 7;
constexpr uint16_t kPropWords = 38;
constexpr uint16_t kPropCharacters = 39;
constexpr uint16_t kPropFileSize = 30;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CDocInfoContext::kApiType,
    CDocInfoContext::kApiType, 0, 0,
    CDocInfoFieldManagerContext::kApiType, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {
    CDocInfoContext::kApiType,
    kOpRefreshCounts, 1, kTypeCountKind, 0, 19721,
    kOpAddAuthor, 2, kValueText, kValueText, kLocked, 19722,
    kOpSetAuthor, 2, kValueText, kValueText, kLocked, 19723,
    kOpDescribe, 1, kValueShort, 0, 19519,
    kOpIsItemOn, 1, kTypeItem, kLocked, 19724,
    kOpSetItem, 2, kTypeItem, kTypeBoolean, kLocked, 19725,
    kOpSetAllItems, 1, kTypeBoolean, kLocked, 20109,
    kOpResetForNewDocument, 0, kLocked, 19609,
    0};

constexpr uint16_t kPropertyTable[] = {
    CDocInfoContext::kApiType,
    kPropName, kValueText, kAccessReadWrite, kLocked, 0,
    kPropDescription, kValueText, kAccessReadWrite, kLocked, 0,
    kPropSecondText, kValueText, kAccessReadWrite, kLocked, 0,
    kPropAuthor, kValueText, kAccessRead, kLocked, 0,
    kPropCreationTime, kValueLong, kAccessReadWrite, kLocked, 0,
    kPropRevisionTime, kValueLong, kAccessReadWrite, kLocked, 0,
    kPropEditMinutes, kValueLong, kAccessReadWrite, kLocked, 0,
    kPropCreationDate, kValueText, kAccessRead, kLocked, 22378,
    kPropCreationTimeText, kValueText, kAccessRead, kLocked, 22377,
    kPropRevisionDate, kValueText, kAccessRead, kLocked, 22380,
    kPropRevisionTimeText, kValueText, kAccessRead, kLocked, 22379,
    kPropListEntries, kValueLong, kAccessReadWrite, kLocked, 21381,
    kPropWords, kValueLong, kAccessReadWrite, kLocked, 21785,
    kPropCharacters, kValueLong, kAccessReadWrite, kLocked, 21786,
    kPropFileSize, kValueLong, kAccessReadWrite, kLocked, 21787,
    0};
// clang-format on

// The cached counts, each read (recounted when stale) and set by property.
struct CachedCount {
  uint16_t property;
  uint32_t (CDocInfo::*get)(CDocument&);
  void (CDocInfo::*set)(uint32_t);
};

constexpr CachedCount kCachedCounts[] = {
    {kPropListEntries, &CDocInfo::GetMainListCount, &CDocInfo::SetMainListCount},
    {kPropWords, &CDocInfo::GetWordCount, &CDocInfo::SetWordCount},
    {kPropCharacters, &CDocInfo::GetCharacterCount, &CDocInfo::SetCharacterCount},
    {kPropFileSize, &CDocInfo::GetFileSize, &CDocInfo::SetFileSize},
};

const CachedCount* CachedCountOf(uint16_t property) {
  for (const CachedCount& count : kCachedCounts) {
    if (count.property == property) return &count;
  }
  return nullptr;
}

using TimeText = void (CDocInfo::*)(CDynString&) const;

RequestStatus AnswerTimeText(CRequest& request, const CDocInfo& info, TimeText format) {
  CDynString text;
  (info.*format)(text);
  return AnswerText(request, text.GetText() ? text.GetText() : "");
}

}  // namespace

void CDocInfoContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CDocInfoContext", buffer, size); }

const uint16_t* CDocInfoContext::ClassTable() { return kClassTable; }
const uint16_t* CDocInfoContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CDocInfoContext::PropertyTable() { return kPropertyTable; }

CContext* CDocInfoContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  if (childType == CDocInfoFieldManagerContext::kApiType)
    return new (std::nothrow) CDocInfoFieldManagerContext(document_);
  return nullptr;
}

RequestStatus CDocInfoContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (!info_) return RequestStatus::kNotMine;
  int16_t id = 0;
  switch (operation) {
    case kOpGetProperty:
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      return GetProperty(static_cast<uint16_t>(id), request);
    case kOpSetProperty:
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      return SetProperty(static_cast<uint16_t>(id), request);
    case kOpAddAuthor:
    case kOpSetAuthor:
      return Authors(operation, request);
    case kOpRefreshCounts:
      return RefreshCounts(request);
    case kOpDescribe: {
      int16_t kind = 0;
      if (!request.GetArgShort(1, &kind)) return RequestStatus::kFailed;
      if (kind != kDescribeAuthors) return RequestStatus::kNotMine;
      for (CAuthorEntry* entry = info_->FirstAuthor(); entry; entry = entry->NextAuthor()) {
        request.AddResultString(entry->GetName() ? entry->GetName() : "");
        request.AddResultString(entry->GetInitials() ? entry->GetInitials() : "");
      }
      return RequestStatus::kDone;
    }
    case kOpIsItemOn:
    case kOpSetItem:
    case kOpSetAllItems:
      return Items(operation, request);
    case kOpResetForNewDocument: {
      CApplication* application = GetApplication();
      if (!application) return RequestStatus::kFailed;
      info_->ResetForNewDocument(application->Defaults());
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocInfoContext::GetProperty(uint16_t property, CRequest& request) {
  switch (property) {
    case kPropName:
      return AnswerText(request, info_->GetName());
    case kPropDescription:
      return AnswerText(request, info_->GetDescription());
    case kPropSecondText:
      return AnswerText(request, info_->GetSecondText());
    case kPropAuthor:
      return AnswerText(request, info_->GetAuthor());
    case kPropCreationTime:
      return AnswerLong(request, static_cast<int32_t>(info_->GetCreationTime()));
    case kPropRevisionTime:
      return AnswerLong(request, static_cast<int32_t>(info_->GetRevisionTime()));
    case kPropEditMinutes:
      return AnswerLong(request, static_cast<int32_t>(info_->GetTotalEditMinutes()));
    case kPropCreationDate:
      return AnswerTimeText(request, *info_, &CDocInfo::FormatCreationDate);
    case kPropCreationTimeText:
      return AnswerTimeText(request, *info_, &CDocInfo::FormatCreationTime);
    case kPropRevisionDate:
      return AnswerTimeText(request, *info_, &CDocInfo::FormatRevisionDate);
    case kPropRevisionTimeText:
      return AnswerTimeText(request, *info_, &CDocInfo::FormatRevisionTime);
    default:
      if (const CachedCount* cached = CachedCountOf(property)) {
        // Worked out again first when it is stale.
        CDocument* document = CDocument::FromRef(document_);
        if (!document) return RequestStatus::kFailed;
        return AnswerLong(request, static_cast<int32_t>((info_->*cached->get)(*document)));
      }
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocInfoContext::SetProperty(uint16_t property, CRequest& request) {
  // A document whose user-interface record is frozen keeps its values.
  if (CUIDocContext::IsCurrentRecordFrozen()) return RequestStatus::kDone;
  const char* text = nullptr;
  int32_t value = 0;
  switch (property) {
    case kPropName:
    case kPropDescription:
    case kPropSecondText:
      if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
      if (property == kPropName) {
        info_->SetName(text);
      } else if (property == kPropDescription) {
        info_->SetDescription(text);
      } else {
        info_->SetSecondText(text);
      }
      return RequestStatus::kDone;
    case kPropCreationTime:
    case kPropRevisionTime:
    case kPropEditMinutes:
      if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
      if (property == kPropCreationTime) {
        info_->SetCreationTime(static_cast<uint32_t>(value));
      } else if (property == kPropRevisionTime) {
        info_->SetRevisionTime(static_cast<uint32_t>(value));
      } else {
        info_->SetTotalEditMinutes(static_cast<uint32_t>(value));
      }
      return RequestStatus::kDone;
    default:
      if (const CachedCount* cached = CachedCountOf(property)) {
        // A count set here is fresh: it is kept until a refresh.
        if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
        (info_->*cached->set)(static_cast<uint32_t>(value));
        return RequestStatus::kDone;
      }
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocInfoContext::Authors(uint16_t operation, CRequest& request) {
  const char* name = nullptr;
  const char* initials = nullptr;
  if (!request.GetArgString(1, &name) || !request.GetArgString(2, &initials)) return RequestStatus::kFailed;
  if (operation == kOpAddAuthor) {
    info_->AddAuthor(name, initials);
  } else {
    info_->SetAuthor(name, initials);
  }
  return RequestStatus::kDone;
}

RequestStatus CDocInfoContext::RefreshCounts(CRequest& request) {
  int32_t kind = 0;
  if (request.GetArgCount() > 1 && !ReadValueArg(request, 1, &kind)) return RequestStatus::kFailed;
  CDocument* document = CDocument::FromRef(document_);
  if (!document) return RequestStatus::kFailed;
  switch (kind) {
    case 0:
      info_->RefreshCounts(*document);
      return RequestStatus::kDone;
    case kPropListEntries:
      info_->RecountMainList(*document);
      return RequestStatus::kDone;
    case kPropFileSize:
      info_->RecountFileSize(*document);
      return RequestStatus::kDone;
    case kPropWords:
    case kPropCharacters:
      info_->RecountWordsAndCharacters(*document);
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocInfoContext::Items(uint16_t operation, CRequest& request) {
  CDocInfoFieldList* list = info_->GetFieldList();
  if (!list) return RequestStatus::kFailed;
  int32_t item = 0;
  int32_t flag = 0;
  if (operation == kOpSetAllItems) {
    if (!ReadValueArg(request, 1, &flag)) return RequestStatus::kFailed;
    list->SetAllItems(flag != 0);
    return RequestStatus::kDone;
  }
  if (!ReadValueArg(request, 1, &item)) return RequestStatus::kFailed;
  // A host's item number goes to its variable, then to the mask bit; a
  // number outside 1 to 29 has neither.
  const uint16_t index = item > 0 && item < 0x10000 ? MapDocInfoItem(static_cast<uint16_t>(item)) : 0;
  if (operation == kOpIsItemOn) {
    request.AddResultShort(static_cast<int16_t>(list->GetItem(index)));
    return RequestStatus::kDone;
  }
  if (!ReadValueArg(request, 2, &flag)) return RequestStatus::kFailed;
  list->SetItem(index, flag != 0);
  return RequestStatus::kDone;
}

}  // namespace scx
