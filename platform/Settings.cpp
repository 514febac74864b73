/*
 * Reads settings from the environment on each call, so a changed variable takes effect at the next
 * one.
 */
#include "platform/Settings.h"

#include <cstdlib>

namespace scx::platform {

std::optional<std::string> GetSetting(std::string_view name) {
  std::string key = "SCX_";
  key.append(name);
  const char* value = std::getenv(key.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

uint16_t SystemCodePage() {
  constexpr uint16_t kDefaultCodePage = 1252;
  std::optional<std::string> value = GetSetting("CODEPAGE");
  if (!value) return kDefaultCodePage;
  char* end = nullptr;
  long page = std::strtol(value->c_str(), &end, 10);
  // The whole value must be a decimal number: both "932x" and "abc" fall back to 1252.
  if (end == value->c_str() || *end != '\0') return kDefaultCodePage;
  bool known =
      (page >= 1250 && page <= 1258) || page == 874 || page == 932 || page == 936 || page == 949 || page == 950;
  return known ? static_cast<uint16_t>(page) : kDefaultCodePage;
}

}  // namespace scx::platform
