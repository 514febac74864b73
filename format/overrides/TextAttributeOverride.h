// Text attributes of a run: nine on/off flags, a number and a length, each
// set or inherited level by level, and their resolved twin.
#ifndef SCX_FORMAT_TEXTATTRIBUTEOVERRIDE_H
#define SCX_FORMAT_TEXTATTRIBUTEOVERRIDE_H

#include <cstddef>
#include <cstdint>

#include "core/object/OverrideMask.h"

namespace scx {

class CObjectStream;
class CTextAttributeOverride;

class CTextAttributes {
 public:
  void Init() { *this = CTextAttributes(); }
  void SetFromOverride(const CTextAttributeOverride& value);

  // Override bits 0-3 are flag bits 0-3, override bits 5-9 flag bits 4-8.
  uint16_t flags = 0;
  uint16_t number = 0;
  int32_t length = 0;
};

class CTextAttributeOverride {
 public:
  // The flags the deletion markup uses.
  static constexpr uint32_t kStrikeOut = 0x01;
  static constexpr uint32_t kDoubleStrikeOut = 0x80;
  static constexpr uint16_t kNumber = 0x10;
  static constexpr uint16_t kLength = 0x400;
  static constexpr uint16_t kOnOffFields = 0x3EF;
  static constexpr uint16_t kFields = 0x7FF;
  static constexpr uint16_t kFlags5to9 = 0x3E0;
  static constexpr size_t kPackedSize = 12;

  CTextAttributeOverride() { Init(); }
  void Init();
  void Reset() { Init(); }
  // Sets on/off flags (override bits) on or off.
  void SetFlags(uint32_t bits, bool on);
  bool AreFlagsOn(uint32_t bits) const { return (mask.values & mask.setHere & bits) == static_cast<uint16_t>(bits); }
  uint32_t Flags() const { return mask.values; }
  uint32_t SetMask() const { return mask.setHere; }
  uint32_t TouchedMask() const { return mask.touched; }
  void SetNumber(uint16_t value);
  void SetLength(int32_t value);

  void GetValues(CTextAttributes& plain) const;
  void MergeInto(CTextAttributeOverride& target) const;
  void MergeIntoUnmarked(CTextAttributeOverride& target) const;
  void DropEqual(const CTextAttributeOverride& base);
  bool Equals(const CTextAttributeOverride& other) const;
  // Flags 5 to 9 inherited and untouched.
  void ForgetFlags5to9();
  // Flags 5 to 9 inherited and touched.
  void InheritFlags5to9();

  // The length is stored only in format 11 and later.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t GetStoredSize(uint16_t format) const;
  void Pack(uint8_t* bytes) const;
  void Unpack(const uint8_t* bytes);

  COverrideMask mask;
  uint16_t number = 0;
  int32_t length = 0;
};

}  // namespace scx

#endif
