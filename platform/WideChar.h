// Stand-in for the system's own converters between 8-bit text of a Windows
// code page and 16-bit text.
#ifndef SCX_PLATFORM_WIDECHAR_H
#define SCX_PLATFORM_WIDECHAR_H

#include <cstddef>
#include <cstdint>

namespace scx::platform {

// The units of a terminated 16-bit text, the terminator not counted.
inline size_t WideTextLength(const uint16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Converts count bytes into 16-bit units. With a null destination, answers the
// units needed; otherwise the units written, or 0 when they would not fit in
// room or the code page is unknown here.
size_t MultiByteToWideChar(uint16_t codePage, const char* source, size_t count, uint16_t* destination, size_t room);

// Converts count 16-bit units into bytes; a unit without an equivalent becomes
// defaultChar and sets *usedDefault (when given). Answers as above.
size_t WideCharToMultiByte(uint16_t codePage, const uint16_t* source, size_t count, char* destination, size_t room,
                           char defaultChar, bool* usedDefault);

}  // namespace scx::platform

#endif
