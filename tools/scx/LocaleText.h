// Text between the locale's encoding (nl_langinfo(CODESET), UTF-8 on today's
// systems) and the engine's 16-bit text.
#ifndef SCX_TOOLS_SCX_LOCALETEXT_H
#define SCX_TOOLS_SCX_LOCALETEXT_H

#include <optional>
#include <string>
#include <string_view>

namespace scxtool {

// The locale's encoding, after setlocale(LC_ALL, "").
const char* LocaleEncoding();

// 16-bit text of locale text; none when the text is not valid in the
// locale's encoding.
std::optional<std::u16string> FromLocale(std::string_view text);

// Locale text of 16-bit text; a character the locale cannot show becomes "?".
std::string ToLocale(std::u16string_view text);

// The system code page's bytes of one character, as the engine takes 8-bit
// text (SCX_CODEPAGE, else 1252); none when that code page lacks it.
std::optional<std::string> ToSystemCodePage(char16_t c);

}  // namespace scxtool

#endif
