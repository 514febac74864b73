// The character-level appliers: each puts one value into text records
// through the records' attribute lists, or reads it back.
#ifndef SCX_FORMAT_CHARATTRIBUTEAPPLIERS_H
#define SCX_FORMAT_CHARATTRIBUTEAPPLIERS_H

#include <cstdint>

#include "format/overrides/AmikakeOverride.h"
#include "format/appliers/AttributeApplier.h"
#include "format/overrides/CharacterBorderOverride.h"
#include "format/fonts/FontInfo.h"
#include "format/overrides/FontOverride.h"
#include "format/overrides/TextAttributeOverride.h"
#include "format/overrides/TextLanguageOverride.h"
#include "text/TextPosition.h"

namespace scx {

// Merges the working font into each record's own font and interns the
// result in the document's font table; reaches frames anchored in the text.
class CFontApplier : public CCharAttributeApplier {
 public:
  CFontApplier() = default;
  explicit CFontApplier(const CFontOverride& value) : value_(value), working_(value) {}

  bool AppliesInsideFrames() const override { return true; }
  void ApplyAt(CTextPosition& position) override;
  void ApplyChangesAt(CTextPosition& position) override;
  void ReadAt(const CTextPosition& position) override;

  const CFontOverride& Value() const { return value_; }
  const CFontOverride& Working() const { return working_; }
  const CFontInfo& Resolved() const { return resolved_; }

 private:
  CFontOverride value_;
  CFontOverride working_;
  CFontInfo resolved_;
};

// Puts a revision mark mode into each record: 0 removes the mark, 1
// inserted, 2 deleted, 3 leaves it.
class CCharFlagApplier : public CCharAttributeApplier {
 public:
  static constexpr uint8_t kLeaveMark = 3;

  CCharFlagApplier() = default;
  explicit CCharFlagApplier(uint8_t mode) : mode_(mode) {}

  bool AppliesInsideFrames() const override { return true; }
  void ApplyAt(CTextPosition& position) override { position.MarkRevision(mode_); }
  void ReadAt(const CTextPosition& position) override { mode_ = static_cast<uint8_t>(position.GetRevision()); }
  uint8_t Mode() const { return mode_; }

 private:
  uint8_t mode_ = kLeaveMark;
};

// The kinds that the record merges into its own entry.
class CCharStyleApplier : public CCharAttributeApplier {
 public:
  CCharStyleApplier() = default;
  // Without a style the text is left without one.
  explicit CCharStyleApplier(const CObjRef& style) : style_(style) {}

  bool AppliesInsideFrames() const override { return true; }
  void ApplyAt(CTextPosition& position) override { position.SetCharStyleRef(style_.Handle()); }
  void ReadAt(const CTextPosition& position) override { style_ = CObjRef(position.CharStyleHandle()); }
  CObjectHandle* Style() const { return style_.Handle(); }

 private:
  CObjRef style_;
};

template <class Override, class Plain, uint16_t (CTextPosition::*Merge)(const Override&),
          void (CTextPosition::*Read)(Plain&, Override&) const>
using CMergingCharApplier = CValueApplier<CCharAttributeApplier, Override, Plain, Merge, Read>;

class CTextLanguageApplier
    : public CMergingCharApplier<CTextLanguageOverride, CTextLanguage, &CTextPosition::MergeLanguage,
                                 &CTextPosition::GetLanguagePair> {
  using CValueApplier::CValueApplier;
};

class CTextAttributeApplier
    : public CMergingCharApplier<CTextAttributeOverride, CTextAttributes, &CTextPosition::MergeTextAttributes,
                                 &CTextPosition::GetTextAttributesPair> {
  using CValueApplier::CValueApplier;
};

class CCharacterBorderApplier
    : public CMergingCharApplier<CCharacterBorderOverride, CCharacterBorder, &CTextPosition::MergeCharBorder,
                                 &CTextPosition::GetCharBorderPair> {
  using CValueApplier::CValueApplier;
};

class CAmikakeApplier : public CMergingCharApplier<CAmikakeOverride, CAmikake, &CTextPosition::MergeAmikake,
                                                   &CTextPosition::GetAmikakePair> {
  using CValueApplier::CValueApplier;
};

}  // namespace scx

#endif
