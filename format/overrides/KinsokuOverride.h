// Japanese line-break rules: three on/off flags and a value, each set or
// inherited level by level, and their resolved twin.
#ifndef SCX_FORMAT_KINSOKUOVERRIDE_H
#define SCX_FORMAT_KINSOKUOVERRIDE_H

#include <cstdint>

#include "core/object/OverrideMask.h"

namespace scx {

class CObjectStream;
class CKinsokuOverride;

class CKinsoku {
 public:
  void Init() { *this = CKinsoku(); }
  void SetFromOverride(const CKinsokuOverride& value);

  uint16_t flags = 0;
  uint16_t value = 1;
};

class CKinsokuOverride {
 public:
  static constexpr uint16_t kOnOffFields = 0x7;
  static constexpr uint16_t kValue = 0x8;
  static constexpr uint16_t kFields = 0xF;

  CKinsokuOverride() { Init(); }
  void Init();
  void SetFlags(uint16_t bits, bool on);
  void SetValue(uint16_t v);

  void GetValues(CKinsoku& plain) const;
  void MergeInto(CKinsokuOverride& target) const;
  void DropEqual(const CKinsokuOverride& base);
  bool Equals(const CKinsokuOverride& other) const { return mask.Equals(other.mask) && value == other.value; }

  // An absent value reads with value 0.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

  COverrideMask mask;
  uint16_t value = 1;
};

}  // namespace scx

#endif
