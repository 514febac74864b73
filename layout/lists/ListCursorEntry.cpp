#include "layout/lists/ListCursorEntry.h"

#include <algorithm>
#include <new>

namespace scx {

namespace {
const CListItemPlaces* itemPlaces = nullptr;
}  // namespace

const CListItemPlaces* GetListItemPlaces() { return itemPlaces; }
void SetListItemPlaces(const CListItemPlaces* places) { itemPlaces = places; }

std::unique_ptr<CListCursorEntry> CListCursorEntry::Create(const CListCursor* cursor, CObjectHandle* division) {
  return std::unique_ptr<CListCursorEntry>(new CListCursorEntry(cursor, division));
}

uint16_t CListCursorEntry::Count() const { return static_cast<uint16_t>(std::min<size_t>(items_.size(), kMostItems)); }

uint16_t CListCursorEntry::CountWithMode(uint16_t) const { return Count(); }

void CListCursorEntry::SetMode(uint16_t mode) {
  // The layouts that hold list items add themselves again as they are laid
  // out; nothing lays them out here yet.
  items_.clear();
  mode_ = mode;
}

void CListCursorEntry::RemoveLayout(const void* layout) {
  items_.erase(std::remove(items_.begin(), items_.end(), layout), items_.end());
}

bool CListCursorEntry::CheckIntegrity(bool) const { return false; }

}  // namespace scx
