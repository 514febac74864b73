// Two positions of a story in text order. A range built from two positions
// keeps its start not after its end and is normalised: its ends stand at the
// starts of records rather than at the ends of the records before them.
#ifndef SCX_TEXT_TEXTRANGE_H
#define SCX_TEXT_TEXTRANGE_H

#include <cstdint>

#include "text/TextPosition.h"

namespace scx {

class CAttributeApplier;
class CCharAttributeSet;
class CFontOverride;
class CFoundry;
class CListCursor;

// Whose revisions a review handles, and the runs it meets: a run starts at
// the first handled record, at every switch between inserted and deleted
// and at every change of editor; an unmarked record ends it.
class CRevisionReview {
 public:
  // Every editor's for an empty or absent name (or an editor of id 0),
  // that editor's for the name of an editor of the story's document, and
  // nobody's for a name that names none.
  CRevisionReview(const CTextPosition& at, const char* editorName);
  bool HandlesNone() const { return none_; }
  bool Handles(uint8_t editor) const { return !none_ && (every_ || editor == editor_); }
  // A handled record with its mark; an unmarked one.
  void Note(uint16_t mark, uint8_t editor);
  void EndRun() { inRun_ = false; }
  uint32_t Runs() const { return runs_; }

 private:
  bool none_ = false;
  bool every_ = true;
  uint8_t editor_ = 0;
  bool inRun_ = false;
  uint16_t runMark_ = 0;
  uint8_t runEditor_ = 0;
  uint32_t runs_ = 0;
};

class CTextRange {
 public:
  void InitEmpty();
  void InitCollapsed(const CTextPosition& position);
  void InitOrdered(const CListCursor* view, const CTextPosition& a, const CTextPosition& b);
  void SetOrdered(const CListCursor* view, const CTextPosition& a, const CTextPosition& b);
  bool Equals(const CTextRange& other) const { return start.Equals(other.start) && end.Equals(other.end); }
  // 0 other text, 1 before the start, 2 inside, 3 after the end.
  int Locate(const CTextPosition& position) const;
  // Deletes the text of the range record by record (marked deleted while
  // the view records revisions); paragraph ends inside it join their
  // paragraphs. 0 when a step was refused.
  uint16_t Delete(const CListCursor* view);
  // Accepts or rejects the revisions of the range (the end's record
  // included) for the named editor (see CRevisionReview) and counts their
  // runs. A bookmark element that the review would delete stays, unmarked,
  // for its bookmark to keep.
  void ReviewRevisions(const char* editorName, uint32_t& count, bool accept, const CListCursor* view);
  // A new story of the target foundry holding a copy of the range, ending
  // with a paragraph end when asked; kinds with a flag of the skip mask
  // stay out. None for an empty range or when nothing was copied: the
  // story leaves the foundry again.
  CObjRef CopyToNewStory(const CListCursor* view, CFoundry& target, bool withParagraphEnd, bool keepEditors,
                         uint32_t skipMask, bool keepRevisions) const;
  // The anchored objects of the range's elements are told before and
  // after their anchors change; after, the records are marked inserted
  // when the attributes ask for it.
  void BeforeAnchorChange() const;
  void AfterAnchorChange(const CCharAttributeSet& attributes);
  // Merges the font override into the font of every record of the range
  // and/or gives each the character style; the applier reaches content
  // embedded in the elements. Records are split at the ends and merged
  // again where they match. 0 when a record had no room.
  uint16_t ApplyCharAttributes(const CFontOverride* font, CObjectHandle* characterStyle,
                               CAttributeApplier* applier);

  CTextPosition start;
  CTextPosition end;

 private:
  void Normalise();
};

}  // namespace scx

#endif
