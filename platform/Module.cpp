/*
 * Routes each module call either to the dynamic linker or to the conversion library inside the
 * process, told apart by the handle. LoadModule gives the address of g_conversion_library as that
 * library's handle, and the other calls compare against it before a handle reaches dlclose, dlsym
 * or dlinfo.
 */
#include "platform/Module.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "platform/ConversionLibrary.h"
#include "platform/FaultInjection.h"

namespace scx::platform {
namespace {

const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

// The in-process modules have a handle of their own, never one of dlopen's.
char g_conversion_library;
ProcedureLookup g_conversion_lookup = &ConversionLibraryProcedure;

}  // namespace

ModuleHandle LoadModule(const char* path) {
  if (!path || !*path || ShouldFail(Fault::kModuleLoad)) return nullptr;
  // Just the last path part is compared, with slash and backslash both as separators, so the file
  // need not exist and one of that name is not opened.
  if (std::strcmp(FileNamePart(path), kConversionLibraryFileName) == 0) return &g_conversion_library;
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void UnloadModule(ModuleHandle module) {
  if (module && module != &g_conversion_library) dlclose(module);
}

void* ModuleProcedure(ModuleHandle module, const char* name) {
  if (!module || !name) return nullptr;
  if (module == &g_conversion_library) return g_conversion_lookup(name);
  return dlsym(module, name);
}

void SetConversionLibraryLookup(ProcedureLookup lookup) {
  g_conversion_lookup = lookup ? lookup : &ConversionLibraryProcedure;
}

std::string ProgramDirectory() {
  Dl_info info{};
  // Any address inside this module would do; dladdr tells which file it was loaded from.
  if (!dladdr(reinterpret_cast<void*>(&ProgramDirectory), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  size_t slash = path.find_last_of('/');
  // /opt/a/b.so gives /opt/a, and a bare b.so gives the current directory.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string ModuleFilePath(ModuleHandle module) {
  if (!module) {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ProgramDirectory), &info) || !info.dli_fname) return {};
    return info.dli_fname;
  }
  if (module == &g_conversion_library) return {};
  struct link_map* map = nullptr;
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
  return map->l_name;
}

}  // namespace scx::platform
