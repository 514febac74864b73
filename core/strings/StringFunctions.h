// Small functions on zero-terminated 8-bit texts in the system code page,
// aware of double-byte characters, and on zero-terminated 16-bit texts.
#ifndef SCX_CORE_STRINGS_STRINGFUNCTIONS_H
#define SCX_CORE_STRINGS_STRINGFUNCTIONS_H

#include <cstddef>
#include <cstdint>

namespace scx {

// -1, 0 or 1 as a sorts before, equal to or after b without regard to case.
int CompareTextNoCase(const char* a, const char* b);

// Copies source up to its terminator but at most count bytes, then a
// terminator: destination holds count + 1 bytes.
char* CopyTextBounded(char* destination, const char* source, size_t count);
// Appends at most count - 1 bytes of source to text and terminates it.
char* AppendTextBounded(char* text, const char* source, size_t count);

// Room for any text the two formatters write.
inline constexpr size_t kNumberTextSize = 12;
// Radix 16 writes lower-case hexadecimal, any other radix decimal.
char* FormatNumberRadix(int16_t value, char* buffer, int radix);
char* FormatLongRadix(int32_t value, char* buffer, int radix);
// Leading white space, an optional sign, then decimal digits up to the first other byte.
int32_t ParseNumber(const char* text);

char* LowerCaseText(char* text);
bool IsDigitChar(uint8_t byte);
bool IsAlphaChar(uint8_t byte);
bool IsAlnumChar(uint8_t byte);

// The first (last) position of byte in text, or null; the trail byte of a
// double-byte character is never compared.
const char* FindCharInText(const char* text, char byte);
const char* FindLastCharInText(const char* text, char byte);
// The start of the character before position.
const char* PrevCharInText(const char* start, const char* position);

inline constexpr int kCharKindEnd = 0;
inline constexpr int kCharKindSingle = 1;
inline constexpr int kCharKindLead = 2;
inline constexpr int kCharKindTrail = 3;
int CharKindAt(const char* text, size_t index);

uint16_t* CopyWideText(uint16_t* destination, const uint16_t* source);
int CompareWideText(const uint16_t* a, const uint16_t* b);

}  // namespace scx

#endif
