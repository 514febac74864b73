// Handing a story's whole paragraph chain and its cursors to another story
// (members of CStory): what a paste of one story into another moves.
#include <vector>

#include "core/object/ObjRef.h"
#include "format/appliers/CharAttributeSet.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"

namespace scx {

// With keys 0x100 at `after` and 0x200 behind it, the moved paragraphs get 0x100, 0x101 and so on
// up to 0x1FE, and the rest share 0x200, so none passes the paragraph behind. If that one is the
// story's last, the bound is 0xFFFFFFFF and it is given the final key instead.
void CStory::InsertChainAfter(CStory& from, CParagraph* after) {
  if (&from == this) return;
  // Hold the run while it changes lists.
  std::vector<CObjRef> run;
  for (CParagraph* at = from.EndParagraph(true); at && run.size() < 0xFFFFFF; at = at->Next())
    run.emplace_back(at->Handle());
  if (run.empty()) return;
  from.NoteChainChanged();
  NoteChainChanged();
  CParagraph* behind = after ? after->Next() : nullptr;
  uint32_t key = 0;
  uint32_t bound = 0xFFFFFFFEu;
  if (after) {
    key = after->OrderKey();
    bool nearEnd = !behind || !behind->Next();
    bound = nearEnd ? 0xFFFFFFFFu : behind->OrderKey();
  } else if (CParagraph* last = EndParagraph(false)) {
    key = last->OrderKey();
  }
  CParagraph* previous = after ? after : EndParagraph(false);
  for (CObjRef& held : run) {
    CParagraph* paragraph = CParagraph::FromHandle(held.Handle());
    from.paragraphs_.Remove(paragraph, LinkNotice::kSilent);
    paragraph->SetOrderKey(key);
    paragraph->SetStory(Handle());
    if (previous)
      paragraphs_.InsertAfter(paragraph, previous, LinkNotice::kSilent);
    else
      paragraphs_.InsertFirst(paragraph, LinkNotice::kSilent);
    previous = paragraph;
    if (after ? key + 1 < bound - 1 : key < 0xFFFFFFFEu)
      ++key;
    else if (after)
      key = bound;
  }
  // The last paragraph stays after the chain in key order.
  if (behind && !behind->Next()) behind->SetOrderKey(key);
}

// Appends the cursors in their old order. Their positions are not touched, so the paragraphs they
// stand in have to move to the target too.
void CStory::MoveCursorsTo(CStory& target) {
  CStoryEditState* state = EditState();
  if (!state || !state->firstCursor || &target == this) return;
  CStoryEditState* into = target.EnsureEditState();
  if (!into) return;
  CStoryCursor* last = into->firstCursor;
  while (last && last->next) last = last->next;
  while (CStoryCursor* cursor = state->firstCursor) {
    state->firstCursor = cursor->next;
    cursor->story_ = &target;
    cursor->next = nullptr;
    cursor->previous = last;
    if (last)
      last->next = cursor;
    else
      into->firstCursor = cursor;
    last = cursor;
  }
  DropEditStateIfUnused();
}

void CStory::DetachParagraphs() {
  ResetEditState();
  // Has to follow ResetEditState: kInEdit and kChainChanged are both 0x0004, so the reset clears
  // this content flag.
  NoteChainChanged();
  paragraphs_.Clear();
}

void CStory::InsertAnchorToken(uint32_t, CAnchorPosition* position) {
  auto* at = dynamic_cast<CTextPosition*>(position);
  if (!at) return;
  // Keeps the story alive to the end of the method, since leaving the parent may drop its last
  // other reference. A failed insertion leaves it with its parent.
  CObjRef hold(Handle());
  CCharAttributeSet attributes;
  if (at->InsertStory(attributes, *this, false, true) && Parent()) RemoveFromParent(this, LinkNotice::kNotify);
}

}  // namespace scx
