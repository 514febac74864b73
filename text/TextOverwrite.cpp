// Typing over text (members of CTextPosition): bytes written over a record
// in place, and the word, space-separated word or sentence around a
// position replaced by a text through the overwrite walk, which keeps what
// it can of the old records and their attributes.
#include <cstring>

#include "core/strings/TextOverwriteTarget.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/lists/ListCursor.h"
#include "text/Paragraph.h"
#include "text/TextChange.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

// The overwrite walk over a range of one story: the position moves through
// the range and ends after the new text; the end is tracked meanwhile.
class CPositionOverwrite : public CTextOverwriteTarget {
 public:
  // The position and end are held by reference and must outlive this object. Tracking keeps the
  // end in place while the walk inserts and deletes text before it; the destructor stops it, so
  // the two calls stay paired on every way out.
  CPositionOverwrite(const CListCursor* view, CTextPosition& position, CTextPosition& end)
      : view_(view), position_(position), end_(end) {
    end_.Track(false);
  }
  ~CPositionOverwrite() override { end_.Untrack(); }
  CPositionOverwrite(const CPositionOverwrite&) = delete;
  CPositionOverwrite& operator=(const CPositionOverwrite&) = delete;

  bool RecordsRevisions() const override { return CListCursor::RecordsRevisions(view_); }
  void DeleteText() override {
    CTextRange range;
    range.start = position_;
    range.end = end_;
    range.Delete(view_);
  }
  void MoveToEnd() override { position_ = end_; }
  void SetEndToPosition() override { end_ = position_; }
  void RecordStartInOut() override {}

  void ResetAttributes() override { attributes_.Reset(); }
  // The attributes taken here are what InsertText later gives the new text, so the walk must take
  // or reset them before it inserts.
  void TakeAttributesAtPosition() override { position_.GetCharAttributes(attributes_, true); }
  void MarkAttributesInserted() override {
    attributes_.revision = CCharAttributeSet::kNotStated;
    attributes_.view = view_;
  }

  uint16_t ElementKind() const override { return position_.Kind()->Code(); }
  uint32_t BytesUntil() const override { return end_.BytesUntil(position_); }
  // The record alone is not enough: before and after an atomic element share one record offset and
  // differ only in the side flags.
  bool EndsInThisRecord() const override {
    return position_.ParagraphHandle() == end_.ParagraphHandle() && position_.RecordOffset() == end_.RecordOffset() &&
           (position_.Flags() & CTextPosition::kSideFlags) == (end_.Flags() & CTextPosition::kSideFlags);
  }
  bool EndAtRecordStart() const override { return end_.AtRecordStart(); }
  bool PositionAfterEnd() const override { return end_.IsBefore(position_); }
  bool NextRecord() override { return position_.NextRecord(view_); }

  bool RemoveElement() override { return position_.DeleteElementAt(nullptr, true, false) != 0; }
  void DeleteElementAt() override { position_.DeleteElementAt(nullptr, true, false); }
  void OverwriteBytes(const char* bytes, uint16_t count) override { position_.OverwriteBytes(bytes, count); }
  void InsertBytes(const char* bytes, uint16_t count) override {
    // The offset moves only if the bytes went in, so a failed insertion leaves the position where
    // it was. No attributes are passed here, unlike in InsertText.
    if (position_.AppendBytes(reinterpret_cast<const uint8_t*>(bytes), count)) AdvanceByteOffset(count);
  }
  void DeleteBytes(uint32_t count) override { position_.DeleteBytes(static_cast<uint16_t>(count)); }
  void InsertText(const char* bytes, uint16_t count) override { position_.InsertText(attributes_, bytes, count); }
  void MoveByChars(int32_t count) override { position_.MoveByChars(view_, count, 0); }
  void AdvanceByteOffset(uint16_t count) override {
    position_.SetByteOffset(static_cast<uint16_t>(position_.ByteOffset() + count));
  }

 private:
  const CListCursor* view_;
  CTextPosition& position_;
  CTextPosition& end_;
  CCharAttributeSet attributes_;
};

}  // namespace

// Writes inside the current record only and never lengthens it. With the offset at 10, the
// payload's end at 14 and a count of 6, 4 bytes are written. The answer is still 1, and the
// advance of the byte offset tells how many went in.
uint16_t CTextPosition::OverwriteBytes(const char* bytes, uint16_t count) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || !IsEditable() || kind_->IsAtomic() || count == 0) return 0;
  uint16_t end = PayloadEnd();
  if (byteOffset_ >= end) return 0;
  if (count > end - byteOffset_) count = static_cast<uint16_t>(end - byteOffset_);
  paragraph->PrepareChange();
  uint8_t* record = LockRecord();
  if (!record) return 0;
  std::memcpy(record + byteOffset_, bytes, count);
  UnlockRecord();
  StampEditor();
  paragraph->MarkChanged();
  // Told once the bytes are written: the positions inside them move past.
  COverwriteChange(*this, this, count).Broadcast();
  // Moved last, so the change above is built and broadcast with the offset at which the writing
  // began.
  byteOffset_ = static_cast<uint16_t>(byteOffset_ + count);
  return 1;
}

// A null text is taken as empty, and its length is then ignored. The end must be a position other
// than this one, since both move separately during the walk.
uint16_t CTextPosition::ReplaceUnit(const CListCursor* view, CTextPosition& end, const char* text, uint16_t length) {
  CPositionOverwrite target(view, *this, end);
  OverwriteTextRange(target, text ? text : "", text ? length : 0);
  return 1;
}

uint16_t CTextPosition::ReplaceWord(const CListCursor* view, const char* text, uint16_t length) {
  CTextPosition end(*this);
  // The end is sought from the original place, before this position goes back to the word's start.
  // ToWordEnd stops before the breaks, so the spacing behind the word is not part of what is
  // replaced.
  end.ToWordEnd(view);
  ToWordStart(view);
  return ReplaceUnit(view, end, text, length);
}

uint16_t CTextPosition::ReplaceSpaceWord(const CListCursor* view, const char* text, uint16_t length) {
  ToSpaceWordStart(view);
  CTextPosition end(*this);
  // The range runs from the word's start over its trailing spaces, so these are replaced too. It
  // stops at the paragraph's end, and a run of double-byte characters counts as one word.
  end.MoveSpaceWords(view, 1, true, true);
  return ReplaceUnit(view, end, text, length);
}

uint16_t CTextPosition::ReplaceSentence(const CListCursor* view, const char* text, uint16_t length) {
  CTextPosition end(*this);
  // The sentence ends before the blank behind its stop, so the gap to the next sentence lies
  // outside the range.
  end.ToSentenceEnd(view);
  ToSentenceStart(view);
  return ReplaceUnit(view, end, text, length);
}

}  // namespace scx
