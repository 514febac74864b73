// A text position stand-in for code-page insertion: it records each call as
// a short text ("8:ab", "16:19968;", "kanji:82a0", "kana:b1", "move:2").
#ifndef SCX_TESTS_SUPPORT_TEXTRUNRECORDER_H
#define SCX_TESTS_SUPPORT_TEXTRUNRECORDER_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/strings/TextRunTarget.h"

namespace scx::testing {

// The code pages never look inside the attributes; they only pass them on.
inline const CCharAttributeSet& NoAttributes() {
  alignas(8) static char storage[8];
  return *reinterpret_cast<const CCharAttributeSet*>(storage);
}

class RecordingTarget : public CTextRunTarget {
 public:
  uint16_t InsertText(const CCharAttributeSet&, const char* bytes, uint16_t count) override {
    calls.push_back("8:" + std::string(bytes, count));
    kindFlags = 0;
    return 1;
  }
  uint16_t InsertUnicodeText(const CCharAttributeSet&, const char* bytes, uint16_t byteCount) override {
    std::string text = "16:";
    for (uint16_t i = 0; i + 1 < byteCount; i += 2) {
      uint16_t unit = 0;
      std::memcpy(&unit, bytes + i, 2);
      text += std::to_string(unit) + ";";
    }
    calls.push_back(text);
    kindFlags = kDoubleByteKind;
    return 1;
  }
  uint16_t InsertHalfKatakanaText(const CCharAttributeSet&, const char* bytes, uint16_t count) override {
    calls.push_back("kana:" + Hex(bytes, count));
    kindFlags = 0;
    return 1;
  }
  uint16_t InsertKanjiText(const CCharAttributeSet&, const char* bytes, uint16_t count) override {
    calls.push_back("kanji:" + Hex(bytes, count));
    kindFlags = kDoubleByteKind;
    return 1;
  }
  uint16_t MoveByChars(int32_t count) override {
    calls.push_back("move:" + std::to_string(count));
    return 1;
  }
  // As a text store would: the position sits in the record last inserted.
  uint32_t GetKindFlags() const override { return kindFlags; }

  std::vector<std::string> calls;
  uint32_t kindFlags = 0;

 private:
  static std::string Hex(const char* bytes, uint16_t count) {
    std::string out;
    char digits[3];
    for (uint16_t i = 0; i < count; ++i) {
      std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
      out += digits;
    }
    return out;
  }
};

}  // namespace scx::testing

#endif
