// Conversions between 8-bit text of a Windows code page and 16-bit text
// (UTF-16 units in memory order) over glibc iconv.
#ifndef SCX_PLATFORM_ICONV_H
#define SCX_PLATFORM_ICONV_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scx::platform {

// The iconv charset of a Windows code page (932, 936, 949, 950, 1250 to 1258,
// 874) or of 16-bit text (1200), or null when iconv has no name for it here.
const char* IconvCharsetName(uint16_t codePage);

// Whether the page stores characters in one or two bytes.
bool IsDoubleBytePage(uint16_t codePage);

// Decodes count bytes. A byte that starts no valid character (a lone lead
// byte among them) becomes one unit of replacement. False when the code page
// is unknown to iconv.
bool DecodeText(uint16_t codePage, const char* source, size_t count, std::vector<uint16_t>& out);

// Encodes count 16-bit units. A unit without an equivalent becomes
// defaultChar and sets *usedDefault (when given). False when the code page
// is unknown to iconv.
bool EncodeText(uint16_t codePage, const uint16_t* source, size_t count, std::string& out, char defaultChar,
                bool* usedDefault);

}  // namespace scx::platform

#endif
