/*
 * Numbers a foundry's notes and shows their text in rows of footnote tables, on top of a walk over
 * the chain of container lists. A note's row index is its number, so numbering comes before
 * placing throughout. The note's kind picks a target division, the container is looked up there by
 * the kind's name, and it is built only when the caller allows creation. Insert uses containers
 * that already stand, while RenumberAndPlaceAll also builds missing ones and shares found_ with
 * FindContainer as a cache for the length of its run. TakeBackAll goes the other way and copies
 * shown text into the notes.
 */
#include "layout/lists/HeldListManager.h"

#include <unordered_set>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/Document.h"
#include "document/divisions/DivisionInfo.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/notes/Footnote.h"
#include "layout/notes/NoteTables.h"
#include "core/strings/AtomTable.h"
#include "format/appliers/CharAttributeSet.h"
#include "resources/StringTable.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {

namespace {

constexpr uint32_t kEndnotesName = 10578;

// Division information flags the placement sets.
constexpr uint16_t kInfoEndnoteGroup = 0x10;
constexpr uint16_t kInfoEndnoteDivision = 0x20;
constexpr uint16_t kInfoHasEndnoteDivision = 0x40;
constexpr uint16_t kInfoFollowsDivision = 0x100 | 0x800;

// Each list of the chain once, even when its links loop.
template <typename Visit>
void EachListOf(const CContainerManager& manager, Visit&& visit) {
  std::unordered_set<CObjectHandle*> seen;
  // The link to the next list is read after visit returns, so a visitor must leave the current
  // list alive. A link to an object that is not a container list ends the walk.
  for (CContainerList* list = manager.FirstList(); list && seen.insert(list->Handle()).second;
       list = list->NextHandle() ? dynamic_cast<CContainerList*>(list->NextHandle()->GetObject()) : nullptr) {
    if (visit(*list)) return;
  }
}

// Each element of the list once; stops when visit answers true.
template <typename Visit>
void EachElementOf(CContainerList& list, Visit&& visit) {
  CObjectList& elements = list.Elements();
  // The count is taken once, so elements added during the walk do not lengthen it.
  size_t n = elements.Count();
  CLinkedObject* at = elements.First();
  for (size_t i = 0; i < n && at; ++i) {
    // The next link is read before the visit, so a visitor may unlink the element it is given.
    CLinkedObject* next = at->NextLinked();
    if (visit(*at)) return;
    at = next;
  }
}

// A list that holds no notes answers 0, the same value CreateList stores for elements that are not
// notes.
uint16_t ListKind(const CContainerList& list) {
  auto* notes = dynamic_cast<const CNoteContainerList*>(&list);
  return notes ? notes->Extra() : 0;
}

CFoundry* FoundryOf(CDocument* document) { return document ? document->GetFoundry() : nullptr; }

}  // namespace

// Empty lists are passed over, because the walk ends only on a handle that is not null.
CObjectHandle* CHeldListManager::First() const {
  CObjectHandle* first = nullptr;
  EachListOf(*this, [&](CContainerList& list) {
    first = list.Elements().FirstHandle();
    return first != nullptr;
  });
  return first;
}

// An empty reference starts the walk and is also what the last element yields, so a caller must
// stop on it: passing it back in begins again at First. An element that is in no list ends the
// walk too.
CObjRef CHeldListManager::Next(const CObjRef& current) const {
  if (current.IsEmpty()) return CObjRef(First());
  auto* element = current.Handle() ? dynamic_cast<CElementBase*>(current.Handle()->GetObject()) : nullptr;
  CContainerList* list = element ? element->ContainerList() : nullptr;
  if (!list) return CObjRef();
  if (current.Handle() != list->Elements().LastHandle() && element->NextHandle())
    return CObjRef(element->NextHandle());
  // On to the first element of the lists after this one.
  bool passed = false;
  CObjectHandle* next = nullptr;
  EachListOf(*this, [&](CContainerList& other) {
    // This test stands before the line that sets passed, so the current list is never chosen
    // again. A following list without elements leaves next null and the walk goes on.
    if (passed) next = other.Elements().FirstHandle();
    if (&other == list) passed = true;
    return next != nullptr;
  });
  return CObjRef(next);
}

void CHeldListManager::ReleaseItems() {
  if (HolderRef().Get()) CListHolder::ReleaseItems(CObjRef(HolderRef().Get()));
}

