/*
 * Holds a flow of text as a chain of paragraphs, gives them 32-bit order keys and brackets the
 * edits made to them. Walks start at EndParagraph, which mends broken links but makes nothing, or
 * at FirstParagraph and LastParagraph, which give an empty story its first paragraph. BeginEdit
 * and EndEdit gather the changed range in an edit state made on demand; the versions of a story
 * share it, and it also heads the cursor list. Each BeginEdit needs an EndEdit with the same
 * flags, or the document's edit recording stays suspended.
 */
#include "text/Story.h"

#include <new>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ExactCast.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectOwner.h"
#include "core/object/VersionHistory.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/AttributeApplier.h"
#include "format/appliers/CharAttributeSet.h"
#include "text/Paragraph.h"
#include "text/StoryCursor.h"
#include "text/TextChange.h"
#include "text/TextElementKind.h"
#include "text/TextRange.h"

namespace scx {
namespace {

// Unforced brackets keep a change range only while the root document gates
// changes, which nothing does yet.
bool GatesChanges(CDocument* document) {
  if (!document || !document->HasFlag(CDocument::kFlagInitialised)) return false;
  CDocument* root = document->GetRootDocument();
  return root && root->LiveUpdateWord() != 0;
}

}  // namespace

CStoryEditState::~CStoryEditState() {
  changeStart.Untrack();
  changeEnd.Untrack();
}

CStory::CStory(CObjectHandle* newParagraphStyle) : paragraphs_(this), newParagraphStyle_(newParagraphStyle) {}

// Reads the parts in the order Write puts them out; the two must change together. Story flags are
// not read here and start as a new story's.
CStory::CStory(CObjectStream& stream, CObjectHandle& handle) : CContent(stream, handle), paragraphs_(this) {
  paragraphs_.Read(stream);
  stream.ReadRef(newParagraphStyle_);
  stream.SkipExtensionBlocks();
  storyFlags_ = kNewStoryFlags;
}

// Takes a reference to the same edit state, so both versions share cursors and change range. The
// in-edit flag is masked out and extra_ starts empty.
CStory::CStory(VersionCopyTag tag, CStory& original)
    : CContent(tag, original),
      paragraphs_(this, original.paragraphs_),
      newParagraphStyle_(original.newParagraphStyle_),
      editState_(original.editState_),
      storyFlags_(static_cast<uint16_t>(original.storyFlags_ & ~kInEdit)) {}

CStory::~CStory() {
  SetContentFlags(kAnchorChange);
  CObjectHandle* handle = Handle();
  // Markers let go of a story that goes, unless everything goes at once.
  if (handle && !HistoryBusy() && (handle->Current() == this || handle->HasSingleLiveVersion())) {
    if (auto* foundry = dynamic_cast<CFoundry*>(handle->Owner())) foundry->DetachMarkersFrom(handle);
  }
  // The cursor list belongs to all versions, so an older version that goes while others live must
  // leave it alone.
  if (!handle || handle->Current() == this || handle->HasSingleLiveVersion()) DeleteAllCursors();
  // With a count of 2 another version still uses the range; only the last holder untracks it.
  if (CStoryEditState* state = EditState(); state && state->RefCount() == 1) {
    state->changeStart.Untrack();
    state->changeEnd.Untrack();
  }
  editState_.Release();
  extra_.Release();
}

CObjRef CStory::Create(CObjectHandle* newParagraphStyle) {
  auto* story = new CStory(newParagraphStyle);
  CObjRef ref;
  ref.AttachPointer(story->Handle());
  return ref;
}

CPersistentObject* CStory::Read(CReadContext& context) {
  auto* story = new (std::nothrow) CStory(context.stream, context.handle);
  if (!story) return nullptr;
  GiveBackConstructionCount(context.handle);
  // An earlier version read after this one shares its edit state.
  if (auto* newer = dynamic_cast<CStory*>(context.newer)) story->editState_ = newer->editState_;
  return story;
}

CStory* CStory::FromHandle(CObjectHandle* handle) {
  return handle ? ExactCast<CStory>(handle->GetObject()) : nullptr;
}

uint16_t CStory::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CContent::Write(stream, WriteForm::kFields);
    paragraphs_.Write(stream);
    stream.WriteRef(newParagraphStyle_);
    stream.WriteEndOfBlocks();
  });
}

