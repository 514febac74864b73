// The language of a run of text: an id (0 none) that a level sets or
// inherits, and its resolved twin.
#ifndef SCX_FORMAT_TEXTLANGUAGEOVERRIDE_H
#define SCX_FORMAT_TEXTLANGUAGEOVERRIDE_H

#include <cstddef>
#include <cstdint>

#include "core/object/OverrideMask.h"

namespace scx {

class CObjectStream;

class CTextLanguage {
 public:
  void Init() { language = 0; }
  // Stored alone: the id, then u16 0.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  static constexpr size_t GetStoredSize() { return 4; }

  uint16_t language = 0;
};

class CTextLanguageOverride {
 public:
  static constexpr uint16_t kLanguage = 0x1;
  // The bytes of a text record's language entry.
  static constexpr size_t kPackedSize = 8;

  CTextLanguageOverride() { Init(); }
  void Init();
  void Reset() { Init(); }
  void SetLanguage(uint16_t id);
  // Writes the id only when this value sets it.
  void GetValue(uint16_t& out) const;
  void MergeInto(CTextLanguageOverride& target) const;
  void MergeIntoUnmarked(CTextLanguageOverride& target) const;
  void DropEqual(const CTextLanguageOverride& base);
  bool Equals(const CTextLanguageOverride& other) const;

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t GetStoredSize(uint16_t format) const;
  void Pack(uint8_t* bytes) const;
  void Unpack(const uint8_t* bytes);

  COverrideMask mask;
  uint16_t language = 0;
};

}  // namespace scx

#endif