// Filing goes through Insert, so a new note may already be numbered and have its row when this
// returns.
CObjRef CEndnoteManager::NewNote(CObjectOwner* foundry, uint16_t kind, CObjectHandle* story) {
  CObjRef note = CFootnote::Create(foundry, kind, story);
  if (CFootnote* made = CFootnote::Of(note.Handle())) Insert(made);
  return note;
}

// Notes of two kinds in one container go to two lists. Without a container the kind is not
// compared, so loose notes share a single list. The element must not be null.
CContainerList* CEndnoteManager::FindList(CElementBase* element) {
  auto* note = dynamic_cast<CFootnote*>(element);
  CObjectHandle* container = element->GetContainer();
  CContainerList* found = nullptr;
  EachListOf(*this, [&](CContainerList& list) {
    if (list.Container() == container && (!container || !note || ListKind(list) == note->Kind())) found = &list;
    return found != nullptr;
  });
  return found;
}

// The kind stored here is what ListKind reads back when FindList looks for the list of the next
// note. The list is given the same owner as its first element.
CContainerList* CEndnoteManager::CreateList(CElementBase* element) {
  auto* note = dynamic_cast<CFootnote*>(element);
  auto* list = new CNoteContainerList(element->GetContainer(), note ? note->Kind() : 0);
  if (CObjectOwner* foundry = element->Handle()->Owner()) list->Handle()->SetOwner(foundry);
  return list;
}

void CEndnoteManager::Insert(CElementBase* element) {
  CContainerManager::Insert(element);
  auto* note = dynamic_cast<CFootnote*>(element);
  CContainerList* list = note ? note->ContainerList() : nullptr;
  // Loose notes stop here: they are filed but get neither number nor row.
  if (!list || !list->Container()) return;
  RenumberFrom(note);
  if (PlaceNote(note, false)) return;
  CDocument* document = note->GetDocument();
  CDocument* root = document ? document->GetRootDocument() : nullptr;
  if (root && IsPlaceable(note)) root->NoteChange(kNoteUpdate, true);
}

void CEndnoteManager::Remove(CElementBase* element) {
  auto* note = dynamic_cast<CFootnote*>(element);
  // Without a list there is no number sequence or row to repair, so the base class does all the
  // work.
  if (!note || !FirstList() || !note->ContainerList()) {
    CContainerManager::Remove(element);
    return;
  }
  CObjRef keep(note->Handle());
  // Number, next note and table are all read while the note is still filed. Afterwards IsPlaceable
  // would refuse it for having no list, and its table could no longer be found.
  const uint16_t number = note->Number();
  CObjRef next(note->GetNextNote());
  CFootnoteTable* table = GetContainerTable(note, false);
  CObjRef keepTable(table ? table->Handle() : nullptr);
  CContainerManager::Remove(element);
  // The numbers close up over the gap. With notes 0 to 4 and number 2 removed, the old 3 and 4
  // become 2 and 3, and deleting row 2 below moves their rows to match.
  if (CFootnote* after = CFootnote::Of(next.Handle())) RenumberFrom(after);
  // The last row goes with its note too: a table left showing the text of
  // a note that no longer exists would show it for good.
  if (table && number < table->RowCount()) table->DeleteRow(number);
}

CObjectHandle* CEndnoteManager::NextToRenumber(CFootnote* note) {
  CContainerList* list = note->ContainerList();
  if (list && note->Handle() != list->Elements().LastHandle() && CFootnote::Of(note->NextHandle()))
    return note->NextHandle();
  return note->GetNextNote();
}

// Counts on from the note before the given one: after a previous number 3 the notes get 4, 5 and
// so on. A note without an anchor story, or with no note before it, gets 0, and the one after it
// gets 1. The seen set ends the run when the links lead back to a note already numbered.
void CEndnoteManager::RenumberFrom(CFootnote* note) {
  if (!note || (note->Kind() & CFootnote::kUnplaced)) return;
  std::unordered_set<CObjectHandle*> seen;
  CFootnote* previous = CFootnote::Of(note->GetPreviousNote());
  for (CFootnote* at = note; at && seen.insert(at->Handle()).second; at = CFootnote::Of(NextToRenumber(at))) {
    if (at->GetAnchorStory().IsEmpty() || !previous)
      at->SetNumber(0);
    else
      at->SetNumber(static_cast<uint16_t>(previous->Number() + 1));
    previous = at;
  }
}

