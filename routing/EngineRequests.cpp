/*
 * Builds requests from the pool and hands them directly to the command engine. A call that names
 * an API type is wrapped in a select and a deselect, which are small requests sent the same way;
 * type 0 skips both and works on whatever is selected already. The deselect runs when the scoped
 * selection is destroyed, after the status to return has been settled, so its own answer never
 * reaches the caller. A request that cannot be acquired or filled is not sent and counts as
 * failed.
 */
#include "routing/EngineRequests.h"

#include "core/object/ObjRef.h"
#include "core/strings/DynString.h"
#include "routing/CommandEngine.h"
#include "routing/Context.h"
#include "routing/RequestPool.h"

namespace scx {

namespace {

constexpr uint16_t kValueStringObject = 4;

// Adds a value given by pointer: the integer it points at for types 1 and
// 2, the text for type 3, the object reference for type 6.
bool AddEngineValue(CRequest& request, EngineValue value, size_t length = 0) {
  switch (value.type) {
    case kValueShort:
      return request.AddArgShort(*static_cast<const int16_t*>(value.value));
    case kValueLong:
      return request.AddArgLong(*static_cast<const int32_t*>(value.value));
    case kValueText:
      return request.AddArgString(static_cast<const char*>(value.value), length);
    case kValueRef:
      return request.AddArg(kValueRef, reinterpret_cast<intptr_t>(static_cast<const CObjRef*>(value.value)->Get()));
    default:
      return false;
  }
}

RequestStatus SendToEngine(CRequest& request) { return CCommandEngine::SendRequest(request); }

// Selects the object of an API type (nothing for type 0) around one request
// and deselects it afterwards; the deselect's flag is 1 when the request was
// done.
class EngineSelection {
 public:
  // The two flags differ only for type 0: nothing was selected, so selected_ is false and no
  // deselect follows, yet ok_ is true and the caller may go on. When a real type's select fails,
  // both are false.
  explicit EngineSelection(uint16_t apiType)
      : selected_(apiType != 0 && SelectEngineObject(apiType, nullptr) == RequestStatus::kDone),
        ok_(apiType == 0 || selected_) {}
  ~EngineSelection() {
    if (selected_) DeselectEngineObject(done_ ? 1 : 0);
  }
  EngineSelection(const EngineSelection&) = delete;
  EngineSelection& operator=(const EngineSelection&) = delete;

  bool Ok() const { return ok_; }
  void SetOutcome(RequestStatus status) { done_ = status == RequestStatus::kDone; }

