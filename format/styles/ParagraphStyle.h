// A named paragraph style ('PSty'): a text style that also carries the
// paragraph formatting: alignment, spacing, indent, paragraph border,
// breaks, numbering and tab rack as shared pieces of the document's pool,
// bullet and kinsoku inline.
#ifndef SCX_FORMAT_PARAGRAPHSTYLE_H
#define SCX_FORMAT_PARAGRAPHSTYLE_H

#include <cstdint>
#include <string>

#include "format/overrides/AlignmentOverride.h"
#include "format/overrides/BreaksOverride.h"
#include "format/overrides/BulletOverride.h"
#include "format/overrides/IndentOverride.h"
#include "format/overrides/KinsokuOverride.h"
#include "format/overrides/NumberingOverride.h"
#include "format/overrides/ParaBorderOverride.h"
#include "format/overrides/SpacingOverride.h"
#include "format/overrides/TabRackOverride.h"
#include "format/styles/TextStyle.h"

namespace scx {

struct CReadContext;

class CParagraphStyle : public CTextStyle {
 public:
  static constexpr uint16_t kClassId = 23;
  static constexpr uint32_t kTag = RecordTag("PSty");
  static constexpr uint32_t kExtraParentCounts = 14;

  CParagraphStyle();
  CParagraphStyle(CObjectStream& stream, CObjectHandle& handle);
  CParagraphStyle(VersionCopyTag tag, CParagraphStyle& original);
  ~CParagraphStyle() override;
  // A counted reference to a new style.
  static CObjRef Create();
  static CPersistentObject* CreateFromStream(CReadContext& context);
  // Makes the foundry the owner of the style's handle.
  void Register(CObjectOwner* foundry);

  uint16_t GetClassId() const override { return kClassId; }
  // The text-style part, the seven paragraph values (pieces; inline in
  // format 10 and older), kinsoku, bullet; format 10 and older repeat the
  // based-on reference; u16 0.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;
  bool IsCharacterStyle() const override { return false; }
  uint32_t ExtraParentCounts() const override { return kExtraParentCounts; }
  CObjRef NewOfKindIn(CFoundry& foundry) const override;
  // Every style of the foundry whose chain holds this one flattens itself.
  void FlattenDependents() override;

  // The values in effect. With inherit the whole chain resolves, the root
  // first, each style's set fields laid over; otherwise the own value
  // whatever its masks, or the defaults when the style sets nothing.
  void GetAlignment(CAlignment& out, bool inherit) const;
  void GetSpacing(CSpacing& out, bool inherit) const;
  void GetIndent(CIndent& out, bool inherit) const;
  void GetParaBorder(CParaBorder& out, bool inherit) const;
  void GetBreaks(CBreaks& out, bool inherit) const;
  void GetNumbering(CNumbering& out, bool inherit) const;
  void GetTabRack(CObjRef& out, bool inherit) const;
  void GetKinsoku(CKinsoku& out, bool inherit) const;
  void GetBullet(CBullet& out, bool inherit) const;

  // The overrides of the chain merged, the root first (with inherit), over
  // a cleared value.
  void GetAlignmentOverride(CAlignmentOverride& out, bool inherit) const;
  void GetSpacingOverride(CSpacingOverride& out, bool inherit) const;
  void GetIndentOverride(CIndentOverride& out, bool inherit) const;
  void GetParaBorderOverride(CParaBorderOverride& out, bool inherit) const;
  void GetBreaksOverride(CBreaksOverride& out, bool inherit) const;
  void GetNumberingOverride(CNumberingOverride& out, bool inherit) const;
  void GetTabRackOverride(CTabRackOverride& out, bool inherit) const;
  // The style's own settings (cleared values when it sets nothing).
  const CAlignmentOverride& GetAlignmentOverride() const;
  const CIndentOverride& GetIndentOverride() const;
  const CSpacingOverride& GetSpacingOverride() const;
  const CKinsokuOverride& GetKinsoku() const { return kinsoku_; }

  // Each setter marks the style changed and holds the pool's piece of the
  // value; a value that sets nothing clears the attribute.
  void SetAlignment(const CAlignmentOverride& value);
  void SetSpacing(const CSpacingOverride& value);
  void SetIndent(const CIndentOverride& value);
  void SetParaBorder(const CParaBorderOverride& value);
  void SetBreaks(const CBreaksOverride& value);
  void SetNumbering(const CNumberingOverride& value);
  void SetTabRack(const CTabRackOverride& value);
  void SetKinsoku(const CKinsokuOverride& value);
  CObjectHandle* AlignmentPiece() const { return alignment_.Get(); }
  CObjectHandle* BreaksPiece() const { return breaks_.Get(); }
  CObjectHandle* TabRackPiece() const { return tabRack_.Get(); }

  // The bullet (its scheme's text is the numbering template); setters run
  // the before-modify hook and keep the schemes' use counts.
  const CBulletOverride& GetBulletOverride() const { return bullet_; }
  void SetBullet(const CBulletOverride& value);
  void SetBulletCopy(CFoundry& foundry, const CObjRef& story);
  void ClearBullet();
  // The name of the outline sequence one of whose items names this style;
  // false (the name unchanged) when none does.
  bool GetOutlineSequenceName(std::string& name) const;

 protected:
  void CopyDefinition(const CTextStyle& source, CObjectHandle* parent) override;

 private:
  // The chain as paragraph styles (a chain holds one kind only).
  std::vector<const CParagraphStyle*> Chain(bool inherit) const;
  template <class P, class Plain, class Defaults, class LayOver>
  void Resolve(CPinnedObjRef CParagraphStyle::*held, bool inherit, Plain& out, Defaults defaults,
               LayOver layOver) const;
  template <class P>
  void MergeChain(CPinnedObjRef CParagraphStyle::*held, bool inherit, typename P::Value& out) const;
  template <class P>
  void SetValue(CPinnedObjRef& held, const typename P::Value& value);
  // Gives the held rack piece back to the pool and lets it go.
  void ReleaseTabRack();
  void CopyBulletFrom(const CBulletOverride& source);

  CPinnedObjRef alignment_;
  CPinnedObjRef spacing_;
  CPinnedObjRef indent_;
  CPinnedObjRef paraBorder_;
  CPinnedObjRef breaks_;
  CBulletOverride bullet_;
  CPinnedObjRef numbering_;
  CPinnedObjRef tabRack_;
  CKinsokuOverride kinsoku_;
};

}  // namespace scx

#endif
