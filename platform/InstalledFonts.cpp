/*
 * Answers questions about font families by asking fontconfig which face fits a name and FreeType
 * for that face's OS/2 table. Names pass through UTF-16 units in both directions between the
 * system code page and UTF-8. InstalledFacePanose and StockVariablePitchFamily share Match, whose
 * pattern the caller must destroy; IsFamilyInstalled lists fonts instead. The fontconfig
 * configuration and the FreeType library are made on first use and shared by later calls.
 */
#include "platform/InstalledFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <vector>

#include "platform/Iconv.h"
#include "platform/Settings.h"

namespace scx::platform {
namespace {

// Kept for the life of the process once made, as the classification service
// that asks them is.
FcConfig* Config() {
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

FT_Library FreeType() {
  // The initializer runs once, so a failed FT_Init_FreeType is kept as null and not tried again;
  // FacePanose then answers false.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

void AppendUtf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Empty when the text has no form in the code page.
std::string ToUtf8(const std::string& text) {
  std::vector<uint16_t> units;
  if (!DecodeText(SystemCodePage(), text.data(), text.size(), units)) return {};
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // A high and a low surrogate make one character: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10)
      // + 0x200 = 0x1F600. The ++i consumes the low one so the loop does not see it again.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    AppendUtf8(c, out);
  }
  return out;
}

// Empty when the text is no valid UTF-8 or a character has no form in the
// code page.
std::string FromUtf8(const char* text) {
  std::vector<uint16_t> units;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  while (*p) {
    uint32_t c = *p++;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) return {};
    // Strips the length marker from the lead byte: E2 82 AC has more = 2, so 0xE2 & 0x0F leaves 2,
    // and the two rounds below build 0x82 and then 0x20AC.
    c &= more == 0 ? 0x7F : (0x3F >> more);
    for (int i = 0; i < more; ++i, ++p) {
      // The terminating zero fails this test too, so a sequence cut short by the end of the text
      // does not read past it.
      if ((*p & 0xC0) != 0x80) return {};
      c = (c << 6) | (*p & 0x3F);
    }
    if (c >= 0x10000) {
      units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(c));
    }
  }
  std::string out;
  bool usedDefault = false;
  // The flag tells a '?' put in for a missing character from one that stood in the name.
  if (!EncodeText(SystemCodePage(), units.data(), units.size(), out, '?', &usedDefault) || usedDefault) return {};
  return out;
}

// The face fontconfig matches for a family, after its substitutions; null
// when nothing matches.
FcPattern* Match(const std::string& utf8Family, bool italic) {
  FcConfig* config = Config();
  if (!config) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  FcPattern* match = nullptr;
  // The pattern must be complete before substitution, and FcFontMatch expects both substitutions
  // to be done before it.
  if (FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8Family.c_str())) &&
      (!italic || FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC)) &&
      FcConfigSubstitute(config, pattern, FcMatchPattern)) {
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    match = FcFontMatch(config, pattern, &result);
  }
  FcPatternDestroy(pattern);
  return match;
}

// FcFontMatch answers with the nearest face even for a family that is not installed, so the name
// has to be checked. A font may carry several family names; the loop ends at the first index that
// has none.
bool HasFamily(FcPattern* match, const std::string& utf8Family) {
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (std::strcmp(reinterpret_cast<const char*>(family), utf8Family.c_str()) == 0) return true;
  }
  return false;
}

bool FacePanose(FcPattern* match, FontPanose& out) {
  FcChar8* file = nullptr;
  int index = 0;
  FT_Library library = FreeType();
  if (!library || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return false;
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  FT_Face face = nullptr;
  if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0) return false;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a table it could not read with version 0xFFFF.
  const bool found = os2 && os2->version != 0xFFFF;
  // The table belongs to the face, so the bytes are copied out before FT_Done_Face. Without a
  // readable table, out stays as it was.
  if (found) std::memcpy(out.data(), os2->panose, out.size());
  FT_Done_Face(face);
  return found;
}

}  // namespace

bool InstalledFacePanose(const std::string& family, FontPanose& out) {
  const std::string utf8 = ToUtf8(family);
  if (utf8.empty()) return false;
  FcPattern* match = Match(utf8, true);
  if (!match) return false;
  const bool found = HasFamily(match, utf8) && FacePanose(match, out);
  FcPatternDestroy(match);
  return found;
}

std::string StockVariablePitchFamily() {
  FcPattern* match = Match("sans-serif", false);
  if (!match) return {};
  FcChar8* family = nullptr;
  std::string name;
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
    name = FromUtf8(reinterpret_cast<const char*>(family));
  }
  FcPatternDestroy(match);
  return name;
}

bool IsFamilyInstalled(const std::string& family) {
  FcConfig* config = Config();
  const std::string utf8 = ToUtf8(family);
  if (!config || utf8.empty()) return false;
  // No substitution is applied here, so a face that would merely replace the family does not count
  // as installed.
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, utf8.c_str(), nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
  const bool installed = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return installed;
}

}  // namespace scx::platform
