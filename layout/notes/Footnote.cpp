/*
 * Keeps footnotes and endnotes as stored text elements and works out their kind, neighbours and
 * numbers. Create makes a note with its owner, kind and story but does not file it; SetKind files
 * it with the foundry's endnote manager, whose lists the neighbour searches go through. Renumber
 * takes its number from the previous note, and GetDisplayNumber adds the start value and the notes
 * of earlier divisions that this number does not yet cover. Changes to the stored fields call
 * BeforeModify first, so that the old state can be kept.
 */
#include "layout/notes/Footnote.h"

#include <memory>
#include <unordered_set>

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ContainerList.h"
#include "core/object/ObjectStream.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/foundry/Selection.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/StoreTeardown.h"
#include "layout/lists/HeldListManager.h"
#include "layout/notes/FootnoteOptions.h"
#include "table/Table.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {

// The reads follow the order in which Write puts the fields; change both together. A kind or
// number that cannot be read becomes 0.
CFootnote::CFootnote(CObjectStream& stream, CObjectHandle& handle)
    : CElementBase(stream, handle, std::make_unique<CTextPosition>()) {
  if (!stream.ReadU16(kind_)) kind_ = 0;
  if (!stream.ReadU16(number_)) number_ = 0;
  // The story is checked when asked for: loading it here would read
  // another record in the middle of this one.
  stream.ReadRef(story_);
  // Passes over whatever blocks follow the known fields, up to the end mark that Write sets.
  stream.SkipExtensionBlocks();
}

CFootnote::CFootnote(VersionCopyTag tag, CFootnote& original)
    : CElementBase(tag, original), kind_(original.kind_), number_(original.number_) {
  // Assigned directly rather than through SetStory, so making the copy neither calls BeforeModify
  // nor touches the story's note flag.
  story_.Assign(original.story_.Get());
}

CPersistentObject* CFootnote::Read(CReadContext& context) {
  // From the platform heap, as new notes are: null when it runs out.
  auto* note = new CFootnote(context.stream, context.handle);
  if (note) GiveBackConstructionCount(context.handle);
  return note;
}

uint16_t CFootnote::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    // The base writes only its fields here, as they stand inside this note's record.
    CElementBase::Write(stream, WriteForm::kFields);
    stream.WriteU16(kind_);
    stream.WriteU16(number_);
    stream.WriteRef(story_);
    stream.WriteEndOfBlocks();
  });
}

int CFootnote::SaveVersionCopy() {
  new CFootnote(VersionCopyTag{}, *this);
  return 1;
}

// The mark goes in with default character attributes; a position that is not a text position gets
// none.
void CFootnote::InsertAnchorToken(uint32_t, CAnchorPosition* position) {
  auto* at = dynamic_cast<CTextPosition*>(position);
  if (!at) return;
  CCharAttributeSet attributes;
  at->InsertFootnoteMark(attributes, Handle());
}

CObjRef CFootnote::Create(CObjectOwner* foundry, uint16_t kind, CObjectHandle* story) {
  CObjRef made = CreateHeapObject<CFootnote>();
  CFootnote* note = Of(made.Handle());
  if (!note) return CObjRef();
  made.Handle()->SetOwner(foundry);
  // Set directly, not through SetKind, which would also file the note with the manager.
  note->kind_ = kind;
  note->SetStory(story);
  return made;
}

CFootnote::~CFootnote() {
  if (!StoreIsGoing(*this)) {
    // The flag is cleared while the reference still holds the story; releasing it first could
    // leave nothing to clear. When the whole store goes, the story is not touched at all.
    if (CContent* story = CContent::Of(story_.Get())) story->ClearContentFlags(kNoteStoryFlag);
  }
  ReleaseOrForget(*this, story_);
}

CFootnote* CFootnote::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFootnote*>(handle->GetObject()) : nullptr;
}

