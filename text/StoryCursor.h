// The insertion cursor of a story: the editing view it was made for, a
// tracked position (set to the story start when made) and the motion words
// that vertical moves keep. Cursors live in their story's cursor list.
#ifndef SCX_TEXT_STORYCURSOR_H
#define SCX_TEXT_STORYCURSOR_H

#include <cstdint>

#include "text/TextPosition.h"

namespace scx {

class CCharAttributeSet;
class CCodePage;
class CListCursor;
class CStory;

class CStoryCursor {
 public:
  CStoryCursor(CStory& story, const CListCursor* view);
  // Untracks the position; the story unlinks the cursor first.
  virtual ~CStoryCursor();
  CStoryCursor(const CStoryCursor&) = delete;
  CStoryCursor& operator=(const CStoryCursor&) = delete;

  CStory& Story() const { return *story_; }
  const CListCursor* View() const { return view_; }
  void SetView(const CListCursor* view) { view_ = view; }
  CTextPosition& Position() { return position_; }

  // Forward by count characters through the view: with characterKindsOnly
  // only character kinds count, with cursorStopsOnly only cursor stops.
  // The motion state is cleared either way.
  uint16_t MoveByChars(uint16_t count, bool characterKindsOnly, bool cursorStopsOnly);
  // Inside the story's edit bracket the code page cuts the bytes into runs
  // of the right kinds and inserts them at the cursor, which ends after
  // them; wide, when given, is the 16-bit text the bytes came from.
  uint16_t InsertConvertedText(const CCharAttributeSet& attributes, const CCodePage& codePage, const char* bytes,
                               uint16_t count, const uint16_t* wide = nullptr);
  void ClearMotionState();

  // The outline moves of the cursor's paragraph; a change touches it.
  uint16_t Promote(bool shiftFollowing, bool withIndent);
  uint16_t Demote(bool shiftFollowing, bool withIndent);
  // An empty edit bracket over the cursor's paragraph, so that the story's
  // end of edit runs for it.
  void TouchParagraph();
  // Renumbers the cursor's paragraph; with ToEnd every one after it too.
  void Renumber();
  void RenumberToEnd();

  // Accepts or rejects the revisions of the story from the cursor's
  // paragraph on: an empty or absent name handles every editor's, a name
  // of no editor none. Runs counts the runs handled (a change of mark or
  // of editor, or an unmarked record, starts a new one). The story's edit
  // bracket spans the revised records.
  void ApplyRevisions(bool accept, const char* editorName, uint32_t& runs);
  // Deletes the first tombstone of the cursor's paragraph, with the whole
  // paragraph when asked (the story's last paragraph keeps its end); the
  // cursor moves to the tombstone first. Nothing without one.
  void RemoveTombstone(bool wholeParagraph);
  // Turns text attribute 0x8 off in every record of the story.
  void ClearStoryTextAttribute();

  // The language at the cursor: the paragraph style's, the character
  // style's, then the record's own; none reads as the division's.
  uint16_t GetLanguage() const;
  // Whether a record of the cursor's paragraph is code-page text.
  bool ParagraphHasCodePageText() const;
  // Whether the cursor's paragraph anchors a drop-cap frame.
  bool ParagraphHasFloatingFrame() const;

  CStoryCursor* next = nullptr;
  CStoryCursor* previous = nullptr;
  uint16_t goal = 0;
  uint16_t motion[3] = {0, 0, 0};
  uint16_t pendingColumn = 0;

 private:
  // A pasted story hands its cursors over.
  friend class CStory;
  CStory* story_;
  const CListCursor* view_;
  CTextPosition position_;
};

}  // namespace scx

#endif
