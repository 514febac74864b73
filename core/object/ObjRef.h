// Counted references: one pointer word that owns one count of its target.
#ifndef SCX_CORE_OBJECT_OBJREF_H
#define SCX_CORE_OBJECT_OBJREF_H

#include <cstddef>
#include <cstdint>

#include "core/object/RefCounted.h"

namespace scx {

class CObjectHandle;
class CStampTable;
struct CRefSink;
struct CRefSource;

class CObjRef {
 public:
  // Tag for an uncounted copy (a back link or a temporary view). A borrowed
  // word must be cleared, never released.
  struct BorrowTag {};
  static constexpr BorrowTag kBorrow{};

  constexpr CObjRef() noexcept = default;
  explicit CObjRef(CRefCounted* target) : target_(target) {
    if (target_) target_->AddRef();
  }
  CObjRef(const CObjRef& other) : target_(other.target_) {
    if (target_) target_->AddRef();
  }
  constexpr CObjRef(const CObjRef& other, BorrowTag) noexcept : target_(other.target_) {}
  CObjRef(CObjRef&& other) noexcept : target_(other.target_) { other.target_ = nullptr; }
  ~CObjRef() {
    if (target_) target_->ReleaseRef();
  }

  CObjRef& operator=(const CObjRef& other) {
    AssignFrom(other);
    return *this;
  }
  CObjRef& operator=(CObjRef&& other) noexcept {
    if (this != &other) Attach(other);
    return *this;
  }

  // New target up before the old one down: a target reachable only through
  // the old one stays alive, and assigning the held pointer changes nothing.
  void Assign(CRefCounted* target) {
    if (target == target_) return;
    if (target) target->AddRef();
    CRefCounted* old = target_;
    target_ = target;
    if (old) old->ReleaseRef();
  }
  void AssignFrom(const CObjRef& other) {
    if (this != &other) Assign(other.target_);
  }
  // Counts the target down and clears the word. An empty word stays empty.
  void Release() {
    CRefCounted* old = target_;
    target_ = nullptr;
    if (old) old->ReleaseRef();
  }
  // Forgets the target without counting down: its count has moved elsewhere.
  void Clear() { target_ = nullptr; }
  // Takes over the other word's target and its count.
  void Attach(CObjRef& other) {
    CRefCounted* old = target_;
    target_ = other.target_;
    other.target_ = nullptr;
    if (old) old->ReleaseRef();
  }
  // Takes a pointer whose count the caller hands over (a creation count).
  void AttachPointer(CRefCounted* target) {
    CRefCounted* old = target_;
    target_ = target;
    if (old) old->ReleaseRef();
  }
  // Stores a pointer without a count: an uncounted view that is cleared,
  // never released.
  void SetBorrowed(CRefCounted* target) { target_ = target; }
  void Peek(CRefCounted*& out) const { out = target_; }
  CRefCounted* GetCounted(CRefCounted*& out) const {
    out = target_;
    if (target_) target_->AddRef();
    return target_;
  }
  void CopyTo(CObjRef& out) const { out.Assign(target_); }

  CRefCounted* Get() const { return target_; }
  template <typename T>
  T* As() const {
    return static_cast<T*>(target_);
  }
  CObjectHandle* Handle() const;

  // The stored form of the reference (that of the object handle).
  void Write(CRefSink& sink) const;
  // Reads a stored reference and keeps the resolved handle without a count:
  // the referenced object's stored count already includes it.
  bool Read(CRefSource& source);
  // Clears the word and reads past a stored reference; true when it named an object.
  bool Skip(CRefSource& source);
  size_t StoredSize(uint16_t format, const CStampTable* stamps) const;
  size_t OldStoredSize() const;
  bool IsEmpty() const { return target_ == nullptr; }
  explicit operator bool() const { return target_ != nullptr; }
  bool operator==(const CObjRef& other) const { return target_ == other.target_; }

 private:
  CRefCounted* target_ = nullptr;
};

static_assert(sizeof(CObjRef) == sizeof(void*), "a reference is one word");

inline void WriteObjRef(const CObjRef& ref, CRefSink& sink) { ref.Write(sink); }

// The one process-wide empty reference. Functions that answer a reference
// answer its address when there is nothing; it is never written.
const CObjRef& NullObjRef();

// Counts down the target of a copied word, leaving the source alone.
inline void ReleaseObjRefCopy(CRefCounted* copy) {
  if (copy) copy->ReleaseRef();
}

// A counted object with a reference word naming itself, so that the word's
// address can be handed out as a reference. Persistent objects keep their
// handle in this word instead.
class CReferableObject : public CRefCounted {
 public:
  CReferableObject() { SetSelfTarget(this); }
  ~CReferableObject() override;
  const CObjRef& SelfRef() const { return self_; }

 protected:
  void SetSelfTarget(CRefCounted* target);

 private:
  CObjRef self_;
};

// Reference to an object handle that also keeps the handle's object loaded
// and counted in its stored count. Persistent objects use it for references
// that are part of their stored state.
class CPinnedObjRef {
 public:
  constexpr CPinnedObjRef() noexcept = default;
  explicit CPinnedObjRef(CObjectHandle* handle);
  CPinnedObjRef(const CPinnedObjRef& other);
  CPinnedObjRef& operator=(const CPinnedObjRef& other) {
    if (this != &other) Assign(other.handle_);
    return *this;
  }
  ~CPinnedObjRef() { Destroy(); }

  void Assign(CObjectHandle* handle);
  void TakeOver(CPinnedObjRef& other);
  CObjectHandle* GetPinned(CObjectHandle*& out) const;
  void Release();
  void ReleaseIfSet() { Release(); }
  // Member destruction: unpin and count down, leaving the word as it is.
  void Destroy();
  CObjectHandle* Detach();
  // For unloading a document for good: the handle's final release runs
  // although other counts remain.
  void ReleaseAndDestroy();

  // Takes a handle whose counts are already held: a reference read from a
  // stream, which the object's stored count includes.
  void SetStored(CObjectHandle* handle) { handle_ = handle; }
  // Forgets the handle without counting down (its counts are kept elsewhere,
  // or the history is moving objects itself).
  void Forget() { handle_ = nullptr; }

  CObjectHandle* Get() const { return handle_; }
  bool IsEmpty() const { return handle_ == nullptr; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  CObjectHandle* handle_ = nullptr;
};

static_assert(sizeof(CPinnedObjRef) == sizeof(void*), "a pinned reference is one word");

// Unpins and counts down the handle of a copied word.
void ReleasePinnedCopy(CObjectHandle* copy);

}  // namespace scx

#endif
