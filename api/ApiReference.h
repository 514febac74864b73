// API references: what a host holds instead of an API object. The engine
// keeps one chain of selected objects per command stack, so a reference
// records how to get back to its object (its parent and the select request
// that selected it); running a request first makes the reference current.
#ifndef SCX_API_APIREFERENCE_H
#define SCX_API_APIREFERENCE_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "core/object/ObjRef.h"
#include "platform/HandleTable.h"
#include "routing/RequestPool.h"

namespace scx {

// One (value, type) argument pair; type 0 is skipped.
struct RequestPair {
  intptr_t value = 0;
  uint16_t type = 0;
};

class CApiReference final : public CReferableObject {
 public:
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block);

  CApiReference(CApiReference* parent, PooledRequest selectRequest);
  ~CApiReference() override;

  CApiReference* Parent() const { return parent_.As<CApiReference>(); }
  const CRequest* SelectRequest() const { return selectRequest_.get(); }
  uint16_t ErrorWord() const { return error_; }
  void SetErrorWord(uint16_t error) { error_ = error; }

  // The host's counts. The host names the reference by a handle that lives
  // while it holds at least one count, so a stale name resolves to nothing.
  platform::Handle32 AddHostCount();
  // False when the host held no count.
  bool DropHostCount();
  uint32_t HostCount() const { return hostCount_; }
  static CApiReference* FromHostHandle(platform::Handle32 handle);

 private:
  CObjRef parent_;
  PooledRequest selectRequest_;
  uint16_t error_ = 0;
  uint32_t hostCount_ = 0;
  platform::Handle32 hostHandle_ = platform::kNoHandle;
};

void CreateRootReferences();
// Drops the host's remaining counts and the root, then frees the reference blocks.
void DestroyRootReferences();
CApiReference* RootReference();
CApiReference* CurrentReference();
CApiReference* FloorReference();

// Property gets, and the operations with a flag, answer a 16-bit success
// flag first; their answers start at this result.
constexpr size_t kResultAfterFlag = 1;

// Makes the reference current, adds the operation id and the pairs and
// routes the request. True when the handler answered done.
bool ExecuteRequest(CApiReference* reference, CRequest& request, uint16_t operation,
                    std::span<const RequestPair> pairs);
// The new child reference, counted for the caller, or empty.
CObjRef SelectSubObject(CApiReference* parent, uint16_t childType, std::span<const RequestPair> keys);
RequestStatus ReplaySelect(CApiReference* reference);

// The request builders of the exports.
bool RunRequest(CApiReference* reference, uint16_t kind, uint16_t operation, std::span<const RequestPair> pairs);
// Stores a 16-bit (type 1) or 32-bit (type 2) answer into `out`.
bool RunRequestWithReturn(CApiReference* reference, uint16_t kind, uint16_t operation, void* out, uint16_t valueType,
                          std::span<const RequestPair> pairs);
bool SetReferenceProperty(CApiReference* reference, uint16_t property, RequestPair value);
bool GetReferenceProperty(CApiReference* reference, uint16_t property, void* out, uint16_t valueType);
// The request with its answers, for the caller to copy, or empty when it
// failed. A complex request's answers start at result 0, a property's at
// kResultAfterFlag.
PooledRequest RunComplexRequest(CApiReference* reference, uint16_t kind, uint16_t operation,
                                std::span<const RequestPair> pairs);
PooledRequest GetComplexProperty(CApiReference* reference, uint16_t property);

}  // namespace scx

#endif
