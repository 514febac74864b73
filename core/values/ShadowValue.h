// A shadow: its colour (kind 100 when it has none of its own) and two
// offsets.
#ifndef SCX_CORE_VALUES_SHADOWVALUE_H
#define SCX_CORE_VALUES_SHADOWVALUE_H

#include <cstdint>

#include "core/values/Color.h"

namespace scx {

class CObjectStream;

class CShadowValue {
 public:
  CShadowValue() { Init(); }

  void Init();
  void Reset() { Init(); }
  CColor& Color() { return color_; }
  const CColor& Color() const { return color_; }
  int32_t GetFirstOffset() const { return firstOffset_; }
  int32_t GetSecondOffset() const { return secondOffset_; }
  void SetOffsets(int32_t first, int32_t second) {
    firstOffset_ = first;
    secondOffset_ = second;
  }

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

 private:
  CColor color_;
  int32_t firstOffset_ = 0;
  int32_t secondOffset_ = 0;
};

}  // namespace scx

#endif
