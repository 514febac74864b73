// The join value of layouts: a join kind (1 to 19), its two widths, the
// sides it applies to and its colour. Kinds 12 to 19 are presets that bring
// their own widths.
#ifndef SCX_CORE_VALUES_JOINSTUFF_H
#define SCX_CORE_VALUES_JOINSTUFF_H

#include <cstdint>

#include "core/values/Color.h"

namespace scx {

class CObjectStream;

class CJoinStuff {
 public:
  static constexpr uint16_t kPlainKind = 1;

  CJoinStuff() = default;

  // 2 to 10 are kept; presets 12 to 19 also set the widths and the preset
  // flag; any other kind is stored as 1.
  void SetKind(uint16_t kind);
  uint16_t GetKind() const;
  void SetPresetFlag(int16_t value) { preset_ = value == 1 ? 1 : 0; }
  bool HasPresetFlag() const { return preset_ == 1; }
  void SetSideMask(uint16_t mask) { sideMask_ = mask & 0xF; }
  uint16_t GetSideMask() const { return sideMask_ & 0xF; }
  int16_t GetFirstWord() const { return firstWord_; }
  void SetFirstWord(int16_t word) { firstWord_ = word; }
  int32_t GetFirstWidth() const { return firstWidth_; }
  int32_t GetSecondWidth() const { return secondWidth_; }
  void SetWidths(int32_t first, int32_t second) {
    firstWidth_ = first;
    secondWidth_ = second;
  }
  CColor& Color() { return color_; }
  const CColor& Color() const { return color_; }

  bool operator==(const CJoinStuff& other) const;

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

 private:
  int16_t firstWord_ = 0;
  uint16_t sideMask_ = 0;
  int32_t firstWidth_ = 0;
  int32_t secondWidth_ = 0;
  uint16_t kind_ = 0;
  int16_t preset_ = 0;
  CColor color_;
};

}  // namespace scx

#endif
