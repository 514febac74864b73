// The paragraph property readers and setters of a text position: each
// setter changes the paragraph's own value and announces the change with
// the kind's tag.
#include "format/ParaProperty.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextChange.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

template <typename Change>
uint16_t ChangeParagraph(CTextPosition& at, uint32_t tag, Change&& change) {
  CParagraph* paragraph = at.Paragraph();
  if (!paragraph) return 0;
  CParagraphPropertyChange notice(at, &at, tag);
  change(*paragraph);
  notice.Broadcast();
  return 1;
}

template <typename Read>
void ReadParagraph(const CTextPosition& at, Read&& read) {
  if (CParagraph* paragraph = at.Paragraph()) read(*paragraph);
}

}  // namespace

void CTextPosition::GetAlignment(CAlignment& plain, CAlignmentOverride& local) const {
  plain = CAlignment();
  local.Init();
  ReadParagraph(*this, [&](CParagraph& p) { p.GetAlignment(plain, local); });
}

void CTextPosition::GetIndent(CIndent& plain, CIndentOverride& local) const {
  plain.Init();
  local.Init();
  ReadParagraph(*this, [&](CParagraph& p) { p.GetIndent(plain, local); });
}

void CTextPosition::GetSpacing(CSpacing& plain, CSpacingOverride& local) const {
  plain.Init();
  local.Init();
  ReadParagraph(*this, [&](CParagraph& p) { p.GetSpacing(plain, local); });
}

void CTextPosition::GetBorder(CParaBorder& plain, CParaBorderOverride& local) const {
  plain.Init();
  local.Init();
  ReadParagraph(*this, [&](CParagraph& p) { p.GetBorder(plain, local); });
}

void CTextPosition::GetBreaks(CBreaks& plain, CBreaksOverride& local) const {
  plain = CBreaks();
  local.Init();
  ReadParagraph(*this, [&](CParagraph& p) { p.GetBreaks(plain, local); });
}

void CTextPosition::GetNumbering(CNumbering& plain, CNumberingOverride& local) const {
  plain = CNumbering();
  local.Init();
  ReadParagraph(*this, [&](CParagraph& p) { p.GetNumbering(plain, local); });
}

void CTextPosition::GetTabRack(CObjRef& plain, CTabRackOverride& local) const {
  plain.Release();
  local = CTabRackOverride();
  ReadParagraph(*this, [&](CParagraph& p) { p.GetTabRack(plain, local); });
}

void CTextPosition::GetKinsoku(CKinsoku& plain, CKinsokuOverride& local) const {
  plain.Init();
  local.Init();
  ReadParagraph(*this, [&](CParagraph& p) { p.GetKinsoku(plain, local); });
}

void CTextPosition::GetBullet(CBullet& plain, CBulletOverride& local) const {
  plain = CBullet();
  local = CBulletOverride();
  ReadParagraph(*this, [&](CParagraph& p) { p.GetBullet(plain, local); });
}

bool CTextPosition::HasLocalTabs() const {
  CParagraph* paragraph = Paragraph();
  return paragraph && paragraph->FindProperty(nullptr, CParaTabsProperty::kKind);
}

uint16_t CTextPosition::SetAlignment(const CAlignmentOverride& value) {
  return ChangeParagraph(*this, CParaAlignmentProperty::kKind, [&](CParagraph& p) { p.SetAlignment(value); });
}

uint16_t CTextPosition::SetIndent(const CIndentOverride& value) {
  return ChangeParagraph(*this, CParaIndentProperty::kKind, [&](CParagraph& p) { p.SetIndent(value); });
}

uint16_t CTextPosition::RemoveIndent() {
  return ChangeParagraph(*this, CParaIndentProperty::kKind, [](CParagraph& p) { p.RemoveIndent(); });
}

uint16_t CTextPosition::SetSpacing(const CSpacingOverride& value) {
  return ChangeParagraph(*this, CParaSpacingProperty::kKind, [&](CParagraph& p) { p.SetSpacing(value); });
}

namespace {

// A bordered paragraph draws its border against its neighbours': those
// with a border of their own hear of the change too, inside one edit
// bracket that records nothing.
void AnnounceBorderedNeighbours(CParagraph& paragraph, CStory* story) {
  CTextPosition last;
  bool opened = false;
  for (CParagraph* neighbour : {paragraph.PreviousParagraph(), paragraph.Next()}) {
    if (!neighbour) continue;
    CParaBorder border;
    CParaBorderOverride local;
    neighbour->GetBorder(border, local);
    if (!border.HasBorder()) continue;
    CTextPosition there;
    there.SetParagraph(neighbour->Handle());
    if (!opened && story) {
      story->BeginEdit(&there, false);
      opened = true;
    }
    CParagraphPropertyChange(there, &there, CParaBorderProperty::kKind).Broadcast();
    last = there;
    last.ToLastRecord();
  }
  if (opened) story->EndEdit(&last, false);
}

}  // namespace

uint16_t CTextPosition::SetBorder(const CParaBorderOverride& value) {
  if (!ChangeParagraph(*this, CParaBorderProperty::kKind, [&](CParagraph& p) { p.SetBorder(value); })) return 0;
  AnnounceBorderedNeighbours(*Paragraph(), Story());
  return 1;
}

uint16_t CTextPosition::SetBreaks(const CBreaksOverride& value) {
  return ChangeParagraph(*this, CParaBreaksProperty::kKind, [&](CParagraph& p) { p.SetBreaks(value); });
}

uint16_t CTextPosition::SetBullet(const CBulletOverride& value) {
  return ChangeParagraph(*this, CParaBulletProperty::kKind, [&](CParagraph& p) { p.SetBullet(value); });
}

uint16_t CTextPosition::RemoveBullet() {
  return ChangeParagraph(*this, CParaBulletProperty::kKind, [](CParagraph& p) { p.RemoveBullet(); });
}

uint16_t CTextPosition::SetNumbering(const CNumberingOverride& value) {
  return ChangeParagraph(*this, CParaNumberingProperty::kKind, [&](CParagraph& p) { p.SetNumbering(value); });
}

uint16_t CTextPosition::SetTabRack(const CTabRackOverride& value) {
  return ChangeParagraph(*this, CParaTabsProperty::kKind, [&](CParagraph& p) { p.SetTabRack(value); });
}

uint16_t CTextPosition::SetKinsoku(const CKinsokuOverride& value) {
  return ChangeParagraph(*this, CParaKinsokuProperty::kKind, [&](CParagraph& p) { p.SetKinsoku(value); });
}

}  // namespace scx
