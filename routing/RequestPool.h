// The process-wide cache of idle requests. It lives from start-up to
// shut-down and, while it does, owns the command engine and the root
// reference that it makes.
#ifndef SCX_API_REQUESTS_REQUESTPOOL_H
#define SCX_API_REQUESTS_REQUESTPOOL_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "routing/Request.h"

namespace scx {

class CRequestPool {
 public:
  static constexpr size_t kCacheEntries = 4;

  // The cache, then the command engine, then the root reference. False only
  // when the cache cannot be had.
  static bool Create();
  static void Destroy();
  static bool Exists();

  // Requests held idle now.
  static size_t CachedCount();
};

// Gives a leased request back to the pool, or frees it when the pool is full.
struct ReturnToPool {
  void operator()(CRequest* request) const;
};

// A request leased from the pool and given back when the lease ends; every
// pooled request is held through one.
using PooledRequest = std::unique_ptr<CRequest, ReturnToPool>;

// A request of that kind with error 0, or empty when none can be had.
PooledRequest AcquireRequest(uint16_t kind);

}  // namespace scx

#endif
