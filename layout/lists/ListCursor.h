// A document-wide list cursor: the numbering view of the document's lists.
// The top document keeps one per kind it was asked for (kind 1 with step
// 100 from the start); each flow division keeps an entry for it. Text-store
// operations take a cursor as their editing view: its flag 0x1 records edits
// as revisions, and it names the outline settings whose level limit filters
// the paragraphs it shows.
#ifndef SCX_LAYOUT_LISTCURSOR_H
#define SCX_LAYOUT_LISTCURSOR_H

#include <cstdint>
#include <memory>

namespace scx {

class CDocumentSettings;

class CListCursor {
 public:
  static constexpr uint16_t kClassId = 4;
  static constexpr uint8_t kRecordRevisions = 0x01;
  static constexpr uint8_t kNoLevelLimit = 255;
  // The cursor the numbering of the whole document follows.
  static constexpr uint16_t kMainKind = 1;
  static constexpr uint16_t kMainStep = 100;

  CListCursor() = default;
  CListCursor(const CListCursor&) = delete;
  CListCursor& operator=(const CListCursor&) = delete;
  // None when memory fails.
  static std::unique_ptr<CListCursor> Create(uint16_t kind, uint16_t step, const CDocumentSettings* settings);

  bool RecordsRevisions() const { return (flags & kRecordRevisions) != 0; }
  // A null view records nothing.
  static bool RecordsRevisions(const CListCursor* view) { return view && view->RecordsRevisions(); }
  // 1 sets flag 0x1, 0 clears it.
  void SetMode(bool on) { flags = static_cast<uint8_t>(on ? flags | kRecordRevisions : flags & ~kRecordRevisions); }

  uint16_t Kind() const { return kind_; }
  uint16_t Step() const { return step_; }
  const CDocumentSettings* DocumentSettings() const { return documentSettings_; }

  uint8_t flags = 0;
  // The cursor whose outline settings apply; itself when made.
  const CListCursor* settings = this;
  uint8_t levelLimit = kNoLevelLimit;

 private:
  uint16_t kind_ = 0;
  uint16_t step_ = 0;
  const CDocumentSettings* documentSettings_ = nullptr;
};

}  // namespace scx

#endif
