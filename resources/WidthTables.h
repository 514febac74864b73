// Half-width <-> full-width forms of the Japanese code page (Shift-JIS codes,
// lead byte high). A value equal to its index's code means no other form.
#ifndef SCX_RESOURCES_WIDTHTABLES_H
#define SCX_RESOURCES_WIDTHTABLES_H

#include <array>
#include <cstdint>

namespace scx {

// Every single byte: its full-width code, or the byte itself.
extern const std::array<uint16_t, 256> kHalfToFullWidth;

// Half-width kana 0xA6 to 0xDF followed by the voiced (0xDE) or semi-voiced
// (0xDF) mark: the combined full-width katakana, or 0 when they do not combine.
inline constexpr uint8_t kFirstCombiningKana = 0xA6;
extern const std::array<uint16_t, 0xE0 - kFirstCombiningKana> kVoicedFullWidth;
extern const std::array<uint16_t, 0xE0 - kFirstCombiningKana> kSemiVoicedFullWidth;

// Full-width symbols 0x8140 to 0x8197 and katakana 0x8340 to 0x8394: the
// half-width byte, a kana and mark pair (kana high), or the code itself.
inline constexpr uint16_t kFirstFullWidthSymbol = 0x8140;
inline constexpr uint16_t kFirstFullWidthKatakana = 0x8340;
extern const std::array<uint16_t, 0x8198 - kFirstFullWidthSymbol> kFullToHalfWidthSymbols;
extern const std::array<uint16_t, 0x8395 - kFirstFullWidthKatakana> kFullToHalfWidthKatakana;

// 16-bit text: the full-width characters of half-width katakana U+FF61 to U+FF9F.
inline constexpr uint16_t kFirstHalfWidthKanaUnit = 0xFF61;
extern const std::array<uint16_t, 0xFFA0 - kFirstHalfWidthKanaUnit> kHalfWidthKanaFullForms;

}  // namespace scx

#endif
