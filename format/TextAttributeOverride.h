// An override of boolean text attributes: value flags with set and touched
// masks, a 16-bit value and a reference. For now it holds what the editor
// markup changes; the stored form comes with the text styles.
#ifndef SCX_FORMAT_TEXTATTRIBUTEOVERRIDE_H
#define SCX_FORMAT_TEXTATTRIBUTEOVERRIDE_H

#include <cstdint>

#include "core/object/ObjRef.h"

namespace scx {

class CTextAttributeOverride {
 public:
  // The flags the deletion markup uses.
  static constexpr uint32_t kStrikeOut = 0x01;
  static constexpr uint32_t kDoubleStrikeOut = 0x80;

  CTextAttributeOverride() = default;
  // Clears the masks, the value and the reference.
  void Init();
  void SetFlags(uint32_t mask, bool on);
  uint32_t Flags() const { return flags_; }
  uint32_t SetMask() const { return setMask_; }
  uint32_t TouchedMask() const { return touchedMask_; }
  bool AreFlagsOn(uint32_t mask) const { return (flags_ & setMask_ & mask) == mask; }
  uint16_t Value() const { return value_; }
  const CObjRef& Reference() const { return reference_; }

 private:
  uint32_t flags_ = 0;
  uint32_t setMask_ = 0;
  uint32_t touchedMask_ = 0;
  uint16_t value_ = 0;
  CObjRef reference_;
};

}  // namespace scx

#endif
