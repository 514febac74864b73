/*
 * Runs commands by their id and dispatches other requests on a private stack with a CUIContext at
 * its bottom. Around a command, HandleCommand lowers the document's lock and raises it again on
 * the stack that was current before. Around a select, HandleOther keeps engineMarks_ in step with
 * the stack's select records, and the newest mark later decides whether a deselect is left to the
 * engine. Describe requests get a temporary CLeadingDotContext on top for one dispatch.
 */
#include "application/CommandLayer.h"

#include <new>

#include "application/ApplicationCommandTable.h"
#include "application/LeadingDotContext.h"
#include "application/UIContext.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"
#include "routing/ObjectPath.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestCall.h"

namespace scx {

namespace {

// Open flags of the nested open commands.
constexpr uint16_t kOpenIntoFlags = 0x0001;
constexpr uint16_t kCallbackOpenIntoFlags = 0x0005;

CEngineCommandStack* CurrentEngineStack() {
  CCommandEngine* engine = CCommandEngine::Instance();
  return engine ? engine->StackSet().CurrentStack() : nullptr;
}

// Makes the stack of the key current again and raises its document's lock
// count by one. A stack the command closed has no document left to lock.
void RestoreLock(const CObjRef& key) {
  CCommandEngine* engine = CCommandEngine::Instance();
  if (!engine || !engine->StackSet().SetCurrentStack(key)) return;
  SetShortPropertyOnPath(kPathDocument, kPropDocumentLocked, 1, nullptr);
}

}  // namespace

CCommandLayer::CCommandLayer() : stack_(new (std::nothrow) CCommandStack()) {
  // A null stack_ is an allowed state: HandleOther then answers kNotMine, while commands still
  // run.
  if (!stack_) return;
  auto* root = new (std::nothrow) CUIContext();
  // The stack takes the root over only when the push succeeds; otherwise it still belongs to this
  // code.
  if (root && !stack_->Push(*root, StackHooks::kRun)) delete root;
}

CCommandLayer::~CCommandLayer() { delete stack_; }

RequestStatus CCommandLayer::HandleRequest(CRequest& request) {
  if (request.GetKind() == kRequestCommand) return HandleCommand(request);
  return HandleOther(request);
}

RequestStatus CCommandLayer::HandleCommand(CRequest& request) {
  // A document whose lock cannot be read counts as not locked.
  bool locked = ReadShortPropertyOnPath(kPathDocument, kPropDocumentLocked, nullptr) != 0;
  bool lowered = false;
  CObjRef key;
  if (locked) {
    if (CommandFlag(request) != 0) return RequestStatus::kDone;
    // The stack to come back to is the one current now, whatever the
    // command makes current.
    if (CEngineCommandStack* current = CurrentEngineStack()) key.AssignFrom(current->Key());
    // Remembers whether the write worked, so that the lock is raised afterwards only if it was
    // really lowered here.
    lowered = SetShortPropertyOnPath(kPathDocument, kPropDocumentLocked, 0, nullptr);
  }
  RequestStatus status = RunCommand(request);
  if (lowered) RestoreLock(key);
  return status;
}

RequestStatus CCommandLayer::HandleOther(CRequest& request) {
  if (!stack_) return RequestStatus::kNotMine;
  // Only selects change the layer's selections; nested ones pass here too.
  if (request.GetKind() != kRequestSelect) return stack_->Dispatch(request, nullptr, DocumentLock::kUnlocked);
  int16_t operation = 0;
  int16_t table = 0;
  request.GetArgShort(0, &operation);
  if (operation == kOpDescribeEntry ||
      (operation == kOpDescribeTables && request.GetArgShort(1, &table) && table == kTableCommand)) {
    return DispatchDescribe(request);
  }
  // Has to be asked before the dispatch, while the newest mark still belongs to the layer's newest
  // selection.
  if (operation == kOpDeselect && EngineHoldsNewerSelection()) return RequestStatus::kNotMine;
  RequestStatus status = stack_->Dispatch(request, nullptr, DocumentLock::kUnlocked);
  TrackSelections();
  return status;
}

RequestStatus CCommandLayer::DispatchDescribe(CRequest& request) {
  auto* holder = new (std::nothrow) CLeadingDotContext();
  if (!holder) return RequestStatus::kFailed;
  if (!stack_->Push(*holder, StackHooks::kSkip)) {
    delete holder;
    return RequestStatus::kFailed;
  }
  RequestStatus status = stack_->Dispatch(request, nullptr, DocumentLock::kUnlocked);
  // The dispatch may have left something else on top, so the pop is conditional. ForgetContext
  // must come before the delete, while the pointer is still valid.
  if (stack_->GetTop() == holder) stack_->PopContext(StackHooks::kSkip);
  stack_->ForgetContext(holder);
  delete holder;
  return status;
}

bool CCommandLayer::EngineHoldsNewerSelection() const {
  if (engineMarks_.empty()) return false;
  const EngineMark& mark = engineMarks_.back();
  CEngineCommandStack* engineStack = CurrentEngineStack();
  // If record A was newest when the mark was made and a later select on the same engine stack made
  // B newest, the deselect belongs to the engine. When another engine stack is current the records
  // cannot be compared, and the layer handles the deselect.
  return engineStack && engineStack == mark.stack && engineStack->NewestSelectRecord() != mark.newest;
}

void CCommandLayer::TrackSelections() {
  size_t count = stack_->SelectRecordCount();
  while (engineMarks_.size() > count) engineMarks_.pop_back();
  if (engineMarks_.size() == count) return;
  CEngineCommandStack* engineStack = CurrentEngineStack();
  // One dispatch may add several records: going from one to three appends two equal marks, both
  // holding the engine's state of this moment.
  while (engineMarks_.size() < count) {
    engineMarks_.push_back({engineStack, engineStack ? engineStack->NewestSelectRecord() : nullptr});
  }
}

uint16_t CCommandLayer::CommandFlag(const CRequest& request) {
  int16_t raw = 0;
  request.GetArgShort(0, &raw);
  auto command = static_cast<uint16_t>(raw);
  if (command == kCommandAlwaysBlockedFirst || command == kCommandAlwaysBlockedSecond) return kBlockedWhenLocked;
  CTableWalker entries(ApplicationCommandTable, kTableCommand);
  const uint16_t* entry = entries.NextWithId(command);
  // A command that the table does not list gets 0, so the lock does not stop it and RunCommand
  // decides what becomes of it.
  return entry ? CTableWalker::OperationLockFlag(entry) : 0;
}

RequestStatus CCommandLayer::RunCommand(CRequest& request) {
  int16_t raw = 0;
  if (!request.GetArgShort(0, &raw)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(raw)) {
    case kCommandOpen: {
      RequestStatus status = RunOpen(request);
      // Marked whatever the open answered.
      SetShortPropertyOnPath(kPathAppPreferences, kPropOpenRan, 1, nullptr);
      return status;
    }
    case kCommandInsertFile:
      return RunInsert(request);
    case kCommandClose:
    case kCommandCloseAlias:
      return RunClose(request);
    case kCommandSaveAs:
      return RunSaveAs(request);
    case kCommandOpenInto:
      return RunOpenInto(request, kOpenIntoFlags);
    case kCommandSave:
      return RunSave(request);
    case kCommandCallbackOpen:
      return RunCallbackOpen(request);
    case kCommandCallbackOpenInto:
      return RunOpenInto(request, kCallbackOpenIntoFlags);
    default:
      return RequestStatus::kFailed;
  }
}

}  // namespace scx
