/*
 * Routes a request that has reached a context on a command stack: the request's kind picks a path,
 * and for selects and primitives the first argument then picks the operation. Selects build a
 * child and push a select record for it; deselects pop records and tell a released child. Ordinary
 * primitives and single property operations reach the class's own handler only when the matching
 * descriptor table, held through a lease, lists the id. Primitives that the document lock blocks
 * count as done before that check. A transient context deletes itself once unused, while a
 * persistent one hands its document to the element pushed on top of it.
 */
#include "routing/Context.h"

#include <cstring>

#include "routing/ApiDispatcher.h"
#include "routing/CommandStack.h"
#include "routing/DebugLog.h"

namespace scx {

// The cut leaves room for the terminator: with a size of 4, "CTransientContext" becomes "CTr". A
// size of 0 must return early, because size - 1 would wrap round to a huge length.
void CopyDebugName(const char* name, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  size_t n = std::strlen(name);
  if (n >= size) n = size - 1;
  std::memcpy(buffer, name, n);
  buffer[n] = '\0';
}

RequestStatus CCommandStackElement::Dispatch(CCommandStack&, CRequest&, DocumentLock) {
  return RequestStatus::kNotMine;
}
bool CCommandStackElement::AbsorbChild(CCommandStack&, CCommandStackElement*, uint16_t) { return true; }
const CObjRef& CCommandStackElement::GetObjectRef() { return NullObjRef(); }
CObjRef* CCommandStackElement::GetDocumentRefSlot() { return nullptr; }
bool CCommandStackElement::IsPersistent() { return false; }
void CCommandStackElement::SetDocumentCore(CFoundry*) {}
CFoundry* CCommandStackElement::GetDocumentCore() { return nullptr; }
void CCommandStackElement::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("Unknown CCommandStackElement", buffer, size);
}
bool CCommandStackElement::IsEnabled() { return (flags_ & kFlagDisabled) == 0; }

// Returns the current entry and steps over it. Strides count 16-bit words and include a last word
// that no accessor of the walker reads. A primitive entry with 2 arguments takes 4 + 2 = 6 words:
// id at 0, count at 1, types at 2 and 3, lock flag at 4, last word at 5. A wrong stride would take
// later ids from the middle of an entry.
const uint16_t* CTableWalker::Next() {
  // An id of 0 ends the table. The position stays on it, so further calls keep returning null.
  if (!at_ || *at_ == 0) return nullptr;
  const uint16_t* entry = at_;
  switch (kind_) {
    case kTableClass:
      at_ += 3 + entry[1];
      break;
    case kTableProperty:
      at_ += 5;
      break;
    default:
      at_ += 4 + entry[1];
      break;
  }
  return entry;
}

// Goes on from where the last call stopped, so repeated calls yield the entries that share an id
// one after another. An id of 0 is never found, because Next ends there.
const uint16_t* CTableWalker::NextWithId(uint16_t id) {
  while (const uint16_t* entry = Next()) {
    if (entry[0] == id) return entry;
  }
  return nullptr;
}

uint16_t CTableWalker::LockFlag(const uint16_t* entry) const {
  switch (kind_) {
    case kTableClass:
      return 0;
    case kTableProperty:
      return PropertyLockFlag(entry);
    default:
      return OperationLockFlag(entry);
  }
}

namespace {

// How a context hands out and takes back its table of each kind.
struct TableAccess {
  uint16_t kind;
  const uint16_t* (CContext::*get)();
  void (CContext::*release)(const uint16_t*);
};

// These point to virtual members, so a call through them still reaches the override of the
// context's actual class. A new table kind needs a row here, or its leases stay empty.
constexpr TableAccess kTableAccess[] = {
    {kTableClass, &CContext::GetClassTable, &CContext::ReleaseClassTable},
    {kTableProperty, &CContext::GetPropertyTable, &CContext::ReleasePropertyTable},
    {kTablePrimitive, &CContext::GetPrimitiveTable, &CContext::ReleasePrimitiveTable},
    {kTableCommand, &CContext::GetCommandTable, &CContext::ReleaseCommandTable},
};

const TableAccess* AccessFor(uint16_t kind) {
  for (const TableAccess& access : kTableAccess) {
    if (access.kind == kind) return &access;
  }
  return nullptr;
}

}  // namespace

