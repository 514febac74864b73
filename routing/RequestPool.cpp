/*
 * Keeps up to four idle requests in an array of slots, so that nested calls need not allocate. A
 * lease takes the first filled slot, and its deleter refills the first empty one. Without the
 * array, both fall back to plain new and delete.
 */
#include "routing/RequestPool.h"

#include <new>

#include "platform/Heap.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"

namespace scx {

namespace {

// Null while no pool exists.
CRequest** g_cache = nullptr;

}  // namespace

bool CRequestPool::Create() {
  if (g_cache) return true;
  g_cache = static_cast<CRequest**>(platform::HeapAllocate(kCacheEntries * sizeof(CRequest*)));
  if (!g_cache) return false;
  for (size_t i = 0; i < kCacheEntries; ++i) g_cache[i] = nullptr;
  CCommandEngine::Init();
  return true;
}

void CRequestPool::Destroy() {
  if (!g_cache) return;
  // The array still exists here, so requests given back while the engine shuts down can land in a
  // slot and are freed by the loop.
  CCommandEngine::Destroy();
  for (size_t i = 0; i < kCacheEntries; ++i) delete g_cache[i];
  platform::HeapFree(g_cache);
  // Leases that end after this are deleted.
  g_cache = nullptr;
  FreeSelectRecordCache();
}

bool CRequestPool::Exists() { return g_cache != nullptr; }

size_t CRequestPool::CachedCount() {
  size_t n = 0;
  for (size_t i = 0; g_cache && i < kCacheEntries; ++i) n += g_cache[i] != nullptr;
  return n;
}

PooledRequest AcquireRequest(uint16_t kind) {
  for (size_t i = 0; g_cache && i < CRequestPool::kCacheEntries; ++i) {
    if (CRequest* request = g_cache[i]) {
      g_cache[i] = nullptr;
      request->SetKind(kind);
      request->SetError(0);
      return PooledRequest(request);
    }
  }
  return PooledRequest(new (std::nothrow) CRequest(kind));
}

void ReturnToPool::operator()(CRequest* request) const {
  if (!request) return;
  // Emptied now, so held objects are let go at once and not at the next lease.
  request->Reset();
  for (size_t i = 0; g_cache && i < CRequestPool::kCacheEntries; ++i) {
    if (!g_cache[i]) {
      g_cache[i] = request;
      return;
    }
  }
  delete request;
}

}  // namespace scx
