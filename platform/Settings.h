// Machine settings in place of the registry: environment variables named
// SCX_..., with the caller's default when a variable is unset.
#ifndef SCX_PLATFORM_SETTINGS_H
#define SCX_PLATFORM_SETTINGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scx::platform {

// The value of SCX_<name>, or nothing when it is unset.
std::optional<std::string> GetSetting(std::string_view name);

// The system's 8-bit code page: 1252 unless SCX_CODEPAGE names one of the
// Windows pages the engine knows (1250 to 1258, 874, 932, 936, 949, 950).
uint16_t SystemCodePage();

}  // namespace scx::platform

#endif