int CStory::SaveVersionCopy() {
  new CStory(VersionCopyTag{}, *this);
  return 1;
}

// Answers 1 when the content, a paragraph's story link or a paragraph itself is found wrong. The
// link is corrected only under kRepair, and the report may be null. An empty story is not given a
// paragraph by the check.
int CStory::CheckIntegrity(std::string* report, IntegrityRepair repair) {
  int answer = CContent::CheckIntegrity(report, repair);
  size_t guard = 0;
  for (CParagraph* paragraph = EndParagraph(true); paragraph; paragraph = paragraph->Next()) {
    if (paragraph->GetStory() != Handle()) {
      answer = 1;
      if (report) report->append("paragraph names another story\n");
      if (repair == IntegrityRepair::kRepair) paragraph->SetStory(Handle());
    }
    if (paragraph->CheckIntegrity(report, repair)) answer = 1;
    paragraph->DeliverPendingContent();
    if (++guard > 0xFFFFFF) break;
  }
  return answer;
}

void CStory::CountReferences(CRecountWorkList& work) {
  CContent::CountReferences(work);
  paragraphs_.CountReferences(work);
}

int CStory::IsEmpty() {
  CParagraph* first = EndParagraph(true);
  if (!first) return 1;
  CTextPosition start;
  start.SetParagraph(first->Handle());
  return !first->Next() && start.AtParagraphEnd() && !first->HasProperties() ? 1 : 0;
}

// For the records block start, block end, paragraph end, both rounds find the click-here kind and
// step on, and the position then stands at the story's end: 1. Text behind the block leaves it
// short of the end: 0.
int CStory::IsEmptyOrClickHereOnly() {
  if (IsEmpty()) return 1;
  CTextPosition at;
  at.SetToStoryStart(*this, nullptr);
  // A click-here block's two ends and nothing after them.
  for (int end = 0; end < 2; ++end) {
    if (at.Kind()->Code() != CTextElementKind::kClickHereBlock || !at.NextRecord(nullptr)) return 0;
  }
  return at.IsAtStoryEnd(nullptr, false) ? 1 : 0;
}

void CStory::ResetContentState() { ResetEditState(); }

CStoryEditState* CStory::EnsureEditState() {
  if (!editState_) {
    auto* state = new (std::nothrow) CStoryEditState();
    if (state) editState_.AttachPointer(state);
  }
  return EditState();
}

// Lets the state go only without cursors, tracked range ends or an open bracket. While the
// document gates changes it is kept.
void CStory::DropEditStateIfUnused() {
  CStoryEditState* state = EditState();
  if (!state || state->firstCursor || state->changeStart.IsTracked() || state->changeEnd.IsTracked() || state->depth ||
      GatesChanges(CDocument::OfObject(*this)))
    return;
  editState_.Release();
}

// Recording is suspended before either early return, so the matching EndEdit is due even when no
// edit state came about. Nested brackets widen one range: a start at 40 and then one at 10 leave
// changeStart at 10, and a later one at 25 changes nothing. A null start only raises the depth.
void CStory::BeginEdit(const CTextPosition* start, bool keepRecording, bool forced) {
  CDocument* document = CDocument::OfObject(*this);
  if (!keepRecording && document) document->SuspendEditRecording();
  if (!forced && !GatesChanges(document)) return;
  CStoryEditState* state = EnsureEditState();
  if (!state) return;
  if (start && (!state->changeStart.IsTracked() || start->IsBefore(state->changeStart))) {
    bool same = state->changeStart.IsTracked() && state->changeStart.Equals(*start);
    if (!same) {
      state->changeStart.Untrack();
      state->changeStart = *start;
      state->changeStart.Track(true);
    }
  }
  ++state->depth;
}

