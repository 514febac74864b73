// The seam through which tests reach failure paths: the platform layer asks
// here before every allocation, file read, write, cut, sync and close, file
// open, rename and removal, directory sync and module load, and fails the
// operation when a test has armed a fault for it.
#ifndef SCX_PLATFORM_FAULTINJECTION_H
#define SCX_PLATFORM_FAULTINJECTION_H

#include <cstdint>

namespace scx::platform {

// kOpen: opening a file by name fails with access denied. kSync is a file's
// own flush, kSyncDirectory the flush of a directory's names; kTruncate cuts
// or grows a file to a size; kClose fails after the file is closed, as a
// close that reports a lost write does.
enum class Fault : uint8_t {
  kAllocation,
  kRead,
  kWrite,
  kModuleLoad,
  kSync,
  kRename,
  kOpen,
  kTruncate,
  kRemove,
  kClose,
  kSyncDirectory,
};

enum class FaultPersistence : uint8_t {
  kOnce,    // only the armed operation fails
  kSticky,  // the armed operation and every later one fail (a full disk)
};

// Fails the nth operation of that kind from now on (1 = the very next one).
// Arming a kind replaces its earlier fault and restarts its count.
void ArmFault(Fault fault, uint64_t nth, FaultPersistence persistence = FaultPersistence::kOnce);
void DisarmFault(Fault fault);
void DisarmAllFaults();

// Operations of that kind seen since the kind was last armed or disarmed,
// failed ones included. A test loops "arm n, run, stop when nothing failed".
uint64_t FaultOperationCount(Fault fault);
// Operations of that kind that the armed fault made fail.
uint64_t FaultHitCount(Fault fault);

// Called by the platform layer once per operation: true when it must fail.
bool ShouldFail(Fault fault);

// Arms a fault for the life of the scope.
class ScopedFault {
 public:
  ScopedFault(Fault fault, uint64_t nth, FaultPersistence persistence = FaultPersistence::kOnce) : fault_(fault) {
    ArmFault(fault, nth, persistence);
  }
  ~ScopedFault() { DisarmFault(fault_); }
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;

 private:
  Fault fault_;
};

}  // namespace scx::platform

#endif