 private:
  bool selected_;
  bool ok_;
  bool done_ = false;
};

// A select-family request: the operation, a 16-bit word and, when given, a name.
RequestStatus SendSelectFamily(uint16_t operation, uint16_t word, const char* name) {
  PooledRequest request = AcquireRequest(kRequestSelect);
  // Arguments are positional: operation, word, then the name if there is one. The casts keep the
  // 16 bits but may change the sign, so API type 32795 is passed as -32741.
  if (!request || !request->AddArgShort(static_cast<int16_t>(operation)) ||
      !request->AddArgShort(static_cast<int16_t>(word)) || (name && !request->AddArgString(name, 0))) {
    return RequestStatus::kFailed;
  }
  return SendToEngine(*request);
}

}  // namespace

RequestStatus SelectEngineObject(uint16_t apiType, const char* name) {
  return SendSelectFamily(kOpSelect, apiType, name);
}

// The word that holds the API type in a select holds the flag here.
RequestStatus DeselectEngineObject(uint16_t flag) { return SendSelectFamily(kOpDeselect, flag, nullptr); }

RequestStatus SendEngineRequest(uint16_t kind, uint16_t apiType, uint16_t operation, EngineValue first,
                                EngineValue second, EngineValue third) {
  EngineSelection selection(apiType);
  if (!selection.Ok()) return RequestStatus::kFailed;
  RequestStatus status = RequestStatus::kFailed;
  if (PooledRequest request = AcquireRequest(kind)) {
    bool built = request->AddArgShort(static_cast<int16_t>(operation));
    // A null value takes no position, so those after it move up: with second null, third becomes
    // argument 2 instead of 3. After the first value that cannot be added, the rest are skipped
    // and nothing is sent.
    for (EngineValue value : {first, second, third}) {
      if (built && value.value) built = AddEngineValue(*request, value);
    }
    if (built) status = SendToEngine(*request);
  }
  // Must run before the return, because the destructor turns this outcome into the deselect's
  // flag.
  selection.SetOutcome(status);
  return status;
}

RequestStatus SendEnginePrimitive(uint16_t apiType, uint16_t operation, EngineValue first, EngineValue second,
                                  EngineValue third) {
  return SendEngineRequest(kRequestPrimitive, apiType, operation, first, second, third);
}

RequestStatus SendEngineNotification(uint16_t apiType, uint16_t operation, EngineValue first, EngineValue second,
                                     EngineValue third) {
  return SendEngineRequest(kRequestNotification, apiType, operation, first, second, third);
}

RequestStatus GetEngineProperty(uint16_t apiType, uint16_t property, uint16_t value_type, void* out, size_t outCapacity,
                                size_t* outSize) {
  EngineSelection selection(apiType);
  if (!selection.Ok()) return RequestStatus::kFailed;
  RequestStatus status = RequestStatus::kFailed;
  if (PooledRequest request = AcquireRequest(kRequestPrimitive)) {
    if (request->AddArgShort(kOpGetProperty) && request->AddArgShort(static_cast<int16_t>(property))) {
      status = SendToEngine(*request);
    }
    if (status != RequestStatus::kFailed) {
      bool read = false;
      // The casts trust value_type, so out must point at an object of exactly that type. Only the
      // text case checks against outCapacity.
      switch (value_type) {
        case kValueShort:
          read = request->GetResultShort(1, static_cast<int16_t*>(out));
          break;
        case kValueLong:
          read = request->GetResultLong(1, static_cast<int32_t*>(out));
          break;
        case kValueText:
          read = request->GetResultStringCopy(1, static_cast<char*>(out), outCapacity);
          break;
        case kValueStringObject:
          read = request->GetResultStringObject(1, *static_cast<CDynString*>(out));
          break;
        case kValueRef:
          read = request->GetResultRef(1, *static_cast<CObjRef*>(out));
          break;
        default:
          break;
      }
      // An unlisted value type, or a result that cannot be read, turns an answered request into a
      // failure, and the deselect then carries flag 0.
      if (!read) status = RequestStatus::kFailed;
    }
    if (status != RequestStatus::kFailed && outSize) {
      // A missing entry gives size 0; after a failure *outSize is left as the caller had it.
      const uint8_t* bytes = nullptr;
      *outSize = request->Results().GetEntry(1, &bytes) ? CRequestValue(bytes).DataSize() : 0;
    }
  }
  selection.SetOutcome(status);
  return status;
}

RequestStatus SetEngineProperty(uint16_t apiType, uint16_t property, uint16_t value_type, const void* value,
                                size_t length) {
  EngineSelection selection(apiType);
  if (!selection.Ok()) return RequestStatus::kFailed;
  // A set deselects as done whatever it answers.
  selection.SetOutcome(RequestStatus::kDone);
  // Concerns only the returned value: a set that could not be built reports failure here, while
  // its deselect still carries flag 1.
  RequestStatus status = RequestStatus::kFailed;
  if (PooledRequest request = AcquireRequest(kRequestPrimitive)) {
    if (request->AddArgShort(kOpSetProperty) && request->AddArgShort(static_cast<int16_t>(property)) &&
        AddEngineValue(*request, {value, value_type}, length)) {
      status = SendToEngine(*request);
    }
  }
  return status;
}

RequestStatus PushSelectionToDocument() { return SendEnginePrimitive(0, kOpGiveSelection); }
RequestStatus PullSelectionFromDocument() { return SendEnginePrimitive(0, kOpTakeSelection); }

RequestStatus NotifyStepOpened() {
  // Values travel by pointer and a null pointer is left out, so a zero argument needs a variable
  // to point at.
  int32_t zero = 0;
  return SendEngineNotification(0, kOpStepOpened, {&zero, kValueLong});
}

// Null while there is no engine instance, so callers have to check the result.
CApplication* GetApplication() {
  CCommandEngine* engine = CCommandEngine::Instance();
  return engine ? engine->StackSet().Application() : nullptr;
}

CEngineCommandStack* GetCurrentCommandStack() {
  CCommandEngine* engine = CCommandEngine::Instance();
  return engine ? engine->StackSet().CurrentStack() : nullptr;
}

}  // namespace scx