// A kind without a row leaves the table null, which the walker treats as a table without entries.
CTableLease::CTableLease(CContext& context, uint16_t kind) : context_(context), kind_(kind), table_(nullptr) {
  if (const TableAccess* access = AccessFor(kind)) table_ = (context.*access->get)();
}

// Gives back the pointer that the get operation returned, null included, so a release override
// must accept null. Entries point into the table and must not be used after this.
CTableLease::~CTableLease() {
  if (const TableAccess* access = AccessFor(kind_)) (context_.*access->release)(table_);
}

void CContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("Unknown CContext", buffer, size); }

RequestStatus CContext::Handle(uint16_t, CCommandStack&, CRequest&) { return RequestStatus::kNotMine; }
RequestStatus CContext::HandleCommand(CCommandStack&, CRequest&) { return RequestStatus::kNotMine; }
RequestStatus CContext::HandleKind4(CCommandStack&, CRequest&) { return RequestStatus::kNotMine; }
void CContext::OnSelected(CCommandStack&, CRequest&) {}
void CContext::OnDeselected(CCommandStack&, CRequest&) {}
RequestStatus CContext::AfterDescribe(CCommandStack&, CRequest&) { return RequestStatus::kNotMine; }
Decision CContext::CanSelectChild(uint16_t, CRequest&) { return Decision::kYes; }
Decision CContext::IsPrimitiveEnabled(uint16_t, CRequest&) { return Decision::kYes; }
Decision CContext::IsPropertyEnabled(uint16_t, CRequest&) { return Decision::kYes; }
const uint16_t* CContext::ClassTable() { return nullptr; }
const uint16_t* CContext::PrimitiveTable() { return nullptr; }
const uint16_t* CContext::PropertyTable() { return nullptr; }
const uint16_t* CContext::CommandTable() { return nullptr; }
CContext* CContext::CreateChild(CCommandStack&, CRequest&, uint16_t, bool*) { return nullptr; }
// Compares what the two references point at, so setting the same document again neither reassigns
// the reference nor advances the routing stamp.
void CContext::SetDocumentRef(const CObjRef& document) {
  if (documentRef_.Get() == document.Get()) return;
  documentRef_.AssignFrom(document);
  CRoutingStamp::Advance();
}
const CObjRef& CContext::MakeSelection() { return NullObjRef(); }
void CContext::ApplySelection(CCommandStack&, const CObjRef&) {}

uint16_t CContext::GetApiType() {
  CTableLease table(*this, kTableClass);
  return table.Table() ? table.Table()[0] : 0;
}

// Only the primitive path takes the lock; selects and commands are dispatched the same way whether
// or not the document is locked.
RequestStatus CContext::Dispatch(CCommandStack& stack, CRequest& request, DocumentLock lock) {
  switch (request.GetKind()) {
    case kRequestNotification:
      return RequestStatus::kFailed;
    case kRequestSelect:
      return DispatchSelect(stack, request);
    case kRequestPrimitive:
      return DispatchPrimitive(stack, request, lock);
    case kRequestCommand:
      return HandleCommand(stack, request);
    case kRequestSpecial:
      return HandleKind4(stack, request);
    default:
      return RequestStatus::kFailed;
  }
}

