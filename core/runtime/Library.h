// Dynamically loaded modules: a module handle, and a module that keeps the
// path it is loaded from.
#ifndef SCX_CORE_RUNTIME_LIBRARY_H
#define SCX_CORE_RUNTIME_LIBRARY_H

#include <cstdint>

#include "core/strings/DynString.h"
#include "platform/Module.h"

namespace scx {

// Loads a module with no error shown to the user; null when loading fails.
platform::ModuleHandle LoadLibraryQuietly(const char* path);

class CLibrary {
 public:
  CLibrary() = default;
  virtual ~CLibrary();
  CLibrary(const CLibrary&) = delete;
  CLibrary& operator=(const CLibrary&) = delete;

  bool Load(const char* path);
  bool IsLoaded() const { return module_ != nullptr; }
  virtual void Unload();
  // Modules here are bound by name: the ordinal stands for its number as text.
  virtual void* ProcedureByOrdinal(uint16_t ordinal) const;
  virtual void* ProcedureByName(const char* name) const;

 protected:
  platform::ModuleHandle module_ = nullptr;
};

class CNamedModule : public CLibrary {
 public:
  ~CNamedModule() override;

  void Unload() override;
  void* ProcedureByOrdinal(uint16_t ordinal) const override;
  void* ProcedureByName(const char* name) const override;
  // True at once when loaded; false for an empty path; else loads the path.
  virtual bool Load();

  // The path becomes the directory of that kind joined with the file name
  // of a string resource.
  void SetPathInDirectory(uint16_t directoryKind, uint32_t stringId);
  void SetPath(const char* path) { path_.AssignText(path); }
  const CDynString& GetPath() const { return path_; }

 private:
  CDynString path_;
};

}  // namespace scx

#endif
