// A paragraph's numbering: its outline level, the level of the bullet
// scheme that numbers it and two flags, each set or inherited level by
// level, and the resolved twin.
#ifndef SCX_FORMAT_NUMBERINGOVERRIDE_H
#define SCX_FORMAT_NUMBERINGOVERRIDE_H

#include <cstddef>
#include <cstdint>

#include "core/object/OverrideMask.h"

namespace scx {

class CObjectStream;
class CNumberingOverride;

class CNumbering {
 public:
  static constexpr uint16_t kFirstNumbering = 0x1;
  static constexpr uint16_t kAutomaticLevel = 0x2;

  // Every field of the override, whatever its masks.
  void SetFromOverride(const CNumberingOverride& value);

  // 1 is the top level, 0 none.
  uint16_t level = 1;
  uint16_t schemeLevel = 1;
  uint16_t flags = 0;
};

class CNumberingOverride {
 public:
  static constexpr uint16_t kLevel = 0x1;
  static constexpr uint16_t kSchemeLevel = 0x2;
  static constexpr uint16_t kFirstNumbering = 0x4;
  static constexpr uint16_t kAutomaticLevel = 0x8;
  static constexpr uint16_t kOnOffFields = kFirstNumbering | kAutomaticLevel;
  static constexpr uint16_t kFields = kLevel | kSchemeLevel | kOnOffFields;

  CNumberingOverride() { Init(); }
  // Nothing set; levels 1.
  void Init();
  bool IsSet() const { return mask.setHere != 0; }
  void SetLevel(uint16_t value);
  void SetSchemeLevel(uint16_t value);
  // kFirstNumbering or kAutomaticLevel set on or off.
  void SetFlag(uint16_t flag, bool on);

  // The set fields into the plain value.
  void ApplyTo(CNumbering& plain) const;
  void MergeInto(CNumberingOverride& target) const;
  void DropEqual(const CNumberingOverride& base);
  bool Equals(const CNumberingOverride& other) const;

  // Present word; when present the masks, level and scheme level; u16 0.
  // A value read with nothing present has both levels 0.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t GetStoredSize(uint16_t format) const;

  COverrideMask mask;
  uint16_t level = 1;
  uint16_t schemeLevel = 1;
};

}  // namespace scx

#endif
