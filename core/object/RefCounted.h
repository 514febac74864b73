// Counted objects: every object that more than one owner can reach carries a
// use count; the creator owns the first count.
#ifndef SCX_CORE_OBJECT_REFCOUNTED_H
#define SCX_CORE_OBJECT_REFCOUNTED_H

#include <cstdint>

namespace scx {

class CRefCounted {
 public:
  CRefCounted() = default;
  CRefCounted(const CRefCounted&) = delete;
  CRefCounted& operator=(const CRefCounted&) = delete;
  virtual ~CRefCounted();
  // Runs when the count falls to zero. The default raises the count back to
  // 1 before destroying, so references taken and dropped by the destructor
  // cannot reach zero a second time.
  virtual void OnFinalRelease();

  void AddRef() { ++count_; }
  void AddRefs(uint32_t n) { count_ += n; }
  void ReleaseRef() {
    if (--count_ == 0) OnFinalRelease();
  }
  // Counts arithmetic wraps (a missing object counts as 0x80000000), so the
  // count is kept unsigned and read signed where callers compare.
  uint32_t RefCount() const { return count_; }
  void SetRefCount(uint32_t count) { count_ = count; }

 private:
  uint32_t count_ = 1;
};

}  // namespace scx

#endif
