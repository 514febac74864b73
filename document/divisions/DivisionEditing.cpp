// CDocument's division editing: inserting, creating, removing, moving,
// collapsing and merging divisions, and emptying a generated table before
// it is built again.
#include <new>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionWalk.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/lists/HeldListManager.h"
#include "table/GeneratedTable.h"

namespace scx {

namespace {

// Division info flags that the moves test.
constexpr uint16_t kInfoGoesLast = 0x10;
// Three bits, 0x40, 0x80 and 0x100; one of them is enough to refuse a place beside the division.
constexpr uint16_t kInfoNoPlacementBeside = 0x1C0;
constexpr uint16_t kInfoFixed = 0x800;

constexpr uint16_t kChangeTreeEdited = 128;
constexpr size_t kMostLevels = 1024;
constexpr size_t kMostSteps = size_t{1} << 20;

// No document, or one without division info, reads as 0, so the placement tests let it through.
uint16_t InfoFlags(const CDocument* document) {
  CDivisionInfo* info = document ? document->GetDivisionInfo() : nullptr;
  return info ? info->GetFlags() : 0;
}

// Flags 0x10 refuse here, because nothing may follow a division that goes last. The same division
// can still have something placed before it.
bool AcceptsPlacementAfter(const CDocument* neighbour) {
  uint16_t flags = InfoFlags(neighbour);
  return (flags & (kInfoNoPlacementBeside | kInfoGoesLast)) == 0;
}

// The neighbour must not be null. A place before it is also a place after the sibling in front, so
// that sibling must not be one that goes last.
bool AcceptsPlacementBefore(const CDocument* neighbour) {
  if (InfoFlags(neighbour) & kInfoNoPlacementBeside) return false;
  const CDocument* previous = neighbour->PreviousSibling();
  return !previous || (InfoFlags(previous) & kInfoGoesLast) == 0;
}

}  // namespace

// A null or unknown name gives no neighbour, and the division then goes to the front or the end,
// as the last argument says.
void CDocument::InsertDivision(CDocument* division, const char* neighbourName, bool before) {
  CDocument* neighbour = neighbourName ? FindDivisionByName(neighbourName, true) : nullptr;
  InsertDivisionAt(division, neighbour, before);
}

void CDocument::InsertDivisionAt(CDocument* division, CDocument* neighbour, bool before) {
  if (!division || division == this) return;
  // A neighbour elsewhere in the tree would tie two sibling runs together.
  if (neighbour && neighbour->GetParentDocument() != this) neighbour = nullptr;
  // RemoveDivision sets this flag; a division that is back in a tree must not carry it.
  division->flags_ &= ~kFlagRemoved;
  if (neighbour) {
    if (before)
      InsertChildBefore(division, neighbour);
    else
      InsertChildAfter(division, neighbour);
  } else if (before) {
    InsertFirstChild(division);
  } else {
    InsertLastChild(division);
  }
  // A document that holds divisions is no group itself. Clearing a set group flag also releases
  // its page layout and clears its cursor entries.
  if (CDivisionInfo* info = GetDivisionInfo()) {
    info->SetGroupFlag(false);
    info->SetHasDivisionsFlag(true);
  }
}

bool CDocument::UpdateEndnoteManagers(uint16_t value) {
  bool handled = false;
  WalkDivisionTree(*this, DivisionWalk{}, [&](CDocument& at) {
    // The call stands before the "||" so that each foundry reached is asked, also after an earlier
    // one has answered true.
    if (CFoundry* foundry = at.GetFoundry()) handled = foundry->EndnoteManager().TakeBackAll(value) || handled;
    return at.HasBaseFlag(kBaseChildrenApart) ? WalkOn::kPass : WalkOn::kDescend;
  });
  return handled;
}

// The order matters: the division is put in its place, then initialised, then named, given its
// kind and registered with the cursors. A failed Init takes it out again and returns an empty
// reference.
CObjRef CDocument::CreateDivision(const char* name, const char* kind, const char* neighbourName, bool before,
                                  bool inFoundry) {
  GetRootDocument()->UpdateEndnoteManagers(0);
  CObjRef made;
  if (inFoundry) {
    auto* division = new (std::nothrow) CDocument(kNewDocumentFlags | kFlagTakesDataFromOwner);
    if (!division) return CObjRef();
    made.AttachPointer(division->Handle());
    division->SetOwnerFoundry(foundry_);
  } else {
    made = Create();
  }
  CDocument* division = FromRef(made);
  if (!division) return CObjRef();
  InsertDivision(division, neighbourName, before);
  if (!division->Init()) {
    RemoveChild(division);
    return CObjRef();
  }
  CDivisionInfo* info = division->GetDivisionInfo();
  if (!info) return made;
  info->SetName(name);
  if (kind && *kind) {
    info->SetKindName(kind);
  } else {
    // Without a given kind, the nearest flow division on the side of the insertion supplies it:
    // the next one for "before", the previous one otherwise, and this document when there is none.
    // A source whose endnote placement is not 0 passes no kind on.
    CDocument* from = before ? division->FindNextFlowDivision() : division->FindPreviousFlowDivision();
    if (!from) from = this;
    if (from->GetEndnotePlacement() == 0) info->SetKindName(from->GetKindName().c_str());
  }
  division->RegisterDivisionWithCursors();
  return made;
}

// A division without a parent is left alone. The flag is set on the division first, and the parent
// then does the cutting.
void CDocument::RemoveDivision(bool update, CDocument* division, bool collapse) {
  CDocument* parent = division ? division->GetParentDocument() : nullptr;
  if (!parent) return;
  division->flags_ |= kFlagRemoved;
  parent->DetachFromParent(update, division, collapse);
}

// Removes the child and, with collapse, also each parent that this leaves empty. The result is the
// number of children at the first level that still has some, else 0. With X alone in B, and B
// beside C in A, removing X empties B, B is removed from A, and C remains, so the result is 1.
uint16_t CDocument::DetachFromParent(bool update, CDocument* child, bool collapse) {
  // What is cut loose stays alive until the walk up is done.
  std::vector<CObjRef> held;
  CDocument* at = this;
  for (size_t level = 0; level < kMostLevels; ++level) {
    if (update) at->GetRootDocument()->UpdateEndnoteManagers(0);
    held.emplace_back(child->Handle());
    held.emplace_back(at->Handle());
    at->RemoveChild(child);
    at->RecordChange(kChangeTreeEdited);
    if (uint16_t left = at->CountChildren()) return left;
    CDocument* parent = at->GetParentDocument();
    if (!collapse || !parent) break;
    at->flags_ |= kFlagRemoved;
    child = at;
    at = parent;
  }
  // This point is reached without children left to stop at: the document takes back the group flag
  // that InsertDivisionAt had cleared.
  if (CDivisionInfo* info = at->GetDivisionInfo()) {
    info->SetGroupFlag(true);
    info->SetFlowFlag(true);
  }
  return 0;
}

// Called on the division being moved. It goes backwards from the named neighbour, or from the
// target's last child when the name is unknown, to a sibling that accepts the wanted side. The
// answer is in the two references; the result is true on each path.
bool CDocument::FindMovePosition(CDocument* target, const char* neighbourName, CDocument*& neighbour, bool& before) {
  neighbour = target->FindDivisionByName(neighbourName, true);
  // No neighbour with "before" set already means the first place.
  if (!neighbour && before) return true;
  CDocument* candidate = neighbour ? neighbour : target->LastChild();
  for (size_t n = 0; candidate && n < kMostSteps; ++n, candidate = candidate->PreviousSibling()) {
    // The division being moved is no place to move it to.
    if (candidate == this) continue;
    if (before ? AcceptsPlacementBefore(candidate) : AcceptsPlacementAfter(candidate)) {
      neighbour = candidate;
      return true;
    }
  }
  // Nothing accepted the division, so it goes to the front: InsertDivisionAt reads a null
  // neighbour with "before" that way.
  neighbour = nullptr;
  before = true;
  return true;
}

bool CDocument::MoveDivision(CDocument* target, const char* neighbourName, bool before) {
  // A move under one of its own descendants would close the tree into a loop.
  if (target == this || (target && IsAncestorOf(target)) || (InfoFlags(this) & kInfoFixed)) return false;
  CDocument* oldParent = GetParentDocument();
  // The division's handle lives in its parent's foundry: the parent is held
  // longer than the division.
  CObjRef keepOldParent(oldParent ? oldParent->Handle() : nullptr);
  CObjRef keepSelf(Handle());
  if (!target) {
    // Without a target the move is a plain removal, and nothing is inserted again.
    RemoveDivision(true, this, false);
    return true;
  }
  CDocument* neighbour = nullptr;
  // A division that goes last ignores the named neighbour: the null neighbour and "before" false
  // put it behind the last child.
  if (InfoFlags(this) & kInfoGoesLast) {
    before = false;
  } else if (neighbourName) {
    FindMovePosition(target, neighbourName, neighbour, before);
  }
  // Within one parent the division itself is moved, not a copy. If it was the only child,
  // detaching sets the parent's group flag and the insertion clears it again.
  if (target == oldParent) {
    oldParent->DetachFromParent(true, this, false);
    target->InsertDivisionAt(this, neighbour, before);
    return true;
  }
  // Into another parent the division goes as a copy made in the target's
  // foundry; a copy that cannot be made moves nothing.
  GetRootDocument()->UpdateEndnoteManagers(0);
  CObjRef copyRef = Clone(target->GetFoundry(), CObjRef(target->Handle()), true);
  CDocument* copy = FromRef(copyRef);
  if (!copy) return false;
  // No collapse yet. If the old parent is the only child of the target, collapsing now would empty
  // the target and could remove it from its own parent before the copy is in.
  RemoveDivision(false, this, false);
  target->InsertDivisionAt(copy, neighbour, before);
  // With the copy in place, an old parent left empty goes, and its emptied ancestors with it. A
  // parent at the top of the tree stays.
  if (oldParent && oldParent->CountChildren() == 0 && oldParent->GetParentDocument()) {
    RemoveDivision(false, oldParent, true);
  }
  return true;
}

void CDocument::CollapseToFirstChild() {
  CDocument* first = FirstChild();
  if (!first) return;
  // The first child stays as a division, but its page layout gets a new story as content.
  if (CDivisionInfo* info = first->GetDivisionInfo()) info->GiveNewStoryToPageLayout();
  std::vector<CObjRef> later;
  for (CDocument* child = first->NextSibling(); child && later.size() < kMostSteps; child = child->NextSibling()) {
    // The siblings are gathered before the first removal, because removing a child cuts the links
    // this loop follows.
    later.emplace_back(child->Handle());
  }
  for (const CObjRef& child : later) RemoveDivision(true, FromRef(child), false);
}

// Gathers the divisions after the first up to and including the last, copies their pages into the
// first one's foundry and removes them. From B to D in the run A, B, C, D, E, the divisions C and
// D go. False means that nothing was changed.
bool CDocument::MergeDivisions(const CListCursor*, const char* firstName, const char* lastName) {
  CDocument* first = FindDivisionByName(firstName, true);
  CDocument* last = FindDivisionByName(lastName, true);
  if (!first || !last) return false;
  // Only a last division that follows the first one closes a run.
  std::vector<CObjRef> run;
  bool closed = false;
  for (CDocument* at = first->FindNextUnmarkedGroupDivision(); at && run.size() < kMostSteps;
       at = at->FindNextUnmarkedGroupDivision()) {
    // Back at the start, the last division was not met. The same division named as first and last
    // is refused this way too.
    if (at == first) break;
    run.emplace_back(at->Handle());
    if (at == last) {
      closed = true;
      break;
    }
  }
  if (!closed) return false;
  CFoundry* into = first->GetFoundry();
  for (const CObjRef& held : run) {
    CDocument* division = FromRef(held);
    CDivisionInfo* info = division ? division->GetDivisionInfo() : nullptr;
    // The division's pages go on as pages of the first one.
    CBaseLayout* page = info ? CBaseLayout::Of(info->PageLayout().Get()) : nullptr;
    if (page && into) {
      CObjRef copied = page->CopyToDocument(*into);
      if (!copied.IsEmpty()) into->AddRootLayoutChild(copied);
    }
    // With collapse, a parent whose divisions have all been merged away goes as well.
    RemoveDivision(true, division, true);
  }
  return true;
}

// Returns 0 when the table or its scope is not found, and 1 otherwise. With "keep" only the checks
// are made and the table is not emptied.
int CDocument::ClearGeneratedTable(const CListCursor* cursor, const char* divisionName, const char* key, bool keep) {
  CDocument* top = GetRootDocument();
  CDocument* division = top ? top->FindDivisionByName(divisionName, true) : nullptr;
  CFoundry* foundry = division ? division->GetFoundry() : nullptr;
  if (!foundry) return 0;
  CObjRef object = foundry->FindObject(key);
  CObjectHandle* handle = object.Handle();
  auto* generator = handle ? dynamic_cast<CTableGenerator*>(handle->GetObject()) : nullptr;
  CGeneratedTable* table = generator ? generator->GetGeneratedTable() : nullptr;
  if (!table) return 0;
  // The scope is checked before anything is emptied: a scope that is gone
  // keeps the table as it is.
  auto divisionNamed = [top, table](CGeneratedTable::ScopeName which) {
    return top->FindDivisionByName(table->GetScopeName(which), true);
  };
  switch (table->GetScopeKind()) {
    case CGeneratedTable::kScopeDivisionAndObject:
    case CGeneratedTable::kScopeDivision:
      if (!divisionNamed(CGeneratedTable::kScopeDivisionName)) return 0;
      break;
    case CGeneratedTable::kScopeDivisionSection: {
      CDocument* scope = divisionNamed(CGeneratedTable::kScopeDivisionName);
      CFoundry* scopeFoundry = scope ? scope->GetFoundry() : nullptr;
      if (!scopeFoundry || scopeFoundry->FindObject(table->GetScopeName(CGeneratedTable::kScopeSectionName)).IsEmpty())
        return 0;
      break;
    }
    case CGeneratedTable::kScopeOptionalDivision:
      // An empty name passes without a lookup; only a name that is given has to be found.
      if (*table->GetScopeName(CGeneratedTable::kScopeOtherDivisionName) &&
          !divisionNamed(CGeneratedTable::kScopeOtherDivisionName))
        return 0;
      break;
    default:
      break;
  }
  if (keep) return 1;
  uint16_t rows = table->RowCount();
  // Row 0 stays in each case. Of 5 rows, the 4 from row 1 on are handed over for deletion or
  // marking; a single row only loses the text in its first two columns.
  if (rows > 1) {
    table->DeleteOrMarkRows(*this, 1, static_cast<uint16_t>(rows - 1), cursor);
  } else if (rows == 1) {
    for (uint16_t column : {0, 1}) {
      if (table->HasCell(0, column)) table->DeleteCellText(0, column);
    }
  }
  return 1;
}

}  // namespace scx
