// The process-wide table of 32-bit handles. Wherever bytes laid out in memory
// once held a 32-bit pointer, they hold one of these handles instead, so the
// layouts keep their sizes on a 64-bit machine.
//
// A handle is never 0 and is not handed out again while it is live. Handles
// come from a counter, so a released handle resolves to nothing until the
// counter has gone round all 2^32 values. Each entry carries a kind, and a
// handle asked for with another kind resolves to nothing as well.
#ifndef SCX_PLATFORM_HANDLETABLE_H
#define SCX_PLATFORM_HANDLETABLE_H

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace scx::platform {

using Handle32 = uint32_t;
constexpr Handle32 kNoHandle = 0;

// What a handle stands for. Add a kind here when a new use needs one.
enum class HandleKind : uint8_t {
  kGlobalMemory = 1,  // a global memory block (GlobalMemory.h)
  kObject,            // a counted or persistent engine object
  kText,              // a text buffer handed through a record
  kRequest,           // request records and value lists
  kHost,              // an object a host receives as a 32-bit value
  kDocumentRecord,    // a record a document hands its API objects as a 32-bit value
  kHostWord,          // a pointer-sized word of a host call, for the call's duration
  kListWatcher,       // a list cursor or iterator, named by its key
};

class HandleTable {
 public:
  // The one table of the process.
  static HandleTable& Instance();

  HandleTable() = default;
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // A new handle for the target (which may be null).
  Handle32 Add(void* target, HandleKind kind);
  // The target, or null when the handle is 0, released or of another kind.
  void* Resolve(Handle32 handle, HandleKind kind) const;
  template <typename T>
  T* ResolveAs(Handle32 handle, HandleKind kind) const {
    return static_cast<T*>(Resolve(handle, kind));
  }
  // Points a live handle at another target (a block that moved). False when
  // the handle is not live with that kind.
  bool Retarget(Handle32 handle, HandleKind kind, void* target);
  // Releases a live handle of that kind; false when it was not live.
  bool Remove(Handle32 handle, HandleKind kind);

  size_t LiveCount() const { return entries_.size(); }

  // Moves the counter, so tests can see it wrap past live handles.
  void SetNextForTesting(Handle32 next) { next_ = next; }

 private:
  struct Entry {
    void* target;
    HandleKind kind;
  };

  std::unordered_map<Handle32, Entry> entries_;
  Handle32 next_ = 1;
  // The entry resolved last: a block is locked many times running. Entries
  // stay where they are until removed, and the engine runs on one thread.
  mutable Handle32 lastHandle_ = kNoHandle;
  mutable const Entry* lastEntry_ = nullptr;
};

}  // namespace scx::platform

#endif