// Keeps the furthest end: ends at 50 and then 30 leave changeEnd at 50. The range is still tracked
// after the dependents are told; ResetEditState gives it up.
void CStory::EndEdit(const CTextPosition* end, bool keepRecording, bool forced) {
  CDocument* document = CDocument::OfObject(*this);
  if (forced || GatesChanges(document)) {
    if (CStoryEditState* state = EditState()) {
      if (end && (!state->changeEnd.IsTracked() || state->changeEnd.IsBefore(*end))) {
        state->changeEnd.Untrack();
        state->changeEnd = *end;
        state->changeEnd.Track(true);
      }
      // The depth is unsigned, so without the test an unmatched end would wrap 0 to 0xFFFF.
      if (state->depth) --state->depth;
      if (state->depth == 0) {
        if (CNotifyList* dependents = Dependents(); dependents && dependents->FirstHandle()) {
          CChangeRangeNotice notice(state->changeStart, state->changeEnd);
          dependents->Fire(notice);
        }
      }
    }
  }
  // Runs whether or not a range was kept, so an unforced bracket still ends the content's change.
  CContent::EndChange();
  if (!keepRecording && document) document->ResumeEditRecording();
}

// Gives up the range and all open brackets for every version sharing the state. Cursors stay, and
// while one exists so does the state.
void CStory::ResetEditState() {
  if (CStoryEditState* state = EditState()) {
    ClearContentFlags(kInEdit);
    storyFlags_ = static_cast<uint16_t>(storyFlags_ & ~kInEdit);
    state->changeStart.Untrack();
    state->changeEnd.Untrack();
    state->depth = 0;
  }
  DropEditStateIfUnused();
}

// A non-zero flag keeps recording. A position that is null or no text position opens the bracket
// without a start.
void CStory::BeginChange(const CObjRef&, CAnchorPosition* position, uint16_t flag) {
  BeginEdit(dynamic_cast<CTextPosition*>(position), flag != 0);
}

void CStory::EndChange(const CObjRef&, CAnchorPosition* position, uint16_t flag) {
  EndEdit(dynamic_cast<CTextPosition*>(position), flag != 0);
}

// Works with stamping, typing step and edit recording suspended, so that merely looking at an
// empty story does not count as an edit. They are resumed in reverse order, and the version
// selected before comes back last.
CParagraph* CStory::MakeFirstParagraph() {
  CDocument* document = CDocument::OfObject(*this);
  CVersionEntry* selected = nullptr;
  if (document) {
    selected = document->SelectVersion(Handle()->GetOldestVersionNumber());
    document->SuspendVersionStamping();
    document->SuspendTypingStep();
    document->SuspendEditRecording();
  }
  CObjRef made;
  CFoundry* foundry = document ? document->GetFoundry() : nullptr;
  if (foundry) {
    made = foundry->NewParagraph(newParagraphStyle_);
  } else {
    // A story of a foundry that no document holds: its paragraph joins the
    // story's owner all the same, as a split's new paragraph does. Without
    // an owner it would count as going with a store, and what it holds
    // would be forgotten instead of released.
    made = CParagraph::Create(newParagraphStyle_);
    if (CObjectOwner* owner = Handle() ? Handle()->Owner() : nullptr; owner && made.Handle())
      made.Handle()->SetOwner(owner);
  }
  CParagraph* paragraph = CParagraph::FromHandle(made.Handle());
  if (paragraph) {
    InsertFirst(paragraph);
    CTextPosition end;
    end.InitEmptyParagraph(paragraph->Handle());
  }
  if (document) {
    document->ResumeEditRecording();
    document->ResumeTypingStep();
    document->ResumeVersionStamping();
    if (selected) document->RestoreVersion(selected);
  }
  // Asks the list, not the local, so a paragraph that could not be made gives null.
  return CParagraph::FromHandle(paragraphs_.FirstHandle());
}

bool CStory::LinkAroundUnreadParagraphs() {
  // A link of a damaged file that names another kind of object ends every
  // walk there, as one that names nothing does.
  auto paragraph = [](CObjectHandle* handle) { return CParagraph::FromHandle(handle) != nullptr; };
  const bool linked = paragraphs_.LinkAroundUnreadElements(paragraph);
  // A chain that closes on itself would be walked for ever.
  return paragraphs_.CutLoopAndLinkBack(paragraph) || linked;
}

// Mends the chain only when a list that is not empty shows no readable paragraph at that end, then
// asks once more. An empty list gives null and stays empty.
CParagraph* CStory::EndParagraph(bool first) {
  auto end = [&] { return CParagraph::FromHandle(first ? paragraphs_.FirstHandle() : paragraphs_.LastHandle()); };
  CParagraph* paragraph = end();
  if (paragraph || paragraphs_.IsEmpty() || !LinkAroundUnreadParagraphs()) return paragraph;
  return end();
}

