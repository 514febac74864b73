// Files a test saves, written as fuzz seeds into the folder an environment
// variable names; nothing when it is unset.
#ifndef SCX_TESTS_SUPPORT_SEEDFILES_H
#define SCX_TESTS_SUPPORT_SEEDFILES_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace scx::testing {

// False when the folder is named but the file cannot be written.
inline bool WriteSeedFile(const char* variable, const std::string& name, const std::vector<uint8_t>& file) {
  const char* dir = std::getenv(variable);
  if (!dir || name.empty()) return true;
  FILE* out = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
  if (!out) return false;
  const bool whole = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && whole;
}

}  // namespace scx::testing

#endif
