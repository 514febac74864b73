#include "apiobjects/document/DocumentContext.h"

#include <cstdio>

#include "api/routing/CommandEngine.h"
#include "api/routing/CommandStackSet.h"
#include "api/routing/EngineRequests.h"
#include "core/object/ObjectHandle.h"
#include "document/Application.h"
#include "document/DocStamp.h"
#include "document/Document.h"
#include "document/Foundry.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kOpAdopt = 21;
constexpr uint16_t kOpClearStack = 22;
constexpr uint16_t kOpFinishReading = 3;
constexpr uint16_t kOpRefreshContents = 103;
constexpr uint16_t kOpAroundFileCommand = 134;

constexpr uint16_t kPropNotNewFlag = 129;
constexpr uint16_t kPropFlag8 = 106;
constexpr uint16_t kPropInitialised = 358;
constexpr uint16_t kPropFlag4000 = 589;
constexpr uint16_t kPropFlag2000000 = 315;
constexpr uint16_t kPropChanged = 110;
constexpr uint16_t kPropChangedFirst = 660;
constexpr uint16_t kPropChangedSecond = 661;
constexpr uint16_t kPropLiveUpdate = 113;
constexpr uint16_t kPropValue49 = 49;
constexpr uint16_t kPropStamp = 93;

constexpr uint16_t kTypeMeasurement = 0x1002;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CDocumentContext::kApiType,
    CDocumentContext::kApiType, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {
    CDocumentContext::kApiType,
    kOpAdopt, 0, kLocked, 0,
    kOpClearStack, 0, kLocked, 0,
    kOpFinishReading, 0, kLocked, 0,
    kOpRefreshContents, 0, kLocked, 0,
    kOpAroundFileCommand, 0, kLocked, 0,
    0};

// Every property but the lock is blocked while the document is locked, so
// the lock can be lowered.
constexpr uint16_t kPropertyTable[] = {
    CDocumentContext::kApiType,
    kPropNotNewFlag, kValueShort, kAccessReadWrite, kLocked, 0,
    kPropChanged, kValueShort, kAccessReadWrite, kLocked, 0,
    kPropChangedFirst, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropChangedSecond, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropFlag4000, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropFlag8, kValueShort, kAccessReadWrite, kLocked, 0,
    kPropValue49, kValueLong, kAccessReadWrite, kLocked, 0,
    kPropInitialised, kValueShort, kAccessReadWrite, kLocked, 0,
    kPropStamp, kTypeMeasurement, kAccessReadWrite, kLocked, 0,
    kPropDocumentLocked, kValueShort, kAccessReadWrite, 0, 0,
    kPropLiveUpdate, kValueShort, kAccessRead, kLocked, 0,
    kPropFlag2000000, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    0};
// clang-format on

// The flag properties: the bit, whether get and set read it inverted, and
// which directions are answered.
struct FlagProperty {
  uint16_t id;
  uint32_t bits;
  bool inverted;
  bool gets;
  bool sets;
};
constexpr FlagProperty kFlagProperties[] = {
    {kPropNotNewFlag, 0x4, true, true, true},
    {kPropFlag8, 0x8, false, true, true},
    {kPropInitialised, 0x10, false, true, true},
    {kPropFlag4000, 0x4000, false, false, true},
    {kPropFlag2000000, 0x2000000, false, true, true},
    {kPropChangedFirst, CDocument::kFlagChanged, false, true, false},
    {kPropChangedSecond, CDocument::kFlagChangedToo, false, true, false},
    {kPropChanged, CDocument::kFlagChanged | CDocument::kFlagChangedToo, false, true, false},
};

const FlagProperty* FindFlagProperty(uint16_t id) {
  for (const FlagProperty& entry : kFlagProperties) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

CCommandStackSet* StackSet() {
  CCommandEngine* engine = CCommandEngine::Instance();
  return engine ? &engine->StackSet() : nullptr;
}

}  // namespace

CDocumentContext::CDocumentContext(const CObjRef& document) : document_(document) {}

CDocument* CDocumentContext::Document() const { return CDocument::FromRef(document_); }

bool CDocumentContext::IsKeyDocumentLocked(const CObjRef& key) {
  CDocument* document = CDocument::FromRef(key);
  return document && document->IsLockedForEngine();
}

void CDocumentContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName(Document() ? "CDocumentContext: " : "CDocumentContext: (None)", buffer, size);
}

const uint16_t* CDocumentContext::ClassTable() { return kClassTable; }
const uint16_t* CDocumentContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CDocumentContext::PropertyTable() { return kPropertyTable; }

CContext* CDocumentContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // Every other child needs a document.
  return childType == kApiType ? this : nullptr;
}