// A note can have a row only when it has a placeable kind, is filed in a list, is anchored in a
// story outside any note's text, and sits in a container whose first layout is a page. Its own
// document must have endnote placement 0, so notes inside an endnote division are refused.
bool CEndnoteManager::IsPlaceable(CFootnote* note) {
  if (!note) return false;
  const uint16_t kind = note->Kind();
  if (kind == 0 || (kind & CFootnote::kUnplaced)) return false;
  if (!note->ContainerList()) return false;
  CContent* story = CContent::Of(note->GetAnchorStory().Handle());
  if (!story || note->IsInNoteText()) return false;
  // This turns true when at least one layout of the anchor story lacks the kContentHeld flag. A
  // story with no layouts at all is therefore not placeable.
  bool held = false;
  std::unordered_set<CObjectHandle*> seen;
  for (CObjectHandle* at = story->Layouts().Next(nullptr); at && seen.insert(at).second;
       at = story->Layouts().Next(at)) {
    CBaseLayout* layout = CBaseLayout::Of(at);
    if (layout && !layout->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kContentHeld)) held = true;
  }
  if (!held) return false;
  CContent* container = CContent::Of(note->GetContainer());
  CBaseLayout* first = container ? CBaseLayout::Of(container->Layouts().Next(nullptr)) : nullptr;
  if (!first || !first->IsPage()) return false;
  CDocument* document = note->GetDocument();
  return document && document->GetEndnotePlacement() == 0;
}

CDocument* CEndnoteManager::FindEndnoteDivision(uint16_t code, CDocument* division, CDocument* start,
                                                const char* kindName, bool create) {
  std::unordered_set<CDocument*> seen;
  // Searches backwards through neighbouring endnote divisions only. The first division with
  // placement 0 ends the search, even when it is the start itself.
  for (CDocument* at = start; at && seen.insert(at).second; at = at->PreviousSibling()) {
    const uint16_t placement = at->GetEndnotePlacement();
    if (placement == code) return at;
    if (placement == 0) break;
  }
  if (!create || !division) return nullptr;
  CDocument* after = nullptr;
  // Chooses the division the new one will follow: the note's own, the last of its group, or the
  // last child of the root for the remaining code.
  switch (code) {
    case CFootnote::kDivisionEndnoteDivision:
      after = division;
      break;
    case CFootnote::kGroupEndnoteDivision:
      after = division->GetLastGroupSibling();
      break;
    default: {
      CDocument* root = division->GetRootDocument();
      after = root ? root->LastChild() : nullptr;
      break;
    }
  }
  CDocument* parent = after ? after->GetParentDocument() : nullptr;
  CDivisionInfo* afterInfo = after ? after->GetDivisionInfo() : nullptr;
  // Checked before anything is created, so a failure here leaves the document unchanged.
  if (!parent || !afterInfo) return nullptr;
  const std::string afterName = after->GetName();
  const std::string name(StringResourceText(kEndnotesName).value_or("Endnotes"));
  CObjRef madeRef = parent->CreateDivision(name.c_str(), kindName, afterName.empty() ? nullptr : afterName.c_str(),
                                           false, true);
  CDocument* made = CDocument::FromRef(madeRef);
  if (!made) return nullptr;
  // Names need not be unique: the division goes right after the one meant.
  if (made->PreviousSibling() != after) {
    parent->RemoveChild(made);
    parent->InsertChildAfter(made, after);
  }
  made->CopyStylesFrom(division);
  if (CDivisionInfo* info = made->GetDivisionInfo()) {
    info->SetFlags(kInfoEndnoteDivision, true);
    // Only a division serving a single division marks the one it follows as well. The group and
    // document codes both get the group flag instead.
    if (code == CFootnote::kDivisionEndnoteDivision) {
      afterInfo->SetFlags(kInfoHasEndnoteDivision, true);
      info->SetFlags(kInfoFollowsDivision, true);
    } else {
      info->SetFlags(kInfoEndnoteGroup, true);
    }
  }
  return made;
}

