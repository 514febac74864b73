/*
 * Deletes the disk file along with its object, provided it has a name.
 */
#include "storage/TempFile.h"

namespace scx {

CTempFile::~CTempFile() {
  if (!GetName().empty()) DeleteFile();
}

}  // namespace scx
