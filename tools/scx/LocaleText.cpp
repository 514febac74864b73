/*
 * Converts text with iconv between the locale's encoding, a numbered code page and 16-bit units.
 * The public functions share one conversion loop and differ in how strict they are: text coming in
 * fails as a whole on a bad byte, while text going out gets a substitute. Units travel as UTF-16LE
 * bytes, low byte first, so the result does not depend on the machine's byte order.
 */
#include "LocaleText.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace scxtool {
namespace {

// One iconv conversion over a whole text. On a character the target lacks,
// `unknown` is written (when given) and one source character is skipped;
// without it the conversion fails.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in, size_t unitSize,
                                   const char* unknown) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char buffer[4096];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  bool ok = true;
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    size_t result = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (result != static_cast<size_t>(-1)) continue;
    // A full buffer is no failure: its bytes are already in out and src has advanced, so the loop
    // goes on. 10000 ASCII bytes become 20000 in UTF-16LE and need at least five rounds.
    if (errno == E2BIG) continue;
    if (!unknown || left < unitSize) {
      ok = false;
      break;
    }
    out += unknown;
    src += unitSize;
    left -= unitSize;
  }
  if (ok) {
    // A call without input writes the closing sequence that stateful encodings such as ISO-2022-JP
    // need.
    char* dst = buffer;
    size_t room = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

const char* LocaleEncoding() { return nl_langinfo(CODESET); }

std::optional<std::u16string> FromLocale(std::string_view text) {
  std::optional<std::string> bytes = Convert("UTF-16LE", LocaleEncoding(), text, 1, nullptr);
  if (!bytes) return std::nullopt;
  std::u16string wide(bytes->size() / 2, u'\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>((*bytes)[2 * i]) |
                                    static_cast<unsigned char>((*bytes)[2 * i + 1]) << 8);
  }
  return wide;
}

std::string ToLocale(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return Convert(LocaleEncoding(), "UTF-16LE", bytes, 2, "?").value_or(std::string());
}

std::optional<std::string> ToSystemCodePage(char16_t c) {
  const char* setting = std::getenv("SCX_CODEPAGE");
  long page = setting && *setting ? std::strtol(setting, nullptr, 10) : 1252;
  std::string name = "CP" + std::to_string(page);
  const char bytes[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  std::optional<std::string> out = Convert(name.c_str(), "UTF-16LE", std::string_view(bytes, 2), 2, nullptr);
  // A zero byte is refused as well, since it would end the text early for a caller that passes it
  // as a C string.
  if (!out || out->empty() || out->find('\0') != std::string::npos) return std::nullopt;
  return out;
}

}  // namespace scxtool
