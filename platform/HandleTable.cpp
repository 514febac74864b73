/*
 * Maps counter-made handles to targets with a kind, and remembers the last entry found so that
 * repeated lookups skip the hash search. The table does not own its targets: removing a handle
 * leaves the object to the caller.
 */
#include "platform/HandleTable.h"

namespace scx::platform {

HandleTable& HandleTable::Instance() {
  // Never destroyed, so handles stay valid in destructors of other statics.
  static HandleTable* table = new HandleTable;
  return *table;
}

Handle32 HandleTable::Add(void* target, HandleKind kind) {
  // After the counter wraps, skip 0 and every value still live.
  while (next_ == kNoHandle || entries_.count(next_) != 0) ++next_;
  Handle32 handle = next_++;
  entries_.emplace(handle, Entry{target, kind});
  return handle;
}

void* HandleTable::Resolve(Handle32 handle, HandleKind kind) const {
  // Handle 0 marks an empty cache, so it must not match here. The kind is checked on each hit,
  // since an entry is cached even when the kind asked for was wrong.
  if (handle != kNoHandle && handle == lastHandle_) return lastEntry_->kind == kind ? lastEntry_->target : nullptr;
  auto it = entries_.find(handle);
  if (it == entries_.end()) return nullptr;
  lastHandle_ = handle;
  lastEntry_ = &it->second;
  if (it->second.kind != kind) return nullptr;
  return it->second.target;
}

bool HandleTable::Retarget(Handle32 handle, HandleKind kind, void* target) {
  auto it = entries_.find(handle);
  if (it == entries_.end() || it->second.kind != kind) return false;
  // Changed in place, so a cached pointer to this entry sees the new target.
  it->second.target = target;
  return true;
}

bool HandleTable::Remove(Handle32 handle, HandleKind kind) {
  auto it = entries_.find(handle);
  if (it == entries_.end() || it->second.kind != kind) return false;
  // Without this the cache would point into the erased entry.
  if (handle == lastHandle_) lastHandle_ = kNoHandle;
  entries_.erase(it);
  return true;
}

}  // namespace scx::platform
