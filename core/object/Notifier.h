// Stored registrations for change notices: a notifier names a target and
// one callback of a fixed table of eight, so that it survives saving and
// loading. Notifier lists hang off paragraphs, markers and text records.
#ifndef SCX_CORE_OBJECT_NOTIFIER_H
#define SCX_CORE_OBJECT_NOTIFIER_H

#include <cstddef>
#include <cstdint>

#include "core/object/LinkedObject.h"
#include "core/object/ObjectStream.h"

namespace scx {

struct CReadContext;
class CCallbackList;

// Every callback of the table shares the anchor-tracking signature.
using NotifyCallback = AnchorChangeCallback;

constexpr size_t kNotifyCallbackCount = 8;
// The stored index of a function outside the table.
constexpr uint16_t kNotifyCallbackAbsent = 8;
// The anchor-tracking entry, the object layer's own.
constexpr uint16_t kAnchorNotifyCallback = 2;

// The place of the function in the table (none equals entry 0); 8 when
// it is not there.
uint16_t FindNotifyCallbackIndex(NotifyCallback callback);
// The entry; none for 0, for an index above 7 and for an entry whose
// owner has not installed it.
NotifyCallback GetNotifyCallback(uint32_t index);
// Entries 1 and 3 to 7 belong to the layers above, which install them at
// start-up. False for the fixed entries 0 and 2 and beyond the table.
bool SetNotifyCallback(uint16_t index, NotifyCallback callback);

class CNotifier : public CLinkedObject {
 public:
  static constexpr uint16_t kClassId = 129;
  static constexpr uint32_t kTag = RecordTag("Ntfy");

  CNotifier(CObjectHandle* target, NotifyCallback callback) : target_(target), callback_(callback) {}
  CNotifier(CObjectStream& stream, CObjectHandle& handle);
  CNotifier(VersionCopyTag tag, CNotifier& original);
  // A new notifier; the creation count goes back and the answer is its own
  // reference word, for the caller to link with a count.
  static const CObjRef& Create(CObjectHandle* target, NotifyCallback callback);
  static CPersistentObject* Read(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;

  // Calls the callback with the target reference and the argument.
  int Fire(const CTextChange& argument);
  bool Matches(CObjectHandle* target, NotifyCallback callback) const {
    return target == target_ && callback == callback_;
  }
  CObjectHandle* Target() const { return target_; }
  NotifyCallback Callback() const { return callback_; }

 private:
  CObjectHandle* target_ = nullptr;
  NotifyCallback callback_ = nullptr;
};

// A list of notifiers embedded in its owner. A walk keeps the next
// notifier in the cursor, so a callback may unlink itself or others.
class CNotifyList {
 public:
  explicit CNotifyList(CPersistentObject* owner = nullptr) : owner_(owner) {}
  CNotifyList(const CNotifyList&) = delete;
  CNotifyList& operator=(const CNotifyList&) = delete;
  ~CNotifyList();

  void InitOwned(CPersistentObject* owner);
  // The other list's first notifier, borrowed without a count.
  void InitBorrowed(CPersistentObject* owner, const CNotifyList& other);

  // Stored form: the first reference, u16 0.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

  // A new notifier in the owner's foundry, linked first.
  void Add(CObjectHandle* target, NotifyCallback callback);
  // The same, never written to the file.
  void AddUnsaved(CObjectHandle* target, NotifyCallback callback);
  // Unlinks the first matching notifier; true when there was one.
  bool Remove(CObjectHandle* target, NotifyCallback callback);
  void Fire(const CTextChange& argument);
  // Stops after the call that cleared the continue flag.
  void FireWhile(bool& keepGoing, const CTextChange& argument);
  void PurgeDead(bool purge);
  void CollectRefs(CRecountWorkList& work) const;

  CObjectHandle* FirstHandle() const { return first_.Get(); }
  CNotifier* First() const;
  size_t Count() const;

 private:
  CNotifier* AddNotifier(CObjectHandle* target, NotifyCallback callback, bool saved);
  void Unlink(CNotifier* notifier);
  void OwnerHook();

  CPersistentObject* owner_;
  CPinnedObjRef first_;
  CObjectHandle* cursor_ = nullptr;
  bool borrowed_ = false;
};

// The three notifier lists of a paragraph, marker or text record.
class CNotifyListSet {
 public:
  explicit CNotifyListSet(CPersistentObject* owner = nullptr) { Init(owner); }
  void Init(CPersistentObject* owner);
  void InitBorrowed(CPersistentObject* owner, const CNotifyListSet& other);
  // The first list while the flag stays set, then the third list, also
  // only while it is set.
  void FireWhile(bool& keepGoing, const CTextChange& argument);
  void PurgeDead(bool purge);
  void CollectRefs(CRecountWorkList& work) const;
  CNotifyList& List(size_t i) { return lists_[i]; }

 private:
  CNotifyList lists_[3];
};

// The notices of a table object: a callback list for transient
// registrations and a notifier list for stored ones.
class CNotifyHub {
 public:
  explicit CNotifyHub(CPersistentObject* owner = nullptr);
  // A counted copy of the other's callback list; its notifiers borrowed.
  void InitBorrowed(CPersistentObject* owner, const CNotifyHub& other);
  void CollectRefs(CRecountWorkList& work) const;
  CCallbackList* Callbacks() const;
  CNotifyList& Notifiers() { return notifiers_; }

 private:
  CObjRef callbacks_;
  CNotifyList notifiers_;
};

}  // namespace scx

#endif
