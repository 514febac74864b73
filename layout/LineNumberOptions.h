// A document's line-number options, stored inline in its record.
#ifndef SCX_LAYOUT_LINENUMBEROPTIONS_H
#define SCX_LAYOUT_LINENUMBEROPTIONS_H

#include <cstdint>

namespace scx {

class CObjectStream;

struct CLineNumberOptions {
  static constexpr int32_t kTwelvePoints = 0xC0000;
  static constexpr int32_t kNinePoints = 0x90000;

  uint16_t kind = 0;
  uint16_t flags = 0x2;
  uint16_t value = 1;
  // 16.16 points.
  int32_t measureA = kTwelvePoints;
  int32_t measureB = kNinePoints;

  // Kind, flags, value, the two measures, u16 0: 16 bytes.
  void Write(CObjectStream& stream) const;
  // False on a short record; the options are then as before.
  bool Read(CObjectStream& stream);
};

}  // namespace scx

#endif
