// Clipboard formats as embedded objects store them: by name. The ten
// standard formats have fixed numbers; any other name is registered with
// the system.
#ifndef SCX_STORAGE_CLIPBOARDFORMATS_H
#define SCX_STORAGE_CLIPBOARDFORMATS_H

#include <cstdint>
#include <string>

namespace scx {

// The names a format may take, at most this many bytes with the terminator.
inline constexpr size_t kClipboardFormatNameBuffer = 64;

// The number for a name (standard names compare without regard to case);
// 0 for an empty name.
uint32_t ClipboardFormatFromName(const std::string& name);
// The standard or registered name; empty for 0 or a number without one.
std::string ClipboardFormatName(uint32_t format);

}  // namespace scx

#endif
