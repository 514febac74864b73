// Transient registrations for change notices: a list of holders, each with
// a function and a user value, that lives only in memory.
#ifndef SCX_CORE_OBJECT_CALLBACKLIST_H
#define SCX_CORE_OBJECT_CALLBACKLIST_H

#include <cstdint>

#include "core/object/TypedObject.h"
#include "core/object/Watcher.h"

namespace scx {

using CallbackFunction = int (*)(void* user, void* argument);

class CCallbackHolder : public CWatcher {
 public:
  static constexpr uint16_t kClassId = 2;

  CCallbackHolder(void* user, CallbackFunction function) : user_(user), function_(function) {}
  // Gives the creation count back; the answer is the holder's own word.
  static const CObjRef& Create(void* user, CallbackFunction function);
  uint16_t GetClassId() const override { return kClassId; }

  int Call(void* argument) { return function_ ? function_(user_, argument) : 0; }
  bool Matches(void* user, CallbackFunction function) const { return user == user_ && function == function_; }

 private:
  void* user_;
  CallbackFunction function_;
};

class CCallbackList : public CTypedObject {
 public:
  static constexpr uint16_t kClassId = 152;

  // Gives the creation count back; the answer is the list's own word.
  static const CObjRef& Create();
  ~CCallbackList() override;
  uint16_t GetClassId() const override { return kClassId; }

  // Calls every holder; a holder may remove itself or others meanwhile.
  void Fire(void* argument);
  // A new holder at the head.
  void Add(CallbackFunction function, void* user);
  // Unlinks the first matching holder; true when there was one.
  bool Remove(CallbackFunction function, void* user);
  size_t Count() const;

 private:
  CObjRef first_;
  CCallbackHolder* cursor_ = nullptr;
};

}  // namespace scx

#endif
