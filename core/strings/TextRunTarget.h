// The text-store operations that inserting code-page text calls. The text
// store's text position implements them; code pages know nothing of stories.
#ifndef SCX_CORE_STRINGS_TEXTRUNTARGET_H
#define SCX_CORE_STRINGS_TEXTRUNTARGET_H

#include <cstdint>

namespace scx {

class CCharAttributeSet;

class CTextRunTarget {
 public:
  virtual ~CTextRunTarget() = default;

  // 8-bit text (element kind 2); 0 when the record cannot be opened.
  virtual uint16_t InsertText(const CCharAttributeSet& attributes, const char* bytes, uint16_t count) = 0;
  // 16-bit text (element kind 13), byteCount bytes of 16-bit units in memory order.
  virtual uint16_t InsertUnicodeText(const CCharAttributeSet& attributes, const char* bytes, uint16_t byteCount) = 0;
  // Half-width katakana bytes (element kind 15).
  virtual uint16_t InsertHalfKatakanaText(const CCharAttributeSet& attributes, const char* bytes, uint16_t count) = 0;
  // Double-byte text of the Japanese code page (element kind 14).
  virtual uint16_t InsertKanjiText(const CCharAttributeSet& attributes, const char* bytes, uint16_t count) = 0;
  virtual uint16_t MoveByChars(int32_t count) = 0;
  // The flags word of the element kind at the position; kDoubleByteKind is
  // set for the kinds that take two bytes a character.
  static constexpr uint32_t kDoubleByteKind = 0x1000;
  virtual uint32_t GetKindFlags() const = 0;
};

}  // namespace scx

#endif
