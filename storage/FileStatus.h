// The small status codes every stream, file and storage of the document file
// answers (0 = done), and the open flags every stream's open takes.
#ifndef SCX_STORAGE_FILESTATUS_H
#define SCX_STORAGE_FILESTATUS_H

#include <cstdint>

namespace scx {

enum class FileStatus : uint16_t {
  kDone = 0,
  kFailed = 1,    // failed or not supported; short read
  kNotFound = 2,  // no such file, path or device; no such element
  kEmptyName = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,  // also the default of failed opens, deletes and moves
  kNotOpen = 6,       // bad handle; stream not open; bad object stream start
  kSeekOutside = 8,
  kBackupWriteFailed = 9,
  kLockViolation = 10,
  kWriteFailed = 11,
  kExists = 12,
  kNewerReader = 13,  // needs a newer reader; exception caught in open or save
  kCannotCreate = 14,
  kTempNotPlaced = 16,  // the temporary save file failed to take the target's place
  kNativeOpenNotRun = 20,
  kNativeSaveNoFile = 21,
  kContainerOpenFailed = 22,  // the container refused the file and the file reported nothing
  kCompressionFailed = 23,
  kReopenedReadOnly = 25,  // a success: the storage reopened read-only after a commit
  kDataRefused = 26,
};

inline bool IsDone(FileStatus status) { return status == FileStatus::kDone; }

// Open flags (16 bits) of every stream.
enum StreamOpenFlag : uint16_t {
  kStreamAccessMask = 0x0003,  // 0 read only; 1 or 2 read and write
  kStreamRandomAccess = 0x0004,
  kStreamMapReadOnly = 0x0008,  // map read-only even when writing is allowed
  kStreamShareMask = 0x0070,    // kept, not enforced: POSIX has no share modes
  kStreamShareWrite = 0x0010,
  kStreamShareRead = 0x0020,
  kStreamShareReadWrite = 0x0040,
  kStreamTestExists = 0x0100,    // 0 when the file exists, else 2
  kStreamCreate = 0x1000,        // create, replacing an existing file
  kStreamCreateTemp = 0x2000,    // create under a new name in the temporary directory
  kStreamFailIfExists = 0x4000,  // with kStreamCreate: 12 when the file exists
  kStreamEngine = 0x8000,        // set on every open by the document file; no meaning to files
};

// The flag values the document file layer uses.
inline constexpr uint16_t kStreamOpenForRead = 0x8010;
inline constexpr uint16_t kStreamOpenShared = 0x8020;
inline constexpr uint16_t kStreamCreateReadWrite = 0x9011;
inline constexpr uint16_t kStreamCreateContainer = 0x9012;
inline constexpr uint16_t kStreamCopyDestination = 0x9001;
inline constexpr uint16_t kStreamCopySource = 0x8000;
inline constexpr uint16_t kStreamBackupCopy = 0x1001;
inline constexpr uint16_t kStreamReopen = 0x8002;
inline constexpr uint16_t kStreamReopenShared = 0x8022;

inline bool WantsWrite(uint16_t flags) { return (flags & kStreamAccessMask) != 0; }

}  // namespace scx

#endif
