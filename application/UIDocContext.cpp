/*
 * Serves the properties and named texts of the current document's user-interface record. A context
 * stores the record's handle rather than a pointer and resolves it for each request, so a request
 * fails once the handle no longer resolves. Create gets the handle from the engine, or reuses the
 * last one found while the routing stamp is unchanged. While the record's frozen flag is set,
 * changes to its fields and named texts report success but alter nothing; Dispatch handles the
 * switching of that flag itself, ahead of the base class.
 */
#include "application/UIDocContext.h"

#include <new>

#include "application/AutoRunMacroContext.h"
#include "application/PropertyAnswer.h"
#include "core/containers/BlockCache.h"
#include "core/runtime/Directories.h"
#include "core/strings/DynString.h"
#include "document/app/UIDocData.h"
#include "platform/FileSystem.h"
#include "platform/HandleTable.h"
#include "routing/ApiDispatcher.h"
#include "routing/DebugLog.h"
#include "routing/EngineRequests.h"
#include "routing/RoutingStamp.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;
constexpr uint16_t kTypeDisplayMode = 0x8091;
constexpr uint16_t kTypeLength1616 = kValueLong;
// The list primitive's kind that names the named texts.
constexpr uint16_t kListNamedTexts = 331;

constexpr uint16_t kPrimGetNamedText = 95;
constexpr uint16_t kPrimSetNamedText = 96;
constexpr uint16_t kPrimList = 32;
constexpr uint16_t kPrimAnswersDone = 192;
constexpr uint16_t kPrim246 = 246;
constexpr uint16_t kPrim255 = 255;
constexpr uint16_t kPrim311 = 311;

constexpr uint16_t kPropIsRecord = 403;
constexpr uint16_t kPropFileSize = 30;
constexpr uint16_t kPropMarked = 53;
constexpr uint16_t kPropFileType = 141;
constexpr uint16_t kPropSecondFileType = 32865;
constexpr uint16_t kPropStoredTitle = 285;
constexpr uint16_t kPropStoredDirectory = 286;
constexpr uint16_t kPropStoredPath = 284;
constexpr uint16_t kPropFileTitle = 282;
constexpr uint16_t kPropFileDirectory = 283;
constexpr uint16_t kPropFileDirectoryAlias = 459;
constexpr uint16_t kPropFileName = 281;
constexpr uint16_t kProp151 = 151;
constexpr uint16_t kProp9 = 9;
constexpr uint16_t kProp37 = 37;
constexpr uint16_t kProp232 = 232;
constexpr uint16_t kPropHostText = 681;
constexpr uint16_t kPropHasHostText = 682;
constexpr uint16_t kProp739 = 739;

constexpr size_t kTitleBytes = 260;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CUIDocContext::kApiType,
    kApiTypeUIDocument, 0, 0,
    541, 0, 0,
    kApiTypeAutoRunMacros, 0, 0,
    612, 0, 0,
    0};

// A row is an id, an argument count, that many types, a word holding kLocked or 0, and a closing
// 0. kPrimSetNamedText takes two texts and so fills six words. Count and types must be changed
// together, or the rows after them are read from the wrong place. Ids 149, 182, 247 and 248 are
// described here, but Handle returns them as not mine.
constexpr uint16_t kPrimitiveTable[] = {
    CUIDocContext::kApiType,
    kPrimGetNamedText, 1, kValueText, 0, 0,
    kPrimSetNamedText, 2, kValueText, kValueText, kLocked, 0,
    kPrimList, 1, kValueShort, 0, 0,
    149, 0, kLocked, 0,
    kPrimAnswersDone, 0, kLocked, 0,
    182, 1, kValueLong, kLocked, 0,
    kPrim246, 2, kValueLong, kTypeBoolean, 0, 0,
    247, 0, kLocked, 0,
    248, 2, kValueText, kValueText, kLocked, 0,
    kPrim255, 1, kTypeBoolean, kLocked, 0,
    kPrim311, 1, kValueLong, kLocked, 0,
    0};

