#include "api/ApiReference.h"

#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/containers/BlockCache.h"
#include "routing/ApiDispatcher.h"
#include "routing/Context.h"

namespace scx {

namespace {

using platform::HandleKind;
using platform::HandleTable;

// Operations whose answer follows a 16-bit success flag.
constexpr uint16_t kOpsWithFlag[] = {kOpIsOverridden, kOpGetTocLevelSetting, kOpNameExists};

CObjRef g_root;
CApiReference* g_current = nullptr;
// The make-current walk never deselects at or above the floor.
CApiReference* g_floor = nullptr;
// References the host holds counts on, so shut-down can drop them.
std::unordered_set<CApiReference*>* g_host_held = nullptr;

CFreeBlockCache& ReferenceBlocks() {
  static CFreeBlockCache cache;
  return cache;
}

// Routes with the floor raised to the current reference, so that nested
// calls cannot deselect what the request stands on.
RequestStatus RouteGuarded(CRequest& request) {
  CApiReference* savedFloor = g_floor;
  g_floor = g_current;
  RequestStatus status = CApiDispatcher::Route(request);
  g_floor = savedFloor;
  return status;
}

RequestStatus RouteDeselect() {
  PooledRequest request = AcquireRequest(kRequestSelect);
  if (!request || !request->AddArgShort(kOpDeselect)) return RequestStatus::kFailed;
  return RouteGuarded(*request);
}

bool IsAtOrBelow(const CApiReference* reference, const CApiReference* ancestor) {
  for (; reference; reference = reference->Parent()) {
    if (reference == ancestor) return true;
  }
  return false;
}

// Drops a parent's count. A parent that goes takes its own parent with it,
// and so on up a chain as deep as a host can build: the drops are queued
// and run one after the other, never nested.
void ReleaseParent(CRefCounted* parent) {
  static std::vector<CRefCounted*> queued;
  static bool draining = false;
  if (!parent) return;
  queued.push_back(parent);
  if (draining) return;
  draining = true;
  while (!queued.empty()) {
    CRefCounted* next = queued.back();
    queued.pop_back();
    next->ReleaseRef();
  }
  draining = false;
}

enum class WalkResult { kDone, kRefused, kReselectFailed };

WalkResult MakeCurrent(CApiReference* target) {
  if (target == g_current) return WalkResult::kDone;
  // A nested call may only reach the running reference or what lies below it.
  if (!g_current || !IsAtOrBelow(target, g_floor)) return WalkResult::kRefused;
  CApiReference* at = g_current;
  while (at && at != g_floor && at != target) {
    RouteDeselect();
    at = at->Parent();
    g_current = at;
  }
  if (at == target) return WalkResult::kDone;
  std::vector<CApiReference*> path;
  for (CApiReference* step = target; step != g_floor; step = step->Parent()) path.push_back(step);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    // Going on would run the request against whatever is selected now.
    if (ReplaySelect(*it) != RequestStatus::kDone) return WalkResult::kReselectFailed;
    g_current = *it;
  }
  return WalkResult::kDone;
}

bool AddPairs(CRequest& request, std::span<const RequestPair> pairs) {
  for (const RequestPair& pair : pairs) {
    if (pair.type == kValueNone) continue;
    if (!request.AddArg(pair.type, pair.value, 0)) return false;
  }
  return true;
}

bool IsOperationWithFlag(uint16_t operation) {
  for (uint16_t op : kOpsWithFlag) {
    if (op == operation) return true;
  }
  return false;
}

bool HasSuccessFlag(const CRequest& request) {
  int16_t flag = 0;
  return request.GetResultShort(0, &flag) && flag == 1;
}

bool ReadValue(const CRequest& request, size_t index, void* out, uint16_t valueType) {
  switch (valueType) {
    case kValueShort: {
      int16_t value = 0;
      if (!request.GetResultShort(index, &value)) return false;
      *static_cast<int16_t*>(out) = value;
      return true;
    }
    case kValueLong: {
      int32_t value = 0;
      if (!request.GetResultLong(index, &value)) return false;
      *static_cast<int32_t*>(out) = value;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

void* CApiReference::operator new(size_t size) {
  void* block = ReferenceBlocks().Take(size);
  if (!block) throw std::bad_alloc();
  return block;
}

void* CApiReference::operator new(size_t size, const std::nothrow_t&) noexcept { return ReferenceBlocks().Take(size); }

void CApiReference::operator delete(void* block) {
  if (block) ReferenceBlocks().Give(block);
}

CApiReference::CApiReference(CApiReference* parent, PooledRequest selectRequest)
    : parent_(parent), selectRequest_(std::move(selectRequest)) {}

CApiReference::~CApiReference() {
  if (g_current == this) {
    g_current = Parent();
    // The stack's newest selection goes with the reference.
    if (g_current) RouteDeselect();
  }
  if (g_floor == this) g_floor = Parent();
  selectRequest_.reset();
  CRefCounted* parent = parent_.Get();
  parent_.Clear();
  ReleaseParent(parent);
}

platform::Handle32 CApiReference::AddHostCount() {
  if (hostCount_ == 0) {
    hostHandle_ = HandleTable::Instance().Add(this, HandleKind::kHost);
    if (hostHandle_ == platform::kNoHandle) return platform::kNoHandle;
    if (g_host_held) g_host_held->insert(this);
  }
  ++hostCount_;
  AddRef();
  return hostHandle_;
}

bool CApiReference::DropHostCount() {
  if (hostCount_ == 0) return false;
  if (--hostCount_ == 0) {
    HandleTable::Instance().Remove(hostHandle_, HandleKind::kHost);
    hostHandle_ = platform::kNoHandle;
    if (g_host_held) g_host_held->erase(this);
  }
  ReleaseRef();
  return true;
}

CApiReference* CApiReference::FromHostHandle(platform::Handle32 handle) {
  // Host handles of other kinds of objects share the kind; only references
  // are in the held set.
  auto* reference = HandleTable::Instance().ResolveAs<CRefCounted>(handle, HandleKind::kHost);
  auto* candidate = dynamic_cast<CApiReference*>(reference);
  return candidate && candidate->hostCount_ > 0 ? candidate : nullptr;
}

void CreateRootReferences() {
  if (!g_root.IsEmpty()) return;
  g_host_held = new (std::nothrow) std::unordered_set<CApiReference*>();
  auto* root = new (std::nothrow) CApiReference(nullptr, nullptr);
  if (!root) return;
  g_root.AttachPointer(root);
  g_current = g_floor = root;
}

void DestroyRootReferences() {
  if (g_host_held) {
    while (!g_host_held->empty()) {
      CApiReference* reference = *g_host_held->begin();
      // Each drop may destroy the reference and, through it, its parents.
      while (reference->DropHostCount() && g_host_held->count(reference)) {}
    }
  }
  g_current = g_floor = g_root.As<CApiReference>();
  g_root.Release();
  g_current = g_floor = nullptr;
  delete g_host_held;
  g_host_held = nullptr;
  ReferenceBlocks().FreeAll();
}

CApiReference* RootReference() { return g_root.As<CApiReference>(); }
CApiReference* CurrentReference() { return g_current; }
CApiReference* FloorReference() { return g_floor; }

RequestStatus ReplaySelect(CApiReference* reference) {
  CRequest* request = reference ? const_cast<CRequest*>(reference->SelectRequest()) : nullptr;
  if (!request) return RequestStatus::kFailed;
  // The first run's answers are not part of the select.
  request->Results().Clear();
  request->SetError(0);
  return CApiDispatcher::Route(*request);
}

bool ExecuteRequest(CApiReference* reference, CRequest& request, uint16_t operation,
                    std::span<const RequestPair> pairs) {
  if (!reference) return false;
  switch (MakeCurrent(reference)) {
    case WalkResult::kDone:
      break;
    case WalkResult::kRefused:
      return false;
    case WalkResult::kReselectFailed:
      reference->SetErrorWord(kErrorReselectFailed);
      return false;
  }
  // A refused argument would shift every later one down an index.
  if (!request.AddArgShort(static_cast<int16_t>(operation)) || !AddPairs(request, pairs)) {
    reference->SetErrorWord(kErrorArgumentRefused);
    return false;
  }
  const uint32_t dropped = CContext::SelectionsDropped();
  RequestStatus status = RouteGuarded(request);
  // The request dropped the stack's selections (a version move): what is
  // selected now is the floor's, and the next request on a reference below
  // it replays the path down to it.
  if (CContext::SelectionsDropped() != dropped) g_current = g_floor;
  reference->SetErrorWord(request.GetError());
  return status == RequestStatus::kDone;
}

CObjRef SelectSubObject(CApiReference* parent, uint16_t childType, std::span<const RequestPair> keys) {
  CObjRef result;
  if (!parent) return result;
  PooledRequest request = AcquireRequest(kRequestSelect);
  if (!request) return result;
  std::vector<RequestPair> pairs;
  pairs.reserve(keys.size() + 1);
  pairs.push_back({childType, kValueShort});
  pairs.insert(pairs.end(), keys.begin(), keys.end());
  if (!ExecuteRequest(parent, *request, kOpSelect, pairs)) return result;
  auto* child = new (std::nothrow) CApiReference(parent, std::move(request));
  if (!child) {
    // Nothing names the new selection, so it goes again.
    RouteDeselect();
    return result;
  }
  g_current = child;
  result.AttachPointer(child);
  return result;
}

PooledRequest RunComplexRequest(CApiReference* reference, uint16_t kind, uint16_t operation,
                                std::span<const RequestPair> pairs) {
  PooledRequest request = AcquireRequest(kind);
  if (!request || !ExecuteRequest(reference, *request, operation, pairs)) return nullptr;
  return request;
}

PooledRequest GetComplexProperty(CApiReference* reference, uint16_t property) {
  RequestPair pairs[] = {{property, kValueShort}};
  PooledRequest request = RunComplexRequest(reference, kRequestPrimitive, kOpGetProperty, pairs);
  if (!request || !HasSuccessFlag(*request)) return nullptr;
  return request;
}

bool RunRequest(CApiReference* reference, uint16_t kind, uint16_t operation, std::span<const RequestPair> pairs) {
  return RunComplexRequest(reference, kind, operation, pairs) != nullptr;
}

bool RunRequestWithReturn(CApiReference* reference, uint16_t kind, uint16_t operation, void* out, uint16_t valueType,
                          std::span<const RequestPair> pairs) {
  PooledRequest request = AcquireRequest(kind);
  if (!request) return false;
  const bool done = ExecuteRequest(reference, *request, operation, pairs);
  if (!IsOperationWithFlag(operation)) {
    // A request that failed may still say why (a save's file status): the
    // host gets that answer with the 0.
    const bool read = ReadValue(*request, 0, out, valueType);
    return done && read;
  }
  return done && HasSuccessFlag(*request) && ReadValue(*request, kResultAfterFlag, out, valueType);
}

bool SetReferenceProperty(CApiReference* reference, uint16_t property, RequestPair value) {
  RequestPair pairs[] = {{property, kValueShort}, value};
  return RunRequest(reference, kRequestPrimitive, kOpSetProperty, pairs);
}

bool GetReferenceProperty(CApiReference* reference, uint16_t property, void* out, uint16_t valueType) {
  PooledRequest request = GetComplexProperty(reference, property);
  return request && ReadValue(*request, kResultAfterFlag, out, valueType);
}

}  // namespace scx
