// The command stacks of the open documents, the application object and its
// API object, which answers what no stack member takes.
#ifndef SCX_API_ROUTING_COMMANDSTACKSET_H
#define SCX_API_ROUTING_COMMANDSTACKSET_H

#include <cstdint>

#include "routing/CommandStack.h"

namespace scx {

class CApplication;
class CContext;

// What the layers above put into a stack set: the application, its API
// object (the last resort of every dispatch) and the document API object at
// the bottom of every new stack. The composition root installs them at
// start-up; a set made without them has none of the three.
struct StackSetParts {
  CApplication* (*newApplication)() = nullptr;
  void (*deleteApplication)(CApplication* application) = nullptr;
  CContext* (*newApplicationContext)(CApplication* application) = nullptr;
  CContext* (*newDocumentContext)() = nullptr;
};
void SetStackSetParts(const StackSetParts& parts);

class CCommandStackSet {
 public:
  // Makes the first stack, then the application and its API object.
  CCommandStackSet();
  ~CCommandStackSet();
  CCommandStackSet(const CCommandStackSet&) = delete;
  CCommandStackSet& operator=(const CCommandStackSet&) = delete;

  // A new stack without a key at the head of the list, made current, with a
  // document API object without a document at its bottom.
  CEngineCommandStack* AddStack();
  // False when no stack has the key; a set left without stacks gets a fresh one.
  bool DeleteStack(const CObjRef& key);
  bool ClearStack(const CObjRef& key);
  bool SetCurrentStack(const CObjRef& key);
  CEngineCommandStack* FindStack(const CObjRef& key) const;
  // The stack whose key hosts know by that value; none for 0.
  CEngineCommandStack* FindStackByKeyValue(uint32_t value) const;

  RequestStatus Dispatch(CRequest& request, DocumentLock lock);

  CEngineCommandStack* FirstStack() const { return stacks_; }
  CEngineCommandStack* CurrentStack() const { return current_; }
  CApplication* Application() const { return application_; }
  CContext* ApplicationContext() const { return applicationContext_; }
  uint32_t ClientValue(int which) const { return clientValues_[which]; }

 private:
  CEngineCommandStack* stacks_ = nullptr;  // newest first
  CEngineCommandStack* current_ = nullptr;
  CApplication* application_ = nullptr;
  CContext* applicationContext_ = nullptr;
  uint32_t clientValues_[2] = {0, 0};
};

}  // namespace scx

#endif