namespace {

struct KindEntry {
  uint16_t kind;
  int16_t apiType;
  const char* name;
};

// One table serves all three lookups, so a new kind needs just one row here. The kinds with a
// division of their own are the plain ones plus kOwnDivision, 130 + 64 = 194 for instance, and
// share their names.
constexpr KindEntry kKinds[] = {
    {CFootnote::kFootnote, 2, "DivisionFootnote"},
    {CFootnote::kDivisionEndnote, 5, "DivisionEndnote"},
    {CFootnote::kGroupEndnote, 7, "DivisionGroupEndnote"},
    {CFootnote::kDocumentEndnote, 3, "DocumentEndnote"},
    {CFootnote::kDivisionEndnoteDivision, 6, "DivisionEndnote"},
    {CFootnote::kGroupEndnoteDivision, 8, "DivisionGroupEndnote"},
    {CFootnote::kDocumentEndnoteDivision, 4, "DocumentEndnote"},
};

// Compares the whole kind, not the masked one: 33, a footnote with kUnplaced, finds no entry, so
// it has no name and API type 1.
const KindEntry* EntryOfKind(uint16_t kind) {
  for (const KindEntry& entry : kKinds)
    if (entry.kind == kind) return &entry;
  return nullptr;
}

// Parent walks stop after this many steps: a tree read from a file may loop.
constexpr int kParentWalkLimit = 4096;

// The layout that shows the content first; none.
CBaseLayout* FirstShowingLayout(CContent& content) { return CBaseLayout::Of(content.Layouts().Next(nullptr)); }

}  // namespace

uint16_t CFootnote::KindFromApiType(int16_t apiType) {
  for (const KindEntry& entry : kKinds)
    if (entry.apiType == apiType) return entry.kind;
  return 0;
}

int16_t CFootnote::ApiTypeFromKind(uint16_t kind) {
  const KindEntry* entry = EntryOfKind(kind);
  return entry ? entry->apiType : 1;
}

const char* CFootnote::KindName(uint16_t kind) {
  const KindEntry* entry = EntryOfKind(kind);
  return entry ? entry->name : nullptr;
}

// The foundry is the owner of the note's handle, as Create sets it. Without one the note has no
// document, manager or display numbering.
CFoundry* CFootnote::GetFoundry() const { return Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr; }

CObjRef CFootnote::GetTextSelection() {
  CFoundry* foundry = GetFoundry();
  if (!foundry) return CObjRef();
  CEndnoteManager& manager = foundry->EndnoteManager();
  // Takes the story from the cell where the manager shows the note, not from story_; a step that
  // finds nothing gives an empty answer.
  CObjectHandle* shown = manager.GetNoteCellStory(this, manager.GetContainerTable(this, false));
  CStory* story = CStory::FromHandle(shown);
  if (!story) return CObjRef();
  CObjRef made = CTextSelection::Create();
  auto* selection = dynamic_cast<CTextSelection*>(made.Get());
  if (!selection) return CObjRef();
  CTextPosition start;
  start.SetToStoryStart(*story, nullptr);
  selection->SetTarget(CObjRef(shown));
  selection->SetPosition(start);
  return made;
}

CDocument* CFootnote::GetDocument() const {
  CFoundry* foundry = GetFoundry();
  return foundry ? foundry->GetOwnerDocument() : nullptr;
}

CContainerManager* CFootnote::GetContainerManager() {
  CFoundry* foundry = GetFoundry();
  // The endnote manager serves footnotes too, whatever the kind.
  return foundry ? &foundry->EndnoteManager() : nullptr;
}

// Climbs from the anchor's story through the parents and tests each level for both signs. The step
// limit ends a climb through looping parents, and the answer is then false.
bool CFootnote::IsInNoteText() {
  CObjectHandle* at = GetAnchorStory().Handle();
  for (int steps = 0; at && steps < kParentWalkLimit; ++steps) {
    CContent* content = CContent::Of(at);
    if (!content) break;
    CBaseLayout* first = FirstShowingLayout(*content);
    if (first && first->GetOptionBit14()) return true;
    auto* table = dynamic_cast<CTable*>(content);
    if (table && table->IsFootnoteTable()) return true;
    at = content->ParentHandle();
  }
  return false;
}

CObjectHandle* CFootnote::GetContainer() {
  if (IsInNoteText()) return GetAnchorStory().Handle();
  return CElementBase::GetContainer();
}

