// Watch chains: transient objects chained to the object they watch, which
// holds the first of them. Next links are counted, previous links are not.
#ifndef SCX_CORE_OBJECT_WATCHER_H
#define SCX_CORE_OBJECT_WATCHER_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/TypedObject.h"

namespace scx {

class CWatcher : public CTypedObject {
 public:
  // Cuts the chain after this watcher and releases the next one.
  ~CWatcher() override;
  virtual void OnWatched();
  virtual void OnUnwatched();

  // Links this watcher after `previous`, or first when there is none.
  void LinkAfter(CObjRef* head, CWatcher* previous);
  void Append(CObjRef& head);
  // Unlinks this watcher; the previous one is found from the head when not given.
  void Unlink(CObjRef* head, CWatcher* previous = nullptr);
  static CWatcher* GetLast(const CObjRef& head);
  CWatcher* FindPrevious(const CObjRef& head) const;
  // Clears the next link of every watcher after this one, front first, so
  // that releasing a long chain never recurses through it.
  void CutChain();

  CWatcher* Next() const { return next_.As<CWatcher>(); }

 protected:
  CObjRef next_;
};

class CLinkedWatcher;

// A watched object that points to a 16-bit mark of its watchers' state;
// the layout model's layouts implement it.
class CWatchMarkHolder {
 public:
  virtual ~CWatchMarkHolder();
  // None when the object has no mark.
  virtual uint16_t* WatchMark() = 0;
};

// Head of a doubly linked chain: the first watcher (counted) and the last (not).
struct CWatchChainHead {
  CObjRef first;
  CLinkedWatcher* last = nullptr;
};

class CLinkedWatcher : public CWatcher {
 public:
  ~CLinkedWatcher() override;

  void LinkBetween(CObjRef* head, CLinkedWatcher* previous, CLinkedWatcher* next);
  void LinkFirst(CObjRef* head);
  void Unlink(CObjRef* head);
  void PrependTo(CWatchChainHead& chain);
  void AppendTo(CWatchChainHead& chain);
  void RemoveFrom(CWatchChainHead& chain);
  // The object this watcher watches (the first own field of the watchers
  // the chain helpers below serve); the null reference for none.
  virtual const CObjRef& WatchedRef() const;
  // Unlinks the first watcher that watches exactly that object.
  static void RemoveWatcherOf(CWatchChainHead& chain, const CObjRef& ref);
  // Unlinks every watcher whose watched tree object is that object or lies
  // below it, and clears the mark each such object points to.
  static void RemoveWatchersUnder(CWatchChainHead& chain, const CObjRef& ref);
  void CutChain();

  CLinkedWatcher* Next() const { return next_.As<CLinkedWatcher>(); }
  CLinkedWatcher* Previous() const { return previous_; }

 private:
  CLinkedWatcher* previous_ = nullptr;
};

// A bare link of a watch chain, without hooks (division information chains
// its cursor entries with it).
class CWatchLink : public CTypedObject {
 public:
  static constexpr uint16_t kClassId = 156;

  // Gives the creation count back and answers the link's own reference
  // word, for the caller to assign with a count.
  static const CObjRef& Create();
  ~CWatchLink() override;
  uint16_t GetClassId() const override { return kClassId; }

  CObjRef next;
  CWatchLink* previous = nullptr;
};

}  // namespace scx

#endif
