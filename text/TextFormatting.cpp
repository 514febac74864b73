// A paragraph's style and bullet text as a position changes and reads them.
#include "format/BulletOverride.h"
#include "text/Paragraph.h"
#include "text/TextPosition.h"

namespace scx {

CObjectHandle* CTextPosition::ParagraphStyleRef() const {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return nullptr;
  if (!(flags_ & kNoDelivery)) paragraph->DeliverPendingContent();
  return paragraph->GetStyle();
}

void CTextPosition::SetParagraphStyle(CObjectHandle* style) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return;
  paragraph->DeliverPendingContent();
  if (paragraph->GetStyle() != style) paragraph->SetStyle(style);
  // Positions in the paragraph leave its bullet text.
  NotifyParagraphChanged();
}

bool CTextPosition::HasTextBullet(const CListCursor*) const {
  CBullet plain;
  CBulletOverride own;
  GetBullet(plain, own);
  return (plain.flags & CBullet::kFlag2) != 0;
}

// Turning a bullet into text and back comes with the paragraph's bullet
// text; until then nothing changes.
uint16_t CTextPosition::BulletToText(const CListCursor*) { return 0; }
uint16_t CTextPosition::TextToBullet(const CListCursor*) { return 0; }

}  // namespace scx
