// The paragraph-level appliers: each puts one value into whole paragraphs
// through the paragraph setters, or reads it back.
#ifndef SCX_FORMAT_PARAATTRIBUTEAPPLIERS_H
#define SCX_FORMAT_PARAATTRIBUTEAPPLIERS_H

#include "core/object/ObjRef.h"
#include "format/overrides/AlignmentOverride.h"
#include "format/appliers/AttributeApplier.h"
#include "format/overrides/BreaksOverride.h"
#include "format/overrides/BulletOverride.h"
#include "format/overrides/IndentOverride.h"
#include "format/overrides/KinsokuOverride.h"
#include "format/overrides/NumberingOverride.h"
#include "format/overrides/ParaBorderOverride.h"
#include "format/overrides/SpacingOverride.h"
#include "format/overrides/TabRackOverride.h"
#include "text/TextPosition.h"

namespace scx {

// Gives each paragraph a paragraph style; holds a count on the style.
class CParaStyleApplier : public CParaAttributeApplier {
 public:
  CParaStyleApplier() = default;
  explicit CParaStyleApplier(CObjectHandle* style) : style_(style) {}

  void ApplyAt(CTextPosition& position) override { position.SetParagraphStyle(style_.Handle()); }
  void ReadAt(const CTextPosition& position) override { style_ = CObjRef(position.ParagraphStyleRef()); }
  CObjectHandle* Style() const { return style_.Handle(); }

 private:
  CObjRef style_;
};

// The kinds that the paragraph setter of their kind sets.
template <class Override, class Plain, uint16_t (CTextPosition::*Set)(const Override&),
          void (CTextPosition::*Get)(Plain&, Override&) const>
using CValueParaApplier = CValueApplier<CParaAttributeApplier, Override, Plain, Set, Get>;

class CSpacingApplier
    : public CValueParaApplier<CSpacingOverride, CSpacing, &CTextPosition::SetSpacing, &CTextPosition::GetSpacing> {
  using CValueApplier::CValueApplier;
};

class CAlignmentApplier : public CValueParaApplier<CAlignmentOverride, CAlignment, &CTextPosition::SetAlignment,
                                                   &CTextPosition::GetAlignment> {
  using CValueApplier::CValueApplier;
};

class CParaBorderApplier
    : public CValueParaApplier<CParaBorderOverride, CParaBorder, &CTextPosition::SetBorder, &CTextPosition::GetBorder> {
  using CValueApplier::CValueApplier;
};

class CBreaksApplier
    : public CValueParaApplier<CBreaksOverride, CBreaks, &CTextPosition::SetBreaks, &CTextPosition::GetBreaks> {
  using CValueApplier::CValueApplier;
};

// A cleared numbering value has both levels 1.
class CNumberingApplier : public CValueParaApplier<CNumberingOverride, CNumbering, &CTextPosition::SetNumbering,
                                                   &CTextPosition::GetNumbering> {
  using CValueApplier::CValueApplier;
};

// The value in effect is the rack's reference.
class CTabRackApplier
    : public CValueParaApplier<CTabRackOverride, CObjRef, &CTextPosition::SetTabRack, &CTextPosition::GetTabRack> {
  using CValueApplier::CValueApplier;
};

class CIndentApplier
    : public CValueParaApplier<CIndentOverride, CIndent, &CTextPosition::SetIndent, &CTextPosition::GetIndent> {
  using CValueApplier::CValueApplier;
};

// An indent applier that reads the paragraph's indent in effect as the
// view shows it, resolved against its outline parent; reading leaves its
// working value as it was.
class CRelativeIndentApplier : public CIndentApplier {
 public:
  CRelativeIndentApplier() = default;
  CRelativeIndentApplier(const CIndentOverride& value, const CListCursor* view)
      : CIndentApplier(value), view_(view) {}
  explicit CRelativeIndentApplier(const CListCursor* view) : view_(view) {}

  void ReadAt(const CTextPosition& position) override { position.GetEffectiveIndent(view_, ResolvedSlot()); }

 private:
  const CListCursor* view_ = nullptr;
};

class CKinsokuApplier
    : public CValueParaApplier<CKinsokuOverride, CKinsoku, &CTextPosition::SetKinsoku, &CTextPosition::GetKinsoku> {
  using CValueApplier::CValueApplier;
};

// Holds its values in the transient form; what it reads of a paragraph is
// the paragraph's own bullet, in effect and as its own value.
class CBulletApplier : public CParaAttributeApplier {
 public:
  CBulletApplier() = default;
  explicit CBulletApplier(const CBulletOverride& value) : value_(value), working_(value) {}

  void ApplyAt(CTextPosition& position) override { position.SetBullet(working_); }
  void ApplyChangesAt(CTextPosition& position) override;
  void ReadAt(const CTextPosition& position) override;

  const CBulletOverride& Value() const { return value_; }
  const CBulletOverride& Working() const { return working_; }
  const CBullet& Resolved() const { return resolved_; }

 private:
  CBulletOverride value_;
  CBulletOverride working_;
  CBullet resolved_;
};

}  // namespace scx

#endif
