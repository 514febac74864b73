#include "text/StoryCursor.h"

#include "core/object/ObjectHandle.h"
#include "core/strings/CodePage.h"
#include "format/TextLanguageOverride.h"
#include "layout/BaseLayout.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextElementKind.h"

namespace scx {

CStoryCursor::CStoryCursor(CStory& story, const CListCursor* view) : story_(&story), view_(view) {
  position_.SetToStoryStart(story, view);
  position_.Track(false);
}

CStoryCursor::~CStoryCursor() { position_.Untrack(); }

void CStoryCursor::ClearMotionState() {
  goal = 0;
  motion[0] = motion[1] = motion[2] = 0;
  pendingColumn = 0;
}

uint16_t CStoryCursor::MoveByChars(uint16_t count, bool characterKindsOnly, bool cursorStopsOnly) {
  uint32_t mask =
      (characterKindsOnly ? CTextElementKind::kCharacter : 0) | (cursorStopsOnly ? CTextElementKind::kCursorStop : 0);
  uint16_t answer = 1;
  // An anchored layout element does not let a cursor-stop move into it.
  uint32_t kindFlags = position_.KindFlags();
  bool anchoredLayout = (kindFlags & CTextElementKind::kLayoutObject) &&
                        (kindFlags & CTextElementKind::kAnchorsObject) &&
                        !(kindFlags & (CTextElementKind::kWordPart | CTextElementKind::kAnchorKind3));
  bool held = cursorStopsOnly && motion[1] > 0 && anchoredLayout && position_.AtRecordStart();
  if (!held) answer = position_.MoveByChars(view_, count, mask);
  ClearMotionState();
  return answer;
}

uint16_t CStoryCursor::InsertConvertedText(const CCharAttributeSet& attributes, const CCodePage& codePage,
                                           const char* bytes, uint16_t count, const uint16_t* wide) {
  story_->BeginEdit(&position_, true);
  codePage.InsertTextRuns(attributes, bytes, wide, count, DefaultCharCheckIf(wide != nullptr), position_);
  story_->EndEdit(&position_, true);
  ClearMotionState();
  return 1;
}

uint16_t CStoryCursor::Promote(bool shiftFollowing, bool withIndent) {
  const uint16_t changed = position_.Promote(shiftFollowing, withIndent);
  if (changed) TouchParagraph();
  return changed;
}

uint16_t CStoryCursor::Demote(bool shiftFollowing, bool withIndent) {
  const uint16_t changed = position_.Demote(shiftFollowing, withIndent);
  if (changed) TouchParagraph();
  return changed;
}

void CStoryCursor::TouchParagraph() {
  if (!position_.Paragraph()) return;
  CTextPosition first(position_);
  first.ToFirstRecord();
  CTextPosition last(position_);
  last.ToLastRecord();
  story_->BeginEdit(&first, true);
  story_->EndEdit(&last, true);
}

void CStoryCursor::RenumberToEnd() {
  for (CParagraph* at = position_.Paragraph(); at; at = at->Next()) at->Relevel(true);
}

uint16_t CStoryCursor::GetLanguage() const {
  CTextLanguage plain;
  CTextLanguageOverride own;
  position_.GetLanguagePair(plain, own);
  return plain.language;
}

namespace {

// Whether a record of the position's paragraph passes the test.
template <class Test>
bool AnyRecordOfParagraph(const CTextPosition& at, Test test) {
  if (at.IsEmpty()) return false;
  CTextPosition record(at);
  record.SetFlags(CTextPosition::kNoDelivery);
  record.ToFirstRecord();
  do {
    if (test(record)) return true;
  } while (record.NextRecordInParagraph());
  return false;
}

}  // namespace

bool CStoryCursor::ParagraphHasCodePageText() const {
  return AnyRecordOfParagraph(position_, [](const CTextPosition& record) {
    return (record.KindFlags() & CTextElementKind::kCodePageText) != 0;
  });
}

bool CStoryCursor::ParagraphHasFloatingFrame() const {
  return AnyRecordOfParagraph(position_, [](const CTextPosition& record) {
    if (record.Kind()->Code() != CTextElementKind::kAnchoredFrame) return false;
    CObjectHandle* layout = record.ElementLayout();
    auto* frame = layout ? dynamic_cast<CBaseLayout*>(layout->GetObject()) : nullptr;
    return frame && frame->IsDropCap();
  });
}

}  // namespace scx
