// One division's entry for a document-wide list cursor: the list items the
// division holds for that cursor's numbering. The division info keeps one
// per cursor; entries live in memory only, from the platform heap (whose
// allocations can fail).
#ifndef SCX_LAYOUT_LISTCURSORENTRY_H
#define SCX_LAYOUT_LISTCURSORENTRY_H

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/HeapAllocated.h"

namespace scx {

class CListCursor;
class CListCursorEntry;
class CObjectHandle;
class CTextPosition;

// Where a division's list items stand in its story. An item learns its
// place from the layout hint its paragraph keeps; until those hints are
// kept no item has one, and a test puts in a double.
class CListItemPlaces {
 public:
  virtual ~CListItemPlaces() = default;
  // The place of the entry's item at that index; false when its hint is
  // no longer valid.
  virtual bool PlaceOf(const CListCursorEntry& entry, uint16_t item, CTextPosition& place) const = 0;
};

// The places in use (none: no item has a place); the caller keeps the
// object alive while it is set.
const CListItemPlaces* GetListItemPlaces();
void SetListItemPlaces(const CListItemPlaces* places);

class CListCursorEntry : public CHeapAllocated {
 public:
  // Counts stop here.
  static constexpr uint16_t kMostItems = 9999;

  CListCursorEntry(const CListCursor* cursor, CObjectHandle* division) : cursor_(cursor), division_(division) {}
  CListCursorEntry(const CListCursorEntry&) = delete;
  CListCursorEntry& operator=(const CListCursorEntry&) = delete;
  // None when memory fails.
  static std::unique_ptr<CListCursorEntry> Create(const CListCursor* cursor, CObjectHandle* division);

  const CListCursor* Cursor() const { return cursor_; }
  CObjectHandle* Division() const { return division_; }
  uint16_t Mode() const { return mode_; }

  // The division's list items for the cursor, up to 9999.
  uint16_t Count() const;
  // The count for a mode; 0 when the division has no items.
  uint16_t CountWithMode(uint16_t mode) const;
  // Forgets the items; with a mode the layouts are counted again.
  void SetMode(uint16_t mode);
  void Clear() { items_.clear(); }
  // A layout that holds a list item of the division.
  void AddItem(const void* layout) { items_.push_back(layout); }
  void RemoveLayout(const void* layout);
  // True when the recorded last item is not the actual last one.
  bool CheckIntegrity(bool repair) const;

 private:
  const CListCursor* cursor_;
  CObjectHandle* division_;
  uint16_t mode_ = 0;
  std::vector<const void*> items_;
};

}  // namespace scx

#endif
