// A named paragraph style ('PSty'): a text style that also carries the
// paragraph formatting. For now it keeps the alignment, indent and spacing
// settings the default styles need in itself; the other paragraph values,
// held as shared pieces of the document's pool, come with the pool.
#ifndef SCX_FORMAT_PARAGRAPHSTYLE_H
#define SCX_FORMAT_PARAGRAPHSTYLE_H

#include <cstdint>
#include <string>

#include "format/AlignmentOverride.h"
#include "format/BulletOverride.h"
#include "format/IndentOverride.h"
#include "format/KinsokuOverride.h"
#include "format/SpacingOverride.h"
#include "format/TextStyle.h"

namespace scx {

struct CReadContext;

class CParagraphStyle : public CTextStyle {
 public:
  static constexpr uint16_t kClassId = 23;
  static constexpr uint32_t kTag = RecordTag("PSty");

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
  // The text-style part, the seven paragraph values (pieces), kinsoku,
  // bullet; format 10 and older repeat the based-on reference; u16 0.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;
  bool IsCharacterStyle() const override { return false; }
  CObjRef NewOfKindIn(CFoundry& foundry) const override;
  void CopyFrom(const CTextStyle& source) override;

  // Each setter marks the style changed; the value is kept as given.
  const CAlignmentOverride& GetAlignmentOverride() const { return alignment_; }
  void SetAlignment(const CAlignmentOverride& value);
  const CIndentOverride& GetIndentOverride() const { return indent_; }
  void SetIndent(const CIndentOverride& value);
  const CSpacingOverride& GetSpacingOverride() const { return spacing_; }
  void SetSpacing(const CSpacingOverride& value);
  const CKinsokuOverride& GetKinsoku() const { return kinsoku_; }
  // The kinsoku in effect: with inherit the based-on chain's, the own set
  // fields laid over; otherwise the own value whatever its masks.
  void GetKinsoku(CKinsoku& out, bool inherit) const;
  void SetKinsoku(const CKinsokuOverride& value);
  // The bullet (its scheme's text is the numbering template); setters run
  // the before-modify hook and mark the style changed.
  const CBulletOverride& GetBulletOverride() const { return bullet_; }
  void SetBulletCopy(CFoundry& foundry, const CObjRef& story);
  void ClearBullet();
  // The name of the outline sequence one of whose items names this style;
  // false (the name unchanged) when none does.
  bool GetOutlineSequenceName(std::string& name) const;

 private:
  void CopyBulletFrom(const CBulletOverride& source);

  CAlignmentOverride alignment_;
  CIndentOverride indent_;
  CSpacingOverride spacing_;
  CKinsokuOverride kinsoku_;
  CBulletOverride bullet_;
};

}  // namespace scx

#endif