// Each row has five words: id, value type, access, kLocked and 0. A row only describes a property;
// an id without a case in the functions below is returned as not mine.
constexpr uint16_t kPropertyTable[] = {
    CUIDocContext::kApiType,
    kPropIsRecord, kTypeBoolean, kAccessRead, kLocked, 0,
    kPropFileSize, kValueLong, kAccessRead, kLocked, 0,
    kPropMarked, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropFileType, kValueText, kAccessReadWrite, kLocked, 0,
    kPropSecondFileType, kValueText, kAccessReadWrite, kLocked, 0,
    kPropStoredTitle, kValueText, kAccessRead, kLocked, 0,
    kPropStoredDirectory, kValueText, kAccessRead, kLocked, 0,
    kPropStoredPath, kValueText, kAccessReadWrite, kLocked, 0,
    kPropFileTitle, kValueText, kAccessRead, kLocked, 0,
    kPropFileDirectory, kValueText, kAccessRead, kLocked, 0,
    kPropFileDirectoryAlias, kValueText, kAccessRead, kLocked, 0,
    kPropFileName, kValueText, kAccessReadWrite, kLocked, 0,
    kProp151, kValueShort, kAccessReadWrite, kLocked, 0,
    388, kValueText, kAccessRead, kLocked, 0,
    554, kTypeBoolean, kAccessRead, kLocked, 0,
    kProp9, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kProp37, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kProp232, kTypeDisplayMode, kAccessReadWrite, kLocked, 0,
    635, kValueLong, kAccessRead, kLocked, 0,
    638, kTypeBoolean, kAccessRead, kLocked, 0,
    642, kValueLong, kAccessRead, kLocked, 0,
    kPropHostText, kValueText, kAccessReadWrite, kLocked, 0,
    kPropHasHostText, kTypeBoolean, kAccessRead, kLocked, 0,
    kProp739, kTypeLength1616, kAccessReadWrite, kLocked, 0,
    737, kValueText, kAccessReadWrite, kLocked, 0,
    0};
// clang-format on

CAtomString* TextField(CUIDocData& data, uint16_t property) {
  // Getting and setting both go through this function, so a case added here makes a property
  // readable and settable at once. Null means that the property is not a plain text field.
  switch (property) {
    case kPropFileType:
      return &data.FileType();
    case kPropSecondFileType:
      return &data.SecondFileType();
    case kPropStoredPath:
      return &data.StoredPath();
    case kPropHostText:
      return &data.HostText();
    default:
      return nullptr;
  }
}

// The counterpart for plain 16-bit fields. They are unsigned while requests carry signed shorts,
// so a stored 65535 is answered as -1, and setting -1 stores 65535 again.
uint16_t* NumberField(CUIDocData& data, uint16_t property) {
  switch (property) {
    case kProp151:
      return &data.Value151();
    case kProp37:
      return &data.Value37();
    case kProp9:
      return &data.Value9();
    case kProp232:
      return &data.Value232();
    default:
      return nullptr;
  }
}

RequestStatus AnswerDirectory(CRequest& request, const char* path) {
  CDynString directory;
  // An empty path is not split; the directory stays empty and the answer is the empty text.
  if (*path) GetDirectoryPartLower(path, directory);
  return AnswerText(request, directory.GetText());
}

// One cache serves all document contexts, so a block given back by one can be taken by the next.
CFreeBlockCache& ContextBlocks() {
  static CFreeBlockCache cache;
  return cache;
}

RequestStatus SetProperty(CUIDocData& data, uint16_t property, CRequest& request) {
  CAtomString* text = TextField(data, property);
  uint16_t* number = NumberField(data, property);
  // Comes before the frozen test, so that an id not settable here still goes back as not mine when
  // the record is frozen.
  if (!text && !number && property != kPropMarked && property != kPropFileName) return RequestStatus::kNotMine;
  // Reported as done, so the caller sees no error. The value argument has not been read yet, so on
  // a frozen record even a missing value is not a failure.
  if (data.HasFlag(CUIDocData::kFlagFrozen)) return RequestStatus::kDone;
  const char* value = nullptr;
  int16_t word = 0;
  if (text || property == kPropFileName) {
    if (!request.GetArgString(2, &value)) return RequestStatus::kFailed;
    if (text) {
      text->SetText(value);
      return RequestStatus::kDone;
    }
    // The file name is set through the record, which can refuse it, rather than by writing a text
    // field.
    return data.SetFileName(value) ? RequestStatus::kDone : RequestStatus::kFailed;
  }
  if (!request.GetArgShort(2, &word)) return RequestStatus::kFailed;
  // Without a number field only kPropMarked can be left here, because the test at the top turned
  // the other ids away.
  if (number) {
    *number = static_cast<uint16_t>(word);
  } else {
    data.SetFlag(CUIDocData::kFlagMarked, word != 0);
  }
  return RequestStatus::kDone;
}