RequestStatus CDocumentContext::Execute(uint16_t operation, CCommandStack& stack, CRequest& request) {
  switch (operation) {
    case kOpAdopt:
      return Adopt(stack, request);
    case kOpClearStack:
      return ClearStack();
    case kOpFinishReading:
      // Documents made here have no reader left to finish.
      return RequestStatus::kDone;
    case kOpRefreshContents:
      return Document() ? RequestStatus::kDone : RequestStatus::kFailed;
    case kOpSetProperty:
      return SetProperty(request);
    case kOpGetProperty:
      return GetProperty(request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocumentContext::Adopt(CCommandStack& stack, CRequest& request) {
  CCommandStackSet* set = StackSet();
  if (!set) return RequestStatus::kFailed;
  if (Document()) {
    // A second adoption goes to a fresh stack, whose bottom object adopts.
    CRequest deselect(kRequestSelect);
    deselect.AddArgShort(static_cast<int16_t>(kOpDeselect));
    deselect.AddArgShort(1);
    set->Dispatch(deselect, DocumentLock::kUnlocked);
    if (!set->AddStack()) return RequestStatus::kFailed;
    return set->Dispatch(request, DocumentLock::kUnlocked);
  }
  auto* engineStack = dynamic_cast<CEngineCommandStack*>(&stack);
  if (!engineStack) return RequestStatus::kFailed;
  bool wasRead = false;
  if (CApplication* application = GetApplication(); application && application->HasDocumentJustRead()) {
    application->TakeDocumentJustRead(document_);
    wasRead = true;
  } else {
    document_ = CDocument::Create();
  }
  CDocument* document = Document();
  if (!document) {
    document_.Release();
    return RequestStatus::kFailed;
  }
  if (!wasRead && !document->Init()) {
    document_.Release();
    return RequestStatus::kFailed;
  }
  engineStack->SetKey(document_);
  SetDocumentCore(document->GetFoundry());
  request.AddResultLong(static_cast<int32_t>(engineStack->KeyValue()));
  return RequestStatus::kDone;
}

RequestStatus CDocumentContext::ClearStack() {
  CCommandStackSet* set = StackSet();
  CDocument* document = Document();
  if (!set || !document) return RequestStatus::kFailed;
  // The stack holds this object: nothing of it is touched after the delete.
  CObjRef key(document_);
  document->ReleaseOwnData();
  set->ClearStack(key);
  set->DeleteStack(key);
  return RequestStatus::kDone;
}

RequestStatus CDocumentContext::GetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  CDocument* document = Document();
  if (!document) return RequestStatus::kFailed;
  auto property = static_cast<uint16_t>(id);
  if (const FlagProperty* flag = FindFlagProperty(property)) {
    if (!flag->gets) return RequestStatus::kNotMine;
    bool on = (document->GetFlags() & flag->bits) != 0;
    request.AddResultShort(1);
    request.AddResultShort(on != flag->inverted ? 1 : 0);
    return RequestStatus::kDone;
  }
  switch (property) {
    case kPropDocumentLocked:
      request.AddResultShort(1);
      request.AddResultShort(document->LockCount() ? 1 : 0);
      return RequestStatus::kDone;
    case kPropLiveUpdate:
      request.AddResultShort(1);
      request.AddResultShort(static_cast<int16_t>(document->LiveUpdateWord()));
      return RequestStatus::kDone;
    case kPropValue49:
      request.AddResultShort(1);
      request.AddResultLong(static_cast<int32_t>(document->Property49()));
      return RequestStatus::kDone;
    case kPropStamp: {
      CDocStamp* stamp = document->GetStamp();
      if (!stamp) return RequestStatus::kFailed;
      request.AddResultShort(1);
      request.AddResultLong(stamp->GetValue());
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDocumentContext::SetProperty(CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  CDocument* document = Document();
  if (!document) return RequestStatus::kFailed;
  auto property = static_cast<uint16_t>(id);
  int32_t value = 0;
  int16_t shortValue = 0;
  if (request.GetArgLong(2, &value)) {
  } else if (request.GetArgShort(2, &shortValue)) {
    value = shortValue;
  } else {
    return RequestStatus::kFailed;
  }
  if (const FlagProperty* flag = FindFlagProperty(property)) {
    if (!flag->sets) return RequestStatus::kNotMine;
    bool on = (value != 0) != flag->inverted;
    document->SetFlags(on ? document->GetFlags() | flag->bits : document->GetFlags() & ~flag->bits);
    return RequestStatus::kDone;
  }
  switch (property) {
    case kPropDocumentLocked:
      if (value)
        document->RaiseLock();
      else
        document->LowerLock();
      return RequestStatus::kDone;
    case kPropValue49:
      document->SetProperty49(static_cast<uint32_t>(value));
      return RequestStatus::kDone;
    case kPropStamp: {
      CDocStamp* stamp = document->GetStamp();
      if (!stamp) return RequestStatus::kFailed;
      stamp->SetValue(value);
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
