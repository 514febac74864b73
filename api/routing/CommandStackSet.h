// The command stacks of the open documents, the application object and its
// API object, which answers what no stack member takes.
#ifndef SCX_API_ROUTING_COMMANDSTACKSET_H
#define SCX_API_ROUTING_COMMANDSTACKSET_H

#include <cstdint>

#include "api/routing/CommandStack.h"

namespace scx {

class CApplication;
class CApplicationContext;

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

  RequestStatus Dispatch(CRequest& request, DocumentLock lock);

  CEngineCommandStack* FirstStack() const { return stacks_; }
  CEngineCommandStack* CurrentStack() const { return current_; }
  CApplication* Application() const { return application_; }
  CApplicationContext* ApplicationContext() const { return applicationContext_; }
  uint32_t ClientValue(int which) const { return clientValues_[which]; }

 private:
  CEngineCommandStack* stacks_ = nullptr;  // newest first
  CEngineCommandStack* current_ = nullptr;
  CApplication* application_ = nullptr;
  CApplicationContext* applicationContext_ = nullptr;
  uint32_t clientValues_[2] = {0, 0};
};

}  // namespace scx

#endif
