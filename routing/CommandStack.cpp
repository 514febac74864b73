/*
 * Keeps the objects selected on one command stack and offers requests to them in a fixed order:
 * front handlers, children of select records from newest to oldest, stack elements from the top
 * down, then the default context. Records hold plain pointers, so an object that goes away must
 * first be taken out of them with ForgetContext. Changes are reported through NoteChange, which
 * advances the routing stamp only for stacks that track changes. Contexts due for deletion wait in
 * a queue that can be held back.
 */
#include "routing/CommandStack.h"

#include <algorithm>

#include "core/containers/BlockCache.h"
#include "platform/HandleTable.h"

namespace scx {

namespace {

// One cache serves the records of all stacks; it is built on first use.
CFreeBlockCache& SelectRecordBlocks() {
  static CFreeBlockCache cache;
  return cache;
}

}  // namespace

// Being noexcept, a null answer from Take makes the new expression yield null without running the
// constructor.
void* CSelectRecord::operator new(size_t size, const std::nothrow_t&) noexcept {
  return SelectRecordBlocks().Take(size);
}

void CSelectRecord::operator delete(void* block) {
  if (block) SelectRecordBlocks().Give(block);
}

void FreeSelectRecordCache() { SelectRecordBlocks().FreeAll(); }

CCommandStack::CCommandStack() = default;

CCommandStack::~CCommandStack() {
  // A hold still in force would make Clear leave the queued contexts undeleted.
  holdDeletion_ = 0;
  Clear();
  for (CObjRef& ref : cacheRef_) ref.Release();
}

RequestStatus CCommandStack::Dispatch(CRequest& request, CContext* defaultContext, DocumentLock lock) {
  if (handlersEnabled_ && !frontHandlers_.empty()) {
    // Handlers may add or drop handlers while they answer.
    std::vector<CCommandStackElement*> handlers = frontHandlers_;
    for (CCommandStackElement* handler : handlers) {
      // The loop walks a copy, so a handler dropped by an earlier one is still in it and must not
      // be called.
      if (std::find(frontHandlers_.begin(), frontHandlers_.end(), handler) == frontHandlers_.end()) continue;
      RequestStatus status = handler->Dispatch(*this, request, lock);
      if (status == RequestStatus::kNotMine) continue;
      // A stop ends only the round of front handlers; the request still goes on to the records and
      // elements below.
      if (status == RequestStatus::kStop) break;
      return status;
    }
  }
  bool notification = request.GetKind() == kRequestNotification;
  for (CSelectRecord* record = records_; record;) {
    // Read before the child answers, because its dispatch may pop and free this record.
    CSelectRecord* next = record->next;
    CCommandStackElement* child = record->child;
    // Persistent children are passed over for notifications here; the walk over the elements asks
    // them instead.
    if (child && !(notification && child->IsPersistent())) {
      RequestStatus status = child->Dispatch(*this, request, lock);
      if (status != RequestStatus::kNotMine) return status;
    }
    record = next;
  }
  for (CStackElement* element = GetTop(); element;) {
    CStackElement* below = element->GetBelow();
    auto* member = static_cast<CCommandStackElement*>(element);
    bool ask = false;
    // The flag works once: it gets the element asked whatever its use count, and is cleared before
    // the call. Without it, an element in use is skipped, since its select record has already
    // offered it the request, except for a persistent one during a notification.
    if (member->DispatchFlag()) {
      member->SetDispatchFlag(false);
      ask = true;
    } else if (member->UseCount() == 0 || (notification && member->IsPersistent())) {
      ask = true;
    }
    if (ask) {
      RequestStatus status = member->Dispatch(*this, request, lock);
      if (status != RequestStatus::kNotMine) return status;
    }
    element = below;
  }
  if (!defaultContext) return RequestStatus::kNotMine;
  // With a default context the answer is final, so "not mine" turns into a failure; without one
  // the caller receives "not mine" itself.
  RequestStatus status = defaultContext->Dispatch(*this, request, DocumentLock::kUnlocked);
  return status == RequestStatus::kNotMine ? RequestStatus::kFailed : status;
}

bool CCommandStack::PushSelectRecord(CCommandStackElement* parent, CCommandStackElement* child, uint16_t childType) {
  auto* record = new (std::nothrow) CSelectRecord();
  if (!record) return false;
  record->child = child;
  record->parent = parent;
  record->childType = childType;
  record->next = records_;
  records_ = record;
  ++recordCount_;
  // Raised only once the record is linked, and matched by DropUse in PopSelectRecord; a failed
  // allocation leaves the count untouched.
  if (child) child->AddUse();
  NoteChange();
  return true;
}

// With no record, *child is not written. Otherwise it receives the record's child whatever the
// answer, possibly null if the child was forgotten meanwhile.
PoppedRecord CCommandStack::PopSelectRecord(CCommandStackElement** child) {
  CSelectRecord* record = records_;
  if (!record) return PoppedRecord::kNone;
  records_ = record->next;
  --recordCount_;
  PoppedRecord answer = PoppedRecord::kChildKept;
  if (record->child) {
    record->child->DropUse();
    answer = PoppedRecord::kChildReleased;
    // A child without a parent counts as released; only a parent whose AbsorbChild answers false
    // changes that to kept.
    if (record->parent && !record->parent->AbsorbChild(*this, record->child, record->childType)) {
      answer = PoppedRecord::kChildKept;
    }
  }
  if (child) *child = record->child;
  delete record;
  NoteChange();
  return answer;
}

CStackElement* CCommandStack::PopContext(StackHooks hooks) {
  CStackElement* element = Pop(hooks);
  if (element) ForgetContext(static_cast<CCommandStackElement*>(element));
  return element;
}

// The records stay linked with their pointers cleared, so later pops still match the pushes; a
// record without a child pops as kChildKept.
void CCommandStack::ForgetContext(CCommandStackElement* context) {
  for (CSelectRecord* record = records_; record; record = record->next) {
    if (record->child == context) record->child = nullptr;
    if (record->parent == context) record->parent = nullptr;
  }
  NoteChange();
}

void CCommandStack::ForgetDocumentCore(CFoundry* core) {
  for (CCommandStackElement* handler : frontHandlers_) {
    if (handler->GetDocumentCore() == core) handler->SetDocumentCore(nullptr);
  }
  for (CSelectRecord* record = records_; record; record = record->next) {
    if (record->child && record->child->GetDocumentCore() == core) record->child->SetDocumentCore(nullptr);
  }
  for (CStackElement* element = GetTop(); element; element = element->GetBelow()) {
    auto* member = static_cast<CCommandStackElement*>(element);
    if (member->GetDocumentCore() == core) member->SetDocumentCore(nullptr);
  }
  NoteChange();
}

void CCommandStack::MarkHandler(const CObjRef& object) {
  for (CCommandStackElement* handler : frontHandlers_) {
    if (handler->GetObjectRef().Get() == object.Get()) {
      handler->SetFlags(handler->Flags() | CCommandStackElement::kFlagDisabled);
      return;
    }
  }
}

void CCommandStack::AddFrontHandler(CCommandStackElement* handler) {
  if (handler) frontHandlers_.push_back(handler);
  NoteChange();
}

void CCommandStack::QueueForDeletion(CContext* context) {
  if (context) pendingDeletion_.push_back(context);
}

void CCommandStack::DeletePendingContexts() {
  if (holdDeletion_) return;
  while (!pendingDeletion_.empty()) {
    CContext* context = pendingDeletion_.front();
    // Taken off the queue before OnPopped runs, so a nested call cannot delete the same context
    // again. Contexts queued meanwhile are picked up by the loop.
    pendingDeletion_.erase(pendingDeletion_.begin());
    context->OnPopped(*this);
    ForgetContext(context);
    delete context;
    NoteChange();
  }
}

void CCommandStack::ResetCache() {
  cacheWords_[0] = cacheWords_[1] = 0;
  for (CObjRef& ref : cacheRef_) ref.Release();
  cacheRefs_.clear();
  NoteChange();
}

void CCommandStack::Clear() {
  ResetCache();
  cacheWords_[0] = 2;
  DeletePendingContexts();
  ResetCache();
  // Children hear their deselect as if the host had deselected them, so
  // transient ones delete themselves.
  CRequest deselect(kRequestSelect);
  while (records_) {
    CCommandStackElement* child = nullptr;
    // The record is gone either way, so the loop still advances when the child is not to be told.
    if (PopSelectRecord(&child) != PoppedRecord::kChildReleased) continue;
    if (CContext* context = child ? child->AsContext() : nullptr) context->OnDeselected(*this, deselect);
  }
  while (CStackElement* element = Pop(StackHooks::kRun)) delete element;
  // An element that refuses to be popped still goes when the stack is cleared.
  while (CStackElement* element = Pop(StackHooks::kSkip)) delete element;
  std::vector<CCommandStackElement*> handlers;
  // The member list is emptied first, so code run by a handler's destructor finds no deleted
  // handlers in it.
  handlers.swap(frontHandlers_);
  for (CCommandStackElement* handler : handlers) delete handler;
  NoteChange();
}

// Runs before the base destructor clears the stack, so the host's handle is already withdrawn
// while the contexts are being deleted.
CEngineCommandStack::~CEngineCommandStack() {
  NoteChange();
  if (keyValue_) platform::HandleTable::Instance().Remove(keyValue_, platform::HandleKind::kObject);
}

void CEngineCommandStack::SetKey(const CObjRef& key) {
  // Keys are compared by object address; setting the same object again keeps the handle value that
  // hosts already hold.
  if (key.Get() == key_.Get()) return;
  NoteChange();
  auto& handles = platform::HandleTable::Instance();
  // The old handle is withdrawn before the key changes, and the value stays 0 if the new key is
  // empty.
  if (keyValue_) handles.Remove(keyValue_, platform::HandleKind::kObject);
  keyValue_ = 0;
  key_.AssignFrom(key);
  if (!key_.IsEmpty()) keyValue_ = handles.Add(key_.Get(), platform::HandleKind::kObject);
}

}  // namespace scx
