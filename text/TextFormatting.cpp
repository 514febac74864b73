// A paragraph's style as a position changes and reads it.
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

}  // namespace scx
