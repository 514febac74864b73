#include "core/runtime/Directories.h"

#include <optional>
#include <string>

#include "core/runtime/Resources.h"
#include "core/strings/DynString.h"
#include "platform/Module.h"
#include "platform/Settings.h"

namespace scx {
namespace {

constexpr size_t kMaxSettingLength = 255;
constexpr size_t kFileNameSize = 256;

bool IsAbsolute(const std::string& path) {
  return path.find(':') != std::string::npos || path.find("\\\\") != std::string::npos ||
         (!path.empty() && path[0] == '/');
}

bool EndsWithSeparator(const CDynString& path) {
  uint16_t n = path.GetLength();
  return n > 0 && (path.GetText()[n - 1] == '/' || path.GetText()[n - 1] == '\\');
}

}  // namespace

void GetComponentsDirectory(CDynString& out) {
  out.Empty();
  std::optional<std::string> value = platform::GetSetting("AltComponents");
  if (!value || value->size() > kMaxSettingLength) value = platform::GetSetting("LocalPath");
  if (value && value->size() > kMaxSettingLength) value.reset();
  std::string program = platform::ProgramDirectory();
  if (value && !value->empty()) {
    out.AssignText(IsAbsolute(*value) ? value->c_str() : (program + "/" + *value).c_str());
  } else {
    out.AssignText(program.c_str());
  }
}

void GetDirectoryPath(CDynString& out, uint16_t kind) {
  out.Empty();
  if (kind == kComponentsDirectory) GetComponentsDirectory(out);
}

void BuildResourcePath(CDynString& out, uint16_t kind, uint32_t stringId) {
  GetDirectoryPath(out, kind);
  if (out.GetLength() == 0) return;
  char name[kFileNameSize];
  LoadResourceText(stringId, name, sizeof name);
  if (!EndsWithSeparator(out)) out.AppendChar('/');
  out.Append(name);
}

}  // namespace scx
