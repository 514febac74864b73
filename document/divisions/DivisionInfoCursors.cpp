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
constexpr uint16_t kContentNotCounted = 0x40;
}  // namespace

CListCursorEntry* CDivisionInfo::FindCursorEntry(const CListCursor* cursor) const {
  for (const auto& entry : cursorEntries_) {
    if (entry->Cursor() == cursor) return entry.get();
  }
  return nullptr;
}

CListCursorEntry* CDivisionInfo::AddCursorEntry(const CListCursor* cursor) {
  if (!cursor || !HasFlag(kFlagGroup) || FindCursorEntry(cursor)) return nullptr;
  // Made in the division's oldest version; the version shown and stamping
  // come back on every path, also when no entry can be made.
  OldestVersionScope oldest(*this);
  std::unique_ptr<CListCursorEntry> entry = CListCursorEntry::Create(cursor, owner_);
  if (!entry) return nullptr;
  cursorEntries_.push_back(std::move(entry));
  return cursorEntries_.back().get();
}

void CDivisionInfo::RemoveCursorEntry(const CListCursor* cursor) {
  std::erase_if(cursorEntries_, [cursor](const auto& entry) { return entry->Cursor() == cursor; });
}

void CDivisionInfo::RebuildCursorEntries(const CListCursor* cursor) {
  if (cursor) {
    RemoveCursorEntry(cursor);
  } else {
    cursorEntries_.clear();
  }
  if (!IsFlowDivision()) return;
  if (cursor) {
    AddCursorEntry(cursor);
  } else if (CDocument* document = CDocument::FromHandle(owner_)) {
    document->RegisterDivisionWithCursors();
  }
}

void CDivisionInfo::ClearCursorEntries() {
  for (const auto& entry : cursorEntries_) entry->Clear();
}

void CDivisionInfo::RemoveLayoutFromCursorEntries(const void* layout) {
  for (const auto& entry : cursorEntries_) entry->RemoveLayout(layout);
}

void CDivisionInfo::SetCursorEntryMode(const CListCursor* cursor, uint16_t mode) {
  if (!HasFlag(kFlagGroup)) return;
  if (CListCursorEntry* entry = FindCursorEntry(cursor)) entry->SetMode(mode);
}

void CDivisionInfo::AddCursorEntryCount(const CListCursor* cursor, uint32_t& total) const {
  if (!IsFlowDivision()) return;
  if (CListCursorEntry* entry = FindCursorEntry(cursor)) total += entry->Count();
}

uint32_t CDivisionInfo::CountCursorEntries(const CListCursor* cursor, uint16_t mode) const {
  if (!IsFlowDivision()) return 0;
  CListCursorEntry* entry = FindCursorEntry(cursor);
  uint32_t count = entry ? entry->CountWithMode(mode) : 0;
  return std::max<uint32_t>(count, 1);
}

bool CDivisionInfo::HasLiveCursorEntry() const {
  return std::any_of(cursorEntries_.begin(), cursorEntries_.end(),
                     [](const auto& entry) { return entry->Cursor()->RecordsRevisions(); });
}

void CDivisionInfo::CountWordsAndCharacters(const CListCursor* cursor, uint32_t& words, uint32_t& characters) const {
  words = 0;
  characters = 0;
  CDocument* owner = CDocument::FromHandle(owner_);
  CFoundry* foundry = owner ? owner->GetFoundry() : nullptr;
  if (!foundry) return;
  CObjRef at = foundry->NextContentObject(CObjRef());
  for (size_t steps = 0; !at.IsEmpty() && steps < kMostContentsCounted; ++steps) {
    CContent* content = CContent::Of(at.Handle());
    if (content && !(content->ContentFlags() & kContentNotCounted)) {
      uint32_t chars = 0;
      uint32_t count = 0;
      content->CountWords(cursor, chars, count);
      words += count;
      characters += chars;
    }
    at = foundry->NextContentObject(at);
  }
}

}  // namespace scx
