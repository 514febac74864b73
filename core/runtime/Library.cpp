/*
 * Holds one loaded module at a time and looks up procedures in it by name; the named form loads
 * from its stored path and answers null to lookups while nothing is loaded.
 */
#include "core/runtime/Library.h"

#include <string>

#include "core/runtime/Directories.h"

namespace scx {

// The platform shows no box when a module is missing, so there is no error
// mode to set aside while loading.
platform::ModuleHandle LoadLibraryQuietly(const char* path) { return platform::LoadModule(path); }

CLibrary::~CLibrary() { CLibrary::Unload(); }

bool CLibrary::Load(const char* path) {
  Unload();
  module_ = LoadLibraryQuietly(path);
  return module_ != nullptr;
}

void CLibrary::Unload() {
  platform::UnloadModule(module_);
  // Cleared because the base destructor unloads again after the derived one, and must not pass the
  // same handle twice.
  module_ = nullptr;
}

// Ordinal 12 is looked up as "12" through the virtual ProcedureByName, so overrides apply.
void* CLibrary::ProcedureByOrdinal(uint16_t ordinal) const { return ProcedureByName(std::to_string(ordinal).c_str()); }

void* CLibrary::ProcedureByName(const char* name) const { return platform::ModuleProcedure(module_, name); }

CNamedModule::~CNamedModule() { CNamedModule::Unload(); }

void CNamedModule::Unload() {
  if (IsLoaded()) CLibrary::Unload();
}

void* CNamedModule::ProcedureByOrdinal(uint16_t ordinal) const {
  return IsLoaded() ? CLibrary::ProcedureByOrdinal(ordinal) : nullptr;
}

void* CNamedModule::ProcedureByName(const char* name) const {
  return IsLoaded() ? CLibrary::ProcedureByName(name) : nullptr;
}

bool CNamedModule::Load() {
  if (IsLoaded()) return true;
  if (path_.GetLength() == 0) return false;
  return CLibrary::Load(path_.GetText());
}

void CNamedModule::SetPathInDirectory(uint16_t directoryKind, uint32_t stringId) {
  // A path that cannot be built is left empty, which Load refuses.
  BuildResourcePath(path_, directoryKind, stringId);
}

}  // namespace scx
