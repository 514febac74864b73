// One division's iterator for a document-wide list cursor: it owns the chain
// of paragraph hints that records the entries of that list in the division,
// indexed 0, 1, 2 and so on. The division info keeps one per cursor. The
// main cursor's chain is the division document's list holder, so it is
// stored with the document and taken up again when read; any other chain is
// never written.
#ifndef SCX_LAYOUT_LISTITERATOR_H
#define SCX_LAYOUT_LISTITERATOR_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/Watcher.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CDivisionInfo;
class CHintBase;
class CListCursor;
class CListIterator;
class CObjectHandle;
class CTextPosition;

// Where a division's list entries stand in its story. An entry learns its
// place from the layout hints its paragraph hint keeps; the engine composes
// nothing, so a host or a test puts in what knows the places.
class CListItemPlaces {
 public:
  virtual ~CListItemPlaces() = default;
  // The place of the iterator's entry at that index; false when its hint is
  // no longer valid.
  virtual bool PlaceOf(const CListIterator& iterator, uint16_t item, CTextPosition& place) const = 0;
};

// The places in use (none: no entry has a place); the caller keeps the
// object alive while it is set.
const CListItemPlaces* GetListItemPlaces();
void SetListItemPlaces(const CListItemPlaces* places);

// The word a paragraph hint was made with (1 for the hints of the list
// chains); 0 for none or for another object. Pages and styled layouts answer
// it first when asked for their top-level value.
uint16_t GetParagraphHintWord(CObjectHandle* hint);

// From the platform heap: a division info makes none when memory fails.
class CListIterator : public CLinkedWatcher, public CHeapAllocated {
 public:
  static constexpr uint16_t kClassId = 51;
  // Seeks stop here.
  static constexpr uint16_t kMostEntries = 9999;
  // The word of the hints made here.
  static constexpr uint16_t kHintWord = 1;

  ~CListIterator() override;
  uint16_t GetClassId() const override { return kClassId; }

  // A new iterator with an empty chain; the creation count is the answer's,
  // an empty reference when memory fails.
  static CObjRef Create(const CListCursor* cursor, CDivisionInfo* owner);
  static CListIterator* Of(const CObjRef& ref) { return ref.As<CListIterator>(); }
  // The live iterator of a key; none once it went.
  static CListIterator* FromKey(uint32_t key);

  // The division's document, owner of the hints; its foundry owns the chain
  // holder. A main cursor's iterator then takes up the document's chain.
  void SetDocument(CObjectHandle* document);

  // Forgets the current hint and empties the chain.
  void Reset();
  void ResetAndSeekEnd(bool seekEnd);
  // Makes the hint of index 0 when the owner's flags allow hints; whether
  // it did.
  bool CreateFirstHint();
  void Append(CHintBase& hint);
  // The hint of index target, or the last before it; count tells its
  // index. With stopAtStale a stale hint is stepped back from.
  CObjectHandle* Seek(uint16_t target, uint16_t& count, bool stopAtStale);
  // Seek to target - 1, then one more than the index reached.
  CObjectHandle* Step(uint16_t target, uint16_t& count, bool stopAtStale);
  // Steps until the target, a valid hint or no hint.
  CObjectHandle* SeekValid(uint16_t target, uint16_t& count);
  CObjectHandle* SeekEnd();
  uint16_t CountEntries();
  uint16_t GetLastIndex(bool validOnly);
  // Every paragraph hint of the chain drops the child hints of the layout.
  void DropHintsForLayout(const CObjectHandle* layout);
  // The hint after the position among the continuations of the hint made
  // for the content; none (found clear) without hints.
  CObjectHandle* FindDivisionHint(const CTextPosition& position, const CObjectHandle* content, bool& found);
  // Whether the stored last differs from the chain's true last; with
  // repair the true one is stored.
  bool CheckLastHint(bool repair);
  // The fixed page limit of the cursor for the owner division.
  uint16_t GetFixedPageLimit() const;

  // The owner info goes (the iterator may outlive it): when its store goes
  // with it, the chain holder is forgotten, not counted down.
  void ForgetOwner();

  CListCursor* Cursor() const;
  CDivisionInfo* Owner() const { return owner_; }
  CObjectHandle* Document() const { return document_; }
  uint32_t Key() const { return key_; }
  // The 'HTHr' holder of the hint chain.
  CObjectHandle* ChainHolder() const;
  CObjectHandle* FirstHint() const;
  CObjectHandle* LastHint() const;
  CObjectHandle* Current() const { return current_; }

 private:
  CListIterator(const CListCursor* cursor, CDivisionInfo* owner);
  bool IsMain() const;
  // The main cursor's chain is the document's list holder.
  void TellDocument();

  CObjectHandle* document_ = nullptr;
  // Counted: the hints ask the cursor for its page limit as long as the
  // iterator stands.
  CObjRef cursor_;
  CDivisionInfo* owner_;
  CPinnedObjRef chain_;
  CObjectHandle* current_ = nullptr;
  uint32_t key_ = 0;
  bool storeGoing_ = false;
};

}  // namespace scx

#endif
