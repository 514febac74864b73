// A command stack holds the API objects selected on it: contexts pushed as
// stack elements, select records naming the child selected from a parent,
// and front handlers asked before everything else.
#ifndef SCX_API_ROUTING_COMMANDSTACK_H
#define SCX_API_ROUTING_COMMANDSTACK_H

#include <cstdint>
#include <new>
#include <vector>

#include "core/containers/Stack.h"
#include "core/object/ObjRef.h"
#include "routing/Context.h"
#include "routing/RoutingStamp.h"

namespace scx {

struct CSelectRecord {
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block);

  CSelectRecord* next = nullptr;  // the next older record
  CCommandStackElement* child = nullptr;
  CCommandStackElement* parent = nullptr;  // uncounted
  uint16_t childType = 0;
  int32_t nameAtom = -1;
};

// What popping a select record did with its child.
enum class PoppedRecord {
  kNone,           // there was no record
  kChildReleased,  // the child should hear its deselect
  kChildKept,      // no child, or the parent took it back
};

// Frees the blocks that released select records left for reuse.
void FreeSelectRecordCache();

class CCommandStack : public CStack {
 public:
  CCommandStack();
  // Clears itself: select records, contexts, handlers, then its references.
  ~CCommandStack() override;

  RequestStatus Dispatch(CRequest& request, CContext* defaultContext, DocumentLock lock);

  // False when no record can be allocated.
  bool PushSelectRecord(CCommandStackElement* parent, CCommandStackElement* child, uint16_t childType);
  // The child is handed out through `child`.
  PoppedRecord PopSelectRecord(CCommandStackElement** child);
  const CSelectRecord* NewestSelectRecord() const { return records_; }
  size_t SelectRecordCount() const { return recordCount_; }

  CStackElement* PopContext(StackHooks hooks);
  void ForgetContext(CCommandStackElement* context);
  void ForgetDocumentCore(CFoundry* core);
  void MarkHandler(const CObjRef& object);

  // Front handlers are asked in the order they were added.
  void AddFrontHandler(CCommandStackElement* handler);
  void QueueForDeletion(CContext* context);
  void DeletePendingContexts();
  void Clear();

  uint16_t HoldDeletion() const { return holdDeletion_; }
  void SetHoldDeletion(uint16_t hold) { holdDeletion_ = hold; }
  uint16_t HandlersEnabled() const { return handlersEnabled_; }
  void SetHandlersEnabled(uint16_t enabled) {
    handlersEnabled_ = enabled;
    NoteChange();
  }
  uint32_t ClientValue(int which) const { return clientValues_[which]; }
  void SetClientValue(int which, uint32_t value) { clientValues_[which] = value; }
  uint16_t CacheWord(int which) const { return cacheWords_[which]; }
  // Drops the cached references and values (the edit history does before
  // it moves its position).
  void ResetCache();

 protected:
  // An engine stack's changes advance the routing stamp (RoutingStamp.h);
  // other stacks' changes do not.
  void TrackChanges() { tracksChanges_ = true; }
  void NoteChange() {
    if (tracksChanges_) CRoutingStamp::Advance();
  }
  void OnElementsChanged() override { NoteChange(); }

 private:
  bool IsNamedByRecord(const CCommandStackElement* element) const;

  bool tracksChanges_ = false;
  // Kept for the API objects; this class only keeps and clears them.
  std::vector<CObjRef> cacheRefs_;
  CObjRef cacheRef_[2];
  uint16_t cacheWords_[2] = {0, 0};
  uint16_t holdDeletion_ = 0;
  uint16_t handlersEnabled_ = 1;
  uint32_t clientValues_[2] = {0, 0};
  CSelectRecord* records_ = nullptr;  // newest first
  size_t recordCount_ = 0;
  std::vector<CCommandStackElement*> frontHandlers_;
  std::vector<CContext*> pendingDeletion_;
};

// One open document's stack, found by the document's reference.
class CEngineCommandStack : public CCommandStack {
 public:
  CEngineCommandStack() { TrackChanges(); }
  ~CEngineCommandStack() override;
  CEngineCommandStack(const CEngineCommandStack&) = delete;
  CEngineCommandStack& operator=(const CEngineCommandStack&) = delete;

  const CObjRef& Key() const { return key_; }
  void SetKey(const CObjRef& key);
  // The key as hosts see it: a 32-bit handle of the key's object while the
  // stack has that key; 0 without a key.
  uint32_t KeyValue() const { return keyValue_; }
  CEngineCommandStack* NextStack() const { return nextStack_; }
  void SetNextStack(CEngineCommandStack* next) { nextStack_ = next; }

 private:
  CObjRef key_;
  uint32_t keyValue_ = 0;
  CEngineCommandStack* nextStack_ = nullptr;
};

}  // namespace scx

#endif
