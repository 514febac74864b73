// The process's one cached document storage, so that a file's side streams
// can be reached without opening the file again.
#ifndef SCX_STORAGE_DOCUMENTSTORAGECACHE_H
#define SCX_STORAGE_DOCUMENTSTORAGECACHE_H

#include <cstdint>
#include <memory>
#include <string>

#include "storage/FileStatus.h"

namespace scx {

class CContainerStorage;

// The name by which a host's callback stream is asked for: 0xFE 0xFE.
inline constexpr const char kCallbackStreamName[] = "\xFE\xFE";

// Storage modes: 1 read-only, 2 shared read, 3 read and write.
enum class StorageMode : uint8_t { kReadOnly = 1, kShared = 2, kReadWrite = 3 };
StorageMode StorageModeFromFlags(bool readOnly, uint32_t flags);

// Whether a cached storage of the same name serves in any mode, or only in
// the mode asked (or when it was opened read-only after a refusal).
enum class StorageReuse : uint8_t { kAnyMode, kSameMode };

// The cached storage for the name (names compare exactly: on this system two
// names that differ in case are two files), opened with the mode; null with
// the status when it cannot be opened. A file that refuses writing is opened
// read-only.
CContainerStorage* OpenDocumentStorage(const std::string& name, StorageReuse reuse, StorageMode mode,
                                       FileStatus* status);
bool IsCachedDocumentStorage(const std::string& name, StorageReuse reuse, StorageMode mode);
// Takes the cached storage out of the cache (it stays open); none when
// nothing is cached.
std::unique_ptr<CContainerStorage> TakeDocumentStorage();
// Both close the cached storage and delete it with its file object.
void CloseDocumentStorage();
void ReleaseDocumentStorage();

}  // namespace scx

#endif