// Maps the kind to the division that shows the note; null when the kind is unknown or the division
// has no information. The create argument matters only for kinds with the kOwnDivision bit, since
// the others settle for a division that exists.
CDocument* CEndnoteManager::FindTargetDivision(CFootnote* note, bool create) {
  CDocument* division = note ? note->GetDocument() : nullptr;
  if (!division || !division->GetDivisionInfo()) return nullptr;
  const uint16_t kind = note->Kind();
  CDocument* start = nullptr;
  switch (kind) {
    case CFootnote::kFootnote:
      return division;
    case CFootnote::kDivisionEndnote:
      start = division;
      break;
    case CFootnote::kGroupEndnote:
    case CFootnote::kGroupEndnoteDivision:
      start = division->GetLastGroupSibling();
      break;
    case CFootnote::kDocumentEndnote:
    case CFootnote::kDocumentEndnoteDivision: {
      CDocument* root = division->GetRootDocument();
      start = root ? root->FindLastGroupDivision() : nullptr;
      break;
    }
    case CFootnote::kDivisionEndnoteDivision:
      start = division->NextSibling();
      break;
    default:
      return nullptr;
  }
  const char* kindName = CFootnote::KindName(kind);
  if (kind & CFootnote::kOwnDivision)
    return FindEndnoteDivision(kind, division, start, kindName, create);
  std::unordered_set<CDocument*> seen;
  // Endnote divisions have a placement other than 0 and are stepped over backwards, so these notes
  // land in an ordinary division. Running out of divisions gives null.
  while (start && start->GetEndnotePlacement() != 0 && seen.insert(start).second)
    start = kind == CFootnote::kGroupEndnote ? start->FindPreviousGroupSibling() : start->FindPreviousGroupDivision();
  return start;
}

// Recognises a container by the table inside it, whose style name must be the kind's name, the one
// CreateContainer sets. The answer is the parent of that table's layout, not the table.
CObjectHandle* CEndnoteManager::FindContainer(CFootnote* note) {
  CFoundry* foundry = FoundryOf(FindTargetDivision(note, false));
  const char* kindName = note ? CFootnote::KindName(note->Kind()) : nullptr;
  if (!foundry || !kindName) return nullptr;
  const int32_t atom = FindAtom(kindName);
  if (atom == kNoAtom) return nullptr;
  CDocument* target = foundry->GetOwnerDocument();
  // Only hits are stored. A miss must be searched again, because the caller may build the
  // container right afterwards and the next note has to find it.
  if (found_) {
    auto cached = found_->find({target, atom});
    if (cached != found_->end()) return cached->second.Handle();
  }
  std::unordered_set<CObjectHandle*> seen;
  for (CObjRef at = foundry->NextContentObject(CObjRef()); !at.IsEmpty() && seen.insert(at.Handle()).second;
       at = foundry->NextContentObject(at)) {
    CFootnoteTable* table = CFootnoteTable::Of(at.Handle());
    if (!table || table->GetStyleName() != atom || (table->ContentFlags() & CContent::kAnchorChange)) continue;
    CBaseLayout* layout = CBaseLayout::Of(table->GetLayout());
    if (!layout || table->Layouts().IsEmpty()) continue;
    if (CObjectHandle* parent = layout->ParentHandle()) {
      if (found_) found_->emplace(std::make_pair(target, atom), CObjRef(parent));
      return parent;
    }
  }
  return nullptr;
}

CObjRef CEndnoteManager::CreateContainer(CFootnote* note) {
  CDocument* division = FindTargetDivision(note, true);
  CFoundry* foundry = FoundryOf(division);
  if (!foundry) return CObjRef();
  // A null note never gets this far: it has no target division, so the foundry test above has
  // already returned.
  const bool endnote = (note->Kind() & CFootnote::kEndnote) != 0;
  CObjRef made = endnote ? foundry->NewEndnoteSuperTableLayout(1) : foundry->NewFootnoteSuperTableLayout(1);
  CBaseLayout* container = CBaseLayout::Of(made.Handle());
  if (!container) return CObjRef();
  CObjRef superTable = foundry->NewSuperTable();
  if (!superTable.IsEmpty()) container->SetContent(superTable.Handle(), true);
  CObjRef tableRef = endnote ? foundry->NewEndnoteTableWithLayout() : foundry->NewFootnoteTableWithLayout();
  CFootnoteTable* table = CFootnoteTable::Of(tableRef.Handle());
  CBaseLayout* tableLayout = table ? CBaseLayout::Of(table->GetLayout()) : nullptr;
  if (tableLayout) {
    // Holds the layout while it has no parent, between leaving its old place and joining the
    // container.
    CObjRef keep(tableLayout->Handle());
    CBaseLayout::DetachIfAttached(tableLayout, true);
    container->AddChild(tableLayout, nullptr, false, 0);
  }
  if (table) {
    // FindContainer searches by this name; without it each later note would build another
    // container.
    table->SetStyleName(CFootnote::KindName(note->Kind()));
    table->InsertFirstColumn();
  }
  CDivisionInfo* info = division->GetDivisionInfo();
  if (endnote) {
    foundry->AddRootLayoutChild(made);
    CStory* story = info ? CStory::FromHandle(info->GetPageContent()) : nullptr;
    if (story) {
      CTextPosition at;
      at.SetToStoryStart(*story, nullptr);
      at.SetToStoryEnd(nullptr);
      // If the end of the story is not also its start, there is text already, and the split gives
      // the container's anchor a paragraph of its own after it.
      if (!at.IsAtStoryStart(nullptr)) at.SplitParagraph(CCharAttributeSet(), true);
      container->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kKeepAnchor, true);
      container->InsertAnchor(0, &at);
    }
  } else if (info) {
    info->AddLayout(made);
  }
  return made;
}

