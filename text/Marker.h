// Markers: objects that mark a place in a story or a table (bookmarks' and
// fields' markers, DDE links, click-here blocks, ruby text). A marker
// belongs to an owner object, may name a second object, carries a number
// and, in a table, a cell range, and is filed in its foundry's marker list
// of its kind. Their places in the text and their stored form come with the
// text store's marker issue.
#ifndef SCX_TEXT_MARKER_H
#define SCX_TEXT_MARKER_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/PropertyCarrier.h"
#include "layout/HeapAllocated.h"
#include "table/CellRange.h"

namespace scx {

struct CTextChange;

class CMarker : public CPropertyCarrier {
 public:
  static constexpr uint16_t kClassId = 79;

  CMarker() = default;
  ~CMarker() override;
  static CObjRef Create();
  uint16_t GetClassId() const override { return kClassId; }
  // A new marker of this class (the start of a clone).
  virtual CObjRef NewOfSameClass() const { return Create(); }

  CObjectHandle* OwnerObject() const { return owner_.Handle(); }
  // Under the before-modify hook, only when it changes.
  void SetOwnerObject(CObjectHandle* owner);
  CObjectHandle* SecondObject() const { return second_.Handle(); }
  void SetSecondObject(CObjectHandle* second);
  // Lets go of the second object without the hook (the foundry is being
  // emptied: nothing to record).
  void ReleaseSecondObject() { second_.Release(); }
  uint32_t Number() const { return number_; }
  void SetNumber(uint32_t number);
  CCellRange& CellRange() { return range_; }
  const CCellRange& CellRange() const { return range_; }
  // The marker list the marker is filed in (uncounted).
  CObjectHandle* List() const { return list_; }
  void SetList(CObjectHandle* list) { list_ = list; }

  static CMarker* Of(CObjectHandle* handle);

  // Marks the marker changed.
  static int OnTextChanged(const CObjRef& target, const CTextChange& change);
  // Puts the callbacks into the notifier table; run at start-up.
  static void InstallNotifyCallbacks();

 private:
  CObjRef owner_;
  CObjRef second_;
  uint32_t number_ = 0;
  CCellRange range_;
  CObjectHandle* list_ = nullptr;
};

// A click-here block's marker ('CHMk'), numbered by its foundry.
class CCHBlkMarker : public CMarker {
 public:
  static constexpr uint16_t kClassId = 94;
  // Block flags.
  static constexpr uint16_t kShowsPrompt = 0x1;
  static constexpr uint16_t kPromptsHidden = 0x10;
  static constexpr uint16_t kNewBlockFlags = 0xC;

  static CObjRef Create();
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }

  uint16_t BlockFlags() const { return blockFlags_; }
  // Keeps the hidden state in 0x10 (before-modify hook first, on a
  // change). The block's text, which hiding clears and showing puts the
  // prompt back into, comes with the block's place in its story.
  void SetPromptsHidden(bool hide);

  static CCHBlkMarker* Of(CObjectHandle* handle);

 private:
  uint16_t blockFlags_ = kNewBlockFlags;
};

// A marker of a block of table cells ('TMrk'): its owner is the table and
// its cell range the block's first and last cells.
class CTextMarker : public CMarker, public CHeapAllocated {
 public:
  static constexpr uint16_t kClassId = 91;

  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  // None when it cannot be allocated.
  static CObjRef Create();
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }

  static CTextMarker* Of(CObjectHandle* handle);
};

}  // namespace scx

#endif
