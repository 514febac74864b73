// The process's one container session: the library's memory through seven
// caches of freed blocks, its errors thrown to the innermost guarded call, and
// the engine's container metahandler registered as "SCXContMH".
#ifndef SCX_STORAGE_CONTAINERSESSION_H
#define SCX_STORAGE_CONTAINERSESSION_H

#include <cstddef>
#include <cstdint>

#include "CMApi.h"

namespace scx {

inline constexpr const char kContainerMetaHandlerName[] = "SCXContMH";

// Starts the session once (a failed start is not retried until the session
// is ended); answers whether a session exists.
bool StartContainerSession();
// Releases the cached document storage, ends the session (a container still
// open is reported, not fatal) and empties the block caches. Afterwards a new
// start makes a new session.
void EndContainerSession();
// The session, or null.
CMSession GetContainerSession();

CMHandlerAddr SessionMetaHandler(CMType type, const char* operation);

// The session's memory: requests of the cached sizes come from their cache.
CMPtr ContainerAlloc(CMSize size, CMRefCon refCon);
void ContainerFree(CMPtr block, CMRefCon refCon);
// Every code but 12 (bad label magic, which the library handles) is thrown to
// the innermost guarded call; the code is also kept as the last error.
CMPtr ContainerErrorHandler(CMErrorNbr code, ...);
// The last code reported to the session, and clearing it (for calls that
// have no guarded form).
CMErrorNbr LastContainerError();
void ClearLastContainerError();

// The request sizes with a block cache of their own.
inline constexpr uint32_t kCachedBlockSizes[] = {28, 32, 42, 64, 68, 1024, 1180};
// Blocks held by the cache of that size now (0 for other sizes); for tests.
uint16_t CachedContainerBlocks(uint32_t size);

}  // namespace scx

#endif