CParagraph* CStory::FirstParagraph() {
  if (CParagraph* first = EndParagraph(true)) return first;
  // Asked after EndParagraph, because linking around unread paragraphs can leave the list empty;
  // only then is a paragraph made.
  if (paragraphs_.IsEmpty()) return MakeFirstParagraph();
  return nullptr;
}

CParagraph* CStory::LastParagraph() {
  if (CParagraph* last = EndParagraph(false)) return last;
  if (paragraphs_.IsEmpty()) MakeFirstParagraph();
  return CParagraph::FromHandle(paragraphs_.LastHandle());
}

// When the view admits no paragraph, the first one is answered all the same, so callers must not
// take the answer as admitted.
CParagraph* CStory::FirstAdmittedParagraph(const CListCursor* view) {
  CParagraph* first = FirstParagraph();
  if (!first || first->Admits(view)) return first;
  CParagraph* admitted = first->NextAdmitted(view, false);
  return admitted ? admitted : first;
}

CParagraph* CStory::LastAdmittedParagraph(const CListCursor* view) {
  CParagraph* last = LastParagraph();
  if (!last || last->Admits(view)) return last;
  CParagraph* admitted = last->PreviousAdmitted(view);
  return admitted ? admitted : last;
}

void CStory::NoteChainChanged() { SetContentFlags(kChainChanged); }

void CStory::NoteParagraphChanged() {
  // The first layout comes to know of a change once; no layout shows a
  // story yet.
  SetContentFlags(kTextChanged | kLayoutTold);
}

void CStory::InsertFirst(CParagraph* paragraph) {
  NoteChainChanged();
  paragraph->SetOrderKey(0);
  paragraph->SetStory(Handle());
  paragraphs_.InsertFirst(paragraph);
}

void CStory::Append(CParagraph* paragraph) {
  CParagraph* last = EndParagraph(false);
  if (!last) {
    InsertFirst(paragraph);
    return;
  }
  NoteChainChanged();
  uint32_t key = last->OrderKey();
  // A last key of 0x200 gives 0x300. From 0xFFFFFF00 on a step would overflow 32 bits, so each
  // further paragraph gets 0xFFFFFFFF and the keys tie.
  paragraph->SetOrderKey(key < kLastSpacedKey ? key + kKeyStep : 0xFFFFFFFFu);
  paragraph->SetStory(Handle());
  paragraphs_.Append(paragraph);
}

// Without a paragraph to follow, the new one goes to the end, not to the front.
void CStory::InsertParagraphAfter(CParagraph* paragraph, CParagraph* after) {
  CParagraph* next = after ? after->Next() : nullptr;
  if (!after || !next) {
    Append(paragraph);
    return;
  }
  NoteChainChanged();
  uint32_t a = after->OrderKey();
  uint32_t b = next->OrderKey();
  // Halving before adding keeps the sum inside 32 bits: 0x100 and 0x200 give 0x180. Each half
  // drops its odd bit, so 0x101 and 0x102 give 0x101, a tie with the one before. Equal keys are
  // taken as they are, since two halves of 0x101 would make 0x100 and sort too early.
  paragraph->SetOrderKey(a == b ? a : (a >> 1) + (b >> 1));
  paragraph->SetStory(Handle());
  paragraphs_.InsertAfter(paragraph, after);
}

void CStory::RemoveParagraph(CParagraph* paragraph) {
  NoteChainChanged();
  paragraphs_.Remove(paragraph);
}

void CStory::UnlinkParagraphs(CParagraph* first, CParagraph* last) {
  NoteChainChanged();
  CObjRef run = paragraphs_.DetachRun(first, last);
  run.Release();
}

// The starting paragraph moves up too, which widens the gap before it: from 0x180 the keys become
// 0x280, 0x380 and so on. Steps are added only below kRespaceLimit, so the highest key is
// 0xFFFFFEFE + 0x100 = 0xFFFFFFFE; paragraphs after that share the key reached.
void CStory::RespaceKeys(CParagraph* from) {
  if (!from || from->OrderKey() >= kRespaceLimit) return;
  uint32_t key = from->OrderKey();
  size_t guard = 0;
  for (CParagraph* at = from; at; at = at->Next()) {
    if (key < kRespaceLimit) key += kKeyStep;
    at->SetOrderKey(key);
    if (++guard > 0xFFFFFF) break;
  }
}