RequestStatus CContext::DispatchSelect(CCommandStack& stack, CRequest& request) {
  int16_t operation = 0;
  if (!request.GetArgShort(0, &operation)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(operation)) {
    case kOpSelect: {
      int16_t childType = 0;
      if (!request.GetArgShort(1, &childType)) return RequestStatus::kFailed;
      bool refused = false;
      // A null child has two meanings that the flag tells apart: refused gives kStop and ends the
      // select on this stack, otherwise kNotMine passes the request on.
      CContext* child = CreateChild(stack, request, static_cast<uint16_t>(childType), &refused);
      if (child) {
        if (SelectChild(stack, request, child, static_cast<uint16_t>(childType))) return RequestStatus::kDone;
        // Nothing names the new child; a context that answered itself stays.
        if (child != this) delete child;
        return RequestStatus::kFailed;
      }
      return refused ? RequestStatus::kStop : RequestStatus::kNotMine;
    }
    case kOpDeselect: {
      if (!DeselectTop(stack, request)) return RequestStatus::kNotMine;
      if (CApiDispatcher* dispatcher = CApiDispatcher::Current()) {
        if (CDebugLog* log = dispatcher->DebugLog(); log && log->IsLogging()) log->WriteDeselect();
      }
      return RequestStatus::kDone;
    }
    case kOpQuery:
      return Query(stack, request);
    case kOpDescribeTables:
      return DescribeTables(stack, request);
    case kOpDescribeEntry:
      return DescribeEntry(stack, request);
    case kOpDeselectAll:
      // Counts as done even when there was nothing to pop, unlike a single deselect, which answers
      // kNotMine then.
      DeselectAll(stack, request);
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CContext::DispatchPrimitive(CCommandStack& stack, CRequest& request, DocumentLock lock) {
  int16_t raw = 0;
  if (!request.GetArgShort(0, &raw)) return RequestStatus::kFailed;
  auto operation = static_cast<uint16_t>(raw);
  // Comes before the table checks and the handler, so a blocked operation reports success and
  // changes nothing.
  if (lock == DocumentLock::kLocked && IsBlockedWhenLocked(request, operation)) return RequestStatus::kDone;
  switch (operation) {
    // Needs a readable long at argument 1 but no entry in the primitive table; the handler is
    // called directly.
    case kOpHistoryMoved: {
      int32_t value = 0;
      if (!request.GetArgLong(1, &value)) return RequestStatus::kFailed;
      return Handle(operation, stack, request);
    }
    case kOpSetAllProperties:
      return SetAllProperties(stack, request, lock);
    case kOpGetAllProperties:
      return GetAllProperties(stack, request);
    case kOpSetProperty:
    case kOpGetProperty: {
      int16_t id = 0;
      // The id starts as 0, which HasProperty turns down, so a request without a property id does
      // not reach the handler.
      request.GetArgShort(1, &id);
      return HasProperty(static_cast<uint16_t>(id)) ? Handle(operation, stack, request) : RequestStatus::kNotMine;
    }
    default:
      return HasPrimitive(operation) ? Handle(operation, stack, request) : RequestStatus::kNotMine;
  }
}

bool CContext::HasProperty(uint16_t id) { return id != 0 && EntryLockFlag(kTableProperty, id).has_value(); }

bool CContext::HasPrimitive(uint16_t id) { return id != 0 && EntryLockFlag(kTablePrimitive, id).has_value(); }

// Reads the flag while the lease still holds the table, and hands out a copy instead of the entry.
// Only the first entry with the id counts. An empty result means the id is not listed, which
// differs from a listed entry whose flag is 0; HasProperty and HasPrimitive rest on that
// difference.
std::optional<uint16_t> CContext::EntryLockFlag(uint16_t kind, uint16_t id) {
  CTableLease table(*this, kind);
  CTableWalker entries = table.Entries();
  const uint16_t* entry = entries.NextWithId(id);
  if (!entry) return std::nullopt;
  return entries.LockFlag(entry);
}

bool CContext::IsBlockedWhenLocked(const CRequest& request, uint16_t operation) {
  if (request.GetKind() != kRequestPrimitive) return false;
  switch (operation) {
    case kOpSelect:
    case kOpDeselect:
    case kOpGetProperty:
    case kOpHistoryMoved:
    case kOpHistoryMovedFollowUp:
    case kOpUnblockedReserved:
    case kOpQuery:
    case kOpDescribeTables:
      return false;
    // A property set is judged by the flag of the property it names, not by a primitive entry, so
    // one context can have both blocked and unblocked properties.
    case kOpSetProperty: {
      int16_t id = 0;
      request.GetArgShort(1, &id);
      return EntryLockFlag(kTableProperty, static_cast<uint16_t>(id)) == kBlockedWhenLocked;
    }
    default:
      // An empty optional never equals the flag, so an unlisted operation is not blocked. Setting
      // all properties is judged here as a whole first; if it passes, SetAllProperties applies the
      // lock to each pair.
      return EntryLockFlag(kTablePrimitive, operation) == kBlockedWhenLocked;
  }
}

// The record comes first: if the push fails, the child has not been touched and the caller still
// has to dispose of it. The document core and reference are set before OnSelected, so that the
// child's hook can use them.
bool CContext::SelectChild(CCommandStack& stack, CRequest& request, CContext* child, uint16_t childType) {
  if (!stack.PushSelectRecord(this, child, childType)) return false;
  child->SetDocumentCore(documentCore_);
  child->SetDocumentRef(documentRef_);
  child->OnSelected(stack, request);
  return true;
}

// Returns true for each popped record, but only a released child hears OnDeselected. That call may
// delete the child, so nothing may touch the pointer afterwards.
bool CContext::DeselectTop(CCommandStack& stack, CRequest& request) {
  CCommandStackElement* child = nullptr;
  PoppedRecord popped = stack.PopSelectRecord(&child);
  if (popped == PoppedRecord::kNone) return false;
  if (popped == PoppedRecord::kChildReleased) {
    if (CContext* context = child ? child->AsContext() : nullptr) context->OnDeselected(stack, request);
  }
  return true;
}

// Pops until no record is left and counts the whole sweep once: three popped records raise the
// count by 1, and an empty stack leaves it as it is.
void CContext::DeselectAll(CCommandStack& stack, CRequest& request) {
  if (!DeselectTop(stack, request)) return;
  while (DeselectTop(stack, request)) {}
  ++selectionsDropped_;
}

void CTransientContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CTransientContext", buffer, size); }
void CTransientContext::OnSelected(CCommandStack& stack, CRequest& request) { OnSelectHook(stack, request); }
// The hook runs while the object is still whole. The deletion must stay the last step, since no
// member may be used after it; a use count above 0 keeps the context alive.
void CTransientContext::OnDeselected(CCommandStack& stack, CRequest& request) {
  OnDeselectHook(stack, request);
  if (UseCount() == 0) delete this;
}
void CTransientContext::OnSelectHook(CCommandStack&, CRequest&) {}
void CTransientContext::OnDeselectHook(CCommandStack&, CRequest&) {}

void CPersistentContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CPersistentContext", buffer, size); }

// Never refuses the cover. An element that is no command stack element is left alone, and one
// without a document slot gets only the document core.
bool CPersistentContext::MayCover(CStack&, CStackElement& element) {
  if (auto* above = dynamic_cast<CCommandStackElement*>(&element)) {
    if (CObjRef* slot = above->GetDocumentRefSlot()) slot->AssignFrom(*GetDocumentRefSlot());
    above->SetDocumentCore(GetDocumentCore());
  }
  return true;
}

// Keeps the selection operations and content placement away from subclasses, which see the
// remaining operations through Execute. Requests dispatched as primitives get here after the table
// check, so a class must also list these operations for them to arrive.
RequestStatus CPersistentContext::Handle(uint16_t operation, CCommandStack& stack, CRequest& request) {
  switch (operation) {
    case kOpContentPlacement:
      return RequestStatus::kNotMine;
    case kOpGiveSelection:
      return GiveSelectionToDocument(stack);
    case kOpTakeSelection:
      return TakeDocumentSelection(stack, request);
    default:
      return Execute(operation, stack, request);
  }
}

RequestStatus CPersistentContext::Execute(uint16_t, CCommandStack&, CRequest&) { return RequestStatus::kNotMine; }

// Selections are queued on the current stack's document. No stack adopts a
// document yet, so there is no queue to give to or take from.
RequestStatus CPersistentContext::GiveSelectionToDocument(CCommandStack&) { return RequestStatus::kNotMine; }
// Fails outright, while giving a selection answers kNotMine and so lets the request travel on.
RequestStatus CPersistentContext::TakeDocumentSelection(CCommandStack&, CRequest&) { return RequestStatus::kFailed; }

}  // namespace scx
