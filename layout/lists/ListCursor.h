// A document-wide list cursor: the numbering view of the document's lists.
// The top document keeps one per kind it was asked for (kind 1 with step
// 100 from the start); each flow division keeps an iterator for it. Text-store
// operations take a cursor as their editing view: its state bit 0x1 records
// edits as revisions, and it names the outline settings whose level limit
// (the mark byte) filters the paragraphs it shows.
#ifndef SCX_LAYOUT_LISTCURSOR_H
#define SCX_LAYOUT_LISTCURSOR_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/Watcher.h"

namespace scx {

class CDivisionInfo;
class CDocumentSettings;
class CObjectHandle;

class CListCursor : public CWatcher {
 public:
  static constexpr uint16_t kClassId = 4;
  // Kind bits. Main: its iterators keep stored paragraph hints and tell the
  // document. No page limit: see GetFixedPageLimit. Contents told: every
  // content object hears of the cursor's going.
  static constexpr uint32_t kKindMain = 0x1;
  static constexpr uint32_t kKindNoPageLimit = 0x2;
  static constexpr uint32_t kKindContentsTold = 0x8;
  // State bit set by SetActive; the editing view records revisions with it.
  static constexpr uint8_t kRecordRevisions = 0x01;
  static constexpr uint8_t kNoLevelLimit = 255;
  // The cursor the numbering of the whole document follows.
  static constexpr uint16_t kMainKind = 1;
  static constexpr uint16_t kMainStep = 100;

  // A loose cursor (kind 0) that no document keeps: an editing view.
  CListCursor();
  ~CListCursor() override;
  uint16_t GetClassId() const override { return kClassId; }

  // The creation count is the answer's; an empty reference when memory
  // fails. The root document is the handle of the top document that keeps
  // the cursor (none for a loose one).
  static CObjRef Create(uint32_t kind, uint16_t step, const CDocumentSettings* settings,
                        CObjectHandle* rootDocument = nullptr);
  static CListCursor* Of(const CObjRef& ref) { return ref.As<CListCursor>(); }
  // The live cursor of a key; none once it went.
  static CListCursor* FromKey(uint32_t key);

  bool RecordsRevisions() const { return (flags & kRecordRevisions) != 0; }
  // A null view records nothing.
  static bool RecordsRevisions(const CListCursor* view) { return view && view->RecordsRevisions(); }
  // Non-zero sets state bit 0x1; zero clears it unless the cursor's root
  // document has its cursors active (flag 0x200).
  void SetActive(bool on);
  void SetMode(bool on) { SetActive(on); }
  // 0 with kind bit 0x2; else the largest page number of the use-when-equal
  // conditions of the division's root layout's children. A paragraph hint
  // whose index is below it is not valid.
  uint16_t GetFixedPageLimit(const CDivisionInfo* division) const;
  // With kind bit 0x1 a stored paragraph hint, else a transient one; the
  // creation count is the answer's.
  CObjRef CreateHint(CObjectHandle* layout, uint32_t iteratorKey, uint16_t index, uint16_t word) const;

  uint32_t Kind() const { return kind_; }
  bool IsMain() const { return (kind_ & kKindMain) != 0; }
  uint16_t Step() const { return step_; }
  uint32_t Key() const { return key_; }
  const CDocumentSettings* DocumentSettings() const { return documentSettings_; }
  CObjectHandle* RootDocument() const { return rootDocument_; }
  // The root document forgets itself in its cursors when it goes.
  void SetRootDocument(CObjectHandle* root) { rootDocument_ = root; }

  // The state byte.
  uint8_t flags = 0;
  // The cursor whose outline settings apply; itself when made.
  const CListCursor* settings = this;
  // The mark byte: the editing view's level limit.
  uint8_t levelLimit = kNoLevelLimit;

 private:
  void TellContents() const;

  uint32_t kind_ = 0;
  uint16_t step_ = 0;
  uint32_t key_ = 0;
  const CDocumentSettings* documentSettings_ = nullptr;
  CObjectHandle* rootDocument_ = nullptr;
};

}  // namespace scx

#endif