void CFootnote::SetKind(uint16_t kind) {
  // Keeps the note alive between Remove and Insert, while the manager no longer has it filed.
  CObjRef keep(Handle());
  CContainerManager* manager = GetContainerManager();
  // Must come before kind_ changes, as the manager files notes by kind and has this one under the
  // old kind. Remove and Insert also run when the kind stays the same, which files the note
  // afresh.
  if (manager) manager->Remove(this);
  if (kind != kind_) {
    BeforeModify();
    kind_ = kind;
  }
  if (manager) manager->Insert(this);
}

void CFootnote::ChangeKind(uint16_t kind) {
  // The kind says where the text goes, so the text is taken back while the old kind still stands.
  if (CFoundry* foundry = GetFoundry()) foundry->EndnoteManager().TakeNoteText(this, true);
  SetKind(kind);
}

void CFootnote::SetNumber(uint16_t number) {
  if (number != number_) {
    BeforeModify();
    number_ = number;
  }
  auto* anchor = dynamic_cast<CTextPosition*>(GetAnchor());
  // Done even when the number is unchanged: the number shown also depends on the start value and
  // on earlier divisions, so the anchor's paragraph may need a new one anyway.
  if (CParagraph* paragraph = anchor && !anchor->IsEmpty() ? anchor->Paragraph() : nullptr) paragraph->MarkChanged();
}

// Numbers start at 0, and a note without an anchor gets 0 too. Since the previous note's number is
// trusted as it stands, a run of notes has to be renumbered from its first to its last.
void CFootnote::Renumber() {
  CFootnote* previous = GetAnchorStory().IsEmpty() ? nullptr : Of(GetPreviousNote());
  SetNumber(previous ? static_cast<uint16_t>(previous->Number() + 1) : 0);
}

namespace {

// The note's neighbour in its list. A chain read from a file may come back
// on itself: it ends at the list's own last (first) element, and a link
// back to an element already passed ends it too.
CObjectHandle* SiblingInList(CFootnote& note, bool next) {
  CContainerList* list = note.ContainerList();
  if (!list) return nullptr;
  CObjectList& elements = list->Elements();
  // Compared with the list's recorded end, so a stray link beyond that end is not followed.
  if (note.Handle() == (next ? elements.LastHandle() : elements.FirstHandle())) return nullptr;
  CObjectHandle* step = next ? note.NextHandle() : note.PreviousHandle();
  if (!step || step == note.Handle()) return nullptr;
  // Each element once: the neighbour must stand on the far side of the
  // note when the list is walked from its end.
  std::unordered_set<CObjectHandle*> seen;
  CLinkedObject* at = next ? elements.First() : elements.Last();
  for (; at && seen.insert(at->Handle()).second; at = next ? at->NextLinked() : at->Previous()) {
    if (at->Handle() == note.Handle()) break;
  }
  // The walk has passed the note itself and everything before it. In a list A, B, C where B
  // wrongly links on to A, the next of B is found among these and refused.
  if (seen.count(step)) return nullptr;
  // An element of another class also ends the search within the list.
  return CFootnote::Of(step) ? step : nullptr;
}

}  // namespace

CObjectHandle* CFootnote::GetNextNote() {
  if (CObjectHandle* sibling = SiblingInList(*this, true)) return sibling;
  // The mask drops kOwnDivision, so 194 is treated as 130: footnotes and division endnotes stay
  // within their list.
  const uint16_t kind = kind_ & kKindMask;
  if (kind == 0 || kind == kFootnote || kind == kDivisionEndnote) return nullptr;
  CDocument* document = GetDocument();
  std::unordered_set<CDocument*> seen;
  // Group endnotes go on through the divisions of their group, document endnotes through all that
  // follow.
  auto step = [&](CDocument* d) { return kind == kGroupEndnote ? d->GetNextGroupSibling() : d->FindNextGroupDivision(); };
  for (CDocument* d = document ? step(document) : nullptr; d && seen.insert(d).second; d = step(d)) {
    CFoundry* foundry = d->GetFoundry();
    // Divisions without a note of this kind are passed over. The whole kind_ is asked for, so 131
    // and 195 are not mixed here.
    if (CObjectHandle* first = foundry ? foundry->EndnoteManager().FirstNoteOfKind(kind_) : nullptr) return first;
  }
  return nullptr;
}