CFootnoteTable* CEndnoteManager::GetContainerTable(CFootnote* note, bool create) {
  if (!IsPlaceable(note)) return nullptr;
  CObjRef container(FindContainer(note));
  if (container.IsEmpty() && create) container = CreateContainer(note);
  CBaseLayout* layout = CBaseLayout::Of(container.Handle());
  if (!layout) return nullptr;
  CObjectList& children = layout->Children();
  size_t n = children.Count();
  CLinkedObject* at = children.First();
  // The first child that shows a footnote table decides, so a container is expected to carry one
  // table for its notes.
  for (size_t i = 0; i < n && at; ++i, at = at->NextLinked()) {
    auto* child = dynamic_cast<CBaseLayout*>(at);
    if (CFootnoteTable* table = child ? CFootnoteTable::Of(child->GetContent()) : nullptr) return table;
  }
  return nullptr;
}

bool CEndnoteManager::PlaceNote(CFootnote* note, bool create) {
  CFootnoteTable* table = GetContainerTable(note, create);
  if (!table) return false;
  CObjRef keep(table->Handle());
  CObjectHandle* story = note->Story();
  // A note placed already keeps its row.
  if (table->IsRowOf(note->Number(), note->Handle())) return true;
  // The row index is the stored number; a full table leaves the note
  // waiting for its place.
  const uint16_t row = note->Number() < table->RowCount() ? note->Number() : table->RowCount();
  if (!table->InsertRow(row)) {
    CDocument* document = note->GetDocument();
    if (CDocument* root = document ? document->GetRootDocument() : nullptr) root->NoteChange(kNoteUpdate, true);
    return false;
  }
  CObjRef shown(story);
  CFoundry* tableFoundry = table->Handle() ? dynamic_cast<CFoundry*>(table->Handle()->Owner()) : nullptr;
  CContent* content = CContent::Of(story);
  // A table in another foundry shows a copy of the story, not the story itself. From then on the
  // note and its cell hold separate texts, which TakeNoteText brings together again.
  if (content && tableFoundry && tableFoundry != note->GetFoundry()) {
    shown = content->CopyToFoundry(*tableFoundry);
    if (CContent* copy = CContent::Of(shown.Handle())) copy->SetContentFlags(CFootnote::kNoteStoryFlag);
  }
  table->SetCellStory(row, shown.Handle(), note->Handle());
  return true;
}

CObjectHandle* CEndnoteManager::GetNoteCellStory(CFootnote* note, CFootnoteTable* table) {
  if (!note || !table || note->Number() >= table->RowCount()) return nullptr;
  return table->CellStory(note->Number());
}

void CEndnoteManager::TakeNoteText(CFootnote* note, bool force) {
  if (!note) return;
  const uint16_t kind = note->Kind();
  // These two kinds are shown in the note's own division, where PlaceNote has no need of a copy,
  // so there is normally nothing to take back unless forced.
  if (!force && (kind == CFootnote::kFootnote || kind == CFootnote::kDivisionEndnote)) return;
  CFootnoteTable* table = GetContainerTable(note, false);
  CContent* shown = CContent::Of(GetNoteCellStory(note, table));
  CFoundry* foundry = note->GetFoundry();
  if (!shown || !foundry) return;
  // The cell shows the note's own story, so a copy would only duplicate it.
  if (shown->Handle() == note->Story()) return;
  CObjRef copy = shown->CopyToFoundry(*foundry);
  // When the copy fails the note keeps the story it had.
  if (!copy.IsEmpty()) note->SetStory(copy.Handle());
}

