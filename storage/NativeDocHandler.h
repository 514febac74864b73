// The entry points of the native document handler, which opens and saves
// documents in the engine's own format for the file sources. Until the
// document file's drivers exist, the open does not run (20) and the save has
// no file to write (21).
#ifndef SCX_STORAGE_NATIVEDOCHANDLER_H
#define SCX_STORAGE_NATIVEDOCHANDLER_H

#include <cstdint>

#include "storage/FileStatus.h"

namespace scx {

class CFileSource;

FileStatus NativeOpenEntry(CFileSource& source, uint32_t document, uint32_t flags, intptr_t v1, intptr_t v2,
                           intptr_t v3, intptr_t v4);
FileStatus NativeSaveEntry(CFileSource& source, uint16_t kind, uint32_t flags, uint32_t document, intptr_t value);

}  // namespace scx

#endif
