#include "storage/ContainerSession.h"

#include <cstdarg>
#include <cstring>
#include <limits>

#include "core/containers/BlockCache.h"
#include "platform/Heap.h"
#include "storage/ContainerMetaHandler.h"
#include "storage/ContainerStorage.h"
#include "storage/DocumentStorageCache.h"

namespace scx {
namespace {

constexpr CMErrorNbr kBadLabelMagic = 12;
// The size is kept in a header this long in front of each block, so that the
// block itself keeps the heap's 16-byte alignment.
constexpr size_t kBlockHeader = 16;

CMSession g_session = nullptr;
bool g_started = false;
CMErrorNbr g_lastError = 0;

CFreeBlockCache g_caches[std::size(kCachedBlockSizes)];

CFreeBlockCache* CacheFor(uint32_t size) {
  for (size_t i = 0; i < std::size(kCachedBlockSizes); ++i)
    if (kCachedBlockSizes[i] == size) return &g_caches[i];
  return nullptr;
}

}  // namespace

bool StartContainerSession() {
  if (!g_started) {
    g_started = true;
    CMErrorNbr error = kCMNoError;
    g_session = CMWStartSession(&error, &SessionMetaHandler, nullptr);
    if (g_session) CMWSetMetaHandler(&error, g_session, kContainerMetaHandlerName, &ContainerMetaHandler);
    if (g_session && error != kCMNoError) {
      CMWEndSession(&error, g_session, 0);
      g_session = nullptr;
    }
  }
  return g_session != nullptr;
}

void EndContainerSession() {
  // The cached storage holds a container of this session: it goes first.
  ReleaseDocumentStorage();
  // So do those that documents keep, which stay closed until they open again.
  CloseEveryContainerStorage();
  if (g_session) {
    CMErrorNbr error = kCMNoError;
    // A container still open is reported (70); the library frees it and the session all the same.
    CMWEndSession(&error, g_session, 0);
  }
  g_session = nullptr;
  g_started = false;
  for (CFreeBlockCache& cache : g_caches) cache.FreeAll();
}

CMSession GetContainerSession() { return g_session; }

CMHandlerAddr SessionMetaHandler(CMType, const char* operation) {
  if (!operation) return nullptr;
  if (!std::strcmp(operation, "CMLib:ReportError")) return reinterpret_cast<CMHandlerAddr>(&ContainerErrorHandler);
  if (!std::strcmp(operation, "CMLib:AllocMemory")) return reinterpret_cast<CMHandlerAddr>(&ContainerAlloc);
  if (!std::strcmp(operation, "CMLib:FreeMemory")) return reinterpret_cast<CMHandlerAddr>(&ContainerFree);
  return nullptr;
}

CMPtr ContainerAlloc(CMSize size, CMRefCon) {
  if (size > std::numeric_limits<CMSize>::max() - kBlockHeader) return nullptr;
  CFreeBlockCache* cache = CacheFor(size);
  const size_t total = size + kBlockHeader;
  auto* block = static_cast<uint8_t*>(cache ? cache->Take(total) : platform::HeapAllocate(total));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  return block + kBlockHeader;
}

void ContainerFree(CMPtr pointer, CMRefCon) {
  if (!pointer) return;
  uint8_t* block = static_cast<uint8_t*>(pointer) - kBlockHeader;
  CMSize size = 0;
  std::memcpy(&size, block, sizeof size);
  if (CFreeBlockCache* cache = CacheFor(size)) {
    cache->Give(block);
  } else {
    platform::HeapFree(block);
  }
}

CMPtr ContainerErrorHandler(CMErrorNbr code, ...) {
  g_lastError = code;
  if (code != kBadLabelMagic) CMExcThrowException(code);
  return nullptr;
}

CMErrorNbr LastContainerError() { return g_lastError; }

void ClearLastContainerError() { g_lastError = kCMNoError; }

uint16_t CachedContainerBlocks(uint32_t size) {
  CFreeBlockCache* cache = CacheFor(size);
  return cache ? cache->GetCachedCount() : 0;
}

}  // namespace scx