RequestStatus GetProperty(CUIDocData& data, uint16_t property, CRequest& request) {
  // Plain fields are answered first; the switch then covers values that are computed, fixed or
  // read through accessors of their own.
  if (CAtomString* text = TextField(data, property)) return AnswerText(request, text->GetText());
  if (uint16_t* number = NumberField(data, property)) return AnswerShort(request, static_cast<int16_t>(*number));
  switch (property) {
    case kPropMarked:
      return AnswerShort(request, data.HasFlag(CUIDocData::kFlagMarked) ? 1 : 0);
    case kPropFileName:
      return AnswerText(request, data.FileName());
    case kPropFileTitle:
      return AnswerText(request, data.FileTitle());
    case kPropFileDirectory:
    case kPropFileDirectoryAlias:
      return AnswerDirectory(request, data.FileName());
    case kPropStoredTitle: {
      // Starts as an empty text, which is the answer when no path is stored.
      char title[kTitleBytes] = "";
      const char* path = data.StoredPath().GetText();
      if (*path) GetFileTitleOrName(path, title, sizeof title, FileTitleKind::kShownTitle);
      return AnswerText(request, title);
    }
    case kPropStoredDirectory:
      return AnswerDirectory(request, data.StoredPath().GetText());
    case kPropFileSize:
      return AnswerLong(request, static_cast<int32_t>(data.FileSize()));
    case kPropIsRecord:
      // Handle has already resolved the record by this point, so the answer is 1 in every case;
      // without a record the request fails earlier.
      return AnswerShort(request, 1);
    case kPropHasHostText:
      // Worked out from the text at each request, so there is no separate flag to keep in step
      // with it.
      return AnswerShort(request, *data.HostText().GetText() ? 1 : 0);
    case kProp739:
      return AnswerLong(request, data.Value739());
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus ListNames(CUIDocData& data, CRequest& request) {
  int16_t kind = 0;
  if (!request.GetArgShort(1, &kind)) return RequestStatus::kFailed;
  // Other kinds of list are not failures; they are returned as not mine.
  if (kind != kListNamedTexts) return RequestStatus::kNotMine;
  // Adds one text result per name, in the order of the list, with no count or success flag in
  // front. An empty list is done with no results.
  for (CNamedTextItem* item = data.NamedTexts().FirstItem(); item;
       item = static_cast<CNamedTextItem*>(item->GetNext())) {
    request.AddResultString(item->GetName());
  }
  return RequestStatus::kDone;
}

// The current stack's document's record handle: select the document, ask
// for its record, deselect. None without a document or a live record.
platform::Handle32 FindCurrentRecordHandle() {
  int32_t handle = 0;
  if (GetEngineProperty(kApiTypeDocument, kPropUIDocData, kValueLong, &handle, 0, nullptr) != RequestStatus::kDone) {
    return platform::kNoHandle;
  }
  return static_cast<platform::Handle32>(handle);
}

// The engine's lookup deselects, and a traced deselect writes a line: with
// the trace on, the lookup is never skipped.
bool AreDeselectsTraced() {
  CApiDispatcher* dispatcher = CApiDispatcher::Current();
  // No dispatcher or no log counts as no trace.
  CDebugLog* log = dispatcher ? dispatcher->DebugLog() : nullptr;
  return log && log->IsLogging();
}

// Record pointers in this file come from here. They are meant for use within the current request;
// what is kept between requests is the handle.
CUIDocData* ResolveRecord(platform::Handle32 handle) {
  return platform::HandleTable::Instance().ResolveAs<CUIDocData>(handle, platform::HandleKind::kDocumentRecord);
}

}  // namespace

// Because this is noexcept, a null from the cache makes the new expression yield null without
// running the constructor, and Create tests for that.
void* CUIDocContext::operator new(size_t size, const std::nothrow_t&) noexcept { return ContextBlocks().Take(size); }

void CUIDocContext::operator delete(void* block) {
  if (block) ContextBlocks().Give(block);
}

// Asks the engine each time and does not use the handle remembered for Create.
CUIDocData* CUIDocContext::FindCurrentRecord() { return ResolveRecord(FindCurrentRecordHandle()); }

bool CUIDocContext::IsCurrentRecordFrozen() {
  CUIDocData* record = FindCurrentRecord();
  // No record counts as not frozen.
  return record && record->HasFlag(CUIDocData::kFlagFrozen);
}

CUIDocContext* CUIDocContext::Create(FoundRecord& last) {
  auto* context = new (std::nothrow) CUIDocContext();
  if (!context) return nullptr;
  // The remembered handle is reused only if there is one, its stamp is still the current one, it
  // still resolves and no trace is on. The stamp alone is not enough, so the handle is resolved
  // again here.
  if (last.record != platform::kNoHandle && last.stamp == CRoutingStamp::Current() && ResolveRecord(last.record) &&
      !AreDeselectsTraced()) {
    context->record_ = last.record;
    return context;
  }
  if (!context->FindRecord()) {
    // The lookup found no live record: the new context is given back and the remembered handle is
    // cleared, so that the next call asks the engine again.
    delete context;
    last = {};
    return nullptr;
  }
  // The stamp is read after the lookup, so a change made to it by the lookup itself does not spoil
  // the next reuse.
  last = {CRoutingStamp::Current(), context->record_};
  return context;
}

bool CUIDocContext::FindRecord() {
  platform::Handle32 handle = FindCurrentRecordHandle();
  // Only a handle that resolves is stored; anything else becomes kNoHandle.
  record_ = ResolveRecord(handle) ? handle : platform::kNoHandle;
  return record_ != platform::kNoHandle;
}

// Can be null even though Create found a record, since the record may have gone in the meantime.
// Each caller has to test the result.
CUIDocData* CUIDocContext::Record() const { return ResolveRecord(record_); }

void CUIDocContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CUIDocContext", buffer, size); }

const uint16_t* CUIDocContext::ClassTable() { return kClassTable; }
const uint16_t* CUIDocContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CUIDocContext::PropertyTable() { return kPropertyTable; }

RequestStatus CUIDocContext::Dispatch(CCommandStack& stack, CRequest& request, DocumentLock lock) {
  int16_t operation = 0;
  int16_t property = 0;
  // Argument 0 is the operation, 1 the property id and 2 the new value. This set is caught before
  // the base class sees it, and the frozen flag is not tested on this path, so a frozen record can
  // be unfrozen again.
  if (request.GetKind() == kRequestPrimitive && request.GetArgShort(0, &operation) && operation == kOpSetProperty &&
      request.GetArgShort(1, &property) && property == kPropUISettingsFrozen) {
    CUIDocData* data = Record();
    int16_t on = 0;
    if (!data || !request.GetArgShort(2, &on)) return RequestStatus::kFailed;
    data->SetFlag(CUIDocData::kFlagFrozen, on != 0);
    return RequestStatus::kDone;
  }
  return CTransientContext::Dispatch(stack, request, lock);
}

CContext* CUIDocContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  // The child is given the handle, not the pointer, and is made only while the handle resolves.
  if (childType == kApiTypeAutoRunMacros && Record()) return new (std::nothrow) CAutoRunMacroContext(record_);
  return nullptr;
}

