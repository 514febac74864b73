// Paragraph alignment: a kind (0 to 6), a length and a number, each set or
// inherited level by level, and their resolved twin.
#ifndef SCX_FORMAT_ALIGNMENTOVERRIDE_H
#define SCX_FORMAT_ALIGNMENTOVERRIDE_H

#include <cstddef>
#include <cstdint>

#include "core/object/OverrideMask.h"

namespace scx {

class CObjectStream;
class CAlignmentOverride;

class CAlignment {
 public:
  void SetFromOverride(const CAlignmentOverride& value);

  uint8_t kind = 0;
  int32_t length = 0;
  int16_t number = 0;
};

// The interface numbers kinds 1 to 7.
uint16_t AlignmentToApi(uint8_t kind);
uint8_t AlignmentFromApi(uint16_t value);

class CAlignmentOverride {
 public:
  static constexpr uint16_t kKind = 0x1;
  static constexpr uint16_t kLength = 0x2;
  static constexpr uint16_t kNumber = 0x4;
  static constexpr uint16_t kFields = 0x7;

  CAlignmentOverride() { Init(); }
  void Init();
  void SetKind(uint8_t value);
  void SetLength(int32_t value);
  void SetNumber(int16_t value);

  void GetValues(CAlignment& plain) const;
  void MergeInto(CAlignmentOverride& target) const;
  void DropEqual(const CAlignmentOverride& base);
  bool Equals(const CAlignmentOverride& other) const;

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t GetStoredSize(uint16_t format) const;

  COverrideMask mask;
  uint8_t kind = 0;
  int32_t length = 0;
  int16_t number = 0;
};

}  // namespace scx

#endif
