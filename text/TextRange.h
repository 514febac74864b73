// Two positions of a story in text order. A range built from two positions
// keeps its start not after its end and is normalised: its ends stand at the
// starts of records rather than at the ends of the records before them.
#ifndef SCX_TEXT_TEXTRANGE_H
#define SCX_TEXT_TEXTRANGE_H

#include <cstdint>

#include "text/TextPosition.h"

namespace scx {

class CListCursor;

class CTextRange {
 public:
  void InitEmpty();
  void InitCollapsed(const CTextPosition& position);
  void InitOrdered(const CListCursor* view, const CTextPosition& a, const CTextPosition& b);
  void SetOrdered(const CListCursor* view, const CTextPosition& a, const CTextPosition& b);
  bool Equals(const CTextRange& other) const { return start.Equals(other.start) && end.Equals(other.end); }
  // 0 other text, 1 before the start, 2 inside, 3 after the end.
  int Locate(const CTextPosition& position) const;
  // Deletes the text of the range record by record (marked deleted while
  // the view records revisions); paragraph ends inside it join their
  // paragraphs. 0 when a step was refused.
  uint16_t Delete(const CListCursor* view);

  CTextPosition start;
  CTextPosition end;

 private:
  void Normalise();
};

}  // namespace scx

#endif
