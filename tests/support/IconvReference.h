// The published mappings of the double-byte pages, read from iconv, for the
// tests that check the engine's conversions against them.
#ifndef SCX_TESTS_SUPPORT_ICONVREFERENCE_H
#define SCX_TESTS_SUPPORT_ICONVREFERENCE_H

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scx::testing {

struct PageMapping {
  std::string bytes;            // every valid character, one after another
  std::vector<uint16_t> units;  // its 16-bit form, one unit a character
  std::string roundTrip;        // the bytes each unit converts back to
};

class IconvReference {
 public:
  explicit IconvReference(const char* charset)
      : toWide_(iconv_open("UTF-16LE", charset)), fromWide_(iconv_open(charset, "UTF-16LE")) {}
  ~IconvReference() {
    if (Valid()) {
      iconv_close(toWide_);
      iconv_close(fromWide_);
    }
  }
  IconvReference(const IconvReference&) = delete;
  IconvReference& operator=(const IconvReference&) = delete;

  bool Valid() const { return toWide_ != kBad && fromWide_ != kBad; }

  // Every byte (but the terminator) and byte pair that is one whole character of the page.
  PageMapping AllCharacters() {
    PageMapping m;
    for (int b = 1; b < 256; ++b) Add(m, std::string(1, static_cast<char>(b)));
    for (int lead = 0x80; lead < 256; ++lead) {
      for (int trail = 1; trail < 256; ++trail) Add(m, std::string{static_cast<char>(lead), static_cast<char>(trail)});
    }
    return m;
  }

  // The one unit a character widens to, or nothing when it is not one whole
  // character of the page.
  std::optional<uint16_t> Unit(const std::string& character) {
    std::string wide;
    if (!Convert(toWide_, character, wide) || wide.size() != 2) return std::nullopt;
    return static_cast<uint16_t>(static_cast<uint8_t>(wide[0]) | static_cast<uint8_t>(wide[1]) << 8);
  }

 private:
  static inline const iconv_t kBad = reinterpret_cast<iconv_t>(-1);

  static bool Convert(iconv_t cd, const std::string& in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
    out.assign(buffer, outPtr - buffer);
    return true;
  }

  void Add(PageMapping& m, const std::string& character) {
    std::optional<uint16_t> unit = Unit(character);
    if (!unit) return;
    std::string wide{static_cast<char>(*unit & 0xFF), static_cast<char>(*unit >> 8)};
    std::string back;
    if (!Convert(fromWide_, wide, back)) return;
    m.bytes += character;
    m.units.push_back(*unit);
    m.roundTrip += back;
  }

  iconv_t toWide_;
  iconv_t fromWide_;
};

}  // namespace scx::testing

#endif
