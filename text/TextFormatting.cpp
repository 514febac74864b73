// A paragraph's style and bullet text as a position changes and reads them:
// a new style adjusts the paragraph's own numbering and bullet, and a
// bullet turns into ordinary text before a separator and back.
#include <vector>

#include "core/object/TreeObject.h"
#include "document/foundry/Foundry.h"
#include "format/overrides/BulletOverride.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/overrides/NumberingOverride.h"
#include "format/styles/ParagraphStyle.h"
#include "format/SilverBullet.h"
#include "format/overrides/TextAttributeOverride.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextChange.h"
#include "text/TextElementKind.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

// A story made for one conversion leaves its foundry again.
void Discard(const CObjRef& story) {
  CStory* made = CStory::FromHandle(story.Handle());
  if (!made) return;
  made->DetachParagraphs();
  if (made->Parent()) CTreeObject::RemoveFromParent(made, LinkNotice::kNotify);
}

// The paragraph's first separator, or a detached position.
CTextPosition FindSeparator(const CTextPosition& in) {
  CTextPosition at;
  at.SetParagraph(in.ParagraphHandle());
  do {
    if (at.Kind()->Code() == CTextElementKind::kSeparator) return at;
  } while (at.NextRecord());
  return CTextPosition();
}

// Deletes from the paragraph's start to after its first separator.
uint16_t DeleteUpToSeparator(const CTextPosition& in) {
  CTextPosition separator = FindSeparator(in);
  if (separator.IsEmpty()) return 0;
  CTextRange range;
  range.start.SetParagraph(in.ParagraphHandle());
  range.end = separator;
  range.end.ToRecordEnd();
  return range.Delete(nullptr);
}

// The records of a paragraph (up to its end) go in front of the position's
// paragraph in one step, so that a failure leaves the text as it was.
uint16_t InsertRecordsAtStart(const CTextPosition& in, CParagraph& source) {
  CTextPosition record;
  record.SetFlags(CTextPosition::kNoDelivery);
  record.SetParagraphObject(&source);
  uint32_t size = 0;
  do {
    if (record.AtParagraphEnd()) break;
    size += record.RecordSize();
  } while (record.NextRecord());
  if (size == 0) return 1;
  if (!in.HasRoomFor(size)) return 0;
  CParagraph* paragraph = in.Paragraph();
  const std::vector<uint8_t> bytes = source.CopyText();
  if (!paragraph->InsertBytes(0, size, false, bytes.data())) return 0;
  CTextPosition first;
  first.SetParagraph(in.ParagraphHandle());
  CRecordOpenedChange(first, &first, static_cast<uint16_t>(size), bytes[0], 0).Broadcast();
  // The inserted elements hold counts of their own on what they name.
  CTextPosition at(first);
  do at.Kind()->OnCopy(at);
  while (at.NextRecord() && at.RecordOffset() < size);
  paragraph->MarkChanged();
  return 1;
}

bool FirstRecordIsEndOrSeparator(CStory& story) {
  CTextPosition at;
  at.SetToStoryStart(story, nullptr);
  const uint8_t code = at.Kind()->Code();
  return code == CTextElementKind::kParagraphEnd || code == CTextElementKind::kSeparator;
}

}  // namespace

CObjectHandle* CTextPosition::ParagraphStyleRef() const {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return nullptr;
  if (!(flags_ & kNoDelivery)) paragraph->DeliverPendingContent();
  return paragraph->GetStyle();
}

void CTextPosition::SetParagraphStyle(CObjectHandle* style, bool resolve) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return;
  paragraph->DeliverPendingContent();
  if (paragraph->GetStyle() != style) {
    CNumbering before;
    GetEffectiveNumbering(nullptr, before);
    auto* styled = dynamic_cast<CParagraphStyle*>(CTextStyle::Of(style));
    CNumbering after;
    if (styled) styled->GetNumbering(after, true);
    paragraph->SetStyle(style);
    CBullet bullet;
    if (styled) styled->GetBullet(bullet, true);
    const uint16_t differ = static_cast<uint16_t>(before.flags ^ after.flags);
    if ((differ & CNumbering::kFirstNumbering) || bullet.scheme) {
      RemoveBullet();
      RemoveIndent();
    }
    CNumberingOverride numbering;
    numbering.level = 1;
    numbering.schemeLevel = 1;
    numbering.mask.SetBits(CNumberingOverride::kSchemeLevel, COverrideMask::kInherit);
    if (differ & CNumbering::kAutomaticLevel)
      numbering.mask.SetBits(CNumberingOverride::kLevel | CNumberingOverride::kAutomaticLevel,
                             COverrideMask::kInherit);
    SetNumbering(numbering);
  }
  if (resolve) paragraph->Relevel(true);
  // Positions in the paragraph leave its bullet text.
  NotifyParagraphChanged();
}

