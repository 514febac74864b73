// The stand-in for the system's table of registered clipboard formats: a
// name not registered before gets the next number from 0xC000 on, for the
// life of the process, and names compare without regard to case.
#ifndef SCX_PLATFORM_CLIPBOARDFORMATS_H
#define SCX_PLATFORM_CLIPBOARDFORMATS_H

#include <cstdint>
#include <string>

namespace scx::platform {

inline constexpr uint32_t kFirstRegisteredClipboardFormat = 0xC000;

// The format's number; 0 for an empty name or when the table is full.
uint32_t RegisterClipboardFormat(const std::string& name);
// The registered name of a number; false for one never handed out.
bool GetClipboardFormatName(uint32_t format, std::string* name);

}  // namespace scx::platform

#endif
