/*
 * Owns the single command engine and screens each request by its kind before passing it to the set
 * of command stacks. Some notifications and special requests are refused at once; the rest go on
 * together with a lock state. The engine must exist before requests are sent, and without one they
 * fail.
 */
#include "routing/CommandEngine.h"

#include <new>

#include "routing/Context.h"

namespace scx {

namespace {

CCommandEngine* g_engine = nullptr;
CCommandEngine::DocumentLockTest g_lockTest = nullptr;

constexpr uint16_t kPreparedOperations[2] = {kOpHistoryMoved, kOpHistoryMovedFollowUp};

}  // namespace

CCommandEngine* CCommandEngine::Instance() { return g_engine; }

void CCommandEngine::Init() {
  // The pointer is set only after construction, so code run by the constructor still finds no
  // engine.
  if (!g_engine) g_engine = new (std::nothrow) CCommandEngine();
}

void CCommandEngine::Destroy() {
  // The pointer is cleared before the delete, so anything the dying stacks send through
  // SendRequest fails instead of reaching a half-destroyed engine.
  CCommandEngine* engine = g_engine;
  g_engine = nullptr;
  delete engine;
}

CCommandEngine::CCommandEngine() {
  for (int i = 0; i < 2; ++i) {
    prepared_[i] = new (std::nothrow) CRequest(kRequestNotification);
    // Allocation may fail, which leaves this slot null.
    if (prepared_[i]) {
      prepared_[i]->AddArgShort(static_cast<int16_t>(kPreparedOperations[i]));
      prepared_[i]->AddArgLong(0);
    }
  }
}

CCommandEngine::~CCommandEngine() {
  delete prepared_[0];
  delete prepared_[1];
}

RequestStatus CCommandEngine::SendRequest(CRequest& request) {
  CCommandEngine* engine = g_engine;
  if (!engine) return RequestStatus::kFailed;
  DocumentLock lock = DocumentLock::kUnlocked;
  switch (request.GetKind()) {
    case kRequestNotification: {
      int16_t operation = 0;
      request.GetArgShort(0, &operation);
      if (static_cast<uint16_t>(operation) == kOpDroppedNotification) return RequestStatus::kFailed;
      break;
    }
    case kRequestPrimitive:
      // Only primitives are tested for a lock; other kinds travel as unlocked.
      if (IsCurrentDocumentLocked()) lock = DocumentLock::kLocked;
      break;
    case kRequestSpecial:
      if (engine->kind4Switch_ == 0) return RequestStatus::kFailed;
      break;
    default:
      break;
  }
  return engine->Forward(request, lock);
}

void CCommandEngine::SetDocumentLockTest(DocumentLockTest test) { g_lockTest = test; }

// A stack without a document is never locked.
bool CCommandEngine::IsCurrentDocumentLocked() {
  CCommandEngine* engine = g_engine;
  if (!engine || !g_lockTest) return false;
  CEngineCommandStack* stack = engine->stackSet_.CurrentStack();
  if (!stack || stack->Key().IsEmpty()) return false;
  return g_lockTest(stack->Key());
}

RequestStatus CCommandEngine::Forward(CRequest& request, DocumentLock lock) {
  RequestStatus status = stackSet_.Dispatch(request, lock);
  return status == RequestStatus::kNotMine ? RequestStatus::kFailed : status;
}

}  // namespace scx
