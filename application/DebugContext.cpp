/*
 * Connects requests for the debug trace to the CDebugLog of the current CApiDispatcher. Handle
 * looks the log up for each request and passes it by reference to SetProperty or GetProperty, so
 * both can count on having one. What a host sets is kept in the log and not in this object.
 */
#include "application/DebugContext.h"

#include "application/PropertyAnswer.h"
#include "routing/ApiDispatcher.h"
#include "routing/DebugLog.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kClassTable[] = {CDebugContext::kApiType, CDebugContext::kApiType, 0, 0, 0};
constexpr uint16_t kPrimitiveTable[] = {CDebugContext::kApiType, kOpWriteUserMessage, 1, kValueText, kLocked, 0, 0};
// clang-format off
constexpr uint16_t kPropertyTable[] = {
    CDebugContext::kApiType,
    kPropTraceFileName, kValueText, kAccessReadWrite, kLocked, 0,
    kPropTraceDeselects, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    kPropTraceTimeStamps, kTypeBoolean, kAccessReadWrite, kLocked, 0,
    0};
// clang-format on

CDebugLog* InstanceLog() {
  // Null when no dispatcher is current as well as when the dispatcher has no log; Handle treats
  // both alike and leaves the request to others.
  CApiDispatcher* dispatcher = CApiDispatcher::Current();
  return dispatcher ? dispatcher->DebugLog() : nullptr;
}

}  // namespace

void CDebugContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CDebugContext", buffer, size); }

const uint16_t* CDebugContext::ClassTable() { return kClassTable; }
const uint16_t* CDebugContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CDebugContext::PropertyTable() { return kPropertyTable; }

CContext* CDebugContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // The object serves as its own child for its own type, and other types get null.
  return childType == kApiType ? this : nullptr;
}

RequestStatus CDebugContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CDebugLog* log = InstanceLog();
  if (!log) return RequestStatus::kNotMine;
  switch (operation) {
    case kOpWriteUserMessage: {
      const char* text = nullptr;
      // The text takes the place that the property id has in a get or set, where the new value
      // follows as argument 2.
      if (!request.GetArgString(1, &text)) return RequestStatus::kFailed;
      // A file that cannot be opened loses the line, not the request.
      log->WriteUserMessage(text);
      return RequestStatus::kDone;
    }
    case kOpSetProperty:
      return SetProperty(*log, request);
    case kOpGetProperty:
      return GetProperty(*log, request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDebugContext::SetProperty(CDebugLog& log, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  int16_t on = 0;
  const char* name = nullptr;
  // An unknown id is passed on as kNotMine, but a known id without a readable value fails and
  // leaves the log unchanged.
  switch (static_cast<uint16_t>(id)) {
    case kPropTraceTimeStamps:
      if (!request.GetArgShort(2, &on)) return RequestStatus::kFailed;
      log.SetTimeStamps(on != 0);
      return RequestStatus::kDone;
    case kPropTraceDeselects:
      if (!request.GetArgShort(2, &on)) return RequestStatus::kFailed;
      // This id switches logging itself, and a get of the same id reads it back through IsLogging.
      log.SetLogging(on != 0);
      return RequestStatus::kDone;
    case kPropTraceFileName:
      if (!request.GetArgString(2, &name)) return RequestStatus::kFailed;
      log.SetFileName(name);
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CDebugContext::GetProperty(CDebugLog& log, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(id)) {
    case kPropTraceTimeStamps:
      // Switches are answered as 1 or 0 however they were set: a set with 5 reads back as 1.
      return AnswerShort(request, log.HasTimeStamps() ? 1 : 0);
    case kPropTraceDeselects:
      return AnswerShort(request, log.IsLogging() ? 1 : 0);
    case kPropTraceFileName:
      // Whatever FileName returns lives until this statement ends, so the pointer stays valid for
      // the whole of AnswerText.
      return AnswerText(request, log.FileName().c_str());
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