uint32_t CStory::CountParagraphs() {
  uint32_t count = 0;
  CParagraph* last = nullptr;
  for (CParagraph* at = EndParagraph(true); at; at = at->Next()) {
    ++count;
    last = at;
    if (count == 0xFFFFFFFFu) break;
  }
  if (last) {
    CTextPosition start;
    start.SetParagraph(last->Handle());
    // Two paragraphs with text and an empty last one give 2; a lone empty paragraph gives 0.
    if (last->UsedBytes() == 0 || start.AtParagraphEnd()) --count;
  }
  return count;
}

CObjRef CStory::Duplicate(CFoundry& target) {
  CTextRange whole;
  GetWholeRange(whole.start, whole.end);
  CObjRef copy = whole.CopyToNewStory(nullptr, target, true, true, 0, true);
  CStory* made = FromHandle(copy.Handle());
  if (!made) return CObjRef();
  CopyFlagsTo(*made);
  // Only the bits of kDuplicatedFlags (0x00D0) come from this story: 0x0010 on the copy and 0x0044
  // here give 0x0040, so the in-edit bit does not travel.
  made->SetStoryFlags(static_cast<uint16_t>((made->StoryFlags() & ~kDuplicatedFlags) | (storyFlags_ & kDuplicatedFlags)));
  return copy;
}

// Removes after the walk, because a removed paragraph could no longer lead to the next. All may
// go; the next FirstParagraph then makes a new one.
void CStory::RemoveEmptyParagraphs() {
  std::vector<CParagraph*> empty;
  size_t steps = 0;
  for (CParagraph* at = EndParagraph(true); at && steps < 0xFFFFFFF; at = at->Next(), ++steps) {
    // Content still pending could leave the paragraph at 0 bytes, and it would be removed with its
    // text.
    at->DeliverPendingContent();
    if (at->UsedBytes() == 0) empty.push_back(at);
  }
  for (CParagraph* paragraph : empty) RemoveParagraph(paragraph);
}

bool CStory::HasSeveralParagraphs() { return FirstParagraph() != LastParagraph(); }

void CStory::GetWholeRange(CTextPosition& start, CTextPosition& end, const CListCursor* view) {
  start.SetToStoryStart(*this, view);
  end.SetToStoryStart(*this, view);
  end.SetToStoryEnd(view);
}

bool CStory::HasText() {
  CTextPosition start;
  CTextPosition end;
  GetWholeRange(start, end);
  return !start.Equals(end);
}

// Walks both chains in step; if one runs out first the stories differ. An empty story is given its
// first paragraph and compared with that.
bool CStory::TextEquals(CStory& other) {
  CParagraph* a = FirstParagraph();
  CParagraph* b = other.FirstParagraph();
  while (a && b) {
    if (!a->TextEquals(*b)) return false;
    a = a->Next();
    b = b->Next();
  }
  return !a && !b;
}

bool CStory::TextAndRecordsEqual(CStory& other, bool ignoreAttributes) {
  CParagraph* a = FirstParagraph();
  CParagraph* b = other.FirstParagraph();
  for (; a && b; a = a->Next(), b = b->Next()) {
    CTextPosition at;
    CTextPosition there;
    at.SetParagraphObject(a);
    there.SetParagraphObject(b);
    bool more = true;
    while (more) {
      if (!at.RecordsEqual(there, ignoreAttributes)) return false;
      more = at.NextRecord();
      // Both sides must step on or stop together, so a surplus record on either side makes the
      // stories unequal.
      if (more != there.NextRecord()) return false;
    }
  }
  return !a && !b;
}

// Once the content flag is set, later calls do nothing, even for paragraphs added since.
// BeforeModify comes before each change, and paragraphs already flagged are spared it.
void CStory::MarkAllParagraphsOnce() {
  if (ContentFlags() & kBulletParagraphsMarked) return;
  for (CParagraph* paragraph = FirstParagraph(); paragraph; paragraph = paragraph->Next()) {
    if (paragraph->Flags() & CParagraph::kBulletTextParagraph) continue;
    paragraph->BeforeModify();
    paragraph->SetFlags(CParagraph::kBulletTextParagraph);
  }
  BeforeModify();
  SetContentFlags(kBulletParagraphsMarked);
}

