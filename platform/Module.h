// Loadable modules: shared objects over dlopen, and the modules the engine
// carries in-process in place of a file (the character-set conversion
// library), which are found by their file name in any directory.
#ifndef SCX_PLATFORM_MODULE_H
#define SCX_PLATFORM_MODULE_H

#include <string>

namespace scx::platform {

using ModuleHandle = void*;

// Null when the module cannot be loaded.
ModuleHandle LoadModule(const char* path);
void UnloadModule(ModuleHandle module);
// A procedure of a loaded module by name; null when it has none of that name.
void* ModuleProcedure(ModuleHandle module, const char* name);

// The in-process conversion library answers through this lookup by name; a
// test can stand a fake in for it (null puts the library's own back).
using ProcedureLookup = void* (*)(const char* name);
void SetConversionLibraryLookup(ProcedureLookup lookup);

// The directory of the engine's own module file, without a trailing slash.
std::string ProgramDirectory();
// The file of a loaded module; null names the engine's own. Empty for the
// in-process modules, which have no file.
std::string ModuleFilePath(ModuleHandle module);

}  // namespace scx::platform

#endif