void CEndnoteManager::TakeListText(CContainerList* list) {
  if (!list) return;
  CFootnote* first = CFootnote::Of(list->Elements().FirstHandle());
  // Notes of a list share container and kind, so the first one answers for all: if it has no
  // table, the list is left alone.
  if (!first || !GetContainerTable(first, false)) return;
  EachElementOf(*list, [&](CLinkedObject& at) {
    TakeNoteText(dynamic_cast<CFootnote*>(&at), false);
    return false;
  });
}

// The first list that has a container and the kind decides, even when it is empty; lists without a
// container are ignored.
CObjectHandle* CEndnoteManager::FirstNoteOfKind(uint16_t kind) {
  CObjectHandle* found = nullptr;
  EachListOf(*this, [&](CContainerList& list) {
    if (!list.Container() || ListKind(list) != kind) return false;
    found = list.Elements().FirstHandle();
    return true;
  });
  return found;
}

// Looks at the same list as FirstNoteOfKind, so the two answers bound one run of notes.
CObjectHandle* CEndnoteManager::LastNoteOfKind(uint16_t kind) {
  CObjectHandle* found = nullptr;
  EachListOf(*this, [&](CContainerList& list) {
    if (!list.Container() || ListKind(list) != kind) return false;
    found = list.Elements().LastHandle();
    return true;
  });
  return found;
}

uint16_t CEndnoteManager::CountNotesOfKind(uint16_t kind) {
  size_t count = 0;
  EachListOf(*this, [&](CContainerList& list) {
    if (!list.Container() || ListKind(list) != kind) return false;
    count = list.Elements().Count();
    return true;
  });
  return static_cast<uint16_t>(count);
}

void CEndnoteManager::RenumberAndPlaceAll() {
  std::map<std::pair<CDocument*, int32_t>, CObjRef> found;
  // The map lives on this call's stack, so found_ must be cleared before returning; any early exit
  // added below has to do the same.
  found_ = &found;
  // Placing can make lists and divisions: the lists are taken first.
  std::vector<CObjRef> lists;
  EachListOf(*this, [&](CContainerList& list) {
    lists.emplace_back(list.Handle());
    return false;
  });
  for (const CObjRef& ref : lists) {
    auto* list = dynamic_cast<CContainerList*>(ref.Handle()->GetObject());
    if (!list) continue;
    std::vector<CObjRef> notes;
    EachElementOf(*list, [&](CLinkedObject& at) {
      notes.emplace_back(at.Handle());
      return false;
    });
    CFootnote* previous = nullptr;
    for (const CObjRef& noteRef : notes) {
      CFootnote* note = CFootnote::Of(noteRef.Handle());
      // Skipped notes do not become previous, so they leave no gap in the numbers.
      if (!note || (note->Kind() & CFootnote::kUnplaced)) continue;
      // Within a list the previous note is the one just numbered; the
      // first asks across divisions.
      if (previous && note->ContainerList() == list && !note->GetAnchorStory().IsEmpty())
        note->SetNumber(static_cast<uint16_t>(previous->Number() + 1));
      else
        note->Renumber();
      // Each note is placed before the next is numbered, so rows are added in ascending order
      // within the list.
      PlaceNote(note, true);
      previous = note;
    }
  }
  found_ = nullptr;
}

bool CEndnoteManager::TakeBackAll(uint16_t flag) {
  bool handled = false;
  std::vector<CObjRef> lists;
  EachListOf(*this, [&](CContainerList& list) {
    const uint16_t kind = ListKind(list);
    // Any flag other than 0 has the same effect: only lists whose kind has bit 0x80 or 0x04 are
    // taken. They are gathered first so that copying text cannot disturb the walk.
    if (flag == 0 || (kind & 0x80) || (kind & 0x04)) lists.emplace_back(list.Handle());
    return false;
  });
  for (const CObjRef& ref : lists) {
    auto* list = dynamic_cast<CContainerList*>(ref.Handle()->GetObject());
    if (!list) continue;
    TakeListText(list);
    // Set for each list visited, even when no note's text had to be copied.
    handled = true;
  }
  return handled;
}

}  // namespace scx
