// The fonts installed on the machine, through fontconfig and FreeType. Names
// are given and answered in the system code page and reach fontconfig as
// UTF-8. Fontconfig reads its configuration once, on first use.
#ifndef SCX_PLATFORM_INSTALLEDFONTS_H
#define SCX_PLATFORM_INSTALLEDFONTS_H

#include <array>
#include <cstdint>
#include <string>

namespace scx::platform {

using FontPanose = std::array<uint8_t, 10>;

// The PANOSE of the installed face of a family, asked in italic: the family
// is substituted and matched as fontconfig does, and the match is taken only
// when one of its families equals the name byte for byte and its face has an
// OS/2 table. False otherwise.
bool InstalledFacePanose(const std::string& family, FontPanose& out);

// The family of the stock variable-pitch face ("sans-serif" as matched);
// empty when fontconfig matches nothing or the name has no form in the code
// page.
std::string StockVariablePitchFamily();

// Whether an installed font lists exactly that family.
bool IsFamilyInstalled(const std::string& family);

}  // namespace scx::platform

#endif
