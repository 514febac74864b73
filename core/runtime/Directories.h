// Well-known directories, chosen by a directory kind, and paths built in
// them. Only the components directory is known so far; other kinds give the
// empty string.
#ifndef SCX_CORE_RUNTIME_DIRECTORIES_H
#define SCX_CORE_RUNTIME_DIRECTORIES_H

#include <cstdint>

namespace scx {

class CDynString;

inline constexpr uint16_t kComponentsDirectory = 37;

void GetDirectoryPath(CDynString& out, uint16_t kind);
// The directory of that kind joined with the file name of string resource
// id; empty when the directory is.
void BuildResourcePath(CDynString& out, uint16_t kind, uint32_t stringId);
// The "AltComponents" setting, else "LocalPath"; a value that is not an
// absolute path lies in the program directory. Else the program directory.
void GetComponentsDirectory(CDynString& out);

}  // namespace scx

#endif
