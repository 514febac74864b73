// CDocument's document-wide list cursors and the change marks spread along
// the division tree.
#include <algorithm>

#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/DivisionWalk.h"
#include "document/divisions/Document.h"
#include "layout/lists/ListCursor.h"
#include "layout/lists/ListIterator.h"

namespace scx {

namespace {

// Change kinds that mark nothing on their own.
constexpr uint16_t kUnmarkedChangeKinds = 0x8 | 0x10;
// Bounds the climbs through parents below, so a parent chain that loops still ends.
constexpr size_t kMostAncestors = 1024;

}  // namespace

// Only the main kind is shared: an existing main cursor is returned as it is, with step and
// registerDivisions ignored. For any other kind each call makes a further cursor.
CListCursor* CDocument::FindOrMakeListCursor(uint16_t kind, uint16_t step, bool registerDivisions) {
  CDocument* top = GetRootDocument();
  if (!top) return nullptr;
  if (kind == CListCursor::kMainKind) {
    if (CListCursor* main = top->GetMainListCursor()) return main;
  }
  CObjRef made = CListCursor::Create(kind, step, top->GetSettings(), top->Handle());
  CListCursor* cursor = CListCursor::Of(made);
  if (!cursor) return nullptr;
  // The list takes over the counted reference; the plain pointer used from here on is good for as
  // long as the list holds it.
  top->listCursors_.push_back(std::move(made));
  if (registerDivisions) top->RegisterCursorWithDivisions(cursor);
  if (top->HasFlag(kFlagRevisionMarking)) cursor->SetMode(true);
  return cursor;
}

// Looks only and makes nothing: null until a main cursor has been made.
CListCursor* CDocument::GetMainListCursor() {
  CDocument* top = GetRootDocument();
  if (!top) return nullptr;
  for (const CObjRef& cursor : top->listCursors_) {
    if (CListCursor::Of(cursor)->Kind() == CListCursor::kMainKind) return CListCursor::Of(cursor);
  }
  return nullptr;
}

CListIterator* CDocument::GetDivisionCursorEntry() {
  CDivisionInfo* info = GetDivisionInfo();
  CListCursor* main = GetMainListCursor();
  return info && main ? info->FindCursorEntry(main) : nullptr;
}

// The main cursor cannot be removed this way, and a cursor that is not in the top document's list
// is left alone.
void CDocument::RemoveListCursor(CListCursor* cursor) {
  CDocument* top = GetRootDocument();
  if (!top || !cursor || cursor->Kind() == CListCursor::kMainKind) return;
  auto found = std::find_if(top->listCursors_.begin(), top->listCursors_.end(),
                            [cursor](const CObjRef& held) { return CListCursor::Of(held) == cursor; });
  if (found == top->listCursors_.end()) return;
  // The order matters: the divisions' entries and the other cursors' settings links go while the
  // list still holds the cursor. Erasing it comes last, as that may free it.
  top->UnregisterCursorFromDivisions(cursor);
  for (const CObjRef& held : top->listCursors_) {
    CListCursor* other = CListCursor::Of(held);
    // A cursor that took its settings from the one going falls back on its own.
    if (other->settings == cursor) other->settings = other;
  }
  cursor->SetRootDocument(nullptr);
  top->listCursors_.erase(found);
}

// Returns the last cursor of the list, or null when the list is empty.
CListCursor* CDocument::ResetListCursors(bool on) {
  CDocument* top = GetRootDocument();
  CListCursor* last = nullptr;
  if (!top) return nullptr;
  for (const CObjRef& held : top->listCursors_) {
    last = CListCursor::Of(held);
    last->SetActive(on);
  }
  return last;
}

// A callback returning true lets the walk go on; false ends it and makes WalkDivisions return
// false, which other methods here use as their answer.
void CDocument::RegisterCursorWithDivisions(const CListCursor* cursor) {
  WalkDivisions(this, [cursor](CDocument& division) {
    CDivisionInfo* info = division.GetDivisionInfo();
    if (info && info->IsFlowDivision()) info->AddCursorEntry(cursor);
    return true;
  });
}

// No flag test here: a division may have got its entry before its flags changed, and that entry
// must go too.
void CDocument::UnregisterCursorFromDivisions(const CListCursor* cursor) {
  WalkDivisions(this, [cursor](CDocument& division) {
    if (CDivisionInfo* info = division.GetDivisionInfo()) info->RemoveCursorEntry(cursor);
    return true;
  });
}

// The counterpart of RegisterCursorWithDivisions: one division, all cursors. AddCursorEntry
// refuses a cursor that already has an entry, so a repeated call adds no duplicates.
void CDocument::RegisterDivisionWithCursors() {
  CDocument* top = GetRootDocument();
  CDivisionInfo* info = GetDivisionInfo();
  if (!top || !info || !info->IsFlowDivision()) return;
  for (const CObjRef& cursor : top->listCursors_) info->AddCursorEntry(CListCursor::Of(cursor));
}

// True when the walk was stopped by reaching the division. The total is added to along the way
// even when the division is never met, so it means something only with a true result.
bool CDocument::SumListEntriesBefore(const CDocument* division, const CListCursor* cursor, uint32_t& total) {
  return !WalkDivisions(this, [&](CDocument& at) {
    if (&at == division) return false;
    if (CDivisionInfo* info = at.GetDivisionInfo()) info->AddCursorEntryCount(cursor, total);
    return true;
  });
}

// Positions count from 1: with 3 and 4 entries in the divisions before it, a division starts at 8.
// A division that is not found gives 1, whatever was summed.
uint32_t CDocument::GetListStartOfDivision(const CDocument* division, const CListCursor* cursor) {
  uint32_t total = 0;
  return SumListEntriesBefore(division, cursor, total) ? total + 1 : 1;
}

// Ends at the first division that is not simple; one without an info does not count against the
// tree.
bool CDocument::IsSimpleTree() {
  return WalkDivisions(this, [](CDocument& at) {
    CDivisionInfo* info = at.GetDivisionInfo();
    return !info || info->IsSimple();
  });
}

// Each flow division adds at least 1, even with no entry for the cursor, so the result can exceed
// the sum SumListEntriesBefore builds.
uint32_t CDocument::CountListEntries(const CListCursor* cursor, uint16_t mode) {
  uint32_t total = 0;
  WalkDivisions(this, [&](CDocument& at) {
    if (CDivisionInfo* info = at.GetDivisionInfo()) total += info->CountCursorEntries(cursor, mode);
    return true;
  });
  return total;
}

CDocument* CDocument::FindDivisionByListPosition(const CListCursor* cursor, uint32_t n, uint16_t mode) {
  CDocument* only = FirstChild();
  // A parentless document without siblings whose one child has no children needs no counting: that
  // child is the answer for any n, even one out of range.
  if (!GetParentDocument() && !NextSibling() && !PreviousSibling() && only && !only->NextSibling() &&
      !only->FirstChild()) {
    return only;
  }
  uint32_t total = 0;
  CDocument* hit = nullptr;
  WalkDivisions(this, [&](CDocument& at) {
    CDivisionInfo* info = at.GetDivisionInfo();
    if (!info || !info->IsFlowDivision()) return true;
    total += info->CountCursorEntries(cursor, mode);
    // With counts 3, 2 and 4, n = 4 passes the first division (3) and stops at the second (5). As
    // a flow division counts at least 1, n = 0 gives the first one; n = 10 is past the end and
    // gives the last flow division.
    if (total < n) return true;
    hit = &at;
    return false;
  });
  return hit ? hit : FindLastFlowDivision();
}

void CDocument::SetCursorEntryMode(uint16_t mode) {
  CListCursor* main = GetMainListCursor();
  if (!main) return;
  WalkDivisions(this, [&](CDocument& at) {
    if (CDivisionInfo* info = at.GetDivisionInfo()) info->SetCursorEntryMode(main, mode);
    return true;
  });
}

void CDocument::RemoveLayoutFromCursors(const CObjectHandle* layout) {
  WalkDivisions(this, [layout](CDocument& at) {
    CDivisionInfo* info = at.GetDivisionInfo();
    // The group bit alone is enough, as AddCursorEntry asks for no more than that.
    if (info && info->HasFlag(CDivisionInfo::kFlagGroup)) info->RemoveLayoutFromCursorEntries(layout);
    return true;
  });
}

// Adds to the caller's values without clearing them, so they must be set beforehand.
void CDocument::CountWordsAndCharacters(uint32_t& words, uint32_t& characters) {
  const CListCursor* main = GetMainListCursor();
  WalkDivisions(
      this,
      [&](CDocument& at) {
        CDivisionInfo* info = at.GetDivisionInfo();
        if (!info || !info->HasFlag(CDivisionInfo::kFlagFlow)) return true;
        uint32_t w = 0;
        uint32_t c = 0;
        info->CountWordsAndCharacters(main, w, c);
        words += w;
        characters += c;
        return true;
      },
      [](CDocument& at) {
        CDivisionInfo* info = at.GetDivisionInfo();
        return info && info->HasFlag(CDivisionInfo::kFlagFlow);
      });
}

// Empty references are kept out, so an empty result from FirstPendingObject means the queue has
// run out.
void CDocument::QueuePendingObject(const CObjRef& object) {
  if (!object.IsEmpty()) pendingObjects_.push_back(object);
}

// The result refers to the queue's own element: copy it before DequeuePendingObject if it is
// needed afterwards.
const CObjRef& CDocument::FirstPendingObject() const {
  return pendingObjects_.empty() ? NullObjRef() : pendingObjects_.front();
}

void CDocument::DequeuePendingObject() {
  if (!pendingObjects_.empty()) pendingObjects_.pop_front();
}

void CDocument::RecordChange(uint16_t kind) {
  // Kinds 0, 0x8, 0x10 and 0x18 stop here; 0x9 goes on, because bit 0x1 remains.
  if ((kind & ~kUnmarkedChangeKinds) == 0) return;
  CDocument* at = this;
  for (size_t n = 0; at && n < kMostAncestors; ++n, at = at->GetParentDocument()) {
    // A document not initialised or frozen is passed over, but the climb goes on to its ancestors.
    if (!at->HasFlag(kFlagInitialised) || at->HasFlag(kFlagFrozen)) continue;
    at->flags_ |= kFlagChanged | kFlagEdited;
    // Counts each recorded change, also when the flags were already set.
    ++at->changeCounter_;
  }
}

// Climbs through the tree nodes to the highest parent that yields a document, and answers whether
// that one is initialised.
bool CDocument::MarkPendingUpdate(uint16_t) {
  CDocument* at = this;
  for (size_t n = 0; n < kMostAncestors; ++n) {
    CDivisionTreeNode* node = at->GetTreeNode();
    CObjectHandle* parent = node ? node->ParentDocument() : nullptr;
    CDocument* loaded = parent ? dynamic_cast<CDocument*>(parent->GetActiveTarget()) : nullptr;
    if (!loaded) break;
    at = loaded;
  }
  return at->HasFlag(kFlagInitialised);
}

// The result does not depend on record, which decides only whether the flags and counters change.
bool CDocument::NoteChange(uint16_t kind, bool record) {
  bool pending = MarkPendingUpdate(kind);
  if (record) RecordChange(kind);
  return pending;
}

// Unlike RecordChange, this skips no document. Clearing goes just as far up, whatever other
// divisions below those ancestors carry.
void CDocument::SetMarkFlagUpward(bool on) {
  CDocument* at = this;
  for (size_t n = 0; at && n < kMostAncestors; ++n, at = at->GetParentDocument()) {
    at->flags_ = on ? at->flags_ | kFlagMarked : at->flags_ & ~kFlagMarked;
  }
}

// Without deep only this document is cleared; with it, the walk still stays out of the children of
// a document flagged kBaseChildrenApart. kFlagEdited and the change counter are left alone.
void CDocument::ClearChangedFlags(bool deep) {
  WalkDivisions(
      this,
      [](CDocument& at) {
        at.flags_ &= ~(kFlagChanged | kFlagChangedToo);
        return true;
      },
      [deep](CDocument& at) { return deep && !at.HasBaseFlag(kBaseChildrenApart); });
}

}  // namespace scx
