// The process-wide cache of idle requests. It lives from start-up to
// shut-down and, while it does, owns the command engine and the root
// reference that it makes.
#ifndef SCX_API_REQUESTS_REQUESTPOOL_H
#define SCX_API_REQUESTS_REQUESTPOOL_H

#include <cstddef>

#include "api/requests/Request.h"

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

}  // namespace scx

#endif
