// A disk file that is deleted with its object: the imploded object stream,
// embedded objects' storages and other scratch files.
#ifndef SCX_STORAGE_TEMPFILE_H
#define SCX_STORAGE_TEMPFILE_H

#include <string>

#include "storage/Win32File.h"

namespace scx {

class CTempFile : public CWin32File {
 public:
  // Without a name, open it with kStreamCreateTemp to get a new one.
  explicit CTempFile(std::string name = {}) : CWin32File(std::move(name)) {}
  ~CTempFile() override;
};

}  // namespace scx

#endif
