// An indent setting of a paragraph or paragraph style: four lengths (16.16
// points) and flag bits, each with set and touched bits, and its resolved
// twin. An indent may be relative: resolved against a parent's indent,
// starting from the parent edge its relative kind names.
#ifndef SCX_FORMAT_INDENTOVERRIDE_H
#define SCX_FORMAT_INDENTOVERRIDE_H

#include <cstddef>
#include <cstdint>

#include "core/object/OverrideMask.h"

namespace scx {

class CObjectStream;
class CIndentOverride;

class CIndent {
 public:
  // Flag word bits; the relative kind is bits 3 and 4.
  static constexpr uint16_t kFlagA = 0x1;
  static constexpr uint16_t kTied = 0x2;
  static constexpr uint16_t kFlagB = 0x4;
  static constexpr uint16_t kKind2 = 0x8;
  static constexpr uint16_t kKind0 = 0x10;
  static constexpr uint16_t kFlagC = 0x20;

  CIndent() { Init(); }
  // Lengths and flags 0: relative kind 1.
  void Init();
  // Bit 4 alone is kind 0, bit 3 alone kind 2, anything else kind 1.
  int GetRelativeKind() const;
  void SetRelativeKind(int kind);
  // Every field of the override, whatever its masks.
  void SetFromOverride(const CIndentOverride& value);
  bool IsTied() const { return (flags & kTied) != 0; }

  int32_t left;
  int32_t firstOffset;
  int32_t secondOffset;
  int32_t right;
  uint16_t flags;
};

class CIndentOverride {
 public:
  static constexpr uint16_t kLeft = 0x1;
  static constexpr uint16_t kFirstOffset = 0x2;
  static constexpr uint16_t kSecondOffset = 0x4;
  static constexpr uint16_t kRight = 0x8;
  static constexpr uint16_t kFlagA = 0x10;
  static constexpr uint16_t kTied = 0x20;
  static constexpr uint16_t kFlagB = 0x40;
  // The relative kind: at most one of these on in the values word.
  static constexpr uint16_t kKind2 = 0x80;
  static constexpr uint16_t kKind0 = 0x100;
  static constexpr uint16_t kKind1 = 0x200;
  static constexpr uint16_t kKindBits = kKind2 | kKind0 | kKind1;
  static constexpr uint16_t kFlagC = 0x400;
  static constexpr uint16_t kOnOffFlags = kFlagA | kTied | kFlagB | kFlagC;

  CIndentOverride() { Init(); }
  void Init();
  bool IsSet() const { return mask.setHere != 0; }

  void SetLeft(int32_t value);
  void SetFirstOffset(int32_t value);
  void SetSecondOffset(int32_t value);
  void SetRight(int32_t value);
  // One of the on/off flags (kFlagA, kTied, kFlagB, kFlagC) set on or off.
  void SetFlag(uint16_t flag, bool on);

  // Kind 0 for bit 8 alone, 2 for bit 7 alone, anything else 1.
  int GetRelativeKind() const;
  // Makes the three kind bits inherited, then sets the kind's bit: all
  // three end touched.
  void SetRelativeKind(int kind);

  void GetValues(CIndent& plain) const;
  void MergeInto(CIndentOverride& target) const;
  void DropEqual(const CIndentOverride& base);
  // The three mask words and the four lengths.
  bool Equals(const CIndentOverride& other) const;
  // A plain indent from this one and the parent's: the left is an offset
  // from the parent edge the parent's kind names, set or not; the right is
  // added to the parent's right. Sums wrap in 32 bits.
  void ResolveAgainst(CIndent& result, const CIndent& parent) const;

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t GetStoredSize(uint16_t format) const;

  COverrideMask mask;
  int32_t left;
  int32_t firstOffset;
  int32_t secondOffset;
  int32_t right;
};

}  // namespace scx

#endif
