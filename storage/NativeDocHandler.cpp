#include "storage/NativeDocHandler.h"

namespace scx {

FileStatus NativeOpenEntry(CFileSource&, uint32_t, uint32_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  return FileStatus::kNativeOpenNotRun;
}

FileStatus NativeSaveEntry(CFileSource&, uint16_t, uint32_t, uint32_t, intptr_t) {
  return FileStatus::kNativeSaveNoFile;
}

}  // namespace scx