CObjectHandle* CFootnote::GetPreviousNote() {
  if (CObjectHandle* sibling = SiblingInList(*this, false)) return sibling;
  const uint16_t kind = kind_ & kKindMask;
  if (kind == 0 || kind == kFootnote || kind == kDivisionEndnote) return nullptr;
  CDocument* document = GetDocument();
  std::unordered_set<CDocument*> seen;
  auto step = [&](CDocument* d) {
    return kind == kGroupEndnote ? d->FindPreviousGroupSibling() : d->FindPreviousGroupDivision();
  };
  // The mirror of GetNextNote: it goes backwards and takes the last note of the nearest division
  // that has one. Renumber relies on this to carry numbers over from one division to the next.
  for (CDocument* d = document ? step(document) : nullptr; d && seen.insert(d).second; d = step(d)) {
    CFoundry* foundry = d->GetFoundry();
    if (CObjectHandle* last = foundry ? foundry->EndnoteManager().LastNoteOfKind(kind_) : nullptr) return last;
  }
  return nullptr;
}

CNoteNumbering* CFootnote::GetNumberingRecord() {
  CDocument* document = GetDocument();
  CObjectHandle* handle = document ? document->GetFootnoteOptionsRef().Handle() : nullptr;
  auto* options = handle ? dynamic_cast<CFootnoteOptions*>(handle->GetObject()) : nullptr;
  return options ? options->GetNumbering(kind_) : nullptr;
}

int32_t CFootnote::GetDisplayNumber() {
  CNoteNumbering* numbering = GetNumberingRecord();
  // Without a numbering record the stored number is shown as it is, counted from 0.
  if (!numbering) return number_;
  const uint16_t mode = numbering->mode & 7;
  const uint16_t kind = kind_ & kKindMask;
  if (kind == kFootnote && mode == CNoteNumbering::kNotComputed) return 0;
  int32_t earlier = 0;
  CDocument* document = GetDocument();
  // A document endnote adds nothing from earlier divisions, because Renumber has already carried
  // its number through them. The same holds for a group endnote whose numbering restarts with each
  // group.
  const bool restarts = mode == CNoteNumbering::kRestartEachDivision || kind == kDocumentEndnote ||
                        (kind == kGroupEndnote && mode == CNoteNumbering::kRestartEachGroup);
  if (!restarts && document) {
    const bool byGroup = mode == CNoteNumbering::kRestartEachGroup;
    auto step = [&](CDocument* d) { return byGroup ? d->FindPreviousGroupSibling() : d->FindPreviousGroupDivision(); };
    std::unordered_set<CDocument*> seen;
    for (CDocument* d = step(document); d && seen.insert(d).second; d = step(d)) {
      // Divisions under the same parent are left out for a group endnote, since its number already
      // runs on through them. If an earlier division of the group ends at number 2, the next note
      // has 3; adding those three notes again would show them twice.
      if (kind == kGroupEndnote && d->GetParentDocument() == document->GetParentDocument()) continue;
      if (CFoundry* foundry = d->GetFoundry()) earlier += foundry->EndnoteManager().CountNotesOfKind(kind_);
    }
  }
  // For a footnote with number 2, start 1 and earlier divisions holding 3 and 4 notes, this gives
  // 2 + 1 + 7 = 10.
  return number_ + numbering->start + earlier;
}

void CFootnote::CountReferences(CRecountWorkList& work) {
  CElementBase::CountReferences(work);
  // The story is the one counted reference this class adds to its base; another pinned member
  // would have to be counted here as well.
  CountPinnedReference(story_, work);
}

// A stored story reference may name an object of another class: it counts
// as none.
CObjectHandle* CFootnote::Story() const {
  CObjectHandle* handle = story_.Get();
  CContent* story = CContent::Of(handle);
  return story && story->IsStory() ? handle : nullptr;
}

void CFootnote::SetStory(CObjectHandle* story) {
  // Setting the same story again leaves both the history and the flag alone.
  if (story == story_.Get()) return;
  BeforeModify();
  // Cleared before Assign, which may give up the last count on the old story.
  if (CContent* old = CContent::Of(story_.Get())) old->ClearContentFlags(kNoteStoryFlag);
  story_.Assign(story);
  if (CContent* shown = CContent::Of(story)) shown->SetContentFlags(kNoteStoryFlag);
}

}  // namespace scx
