// A border around characters: the lines, the distances to them and two
// extra lengths, each set or inherited level by level, and their resolved
// twin.
#ifndef SCX_FORMAT_CHARACTERBORDEROVERRIDE_H
#define SCX_FORMAT_CHARACTERBORDEROVERRIDE_H

#include <cstddef>
#include <cstdint>

#include "core/object/OverrideMask.h"
#include "core/values/BorderSides.h"
#include "layout/FourSides.h"

namespace scx {

class CObjectStream;

// All four sides addressed, none carrying a line.
CBorderSides InitialCharacterBorderLines();

class CCharacterBorder {
 public:
  CCharacterBorder() { Init(); }
  void Init();
  bool HasBorder() const { return lines.GetPresenceMask() != 0; }

  CBorderSides lines;
  CFourSides distances;
  int32_t firstExtra = 0;
  int32_t secondExtra = 0;
};

class CCharacterBorderOverride {
 public:
  static constexpr uint16_t kLines = 0x1;
  static constexpr uint16_t kDistances = 0x4;
  static constexpr uint16_t kFirstExtra = 0x40;
  static constexpr uint16_t kSecondExtra = 0x80;
  static constexpr uint16_t kFields = 0xC5;

  CCharacterBorderOverride() { Init(); }
  void Init();
  // Lines and extra lengths back to their defaults; the distances stay.
  void Reset();
  void SetLines(const CBorderSides& value);
  void SetDistances(const CFourSides& value);
  void SetFirstExtra(int32_t value);
  void SetSecondExtra(int32_t value);

  void GetValues(CCharacterBorder& plain) const;
  void MergeInto(CCharacterBorderOverride& target) const;
  void MergeIntoUnmarked(CCharacterBorderOverride& target) const;
  void DropEqual(const CCharacterBorderOverride& base);
  bool Equals(const CCharacterBorderOverride& other) const;

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t GetStoredSize(uint16_t format) const;

  COverrideMask mask;
  CBorderSides lines;
  CFourSides distances;
  int32_t firstExtra = 0;
  int32_t secondExtra = 0;
};

}  // namespace scx

#endif
