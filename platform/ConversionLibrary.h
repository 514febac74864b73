// The character-set conversion library, carried in-process over iconv in
// place of the component file. The engine loads it as a module and binds its
// procedures by name; these are the names, signatures and status values.
#ifndef SCX_PLATFORM_CONVERSIONLIBRARY_H
#define SCX_PLATFORM_CONVERSIONLIBRARY_H

#include <cstddef>
#include <cstdint>

namespace scx::platform {

inline constexpr const char* kConversionLibraryFileName = "qvrcsn10.dll";

using CsnHandle = void*;

// Status values: 0 success, 2 success with characters that had no
// equivalent, 1550 true from a test; everything else is a failure.
inline constexpr int32_t kCsnOk = 0;
inline constexpr int32_t kCsnFailed = 1;
inline constexpr int32_t kCsnLossy = 2;
inline constexpr int32_t kCsnNoRoom = 3;
inline constexpr int32_t kCsnFalse = 1549;
inline constexpr int32_t kCsnTrue = 1550;

// Byte offset of the converter record's default-character word: the address
// of the byte written for a character without an equivalent ('?' until set).
inline constexpr size_t kCsnDefaultCharOffset = 8;

// Mapping modes.
inline constexpr uint16_t kCsnMapUpper = 1;
inline constexpr uint16_t kCsnMapLower = 2;
inline constexpr uint16_t kCsnMapHalfWidth = 4;
inline constexpr uint16_t kCsnMapFullWidth = 8;

// Opens a converter for a character-set identifier (from CsnCharsetId).
using CsnOpenFn = int32_t (*)(CsnHandle* out, int32_t reserved, uint16_t variant, uint32_t charsetId);
using CsnCloseFn = int32_t (*)(CsnHandle converter);
// Maps the zero-terminated 16-bit text into destination (as many units and a
// terminator), on the 16-bit converter.
using CsnMapFn = int32_t (*)(CsnHandle converter, uint16_t* destination, const uint16_t* source, uint16_t mode);
using CsnCharsetIdFn = int32_t (*)(uint32_t* out, const uint16_t* codePages, int32_t count);
// Converts count units of the source converter's text (bytes of an 8-bit
// page, 16-bit units of the 16-bit converter) into the target's, at most
// room bytes; kCsnNoRoom when the result does not fit.
using CsnConvertFn = int32_t (*)(CsnHandle target, CsnHandle source, void* destination, size_t room, const void* text,
                                 uint32_t count, uint32_t flags);
// The same for a zero-terminated text, its terminator converted with it.
using CsnConvertTextFn = int32_t (*)(CsnHandle target, CsnHandle source, void* destination, size_t room,
                                     const void* text, uint32_t flags);
// A test of the first unit of a (character, 0) pair on the 16-bit converter.
using CsnTestFn = int32_t (*)(CsnHandle converter, const uint16_t* pair);
using CsnLengthFn = int32_t (*)(CsnHandle converter, const uint16_t* text, uint32_t* out);
// Length (with the terminator) and status of the last conversion into the
// converter's character set.
using CsnLastResultFn = int32_t (*)(CsnHandle converter, const void* destination, uint32_t* length);
// Procedures the engine binds and never calls.
using CsnUnusedFn = int32_t (*)();

// The procedure names, in the order of the engine's function table.
inline constexpr int kCsnProcedureCount = 18;
// clang-format off
inline constexpr const char* kCsnProcedureNames[kCsnProcedureCount] = {
    "CsnOpenConverter", "CsnCloseConverter", "CsnMapChars",  "CsnCharsetId",    "CsnConvert",
    "CsnReserved1",     "CsnIsAlpha",        "CsnIsDigit",   "CsnIsLower",      "CsnIsBlank",
    "CsnIsBreak",       "CsnIsUpper",        "CsnReserved2", "CsnConvertText",  "CsnReserved3",
    "CsnReserved4",     "CsnTextLength",     "CsnLastResult"};
// clang-format on

// The in-process library's procedure of that name, or null.
void* ConversionLibraryProcedure(const char* name);

}  // namespace scx::platform

#endif