void CStory::CountWords(const CListCursor* view, uint32_t& chars, uint32_t& words) {
  chars = 0;
  words = 0;
  for (CParagraph* at = FirstParagraph(); at; at = at->Next()) {
    CTextPosition start;
    start.SetParagraph(at->Handle());
    uint32_t c = 0;
    uint32_t w = 0;
    start.CountCharsAndWords(view, c, w);
    chars += c;
    words += w;
  }
}

void CStory::ApplyToAll(CAttributeApplier& applier) {
  CTextRange range;
  range.start.SetToStoryStart(*this, nullptr);
  range.end = range.start;
  range.end.SetToStoryEnd(nullptr);
  BeginEdit(&range.start, true);
  applier.ApplyToRange(range);
  EndEdit(&range.end, true);
}

bool CStory::UsesEditorId(uint8_t id) {
  // A question: an empty story is not given its first paragraph here.
  for (CParagraph* at = EndParagraph(true); at; at = at->Next()) {
    // The loop below looks at a record before it steps, so a paragraph without bytes has to be
    // passed over.
    if (!at->UsedBytes()) continue;
    CTextPosition record;
    record.SetParagraph(at->Handle());
    do {
      if (record.EditorId() == id) return true;
    } while (record.NextRecord());
  }
  return false;
}

uint32_t CStory::ApiTextLength() {
  uint32_t total = 0;
  for (CParagraph* at = FirstParagraph(); at; at = at->Next()) {
    CTextPosition record;
    record.SetParagraph(at->Handle());
    if (!at->UsedBytes()) continue;
    do total += record.Kind()->ApiTextSize(record);
    while (record.NextRecord());
  }
  CParagraph* first = FirstParagraph();
  // A story of one empty paragraph gives no text, not its end.
  if (first && !first->Next()) {
    CTextPosition start;
    start.SetParagraph(first->Handle());
    if (start.AtParagraphEnd()) return 0;
  }
  return total;
}

CStoryCursor* CStory::FirstCursor() const {
  CStoryEditState* state = EditState();
  return state ? state->firstCursor : nullptr;
}

// A shared request takes the head of the list without comparing views; the view counts only when a
// cursor is made. New cursors go to the tail, so the head stays the shared one until it is
// removed. RemoveCursor or DeleteAllCursors deletes them.
CStoryCursor* CStory::GetCursor(const CListCursor* view, bool shared) {
  CStoryEditState* state = EnsureEditState();
  if (!state) return nullptr;
  if (shared && state->firstCursor) return state->firstCursor;
  auto* cursor = new (std::nothrow) CStoryCursor(*this, view);
  if (!cursor) {
    DropEditStateIfUnused();
    return nullptr;
  }
  if (!state->firstCursor) {
    state->firstCursor = cursor;
  } else {
    CStoryCursor* last = state->firstCursor;
    while (last->next) last = last->next;
    last->next = cursor;
    cursor->previous = last;
  }
  return cursor;
}

// The caller's pointer is dead afterwards. The edit state is checked last, as this cursor may have
// been its final user.
void CStory::RemoveCursor(CStoryCursor* cursor) {
  CStoryEditState* state = EditState();
  if (!cursor || !state) return;
  if (state->firstCursor == cursor) state->firstCursor = cursor->next;
  if (cursor->previous) cursor->previous->next = cursor->next;
  if (cursor->next) cursor->next->previous = cursor->previous;
  cursor->next = cursor->previous = nullptr;
  delete cursor;
  DropEditStateIfUnused();
}

// Moves the head on before each delete, so the list never starts at a deleted cursor. Cursors made
// through other versions go as well.
void CStory::DeleteAllCursors() {
  CStoryEditState* state = EditState();
  if (!state) return;
  while (CStoryCursor* cursor = state->firstCursor) {
    state->firstCursor = cursor->next;
    cursor->next = cursor->previous = nullptr;
    delete cursor;
  }
}

void BindStoryCreators() {
  BindReadingCreator(CParagraph::kClassId, &CParagraph::Read);
  BindReadingCreator(CStory::kClassId, &CStory::Read);
}

}  // namespace scx
