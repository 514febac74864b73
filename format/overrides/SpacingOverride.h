// The spacing of a paragraph or paragraph style: an on/off flag and four
// spacing items, each a kind, an amount and a factor with its own mask,
// and their resolved twins. Files before format 13 store three items and
// leave item 1 at its reset value.
#ifndef SCX_FORMAT_SPACINGOVERRIDE_H
#define SCX_FORMAT_SPACINGOVERRIDE_H

#include <cstddef>
#include <cstdint>

#include "core/object/OverrideMask.h"

namespace scx {

class CObjectStream;
class CSpacingItemOverride;
class CSpacingOverride;

class CSpacingItem {
 public:
  CSpacingItem() { Init(); }
  // Kind 0, amount 0, factor 1.0.
  void Init();
  void SetFromOverride(const CSpacingItemOverride& value);

  int32_t kind;
  int32_t amount;
  int32_t factor;
};

class CSpacingItemOverride {
 public:
  static constexpr uint16_t kKind = 0x1;
  static constexpr uint16_t kAmount = 0x2;
  static constexpr uint16_t kFactor = 0x4;
  static constexpr uint16_t kFields = kKind | kAmount | kFactor;
  static constexpr uint16_t kResetKind = 3;

  CSpacingItemOverride() { Init(); }
  // Masks cleared, kind 3, amount 0, factor 0.
  void Init();
  void Reset() { Init(); }
  void SetKind(uint16_t value);
  void SetAmount(int32_t value);
  void SetFactor(int32_t value);
  bool IsSet() const { return mask.setHere != 0; }

  void GetValues(CSpacingItem& plain) const;
  void MergeInto(CSpacingItemOverride& target) const;
  void DropEqual(const CSpacingItemOverride& base);
  bool Equals(const CSpacingItemOverride& other) const;

  void Write(CObjectStream& stream) const;
  // An item stored as absent reads back reset.
  bool Read(CObjectStream& stream);
  size_t GetStoredSize() const;

  COverrideMask mask;
  uint16_t kind;
  int32_t amount;
  int32_t factor;
};

class CSpacing {
 public:
  static constexpr int kItemCount = 4;
  static constexpr uint16_t kFlag = 0x1;

  CSpacing() { Init(); }
  // Item 0 kind 0, the others kind 3; amounts 0, factors 1.0, flags 0.
  void Init();
  // As Init, but items 1 to 3 keep their amounts and factors.
  void Reset();
  void SetFromOverride(const CSpacingOverride& value);

  CSpacingItem items[kItemCount];
  uint16_t flags;
};

class CSpacingOverride {
 public:
  static constexpr int kItemCount = CSpacing::kItemCount;
  static constexpr uint16_t kFlag = 0x1;
  // The item that files before this format do not store.
  static constexpr int kLateItem = 1;
  static constexpr uint16_t kFirstFormatWithLateItem = 13;

  CSpacingOverride() { Init(); }
  void Init();
  void Reset();
  void SetFlag(bool on);
  // Whether it or any item sets a field: decides the stored present word
  // and whether the value gets a piece.
  bool HasOverrides() const;
  // Every bit of every mask made inherited, so every touched word is full.
  void ClearAll();

  void GetValues(CSpacing& plain) const;
  void MergeInto(CSpacingOverride& target) const;
  void DropEqual(const CSpacingOverride& base);
  bool Equals(const CSpacingOverride& other) const;

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t GetStoredSize(uint16_t format) const;

  COverrideMask mask;
  CSpacingItemOverride items[kItemCount];
};

}  // namespace scx

#endif
