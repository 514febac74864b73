// Pasting what a foundry holds in its transfer lists at the story object's
// cursor (primitive 19): transferred stories with blanks adjusted at the
// seams, other contents and text-anchored frames anchored there, tables
// as their text; and the transfer target switch (18).
#include <vector>

#include "apiobjects/document/StoryContext.h"
#include "document/app/Application.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/StyledLayout.h"
#include "routing/EngineRequests.h"
#include "routing/Request.h"
#include "table/Table.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextElementKind.h"
#include "text/TextPosition.h"
#include "text/markers/MarkerList.h"

namespace scx {

namespace {

constexpr int16_t kSourceDefault = 1;
constexpr int16_t kSourceOwn = 2;
constexpr int16_t kSourceScratch = 332;
constexpr uint16_t kFieldMarkerList = 3;
constexpr size_t kMaxWalk = 0xFFFFFF;
// Enough steps for any paragraph's blanks.
constexpr int kMaxBlankSteps = 0xFFFF;

// Element kinds a seam's blank goes next to: marker ends and code-page text.
constexpr uint32_t kSeamKinds = CTextElementKind::kMarkerElement | CTextElementKind::kCodePageText;

std::vector<CObjRef> ListObjects(const CFoundry& foundry, int list) {
  std::vector<CObjRef> objects;
  const CFoundryList* entries = foundry.GetList(list);
  if (!entries) return objects;
  size_t steps = 0;
  for (CFoundryListEntry* at = entries->First(); at && steps < kMaxWalk; at = at->Next(), ++steps)
    objects.emplace_back(at->Object());
  return objects;
}

CObjectHandle* ShownContent(CObjectHandle* layout) {
  auto* styled = layout ? dynamic_cast<CStyledLayout*>(layout->GetObject()) : nullptr;
  return styled ? styled->GetContent() : nullptr;
}

bool IsBlankAfter(const CTextPosition& at, const CListCursor* view) {
  return !at.IsEmpty() && at.IsBeforeSpace(view);
}

// The element's kind flags where the position stands.
bool IsSeamKind(const CTextPosition& at) { return (at.KindFlags() & kSeamKinds) != 0; }

// Whatever the inserted bytes, the paragraph of the position grew.
template <typename Insert>
bool InsertedAt(CTextPosition& position, Insert insert) {
  CParagraph* paragraph = position.Paragraph();
  const uint16_t before = paragraph ? paragraph->UsedBytes() : 0;
  CObjRef hold(position.ParagraphHandle());
  insert();
  CParagraph* after = CParagraph::FromHandle(hold.Handle());
  return after && after->UsedBytes() != before;
}

}  // namespace

bool CStoryContext::HoldsAnythingToPaste(const CFoundry& foundry) {
  for (int list : {CFoundry::kContentList, CFoundry::kLayoutList, CFoundry::kTransferList}) {
    const CFoundryList* entries = foundry.GetList(list);
    if (entries && !entries->IsEmpty()) return true;
  }
  return false;
}

// The blanks at the insertion point and in the copy are made so that the
// pasted words stay separated by single blanks. 0 when the copy lost its
// text to the trimming and is not to be inserted.
uint16_t CStoryContext::SmartSpace(CStory& copy) {
  CTextPosition* cursor = Position();
  const CListCursor* view = View();
  CTextPosition& c = *cursor;

  // The blanks after the cursor and the walk back to the word before it.
  int a = 0;
  {
    CTextPosition at(c);
    for (; a < kMaxBlankSteps && IsBlankAfter(at, view); ++a)
      if (!at.StepForward(view, 0)) break;
  }
  const bool atEnd = c.IsAtParagraphEnd(true);
  CTextPosition p(c);
  int b = 0;
  while (b < kMaxBlankSteps && !p.IsAtParagraphStart() && !atEnd && !p.IsAtWordEnd(view) && !p.IsInSentenceGap(view)) {
    if (!p.StepBackward(view, 0)) break;
    ++b;
  }
  int d = 0;
  if (p.IsAtParagraphStart()) {
    if (b == 0) {
      d = a < 2 ? 1 : 0;
    } else {
      p.MoveByChars(view, b, 0);
      d = 2;
    }
  } else if (p.IsInSentenceGap(view)) {
    p.MoveByChars(view, 1, 0);
    if (b <= 1) {
      d = 1;
    } else if (IsBlankAfter(p, view)) {
      p.MoveByChars(view, 1, 0);
      d = 2;
    } else {
      return 1;
    }
  } else if (!p.IsAtWordEnd(view) || p.IsAtWordStart(view) || b > 1) {
    d = 0;
  } else {
    if (!p.IsSentenceEmpty(view)) {
      p.MoveByChars(view, 1, 0);
      if (!p.IsBeforeLetterOrDigit(view)) p.MoveByChars(view, -1, 0);
    }
    d = 1;
  }
  for (; d > 0 && IsBlankAfter(p, view); --d) {
    if (!p.DeleteChars(view, 1, false)) break;
  }

  // The copy's blanks at its start and before its end.
  CTextPosition start;
  start.SetToStoryStart(copy, nullptr);
  int l = 0;
  {
    CTextPosition at(start);
    for (; l < kMaxBlankSteps && IsBlankAfter(at, nullptr); ++l)
      if (!at.StepForward(nullptr, 0)) break;
  }
  const bool s1 = IsSeamKind(start);
  CTextPosition end(start);
  end.SetToStoryEnd(nullptr);
  int t2 = 0;
  {
    CTextPosition at(end);
    for (; t2 < kMaxBlankSteps && !at.IsAtStoryStart(nullptr); ++t2) {
      if (!at.StepBackward(nullptr, 0)) break;
      if (!IsBlankAfter(at, nullptr)) break;
    }
  }
  if (l < 3 && t2 != l && l > 0) {
    start.DeleteChars(nullptr, static_cast<uint16_t>(l), false);
    if (start.IsEmpty() || !copy.HasText()) return 0;
  }

  end.SetToStoryStart(copy, nullptr);
  end.SetToStoryEnd(nullptr);
  const bool joinsTail = (copy.StoryFlags() & CStory::kJoinsTail) != 0;
  CTextPosition last(end);
  if (joinsTail && !last.IsAtStoryStart(nullptr)) last.StepBackward(nullptr, 0);
  const bool s2 = IsSeamKind(last);
  if (t2 < 3 && t2 != l && !end.IsAtStoryStart(nullptr)) {
    end.Track(false);
    int k = 0;
    for (int steps = 0; steps < kMaxBlankSteps && !end.IsAtStoryStart(nullptr); ++steps) {
      CTextPosition at(end);
      if (!at.StepBackward(nullptr, 0) || !IsBlankAfter(at, nullptr)) {
        if (end.IsSentenceEmpty(nullptr) && k > 1) {
          copy.BeforeModify();
          copy.SetStoryFlags(copy.StoryFlags() | CStory::kSecondBlank);
        }
        break;
      }
      at.DeleteChars(nullptr, 1, false);
      ++k;
      if (at.IsEmpty() || end.IsEmpty()) {
        copy.RemoveEmptyParagraphs();
        break;
      }
    }
    end.Untrack();
  }

  if (!(copy.StoryFlags() & CStory::kSmartSpacing)) return 1;
  const int blanks = (copy.StoryFlags() & CStory::kSecondBlank) ? 2 : 1;
  // Blanks inserted at the cursor stay after it: the pasted text goes in
  // before them, or the cursor is moved past a blank that goes before it.
  auto insertBlanks = [&](int count) {
    for (int i = 0; i < count; ++i) c.InsertBlank(typing_);
  };
  auto stepOverBlank = [&] {
    if (!c.IsAtParagraphEnd(true)) c.MoveByChars(view, 1, CTextElementKind::kCharacter);
  };
  CTextPosition q(c);
  if (q.IsAtWordEnd(view)) {
    if (s1 && q.IsAfterLetterDigitOrStop(view)) {
      insertBlanks(blanks);
      stepOverBlank();
    }
  } else if (q.IsAtWordStart(view)) {
    if (s2 && q.IsBeforeLetterOrDigit(view)) insertBlanks(blanks);
  } else if (!IsBlankAfter(q, view) && !q.IsAtParagraphEnd(true)) {
    if (s1 && q.IsAfterLetterDigitOrStop(view)) {
      c.InsertBlank(typing_);
      stepOverBlank();
    }
    if (s2 && c.IsBeforeLetterOrDigit(view)) insertBlanks(blanks);
  }
  return 1;
}

// A copy's paragraphs go in at the cursor inside the story's edit bracket;
// the copy then leaves its tree. True when text went in.
bool CStoryContext::InsertCopiedStory(CStory& story, CStory& copy) {
  CTextPosition* position = Position();
  story.BeginEdit(position, true);
  const bool joinTail = (copy.StoryFlags() & CStory::kJoinsTail) != 0;
  const bool done = position->InsertStory(typing_, copy, false, joinTail) != 0;
  story.EndEdit(position, true);
  return done;
}

RequestStatus CStoryContext::Paste(CCommandStack& stack, CRequest& request) {
  CStory* story = Story();
  CTextPosition* position = Position();
  if (!story || !position || position->IsEmpty()) return RequestStatus::kNotMine;
  int16_t code = kSourceDefault;
  request.GetArgShort(1, &code);
  int16_t hooks = 0;
  request.GetArgShort(3, &hooks);
  CApplication* application = GetApplication();
  auto* own = story_.Handle() ? dynamic_cast<CFoundry*>(story_.Handle()->Owner()) : nullptr;
  CFoundry* source = nullptr;
  if (code == kSourceOwn)
    source = own;
  else if (application)
    source = code == kSourceScratch ? application->GetScratchFoundry() : application->GetDefaultFoundry();
  if (!source || !own || !HoldsAnythingToPaste(*source)) return RequestStatus::kNotMine;
  CFoundry& target = *own;

  if (CFieldMarkerList* fields = CFieldMarkerList::Of(source->FindMarkerList(kFieldMarkerList).Handle()))
    fields->ApplyCodeOption();

  bool pasted = false;
  const std::vector<CObjRef> layouts = ListObjects(*source, CFoundry::kLayoutList);
  for (const CObjRef& at : ListObjects(*source, CFoundry::kContentList)) {
    CContent* content = CContent::Of(at.Handle());
    if (!content) continue;
    bool shown = false;
    for (const CObjRef& layout : layouts) shown = shown || ShownContent(layout.Handle()) == at.Handle();
    if (shown) continue;
    CObjRef copyRef = content->CopyToFoundry(target);
    CContent* copy = CContent::Of(copyRef.Handle());
    if (!copy) continue;
    if (CStory* text = CStory::FromHandle(copyRef.Handle())) {
      // The blanks at the cursor change inside the same bracket as the
      // insertion.
      story->BeginEdit(position, true);
      const bool inserted = SmartSpace(*text) && InsertCopiedStory(*story, *text);
      story->EndEdit(position, true);
      if (inserted) {
        pasted = true;
        size_t steps = 0;
        for (CObjRef layout = target.NextLayout(CObjRef()); !layout.IsEmpty() && steps < kMaxWalk;
             layout = target.NextLayout(layout), ++steps)
          if (CBaseLayout* made = CBaseLayout::Of(layout.Handle())) made->ForgetStyleNames();
      }
    } else if (InsertedAt(*position, [&] { copy->InsertAnchor(0, position); })) {
      pasted = true;
      continue;
    }
    // A copy whose text went in, or that did not go in, leaves the target.
    CTreeObject::RemoveFromParent(copy, LinkNotice::kNotify);
  }

  for (const CObjRef& at : layouts) {
    CBaseLayout* layout = CBaseLayout::Of(at.Handle());
    if (!layout) continue;
    CObjRef copyRef = layout->CopyToDocument(target);
    CBaseLayout* copy = CBaseLayout::Of(copyRef.Handle());
    if (!copy) continue;
    copy->LinkTreeIntoDocumentChain(target.LayoutChainEnd(0), target.LayoutChainEnd(1));
    layout->CompleteCopy(*copy);
    target.AddRootLayoutChild(copyRef);
    if (copy->HasTextRelativeAnchor()) {
      copy->CallBeforeAnchorChange();
      if (InsertedAt(*position, [&] { copy->InsertAnchor(0, position); })) {
        pasted = true;
        if (hooks) {
          copy->ResolveStyleNames();
          copy->ForgetStyleNames();
        }
        continue;
      }
    }
    CBaseLayout::DetachIfAttached(copy);
  }

  for (const CObjRef& at : ListObjects(*source, CFoundry::kTransferList)) {
    CTable* table = CTable::Of(ShownContent(at.Handle()));
    if (!table) continue;
    CObjRef converted = table->ConvertToStory(target);
    CStory* text = CStory::FromHandle(converted.Handle());
    if (!text) continue;
    if (InsertCopiedStory(*story, *text)) pasted = true;
    CTreeObject::RemoveFromParent(text, LinkNotice::kNotify);
  }

  if (!pasted) return RequestStatus::kNotMine;
  SyncTypingAttributes(&stack, false);
  return RequestStatus::kDone;
}

RequestStatus CStoryContext::SetTransferTarget(CRequest& request) {
  int16_t scratch = 0;
  request.GetArgShort(1, &scratch);
  CApplication* application = GetApplication();
  if (!application) return RequestStatus::kNotMine;
  // The kind is set for the moment of the request only; nothing reads it
  // in between, and it goes back to the document's.
  application->SetTargetKind(scratch ? static_cast<uint16_t>(kSourceScratch) : static_cast<uint16_t>(kSourceDefault));
  application->SetTargetKind(CApplication::kTargetKindDocument);
  return RequestStatus::kNotMine;
}

}  // namespace scx