bool CTextPosition::HasTextBullet(const CListCursor* view) const {
  CBullet bullet;
  GetEffectiveBullet(view, bullet);
  return (bullet.flags & CBullet::kFlag2) != 0;
}

uint16_t CTextPosition::BulletToText(const CListCursor* view) {
  CStory* story = Story();
  CFoundry* foundry = GetFoundry();
  if (!story || !foundry) return 0;
  CBullet bullet;
  GetEffectiveBullet(view, bullet);
  if (bullet.flags & (CBullet::kFlag2 | CBullet::kFlag3)) return 0;
  CSilverBullet* scheme = CSilverBullet::Of(bullet.scheme);
  CStory* text = scheme ? CStory::FromHandle(scheme->Story()) : nullptr;
  // The copy first: a failure then has changed nothing.
  CObjRef copy;
  if (text) {
    CTextRange whole;
    text->GetWholeRange(whole.start, whole.end);
    copy = whole.CopyToNewStory(nullptr, *foundry, false, false, 0, false);
    if (copy.IsEmpty()) return 0;
  }
  SetParagraph(ParagraphHandle());
  CCharAttributeSet reset;
  if (!InsertSeparator(reset)) {
    Discard(copy);
    return 0;
  }
  SetParagraph(ParagraphHandle());
  uint16_t answer = 1;
  if (CStory* pasted = CStory::FromHandle(copy.Handle())) {
    story->BeginEdit(this, false);
    // Text of one paragraph, as bullets have, goes in whole; more
    // paragraphs are pasted.
    CParagraph* only = pasted->FirstParagraph();
    if (only && !only->Next())
      answer = InsertRecordsAtStart(*this, *only);
    else
      answer = InsertStory(reset, *pasted, false, true);
    story->EndEdit(this, false);
    Discard(copy);
  }
  CBulletOverride value;
  if (answer) {
    value.SetBullet(nullptr, false);
    value.mask.SetBits(CBulletOverride::kScheme | CBulletOverride::kFlag2, COverrideMask::kOn);
    answer = SetBullet(value);
  }
  if (!answer) {
    // The bullet stays a bullet: what was put before it goes again.
    DeleteUpToSeparator(*this);
    SetParagraph(ParagraphHandle());
    return 0;
  }
  ToLastRecord();
  return 1;
}

uint16_t CTextPosition::TextToBullet(const CListCursor* view) {
  CStory* story = Story();
  CFoundry* foundry = GetFoundry();
  if (!story || !foundry || !HasTextBullet(view)) return 0;
  CTextPosition separator = FindSeparator(*this);
  if (separator.IsEmpty()) return 0;
  CTextRange text;
  text.start.SetParagraph(ParagraphHandle());
  text.end = separator;
  CObjRef copy = text.CopyToNewStory(nullptr, *foundry, false, false, 0, false);
  CStory* made = CStory::FromHandle(copy.Handle());
  if (made) {
    CTextPosition last;
    last.SetParagraph(made->LastParagraph()->Handle());
    CCharAttributeSet reset;
    CTextAttributeOverride inherit;
    inherit.InheritFlags5to9();
    bool done = last.EnsureParagraphEnd(reset) != 0;
    CTextPosition at;
    at.SetToStoryStart(*made, nullptr);
    for (size_t guard = 0; done && guard < 0xFFFFFF; ++guard) {
      if (!at.MergeTextAttributes(inherit)) done = false;
      if (!at.NextRecord(nullptr)) break;
    }
    // Without the copy the text must stay where it is.
    if (!done) {
      Discard(copy);
      return 0;
    }
  } else {
    CTextPosition first;
    first.SetParagraph(ParagraphHandle());
    if (!first.Equals(separator)) return 0;
  }

  CBulletOverride value;
  const bool plain = !made || FirstRecordIsEndOrSeparator(*made);
  if (!plain) {
    CBullet bullet;
    GetEffectiveBullet(view, bullet);
    if (!bullet.scheme) {
      value.SetBulletCopy(*foundry, copy);
    } else {
      value.SetFromBullet(bullet);
      value.SetBulletWithStory(*foundry, bullet.scheme, copy);
    }
    if (!value.Scheme()) {
      Discard(copy);
      return 0;
    }
    value.mask.SetBits(CBulletOverride::kFlag2, COverrideMask::kInherit);
  }
  story->BeginEdit(this, false);
  const uint16_t deleted = DeleteUpToSeparator(*this);
  story->EndEdit(this, false);
  if (!deleted) return 0;
  SetParagraph(ParagraphHandle());
  if (plain) {
    RemoveBullet();
    return 1;
  }
  SetBullet(value);
  SetParagraph(ParagraphHandle());
  return 1;
}

}  // namespace scx
