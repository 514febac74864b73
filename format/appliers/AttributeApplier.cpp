/*
 * Applies attributes along a range, paragraph by paragraph or record by record, by calling ApplyAt
 * or ApplyChangesAt at each step. The record walk first splits the records at both ends so that
 * only text inside the range is changed, then tries to join them again. It can also enter the
 * contents of embedded objects, where ApplyToAll is given this same applier, and inside_ lists the
 * contents under way so that nesting does not lead back into one.
 */
#include "format/appliers/AttributeApplier.h"

#include <algorithm>

#include "core/object/ObjRef.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/StyledLayout.h"
#include "text/Story.h"
#include "text/TextElementKind.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

// Anchor kinds whose layouts keep appliers out.
constexpr uint16_t kInlineAnchorKind = 2;
constexpr uint16_t kOtherClosedAnchorKind = 6;

bool SameParagraphAndSide(const CTextPosition& a, const CTextPosition& b) {
  return a.ParagraphHandle() == b.ParagraphHandle() &&
         (a.Flags() & CTextPosition::kInBulletText) == (b.Flags() & CTextPosition::kInBulletText);
}

// Tracks the range end for the walk when nobody tracks it yet, and
// untracks it on every way out.
class EndTracking {
 public:
  explicit EndTracking(CTextPosition& end) : end_(end), mine_(!end.IsTracked()) {
    if (mine_) end_.Track(false);
  }
  ~EndTracking() {
    if (mine_) end_.Untrack();
  }
  EndTracking(const EndTracking&) = delete;
  EndTracking& operator=(const EndTracking&) = delete;

 private:
  CTextPosition& end_;
  bool mine_;
};

// Marks a content as walked by the apply for as long as the scope lasts.
class Inside {
 public:
  Inside(std::vector<const CContent*>& inside, const CContent* content) : inside_(inside) {
    pushed_ = content && std::find(inside.begin(), inside.end(), content) == inside.end();
    if (pushed_) inside_.push_back(content);
  }
  ~Inside() {
    // Scopes end in reverse order, so the last entry is the one this scope added.
    if (pushed_) inside_.pop_back();
  }
  Inside(const Inside&) = delete;
  Inside& operator=(const Inside&) = delete;

 private:
  std::vector<const CContent*>& inside_;
  bool pushed_ = false;
};

}  // namespace

void CAttributeApplier::ApplyToEmbedded(const CTextPosition& position) {
  if (!(position.KindFlags() & CTextElementKind::kAnchorsObject)) return;
  CObjectHandle* layoutHandle = position.ElementLayout();
  auto* layout = layoutHandle ? dynamic_cast<CStyledLayout*>(layoutHandle->GetObject()) : nullptr;
  if (!layout || layout->IsRubyLayout()) return;
  uint16_t anchor = layout->AnchorKind();
  if (anchor == kInlineAnchorKind || anchor == kOtherClosedAnchorKind) return;
  CObjectHandle* contentHandle = layout->GetContent();
  CContent* content = CContent::Of(contentHandle);
  if (!content) return;
  CStory* story = position.Story();
  // The content holds the story being walked, so entering it would come round to this position
  // again.
  if (story && story->IsSelfOrDescendantOf(CObjRef(contentHandle))) return;
  if (std::find(inside_.begin(), inside_.end(), content) != inside_.end()) return;
  Inside outer(inside_, story);
  Inside inner(inside_, content);
  content->ApplyToAll(*this);
}

void CParaAttributeApplier::WalkParagraphs(const CTextRange& range, bool changes) {
  CTextPosition at(range.start);
  for (;;) {
    if (changes)
      ApplyChangesAt(at);
    else
      ApplyAt(at);
    // Compared after applying, so a range within one paragraph still gets one call.
    if (SameParagraphAndSide(at, range.end) || !at.NextParagraph(nullptr)) return;
  }
}

void CCharAttributeApplier::WalkRecords(CTextRange& range, bool changes) {
  CTextPosition& end = range.end;
  // The end must follow the text while records are split and changed, since the loop stops by
  // comparing with it.
  EndTracking tracking(end);
  CTextPosition start(range.start);
  if (!start.SplitRecord()) return;
  if (end.AtRecordEnd()) {
    end.NextRecord(nullptr);
  } else if (!end.SplitRecord()) {
    return;
  }
  // A start at the end of a record begins with the next one.
  if (start.AtRecordEnd() && !start.Equals(end) && !start.NextRecord(nullptr)) return;
  if (start.Equals(end)) return;
  bool frames = AppliesInsideFrames();
  // A record from 0 to 10 with the range 3 to 7 is split into 0 to 3, 3 to 7 and 7 to 10; the walk
  // applies to the middle one and stops on reaching 7.
  CTextPosition at(start);
  for (;;) {
    if (changes)
      ApplyChangesAt(at);
    else
      ApplyAt(at);
    if (frames) ApplyToEmbedded(at);
    if (!at.NextRecord(nullptr)) break;
    if (SameParagraphAndSide(at, end) && at.RecordOffset() == end.RecordOffset()) break;
  }
  start.MergeWithPrevious();
  // The merge is given a copy, so it does not work on the caller's own range end.
  CTextPosition last(end);
  last.MergeWithPrevious();
}

}  // namespace scx
