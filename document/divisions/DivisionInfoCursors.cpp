// The division info's entries for the document-wide list cursors.
#include <algorithm>

#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/Content.h"
#include "layout/lists/ListCursor.h"

namespace scx {

namespace {
// Content chains read from a file may loop: counting stops after this many.
constexpr size_t kMostContentsCounted = size_t{1} << 22;
// Tested as a single bit, so a content carrying other flags beside it is left out as well.
constexpr uint16_t kContentNotCounted = 0x40;
}  // namespace

CListIterator* CDivisionInfo::FindCursorEntry(const CListCursor* cursor) const {
  // The cursor asked for may have gone: it is compared, never read. An
  // iterator counts its own, so no gone cursor matches.
  if (!cursor) return nullptr;
  for (const CObjRef& entry : cursorEntries_) {
    CListIterator* iterator = CListIterator::Of(entry);
    if (iterator->Cursor() == cursor) return iterator;
  }
  return nullptr;
}

// Null means no entry was added, not that none exists: a cursor that already has one gets null
// too, so use FindCursorEntry to reach it. Only the group bit is tested here; callers wanting flow
// divisions test IsFlowDivision first.
CListIterator* CDivisionInfo::AddCursorEntry(const CListCursor* cursor) {
  if (!cursor || !HasFlag(kFlagGroup) || FindCursorEntry(cursor)) return nullptr;
  // Made in the division's oldest version; the version shown and stamping
  // come back on every path, also when no entry can be made.
  OldestVersionScope oldest(*this);
  CObjRef made = CListIterator::Create(cursor, this);
  CListIterator* iterator = CListIterator::Of(made);
  if (!iterator) return nullptr;
  iterator->SetDocument(owner_);
  cursorEntries_.push_back(std::move(made));
  return iterator;
}

void CDivisionInfo::DropCursorEntries() {
  // Clearing the list gives up only this info's references. An iterator counted elsewhere would
  // live on, so its link back to the info is cut first.
  for (const CObjRef& entry : cursorEntries_) CListIterator::Of(entry)->ForgetOwner();
  cursorEntries_.clear();
}

void CDivisionInfo::RemoveCursorEntry(const CListCursor* cursor) {
  CListIterator* found = FindCursorEntry(cursor);
  if (!found) return;
  found->ForgetOwner();
  std::erase_if(cursorEntries_, [found](const CObjRef& entry) { return CListIterator::Of(entry) == found; });
}

// The flags are tested after the entries are dropped, so a division that is no longer a flow
// division ends up with none.
void CDivisionInfo::RebuildCursorEntries(const CListCursor* cursor) {
  if (cursor) {
    RemoveCursorEntry(cursor);
  } else {
    DropCursorEntries();
  }
  if (!IsFlowDivision()) return;
  if (cursor) {
    AddCursorEntry(cursor);
  } else if (CDocument* document = CDocument::FromHandle(owner_)) {
    document->RegisterDivisionWithCursors();
  }
}

// The entries stay in the list, bound to their cursors, unlike after DropCursorEntries.
void CDivisionInfo::ClearCursorEntries() {
  for (const CObjRef& entry : cursorEntries_) CListIterator::Of(entry)->Reset();
}

void CDivisionInfo::RemoveLayoutFromCursorEntries(const CObjectHandle* layout) {
  for (const CObjRef& entry : cursorEntries_) CListIterator::Of(entry)->DropHintsForLayout(layout);
}

void CDivisionInfo::SetCursorEntryMode(const CListCursor* cursor, uint16_t mode) {
  if (!HasFlag(kFlagGroup)) return;
  if (CListIterator* entry = FindCursorEntry(cursor)) entry->ResetAndSeekEnd(mode != 0);
}

// Adds to the caller's running total; without an entry the total stays as it was.
void CDivisionInfo::AddCursorEntryCount(const CListCursor* cursor, uint32_t& total) const {
  if (!IsFlowDivision()) return;
  if (CListIterator* entry = FindCursorEntry(cursor)) total += entry->CountEntries();
}

uint32_t CDivisionInfo::CountCursorEntries(const CListCursor* cursor, uint16_t mode) const {
  if (!IsFlowDivision()) return 0;
  CListIterator* entry = FindCursorEntry(cursor);
  // A flow division without an entry gives 0 here, which the minimum below turns into 1; a last
  // index of 5 stays 5.
  uint32_t count = entry ? entry->GetLastIndex(mode != 0) : 0;
  return std::max<uint32_t>(count, 1);
}

bool CDivisionInfo::HasLiveCursorEntry() const {
  return std::any_of(cursorEntries_.begin(), cursorEntries_.end(),
                     [](const CObjRef& entry) { return CListCursor::RecordsRevisions(CListIterator::Of(entry)->Cursor()); });
}

// Both results are set, not added to, and are 0 when there is no owner document or foundry.
void CDivisionInfo::CountWordsAndCharacters(const CListCursor* cursor, uint32_t& words, uint32_t& characters) const {
  words = 0;
  characters = 0;
  CDocument* owner = CDocument::FromHandle(owner_);
  CFoundry* foundry = owner ? owner->GetFoundry() : nullptr;
  if (!foundry) return;
  // An empty reference asks for the first content of the chain.
  CObjRef at = foundry->NextContentObject(CObjRef());
  for (size_t steps = 0; !at.IsEmpty() && steps < kMostContentsCounted; ++steps) {
    CContent* content = CContent::Of(at.Handle());
    if (content && !(content->ContentFlags() & kContentNotCounted)) {
      uint32_t chars = 0;
      uint32_t count = 0;
      // CountWords takes characters before words, the reverse of this method's own parameters.
      content->CountWords(cursor, chars, count);
      words += count;
      characters += chars;
    }
    // Skipped objects must advance too, or the loop would stay on them until the bound.
    at = foundry->NextContentObject(at);
  }
}

}  // namespace scx
