// The paragraph property readers and setters of a text position: each
// setter changes the paragraph's own value and announces the change with
// the kind's tag. Also the values in effect and the named properties.
#include <vector>

#include "core/object/ObjectOwner.h"
#include "document/divisions/Document.h"
#include "format/styles/ParaProperty.h"
#include "format/styles/ParagraphStyle.h"
#include "layout/notes/FootnoteOptions.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextChange.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// The notice is built before the change runs and broadcast after it, so whoever hears of it finds
// the new value in place; keep that order in new setters. Without a paragraph nothing is changed
// or announced and the answer is 0. The old value isn't compared with the new, so setting the same
// value again is still announced and still answers 1.
template <typename Change>
uint16_t ChangeParagraph(CTextPosition& at, uint32_t tag, Change&& change) {
  CParagraph* paragraph = at.Paragraph();
  if (!paragraph) return 0;
  CParagraphPropertyChange notice(at, &at, tag);
  change(*paragraph);
  notice.Broadcast();
  return 1;
}

// Without a paragraph the callback doesn't run at all. That is why the getters below reset both
// outputs first: a position that stands nowhere then gives the initial values instead of whatever
// the caller's variables held before.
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

// The plain value is an object reference here, so the caller's old one is released before the read
// and stays released when there is no paragraph.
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

// Announced under the same tag as SetIndent, so whoever follows indents hears of both. The notice
// also goes out when the paragraph had no indent of its own to remove.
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
  // Holds the last record of the neighbour told last, where the edit bracket is closed. The next
  // paragraph is visited after the previous one, so with both bordered the bracket runs from the
  // previous paragraph to the end of the next.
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
    // The bracket opens at the first bordered neighbour, so none is opened when neither has a
    // border. Without a story the notices still go out, unbracketed; opened is then never set,
    // which is why EndEdit below needs no null test of its own.
    if (!opened && story) {
      story->BeginEdit(&there, false);
      opened = true;
    }
    // Nothing in the neighbour changes: the notice is made and broadcast in one statement, only to
    // have the neighbour treated as if its border had changed.
    CParagraphPropertyChange(there, &there, CParaBorderProperty::kKind).Broadcast();
    last = there;
    last.ToLastRecord();
  }
  if (opened) story->EndEdit(&last, false);
}

}  // namespace

// The early return also guards the dereference of Paragraph() below. The neighbours are told
// whatever the new value is, since taking a border away affects how theirs are drawn just as
// adding one does.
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

uint16_t CTextPosition::RemoveNumbering(bool relevel) {
  return ChangeParagraph(*this, CParaNumberingProperty::kKind, [&](CParagraph& p) { p.RemoveNumbering(relevel); });
}

uint16_t CTextPosition::SetTabRack(const CTabRackOverride& value) {
  return ChangeParagraph(*this, CParaTabsProperty::kKind, [&](CParagraph& p) { p.SetTabRack(value); });
}

uint16_t CTextPosition::SetKinsoku(const CKinsokuOverride& value) {
  return ChangeParagraph(*this, CParaKinsokuProperty::kKind, [&](CParagraph& p) { p.SetKinsoku(value); });
}

namespace {

// The style's indent with the paragraph's own merged in.
CIndentOverride IndentOverrideOf(CParagraph& paragraph) {
  CIndentOverride value;
  // A style handle whose object is missing or isn't a paragraph style adds nothing, and value
  // keeps its initial state. The style has to fill value before the paragraph's own indent is
  // merged in.
  if (CObjectHandle* handle = paragraph.GetStyle()) {
    if (auto* style = dynamic_cast<CParagraphStyle*>(handle->GetObject())) style->GetIndentOverride(value, true);
  }
  CIndentOverride local;
  if (paragraph.GetLocalIndent(local)) local.MergeInto(value);
  return value;
}

}  // namespace

// A relative indent is resolved against its outline parent's, which may be
// relative in turn: the chain is resolved from its top down, so that a deep
// outline needs no deep recursion.
void CTextPosition::GetEffectiveIndent(const CListCursor*, CIndent& plain) const {
  plain.Init();
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return;
  std::vector<std::pair<CParagraph*, CIndentOverride>> chain;
  CParagraph* parent = nullptr;
  // Climbs while the merged indent carries kFlagC, the mark of a relative one, and stops at the
  // first paragraph without it or without an outline parent. The paragraph itself is chain[0] and
  // the topmost ancestor is the last entry.
  for (CParagraph* at = paragraph; at; at = parent) {
    chain.emplace_back(at, IndentOverrideOf(*at));
    parent = (chain.back().second.mask.values & CIndentOverride::kFlagC) ? at->OutlineParent() : nullptr;
  }
  // The top entry is read as it is, even when it is flagged relative, as it has no parent to be
  // resolved against.
  chain.back().second.GetValues(plain);
  // The test decrements i before the body runs, so the top entry is skipped. With three entries i
  // starts at 2 and the body handles 1, then 0; with one entry it never runs. Each round resolves
  // a paragraph against its parent's finished indent in plain, so the last round leaves the asked
  // paragraph's own.
  for (size_t i = chain.size() - 1; i-- > 0;) {
    CIndent resolved;
    chain[i].second.ResolveAgainst(resolved, plain);
    plain = resolved;
  }
}

// The value in effect is the plain one that GetBorder reads; the override it fills as well is
// dropped, and the view plays no part.
void CTextPosition::GetEffectiveBorder(const CListCursor*, CParaBorder& plain) const {
  CParaBorderOverride local;
  GetBorder(plain, local);
}

