// The editing view that text-store operations take: its flags say whether
// edits are recorded as revisions, and it names the outline settings whose
// level limit filters the paragraphs it shows. The rest of the cursor comes
// with the layout model.
#ifndef SCX_LAYOUT_LISTCURSOR_H
#define SCX_LAYOUT_LISTCURSOR_H

#include <cstdint>

namespace scx {

class CListCursor {
 public:
  static constexpr uint8_t kRecordRevisions = 0x01;
  static constexpr uint8_t kNoLevelLimit = 255;

  bool RecordsRevisions() const { return (flags & kRecordRevisions) != 0; }
  // A null view records nothing.
  static bool RecordsRevisions(const CListCursor* view) { return view && view->RecordsRevisions(); }

  uint8_t flags = 0;
  // The cursor whose outline settings apply; itself when made.
  const CListCursor* settings = this;
  uint8_t levelLimit = kNoLevelLimit;
};

}  // namespace scx

#endif
