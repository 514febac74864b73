// The story object's paragraph data primitives: the named properties of the
// cursor's paragraph, the tombstones that stand for text of earlier
// versions, and the operations over the whole story.
#include "apiobjects/document/StoryContext.h"

#include "core/object/OverrideMask.h"
#include "document/divisions/Document.h"
#include "format/appliers/CharAttributeAppliers.h"
#include "format/overrides/TextAttributeOverride.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextRange.h"

namespace scx {
namespace {

constexpr uint16_t kOpGetNamed = 95;
constexpr uint16_t kOpSetNamed = 96;
constexpr uint16_t kOpListNamed = 98;
constexpr uint16_t kOpRemoveNamed = 146;
constexpr uint16_t kOpHasNamed = 278;
constexpr uint16_t kOpNextTombstone = 72;
constexpr uint16_t kOpUnusedSelector = 130;
constexpr uint16_t kOpRenumberTombstones = 142;
constexpr uint16_t kOpRenumberTombstonesToo = 307;
constexpr uint16_t kOpRemoveGroups = 8;
constexpr uint16_t kOpWholeStory = 62;

// This value has the same meaning in the next-tombstone, renumber, group removal and whole-story
// operations; the other selectors each belong to one operation.
constexpr int16_t kSelectorTombstone = 600;
constexpr int16_t kSelectorForgetView = 298;
constexpr int16_t kSelectorClearAttribute = 470;
constexpr int16_t kSelectorInheritAttribute = 532;
// The text attribute that the whole story gives back to its styles.
constexpr uint16_t kInheritedTextAttribute = 0x40;

// Named properties in a paragraph; a list read from a file may loop.
constexpr size_t kMostNamedProperties = 0x10000;

RequestStatus ResultShort(CRequest& request, int16_t value) {
  return request.AddResultShort(value) ? RequestStatus::kDone : RequestStatus::kFailed;
}

// The first number is what renumbering rewrites and what removal matches on. The second ties
// neighbouring paragraphs into a group when it isn't zero.
struct Tombstone {
  uint8_t editor = 0;
  uint16_t first = 0;
  uint16_t second = 0;
};

bool IsTombstone(const CTextPosition& at) { return at.Kind()->Code() == CTextElementKind::kTombstone; }

// The first tombstone of the position's paragraph.
bool ParagraphTombstone(const CTextPosition& at, Tombstone& out) {
  if (at.IsEmpty()) return false;
  // The search runs on a copy, so asking about a paragraph never moves the caller's position.
  CTextPosition probe(at);
  return probe.FindTombstone(out.editor, out.first, out.second);
}

// The paragraph before or after, when it carries a tombstone.
bool NeighbourTombstone(const CTextPosition& at, bool forward, Tombstone& out) {
  CTextPosition probe(at);
  // False covers both the edge of the story and a neighbour without a tombstone; callers treat the
  // two alike.
  if (!(forward ? probe.NextParagraph(nullptr) : probe.PrevParagraph(nullptr))) return false;
  return ParagraphTombstone(probe, out);
}

// Moves to the next tombstone element at or after the position.
bool ToNextTombstone(CTextPosition& at) {
  // Only a successful search writes back to the caller's position. A tombstone under the starting
  // position counts as found, so a caller that wants the following one must step past it first.
  CTextPosition probe(at);
  for (;;) {
    if (IsTombstone(probe)) {
      probe.ToRecordStart();
      at = probe;
      return true;
    }
    if (!probe.NextRecord(nullptr)) return false;
  }
}

// Deletes the element at the position, recorded as no revision; the
// position then stands on the record that followed. False when the element
// stayed.
bool RemoveElement(CTextPosition& at) {
  CParagraph* paragraph = at.Paragraph();
  // Success is judged by the paragraph's size: 40 bytes before and 34 after means the element
  // went, 40 and 40 means it stayed. Ending up in another paragraph also counts as not removed.
  const uint16_t used = paragraph ? paragraph->UsedBytes() : 0;
  at.DeleteElementAt(nullptr, false, false);
  return paragraph && at.Paragraph() == paragraph && paragraph->UsedBytes() < used;
}

bool InGroup(const Tombstone& a, const Tombstone& b) {
  // A zero second number never forms a group: (7,3) and (7,3) belong together, while (7,0) and
  // (7,0) don't.
  return a.first == b.first && a.second != 0 && a.second == b.second;
}

}  // namespace

RequestStatus CStoryContext::ParagraphDataPrimitive(uint16_t operation, CCommandStack& stack, CRequest& request) {
  CTextPosition* cursor = Position();
  switch (operation) {
    case kOpGetNamed:
    case kOpRemoveNamed:
    case kOpHasNamed: {
      const char* name = nullptr;
      if (!request.GetArgString(1, &name) || !cursor) return RequestStatus::kFailed;
      if (operation == kOpRemoveNamed) {
        cursor->RemoveNamedProperty(name);
        return RequestStatus::kDone;
      }
      if (operation == kOpHasNamed) return ResultShort(request, cursor->HasNamedProperty(name) ? 1 : 0);
      const char* value = cursor->GetNamedProperty(name);
      // A missing property is answered as an empty string, so a caller that must tell the two
      // apart asks kOpHasNamed.
      return request.AddResultString(value ? value : "") ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpSetNamed: {
      const char* name = nullptr;
      const char* value = nullptr;
      if (!request.GetArgString(1, &name) || !request.GetArgString(2, &value) || !cursor) return RequestStatus::kFailed;
      return cursor->SetNamedProperty(name, value) ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpListNamed: {
      if (!cursor) return RequestStatus::kFailed;
      const char* name = cursor->NextNamedProperty(nullptr);
      // Each name is the key to the one after it. Reaching the limit ends the list and still
      // answers kDone with the names gathered so far.
      for (size_t n = 0; name && n < kMostNamedProperties; ++n) {
        if (!request.AddResultString(name)) return RequestStatus::kFailed;
        name = cursor->NextNamedProperty(name);
      }
      return RequestStatus::kDone;
    }
    case kOpNextTombstone: {
      int16_t selector = 0;
      if (!request.GetArgShort(1, &selector) || !cursor) return RequestStatus::kFailed;
      if (selector != kSelectorTombstone) return RequestStatus::kNotMine;
      // This moves the story's real cursor onto the tombstone; with the answer 0 the cursor stays
      // where it was.
      return ResultShort(request, ToNextTombstone(*cursor) ? 1 : 0);
    }
    case kOpUnusedSelector: {
      int16_t selector = 0;
      return request.GetArgShort(1, &selector) ? RequestStatus::kNotMine : RequestStatus::kFailed;
    }
    case kOpRenumberTombstones:
    case kOpRenumberTombstonesToo:
      return RenumberTombstones(request);
    case kOpRemoveGroups:
      return RemoveTombstoneGroups(request);
    case kOpWholeStory:
      return WholeStoryOperation(stack, request);
    default:
      return RequestStatus::kNotMine;
  }
}

// Walks from the cursor onwards and replaces each tombstone by a copy with a new first number,
// keeping its editor and second number. The answer is the last number given out.
RequestStatus CStoryContext::RenumberTombstones(CRequest& request) {
  int16_t selector = 0;
  int16_t number = 0;
  if (!request.GetArgShort(1, &selector)) return RequestStatus::kFailed;
  if (selector != kSelectorTombstone) return RequestStatus::kNotMine;
  CStory* story = Story();
  CTextPosition* cursor = Position();
  if (!request.GetArgShort(2, &number) || !story || !cursor) return RequestStatus::kFailed;
  uint16_t running = static_cast<uint16_t>(number);
  bool havePrevious = false;
  uint16_t previousFirst = 0;
  CTextPosition start(*cursor);
  start.Track(true);
  // The loop below is left only by its condition or a break, so EndEdit and Untrack are reached on
  // every path from here.
  story->BeginEdit(&start, true);
  const CCharAttributeSet plain;
  while (ToNextTombstone(*cursor)) {
    uint8_t editor = 0;
    uint16_t first = 0;
    uint16_t second = 0;
    if (!cursor->GetTombstoneData(editor, first, second)) break;
    // The count goes up before use, and neighbours in the walk with equal old numbers share a new
    // one unless the editor is 0. Starting from 5, old numbers 9, 9, 4 and then 4 with editor 0
    // become 6, 6, 7 and 8.
    if (!havePrevious || first != previousFirst || editor == 0) ++running;
    havePrevious = true;
    previousFirst = first;
    // The new element goes in beside the old one before the old one goes,
    // so that a refused insertion loses nothing.
    CObjectHandle* paragraph = cursor->ParagraphHandle();
    // Taken before the insertion, because the paragraph and this offset are how both the old and
    // the new element are found again.
    const uint16_t offset = cursor->RecordOffset();
    if (!cursor->InsertTombstone(plain, editor, running, second)) break;
    CTextPosition old;
    old.SetParagraph(paragraph);
    old.SetRecordAtStart(offset);
    Tombstone here;
    // Either element may stand at the offset now. If the old number was 9 and the new is 6,
    // reading 6 means the new one is there and the old one is the next record. If the number
    // didn't change, both carry the same data and either may go.
    if (old.GetTombstoneData(here.editor, here.first, here.second) && here.first == running && running != first &&
        !old.NextRecord())
      break;
    if (!RemoveElement(old)) break;
    // The new element stands where the old one stood.
    cursor->SetParagraph(paragraph);
    cursor->SetRecordAtStart(offset);
    // ToNextTombstone accepts the element it starts on, so without this step the loop would find
    // the new element again and never end.
    if (!IsTombstone(*cursor) || !cursor->NextRecord(nullptr)) break;
  }
  story->EndEdit(cursor, true);
  start.Untrack();
  // With no tombstone ahead, the answer is the number that was passed in.
  return ResultShort(request, static_cast<int16_t>(running));
}

// Takes the cursor paragraph's tombstone as the pattern. With keep at zero its own group is
// removed; otherwise the group stays and the adjoining paragraphs with the same first number are
// removed around it.
RequestStatus CStoryContext::RemoveTombstoneGroups(CRequest& request) {
  int16_t selector = 0;
  if (!request.GetArgShort(1, &selector)) return RequestStatus::kFailed;
  CStory* story = Story();
  CTextPosition* cursor = Position();
  if (!story || !cursor) return RequestStatus::kFailed;
  if (selector == kSelectorForgetView) {
    story->ForgetView(View());
    return RequestStatus::kDone;
  }
  if (selector != kSelectorTombstone) return RequestStatus::kFailed;
  int16_t keep = 0;
  int16_t wholeArgument = 0;
  // Both arguments may be absent: they start at zero and a failed read is no error.
  request.GetArgShort(2, &keep);
  request.GetArgShort(3, &wholeArgument);
  const bool whole = wholeArgument != 0;
  Tombstone own;
  // The pattern is copied out now because the comparisons below still need it after the tombstone
  // itself is gone.
  if (!ParagraphTombstone(*cursor, own)) return RequestStatus::kDone;
  // Every removal takes one paragraph's tombstone, or the paragraph.
  const uint32_t most = story->CountParagraphs() + 2;
  // Removes the tombstone of the cursor's paragraph. A whole paragraph
  // that goes leaves the cursor on the text that came next; otherwise the
  // cursor steps there when asked.
  auto removeHere = [&](bool stepForward) {
    cursor_->RemoveTombstone(whole);
    return whole || !stepForward || cursor->NextParagraph(nullptr);
  };
  cursor->ToFirstRecord();
  // The first paragraph of the cursor's group.
  for (uint32_t n = 0; own.second != 0 && n < most; ++n) {
    Tombstone before;
    // Stepping back first lets the removal loop below run in one direction only.
    if (!NeighbourTombstone(*cursor, false, before) || !InGroup(before, own)) break;
    cursor->PrevParagraph(nullptr);
    cursor->ToFirstRecord();
  }
  if (!keep) {
    for (uint32_t n = 0; n < most; ++n) {
      Tombstone here;
      if (!ParagraphTombstone(*cursor, here) || here.first != own.first) break;
      // The first paragraph is exempt because InGroup is false for a zero second number. A pattern
      // of (7,0) therefore loses its one tombstone and stops at the check below.
      if (n > 0 && !InGroup(here, own)) break;
      if (!removeHere(true)) break;
      if (own.second == 0) break;
    }
    return RequestStatus::kDone;
  }
  CTextPosition groupStart(*cursor);
  // Tracked because the backward pass changes text ahead of it, and the forward pass has to start
  // from the group again.
  groupStart.Track(true);
  // Backward: every paragraph of the set before the group.
  for (uint32_t n = 0; n < most; ++n) {
    CTextPosition before(*cursor);
    Tombstone earlier;
    if (!before.PrevParagraph(nullptr)) break;
    before.ToFirstRecord();
    if (!ParagraphTombstone(before, earlier) || earlier.first != own.first) {
      *cursor = before;
      break;
    }
    *cursor = before;
    // No step is needed: the next round goes to the paragraph before, whether this one stayed or
    // the cursor fell onto the text after it.
    removeHere(false);
  }
  // Forward: past the group, then every paragraph of the set after it.
  *cursor = groupStart;
  groupStart.Untrack();
  for (uint32_t n = 0; own.second != 0 && n < most; ++n) {
    Tombstone after;
    if (!NeighbourTombstone(*cursor, true, after) || !InGroup(after, own)) break;
    cursor->NextParagraph(nullptr);
  }
  if (!cursor->NextParagraph(nullptr)) return RequestStatus::kDone;
  for (uint32_t n = 0; n < most; ++n) {
    Tombstone later;
    // The first paragraph with another number, or none, ends the pass. With (7,1), the cursor's
    // (7,2), then (7,3), (4,0) and (7,5), the first and third go and (7,5) stays.
    if (!ParagraphTombstone(*cursor, later) || later.first != own.first) break;
    if (!removeHere(true)) break;
  }
  return RequestStatus::kDone;
}

RequestStatus CStoryContext::WholeStoryOperation(CCommandStack& stack, CRequest& request) {
  int16_t selector = 0;
  if (!request.GetArgShort(1, &selector)) return RequestStatus::kFailed;
  int16_t value = 0;
  request.GetArgShort(2, &value);
  CStory* story = Story();
  CTextPosition* cursor = Position();
  if (!story || !cursor) return RequestStatus::kFailed;
  switch (selector) {
    case kSelectorClearAttribute:
      cursor_->ClearStoryTextAttribute();
      break;
    case kSelectorInheritAttribute: {
      // A zero or absent value loads the document's objects before the range is taken; a nonzero
      // value skips that.
      if (!value) {
        if (CDocument* root = CDocument::FromRef(story->GetRootDocument())) root->LoadAllObjects(false);
      }
      CTextRange range;
      story->GetWholeRange(range.start, range.end);
      story->BeginEdit(&range.start, true);
      CTextAttributeOverride inherited;
      inherited.mask.SetBits(kInheritedTextAttribute, COverrideMask::kInherit);
      CTextAttributeApplier applier(inherited);
      applier.ApplyToRange(range);
      story->EndEdit(&range.end, true);
      break;
    }
    case kSelectorTombstone: {
      CTextPosition start(*cursor);
      start.Track(true);
      story->BeginEdit(&start, true);
      CTextPosition at(*cursor);
      at.Track(false);
      for (;;) {
        if (IsTombstone(at)) {
          Tombstone here;
          Tombstone before;
          Tombstone after;
          ParagraphTombstone(at, here);
          // With value zero, a tombstone stays if a neighbouring paragraph has the same first
          // number: of 5, 5, 8 only the 8 goes. A nonzero value removes them all, from the cursor
          // onwards.
          const bool shared = (NeighbourTombstone(at, false, before) && before.first == here.first) ||
                              (NeighbourTombstone(at, true, after) && after.first == here.first);
          // The record that followed stands in the removed one's place.
          if ((value || !shared) && RemoveElement(at)) continue;
        }
        // Also reached when a removal was refused, so an element that stays can't hold the walk in
        // place.
        if (!at.NextRecord(nullptr)) break;
      }
      story->EndEdit(&at, true);
      at.Untrack();
      start.Untrack();
      break;
    }
    default:
      // Any selector without a case above empties the story, so a new selector needs its own case.
      story->DeleteAllText();
      break;
  }
  // Every selector ends here, since the text or attributes under the cursor may have changed.
  SyncTypingAttributes(&stack, false);
  return RequestStatus::kDone;
}

}  // namespace scx
