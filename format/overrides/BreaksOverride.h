// Paragraph break settings: eight on/off flags, some excluding others, and
// a name, each set or inherited level by level, and their resolved twin.
#ifndef SCX_FORMAT_BREAKSOVERRIDE_H
#define SCX_FORMAT_BREAKSOVERRIDE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/object/OverrideMask.h"
#include "core/strings/AtomString.h"

namespace scx {

class CObjectStream;
class CBreaksOverride;

class CBreaks {
 public:
  // Every flag copied, in the order that lets later flags win.
  void SetFromOverride(const CBreaksOverride& value);
  void GetNameText(std::string& out) const;
  // Turns a flag on and clears the flags it excludes.
  void TurnOn(uint16_t flag);

  uint16_t flags = 0;
  CAtomString name;
};

class CBreaksOverride {
 public:
  static constexpr uint16_t kOnOffFields = 0xFF;
  static constexpr uint16_t kName = 0x100;
  static constexpr uint16_t kFields = 0x1FF;

  CBreaksOverride() { Init(); }
  void Init();
  void SetFlags(uint16_t bits, bool on);
  void SetName(const char* text);
  void SetNameAtom(int32_t atom);
  void GetNameText(std::string& out) const;

  // Set flags only.
  void GetValues(CBreaks& plain) const;
  void MergeInto(CBreaksOverride& target) const;
  void DropEqual(const CBreaksOverride& base);
  bool Equals(const CBreaksOverride& other) const;

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t GetStoredSize(CObjectStream& stream) const;

  COverrideMask mask;
  CAtomString name;
};

}  // namespace scx

#endif