// The bullet is reset first, so each early return below means no bullet. The story's flags are
// tested before the paragraph is asked; a position without a story has flags 0 and passes them
// all.
void CTextPosition::GetEffectiveBullet(const CListCursor*, CBullet& bullet) const {
  bullet = CBullet();
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return;
  CStory* story = Story();
  const uint16_t flags = story ? story->ContentFlags() : 0;
  const bool first = !paragraph->PreviousParagraph();
  // In a story kept to one paragraph style only the first paragraph can show a bullet.
  if ((flags & CStory::kOneParagraphStyle) && !first) return;
  if (flags & CStory::kNoBullets) return;
  // Here the bullet needs both the first paragraph and bit 1 of the footnote options, which are
  // read from the root document and not from the one the text belongs to. A missing link on the
  // way to them, such as no document or no options object, means no bullet.
  if (flags & CStory::kFootnoteBullets) {
    CDocument* document = GetDocumentOfFoundry();
    CDocument* root = document ? document->GetRootDocument() : nullptr;
    CObjectHandle* handle = root ? root->GetFootnoteOptionsRef().Handle() : nullptr;
    auto* options = handle ? dynamic_cast<CFootnoteOptions*>(handle->GetObject()) : nullptr;
    if (!first || !options || !(options->GetFlags() & 1)) return;
  }
  CBulletOverride local;
  paragraph->GetBullet(bullet, local);
}

// Goes from the paragraph's handle to its owner and on to that owner's document, without asking
// the story. Null when a step on the way is missing.
CDocument* CTextPosition::GetDocumentOfFoundry() const {
  CParagraph* paragraph = Paragraph();
  CObjectHandle* handle = paragraph ? paragraph->Handle() : nullptr;
  CObjectOwner* owner = handle ? handle->Owner() : nullptr;
  return owner ? CDocument::FromRef(owner->GetDocumentRef()) : nullptr;
}

void CTextPosition::GetEffectiveNumbering(const CListCursor*, CNumbering& plain) const {
  plain = CNumbering();
  ReadParagraph(*this, [&](CParagraph& p) { p.GetEffectiveNumbering(plain); });
}

// 0 is also the answer without a paragraph, so test Paragraph() first where that matters.
uint16_t CTextPosition::GetOutlineLevel() const {
  CParagraph* paragraph = Paragraph();
  return paragraph ? paragraph->GetOutlineLevel() : 0;
}

bool CTextPosition::IsAutoLevel() const {
  CNumbering numbering;
  GetEffectiveNumbering(nullptr, numbering);
  // The paragraph is tested as well because without one the numbering is a default CNumbering,
  // whose flags must not decide the answer.
  return Paragraph() && (numbering.flags & CNumbering::kAutomaticLevel);
}

// Without a paragraph this is the scheme level of a default CNumbering.
uint16_t CTextPosition::GetSchemeLevel() const {
  CNumbering numbering;
  GetEffectiveNumbering(nullptr, numbering);
  return numbering.schemeLevel;
}

bool CTextPosition::Admits(const CListCursor* view) const {
  CParagraph* paragraph = Paragraph();
  return paragraph && paragraph->Admits(view);
}

// Two positions in the same paragraph leave it untouched, so a paragraph is never copied onto
// itself. Unlike the setters above, this sends no change notice of its own.
void CTextPosition::CopyPropertiesFrom(const CTextPosition& other) {
  CParagraph* paragraph = Paragraph();
  CParagraph* source = other.Paragraph();
  if (paragraph && source && paragraph != source) paragraph->CopyPropertiesFrom(*source);
}

// Only the paragraph right after this one counts. Levels 1, 2 give true; levels 1, 1, 2 give false
// for the first, although a deeper one follows later.
bool CTextPosition::HasSubordinate() const {
  CParagraph* paragraph = Paragraph();
  CParagraph* next = paragraph ? paragraph->Next() : nullptr;
  return next && next->GetOutlineLevel() > paragraph->GetOutlineLevel();
}

// 0 stands both for no paragraph and for a paragraph that refused the property. No change notice
// is sent from here.
uint16_t CTextPosition::SetNamedProperty(const char* name, const char* value) {
  CParagraph* paragraph = Paragraph();
  return paragraph && paragraph->SetNamedProperty(name, value) ? 1 : 0;
}

const char* CTextPosition::GetNamedProperty(const char* name) const {
  CParagraph* paragraph = Paragraph();
  return paragraph ? paragraph->GetNamedProperty(name) : nullptr;
}

uint16_t CTextPosition::RemoveNamedProperty(const char* name) {
  CParagraph* paragraph = Paragraph();
  return paragraph && paragraph->RemoveNamedProperty(name) ? 1 : 0;
}

const char* CTextPosition::NextNamedProperty(const char* name) const {
  CParagraph* paragraph = Paragraph();
  return paragraph ? paragraph->NextNamedProperty(name) : nullptr;
}

bool CTextPosition::HasNamedProperty(const char* name) const {
  CParagraph* paragraph = Paragraph();
  return paragraph && paragraph->HasNamedProperty(name);
}

// Asks for the first entry again after each removal, so no pointer to a removed entry is used to
// move on. The loop ends only because RemoveProperty takes the entry off the list.
void CTextPosition::ClearParagraphProperties() {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return;
  while (CParaProperty* entry = paragraph->FirstProperty()) paragraph->RemoveProperty(entry);
}

}  // namespace scx
