// Character shading: a fill and a shading kind (0 none), each set or
// inherited level by level, and their resolved twin.
#ifndef SCX_FORMAT_AMIKAKEOVERRIDE_H
#define SCX_FORMAT_AMIKAKEOVERRIDE_H

#include <cstddef>
#include <cstdint>

#include "core/object/OverrideMask.h"
#include "core/values/Fill.h"

namespace scx {

class CObjectStream;

// The fill a new shading starts with: pattern 1 of the initial colours.
CFill InitialAmikakeFill();

class CAmikake {
 public:
  CAmikake() { Init(); }
  void Init();
  bool HasShading() const { return kind != 0; }

  CFill fill;
  uint16_t kind = 0;
};

class CAmikakeOverride {
 public:
  static constexpr uint16_t kFill = 0x1;
  static constexpr uint16_t kKind = 0x2;
  static constexpr uint16_t kFields = 0x3;
  // The bytes of a text record's amikake entry.
  static constexpr size_t kPackedSize = 26;

  CAmikakeOverride() { Init(); }
  void Init();
  void SetFill(const CFill& value);
  void SetKind(uint16_t value);

  void GetValues(CAmikake& plain) const;
  void MergeInto(CAmikakeOverride& target) const;
  void MergeIntoUnmarked(CAmikakeOverride& target) const;
  void DropEqual(const CAmikakeOverride& base);
  bool Equals(const CAmikakeOverride& other) const;
  bool Differs(const CAmikakeOverride& other) const { return !Equals(other); }

  // The shading kind goes in an extension block, written present or not.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t GetStoredSize(uint16_t) const { return mask.setHere ? 36 : 8; }
  void Pack(uint8_t* bytes) const;
  void Unpack(const uint8_t* bytes);

  COverrideMask mask;
  CFill fill;
  uint16_t kind = 0;
};

}  // namespace scx

#endif
