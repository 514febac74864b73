/*
 * Carries out the moves and edits of one cursor in a story, around a tracked position that later
 * edits carry along. Text insertion and revision handling run inside the story's edit bracket with
 * recording kept, while promoting and demoting change the paragraph first and then report it
 * through an empty bracket. The questions about a paragraph walk a copy of the position, so the
 * cursor stays where it is.
 */
#include "text/StoryCursor.h"

#include "core/object/ObjectHandle.h"
#include "core/strings/CodePage.h"
#include "format/appliers/CharAttributeAppliers.h"
#include "format/overrides/TextAttributeOverride.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/StyledLayout.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextElementKind.h"
#include "text/TextRange.h"

namespace scx {
namespace {

// The text attribute a story-wide clear turns off.
constexpr uint16_t kClearedTextAttribute = 0x8;

}  // namespace

// Tracking starts once the position stands in the story; the destructor has to end it before the
// position goes.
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

namespace {

// Anchor kinds whose layouts flow with the text, so that a cursor-stop
// move passes them like characters.
bool FlowsWithText(uint16_t anchorKind) { return anchorKind == 2 || anchorKind == 3 || anchorKind == 6; }

// An element of a layout anchored in the text that stands apart from it:
// a cursor-stop move does not enter it, unless it shows a picture.
bool IsStandingFrame(const CTextPosition& at) {
  const uint32_t both = CTextElementKind::kLayoutObject | CTextElementKind::kAnchorsObject;
  if ((at.KindFlags() & both) != both) return false;
  CObjectHandle* handle = at.ElementLayout();
  auto* layout = handle ? dynamic_cast<CBaseLayout*>(handle->GetObject()) : nullptr;
  if (layout && FlowsWithText(layout->AnchorKind())) return false;
  auto* styled = dynamic_cast<CStyledLayout*>(layout);
  const CContent* content = styled ? CContent::Of(styled->GetContent()) : nullptr;
  // An element whose layout or content cannot be reached leaves content null and so counts as
  // standing apart.
  return !(content && content->IsPicture());
}

}  // namespace

uint16_t CStoryCursor::MoveByChars(uint16_t count, bool characterKindsOnly, bool cursorStopsOnly) {
  uint32_t mask =
      (characterKindsOnly ? CTextElementKind::kCharacter : 0) | (cursorStopsOnly ? CTextElementKind::kCursorStop : 0);
  uint16_t answer = 1;
  // On a standing frame with motion[1] above 0, a cursor-stop move answers 1 without moving. The
  // motion state is cleared all the same, so the next such call does move.
  bool held = cursorStopsOnly && motion[1] > 0 && position_.AtRecordStart() && IsStandingFrame(position_);
  if (!held) answer = position_.MoveByChars(view_, count, mask);
  ClearMotionState();
  return answer;
}

uint16_t CStoryCursor::InsertConvertedText(const CCharAttributeSet& attributes, const CCodePage& codePage,
                                           const char* bytes, uint16_t count, const uint16_t* wide) {
  // The bracket opens with the place before the insertion and closes with wherever the insertion
  // leaves the same position.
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

// Opens and closes a bracket from the paragraph's first record to its last with nothing in
// between. The change is already made; EndEdit is what makes it known.
void CStoryCursor::TouchParagraph() {
  if (!position_.Paragraph()) return;
  CTextPosition first(position_);
  first.ToFirstRecord();
  CTextPosition last(position_);
  last.ToLastRecord();
  story_->BeginEdit(&first, true);
  story_->EndEdit(&last, true);
}

void CStoryCursor::Renumber() {
  if (CParagraph* at = position_.Paragraph()) at->Relevel(true);
}

void CStoryCursor::RenumberToEnd() {
  for (CParagraph* at = position_.Paragraph(); at; at = at->Next()) at->Relevel(true);
}

// Steps through the records and opens the bracket at the first one with a revision mark, so text
// without marks is not reported as changed. An unmarked record ends a run; a marked one of an
// editor the review does not handle is left as it is and does not end it. The run count is 0 on
// every early return.
void CStoryCursor::ApplyRevisions(bool accept, const char* editorName, uint32_t& runs) {
  runs = 0;
  if (position_.IsEmpty()) return;
  CRevisionReview review(position_, editorName);
  if (review.HandlesNone()) return;
  CTextPosition at(position_);
  at.ToFirstRecord();
  // The end of the last revised record; tracked, since later deletions
  // move it.
  CTextPosition changeEnd;
  bool bracketed = false;
  for (;;) {
    const uint16_t mark = at.GetRevision();
    if (mark == 0) {
      review.EndRun();
    } else {
      if (!bracketed) {
        story_->BeginEdit(&at, true);
        changeEnd = at;
        changeEnd.Track(false);
        bracketed = true;
      }
      const uint8_t editor = at.EditorId();
      if (review.Handles(editor)) {
        review.Note(mark, editor);
        // An answer of 1 means the record is gone and the position already stands on its
        // successor; stepping on here would skip that one. Any other answer falls through to the
        // normal step.
        if ((accept ? at.AcceptRevision() : at.RejectRevision()) == 1) {
          // The record went: what followed it is looked at next.
          changeEnd = at;
          if (at.IsEmpty()) break;
          continue;
        }
      }
      changeEnd = at;
      changeEnd.ToRecordEnd();
    }
    if (!at.NextRecord(nullptr)) break;
  }
  runs = review.Runs();
  if (bracketed) {
    story_->EndEdit(&changeEnd, true);
    changeEnd.Untrack();
  }
}

// Does nothing unless a tombstone is found; the three values filled in by the search are not used
// further. The range is built from two copies, so the cursor is not moved by widening it.
void CStoryCursor::RemoveTombstone(bool wholeParagraph) {
  if (position_.IsEmpty()) return;
  uint8_t editor = 0;
  uint16_t first = 0;
  uint16_t second = 0;
  if (!position_.FindTombstone(editor, first, second)) return;
  CTextPosition from(position_);
  CTextPosition to(position_);
  if (wholeParagraph) {
    from.ToFirstRecord();
    // Up to the next paragraph's start; the story's last paragraph keeps
    // its paragraph end.
    if (!to.NextParagraph(nullptr)) to.ToLastRecord();
  } else {
    from.ToRecordStart();
    to.ToRecordEnd();
  }
  CTextRange range;
  range.start = from;
  range.end = to;
  range.Delete(view_);
}

void CStoryCursor::ClearStoryTextAttribute() {
  CTextRange range;
  range.start.SetToStoryStart(*story_, nullptr);
  range.end = range.start;
  range.end.SetToStoryEnd(nullptr);
  // The whole story is touched once, before the records change.
  story_->BeginEdit(&range.start, true);
  story_->EndEdit(&range.end, true);
  CTextAttributeOverride value;
  // The override names this one bit as off, and the applier takes it over the whole story,
  // wherever the cursor stands.
  value.mask.SetBits(kClearedTextAttribute, COverrideMask::kOff);
  CTextAttributeApplier applier(value);
  applier.ApplyToRange(range);
}

uint16_t CStoryCursor::GetLanguage() const { return position_.GetLanguageAt(true); }

namespace {

// Whether a record of the position's paragraph passes the test.
template <class Test>
bool AnyRecordOfParagraph(const CTextPosition& at, Test test) {
  if (at.IsEmpty()) return false;
  CTextPosition record(at);
  // Set on the copy before the first step, so that asking a question does not deliver the
  // paragraph's pending content.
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

// True only for an anchored frame whose layout is a drop cap. Other anchored frames, and ones
// whose layout cannot be reached, are passed over and the walk goes on.
bool CStoryCursor::ParagraphHasFloatingFrame() const {
  return AnyRecordOfParagraph(position_, [](const CTextPosition& record) {
    if (record.Kind()->Code() != CTextElementKind::kAnchoredFrame) return false;
    CObjectHandle* layout = record.ElementLayout();
    auto* frame = layout ? dynamic_cast<CBaseLayout*>(layout->GetObject()) : nullptr;
    return frame && frame->IsDropCap();
  });
}

}  // namespace scx
