// The last stop of every routed request: it decides whether the current
// document is locked and offers the request to the current command stack.
#ifndef SCX_API_ROUTING_COMMANDENGINE_H
#define SCX_API_ROUTING_COMMANDENGINE_H

#include <cstdint>

#include "routing/CommandStackSet.h"
#include "routing/Request.h"

namespace scx {

class CCommandEngine {
 public:
  // The one engine of the process, or null outside start-up and shut-down.
  static CCommandEngine* Instance();
  static void Init();
  static void Destroy();

  // 0 failed, 1 done, 3 stop; a final "not mine" becomes 0.
  static RequestStatus SendRequest(CRequest& request);
  RequestStatus Forward(CRequest& request, DocumentLock lock);
  // Whether the current stack's document is locked (its lock count is not 0).
  static bool IsCurrentDocumentLocked();
  // The document model answers whether the document a stack key names is
  // locked; the composition root installs it. Without it nothing is locked.
  using DocumentLockTest = bool (*)(const CObjRef& key);
  static void SetDocumentLockTest(DocumentLockTest test);

  CCommandStackSet& StackSet() { return stackSet_; }

 private:
  CCommandEngine();
  ~CCommandEngine();

  CCommandStackSet stackSet_;
  // Prepared with the engine and not otherwise used.
  CRequest* prepared_[2] = {nullptr, nullptr};
  // Special requests (kind 4) are refused while this is 0; nothing sets it.
  uint16_t kind4Switch_ = 0;
};

}  // namespace scx

#endif