Decision CUIDocContext::IsPropertyEnabled(uint16_t id, CRequest&) {
  // Only the file name depends on the record: it is enabled when the record exists and its name is
  // not empty.
  if (id != kPropFileName) return Decision::kYes;
  CUIDocData* data = Record();
  return data && *data->FileName() ? Decision::kYes : Decision::kNo;
}

RequestStatus CUIDocContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CUIDocData* data = Record();
  // Checked before the operation is looked at, so without a record even operations that would be
  // returned as not mine fail.
  if (!data) return RequestStatus::kFailed;
  int16_t id = 0;
  const char* name = nullptr;
  const char* value = nullptr;
  switch (operation) {
    case kOpSetProperty:
    case kOpGetProperty:
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      return operation == kOpSetProperty ? SetProperty(*data, static_cast<uint16_t>(id), request)
                                         : GetProperty(*data, static_cast<uint16_t>(id), request);
    case kPrimList:
      return ListNames(*data, request);
    case kPrimGetNamedText:
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      value = data->NamedTexts().GetItem(name);
      // A name that is not in the list fails, which lets the caller tell it from a name whose text
      // is empty.
      if (!value) return RequestStatus::kFailed;
      request.AddResultString(value);
      return RequestStatus::kDone;
    case kPrimSetNamedText:
      if (!request.GetArgString(1, &name) || !request.GetArgString(2, &value)) return RequestStatus::kFailed;
      // Tested after the arguments, so a missing name or value fails even on a frozen record;
      // SetProperty tests in the opposite order.
      if (data->HasFlag(CUIDocData::kFlagFrozen)) return RequestStatus::kDone;
      return data->NamedTexts().SetItem(name, value) ? RequestStatus::kDone : RequestStatus::kFailed;
    case kPrimAnswersDone:
      // Succeeds without results and without touching the record, though the record must still
      // exist.
      return RequestStatus::kDone;
    case kPrim246:
    case kPrim255:
    case kPrim311:
      return RequestStatus::kFailed;
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
